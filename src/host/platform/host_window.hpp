#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QWidget>

#include <functional>

class QScreen;

namespace th {

/// The starting geometry of the host's window in Qt's logical pixels: the shared DPI rule applied with
/// the ratio of the screen nearest to the starting point, brought back to that screen's logical pixels.
QRect initialHostGeometry(const QList<QScreen*>& screens);

/// The host's top-level window: frameless (the game draws its own title bar), placed by the DPI rule and
/// kept off the screen until the game's first frame is ready, so the player never sees an empty (black)
/// window, whether or not the X server composites: Qt lays the window out and counts it as shown while it
/// is not mapped, the first frame is painted off the screen and set as the X window's background, and only
/// then is the window mapped.
class HostWindow : public QWidget {
public:
    HostWindow();
    ~HostWindow() override;

    /// Shows the window to the game (laid out, shown to Qt) without mapping it; once the event loop runs,
    /// the first frame is painted off the screen and the window is mapped.
    void mapForFirstFrame();
    /// True once the first frame has been painted and the window mapped.
    bool firstFrameShown() const { return m_revealed; }
    /// Called once, after the first frame has been painted and the window mapped.
    std::function<void()> onFirstFrame;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reveal();

    bool m_revealed = false;
    bool m_frameAsBackground = false;  // the X window's background is the first frame until it is exposed
};

}  // namespace th
