#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

namespace th {

/// Dynamic property (bool) of a widget that takes its presses itself, such as the title bar's buttons: the
/// frameless window's resize border yields to it.
inline constexpr const char* kWindowButtonProperty = "windowButton";

/// Receives the window's state changes; every callback has an empty default.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowMaximize() {}
    virtual void onWindowUnmaximize() {}
    virtual void onWindowEnterFullScreen() {}
    virtual void onWindowLeaveFullScreen() {}
    virtual void onWindowFocus() {}
    virtual void onWindowBlur() {}
    /// The window went out of sight: minimised, or no longer exposed (another desktop, unmapped).
    virtual void onWindowMinimize() {}
    /// The window is on the screen again after `onWindowMinimize`.
    virtual void onWindowRestore() {}
    /// The player or the system asked the window to close while close prevention is on.
    virtual void onWindowClose() {}
};

/// Control of the one top-level window, as the host provides it. Sizes and positions are logical pixels.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    /// Prepares the window for its first show (it stays hidden until show()).
    virtual void readyToShow() = 0;
    /// Hides or shows the native caption; the game draws its own title bar.
    virtual void setTitleBarHidden(bool hidden) = 0;

    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool isMaximized() const = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    /// True while the player cannot see the window: minimised, or shown but not exposed (on another
    /// desktop, unmapped). The state `onWindowMinimize` reports, for a listener that starts while it holds.
    virtual bool isOutOfSight() const = 0;
    virtual void minimize() = 0;
    /// Brings a minimised window back.
    virtual void restore() = 0;
    virtual bool isVisible() const = 0;

    virtual QSize size() const = 0;
    virtual void setSize(QSize size) = 0;
    virtual QPoint position() const = 0;
    virtual void setPosition(QPoint topLeft) = 0;
    virtual QSize minimumSize() const = 0;
    virtual void setMinimumSize(QSize size, double devicePixelRatio) = 0;
    /// ARGB; a fully transparent colour lets nothing show before the first frame.
    virtual void setBackgroundColor(unsigned argb) = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString& title) = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    /// Starts moving the window with the pointer (called when a drag begins on the title bar); false when
    /// the platform cannot move it itself, so the caller moves it by the pointer's movements.
    virtual bool startDragging() = 0;
    /// Asks the window to close, as the system's own close does (close prevention may hold it back).
    virtual void close() = 0;
    /// Closes the window whatever close prevention says.
    virtual void destroy() = 0;
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;

    /// Keeps the display awake (no screen saver, no display power-off) while on; off lets it sleep again.
    /// Repeating a state changes nothing; where the system offers no such facility nothing happens.
    virtual void setWakeLock(bool on) = 0;

    virtual void addListener(WindowListener* listener) = 0;
    virtual void removeListener(WindowListener* listener) = 0;
};

}  // namespace th
