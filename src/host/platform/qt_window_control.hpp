#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/platform/window_control.hpp"

namespace th {

class ScreenSaverInhibitor;

/// Window control over one Qt top-level widget: state queries and changes go straight to the widget,
/// its state, activation and close events are turned into listener calls.
class QtWindowControl final : public QObject, public WindowControl {
    Q_OBJECT
public:
    explicit QtWindowControl(QWidget* window);
    ~QtWindowControl() override;

    void readyToShow() override;
    void setTitleBarHidden(bool hidden) override;
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    bool isMaximized() const override;
    void maximize() override;
    void unmaximize() override;
    bool isOutOfSight() const override;
    void minimize() override;
    void restore() override;
    bool isVisible() const override;
    QSize size() const override;
    void setSize(QSize size) override;
    QPoint position() const override;
    void setPosition(QPoint topLeft) override;
    QSize minimumSize() const override;
    void setMinimumSize(QSize size, double devicePixelRatio) override;
    void setBackgroundColor(unsigned argb) override;
    QString title() const override;
    void setTitle(const QString& title) override;
    void show() override;
    void hide() override;
    void focus() override;
    bool startDragging() override;
    void close() override;
    void destroy() override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override;
    void setWakeLock(bool on) override;
    void addListener(WindowListener* listener) override;
    void removeListener(WindowListener* listener) override;

    QWidget* window() const { return m_window; }

    /// When on, destroy() also ends the application's event loop with exit code 0: Qt quits by itself only
    /// when the last *visible* window closes, and the game hides the window before destroying it.
    void setQuitOnDestroy(bool quit) { m_quitOnDestroy = quit; }

    /// The window edges within reach of a press at `pos` (window coordinates): the frameless window is
    /// resized from a 6-pixel border while it is neither maximised nor full screen.
    Qt::Edges resizeEdgesAt(QPoint pos) const;
    /// Whether the window counts as out of the player's sight: minimised, or shown by the game but not
    /// exposed on the screen (a window manager unmaps a window it iconifies or moves to another desktop).
    static bool outOfSight(Qt::WindowStates states, bool shown, bool exposed) {
        return (states & Qt::WindowMinimized) || (shown && !exposed);
    }

    /// The edges a press on `target` at `pos` (window coordinates) resizes: none on a window button
    /// (a widget with `kWindowButtonProperty`), which takes the press itself.
    Qt::Edges resizeEdgesForPress(const QWidget* target, QPoint pos) const;

    /// Stands in for the window manager's resize, which the press on the border starts (true when it took
    /// the pointer); for a platform without one, as under test.
    void setSystemResize(std::function<bool(Qt::Edges)> start) { m_systemResize = std::move(start); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Fn>
    void notify(Fn fn);
    void updateSight();
    bool startResize(Qt::Edges edges);

    QPointer<QWidget> m_window;
    std::unique_ptr<ScreenSaverInhibitor> m_wakeLock;  // made on first use
    std::vector<WindowListener*> m_listeners;
    std::function<bool(Qt::Edges)> m_systemResize;
    std::optional<QPointF> m_pointerPressInWindow;  // the last left press, where a move or resize starts from
    Qt::WindowStates m_lastState;
    bool m_preventClose = false;
    bool m_destroying = false;
    bool m_quitOnDestroy = false;
    bool m_outOfSight = false;
    bool m_everExposed = false;  // before its first exposure a window is not yet on screen, not hidden
};

}  // namespace th
