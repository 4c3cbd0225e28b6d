#pragma once

class QImage;
class QWindow;

namespace th {

/// Gives the X window behind `window` `picture` as its background, so that the X server itself shows the
/// picture the moment it maps the window, before the program has handled the expose. False where there
/// is no X server (other platforms, offscreen) or the window's depth is not one the picture fits.
bool setX11WindowBackground(QWindow* window, const QImage& picture);
/// Back to no background (Qt's own setting): the picture is freed and later exposures show what Qt draws.
void clearX11WindowBackground(QWindow* window);

}  // namespace th
