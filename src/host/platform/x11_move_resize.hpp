#pragma once

#include <QPointF>
#include <Qt>

class QWindow;

namespace th {

/// Hands the pointer, pressed at `inWindow` (the window's own pixels), to the X window manager to move
/// `window` (no edges) or to resize it from `edges`. The X server maps the press to the screen: Qt's own
/// request maps it through the window's screen position as Qt knows it, which may not yet be where the
/// window manager put the window. True also when the button is no longer held (nothing is handed over then);
/// false where there is no X server or the window manager does not offer it.
bool startX11MoveResize(QWindow* window, QPointF inWindow, Qt::Edges edges);

}  // namespace th
