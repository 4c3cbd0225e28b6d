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
/// kept invisible until the game has painted its first frame into it, so the player never sees an empty
/// window. Qt paints only mapped windows: it is mapped fully transparent and made opaque after that paint.
class HostWindow : public QWidget {
public:
    HostWindow();
    ~HostWindow() override;

    /// Maps the window (still transparent) so that the game can paint its first frame.
    void mapForFirstFrame();
    /// True once the first frame has been painted and the window revealed.
    bool firstFrameShown() const { return m_revealed; }
    /// Called once, after the first frame has been painted and the window revealed.
    std::function<void()> onFirstFrame;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reveal();

    bool m_painted = false;
    bool m_revealed = false;
};

}  // namespace th
