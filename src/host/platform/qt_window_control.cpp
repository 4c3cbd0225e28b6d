/*
 * Drives the host's top-level QWidget for the game: sizes, states, title and colour are set on the
 * widget, and an event filter on the window and on the whole application turns Qt's events back
 * into listener calls. Presses near the border start a system resize, exposes and state changes
 * decide whether the window is out of sight, and closes are held back while closing is prevented.
 * m_lastState, m_everExposed and m_outOfSight carry state from one event to the next, so each
 * change is reported once.
 */
#include "host/platform/qt_window_control.hpp"

#include "host/platform/screen_saver_inhibitor.hpp"
#include "host/platform/x11_move_resize.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QEvent>
#include <QWindow>
#include <algorithm>

namespace th {

// The last state is kept so that a WindowStateChange can tell which of its bits changed.
QtWindowControl::QtWindowControl(QWidget* window) : m_window(window), m_lastState(window->windowState()) {
    window->installEventFilter(this);
    // Presses on the border land on the game's views, not on the window: watch them all.
    if (qApp) qApp->installEventFilter(this);
}

QtWindowControl::~QtWindowControl() {
    if (qApp) qApp->removeEventFilter(this);
    if (m_window) m_window->removeEventFilter(this);
}

// Edges within 6 logical pixels of the border: in an 800 by 600 window a press at (796, 3) gives
// the right and top edges, one at (400, 300) gives none. A maximized or full-screen window gives
// none.
Qt::Edges QtWindowControl::resizeEdgesAt(QPoint pos) const {
    constexpr int border = 6;
    Qt::Edges edges;
    if (!m_window || m_window->isMaximized() || m_window->isFullScreen()) return edges;
    if (pos.x() < border) edges |= Qt::LeftEdge;
    if (pos.x() >= m_window->width() - border) edges |= Qt::RightEdge;
    if (pos.y() < border) edges |= Qt::TopEdge;
    if (pos.y() >= m_window->height() - border) edges |= Qt::BottomEdge;
    return edges;
}

// A press on a widget marked with kWindowButtonProperty, or inside one, never starts a resize, so
// a button in a corner still clicks.
Qt::Edges QtWindowControl::resizeEdgesForPress(const QWidget* target, QPoint pos) const {
    for (const QWidget* w = target; w && w != m_window; w = w->parentWidget())
        if (w->property(kWindowButtonProperty).toBool()) return {};
    return resizeEdgesAt(pos);
}

void QtWindowControl::readyToShow() {
    // Nothing to prepare: the host keeps the window off the screen until its first frame is ready.
}

void QtWindowControl::setTitleBarHidden(bool hidden) {
    if (!m_window) return;
    const bool wasVisible = m_window->isVisible();
    m_window->setWindowFlag(Qt::FramelessWindowHint, hidden);
    // Changing the flags of a shown window hides it; put it back.
    if (wasVisible) m_window->show();
}

bool QtWindowControl::isFullScreen() const { return m_window && m_window->isFullScreen(); }
// Only the full-screen bit changes; the maximized and other bits are kept, so leaving full screen
// returns to the state held before it.
void QtWindowControl::setFullScreen(bool on) {
    if (!m_window || on == isFullScreen()) return;
    m_window->setWindowState(on ? (m_window->windowState() | Qt::WindowFullScreen)
                                : (m_window->windowState() & ~Qt::WindowFullScreen));
}
bool QtWindowControl::isMaximized() const { return m_window && m_window->isMaximized(); }
void QtWindowControl::maximize() {
    // The minimized bit is cleared in the same step, so a minimized window comes back maximized.
    if (m_window) m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}
void QtWindowControl::unmaximize() {
    if (m_window) m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
}
bool QtWindowControl::isOutOfSight() const {
    if (!m_window) return false;
    const QWindow* handle = m_window->windowHandle();
    const bool exposed = handle && handle->isExposed();
    // Visibility counts only once the window has been exposed at least once; m_everExposed never
    // goes back to false.
    return outOfSight(m_window->windowState(), m_window->isVisible() && m_everExposed, exposed);
}
void QtWindowControl::minimize() {
    if (m_window) m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
}
void QtWindowControl::restore() {
    if (m_window) m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
}
bool QtWindowControl::isVisible() const { return m_window && m_window->isVisible(); }
QSize QtWindowControl::size() const { return m_window ? m_window->size() : QSize(); }
void QtWindowControl::setSize(QSize size) {
    if (m_window) m_window->resize(size);
}
QPoint QtWindowControl::position() const { return m_window ? m_window->pos() : QPoint(); }
void QtWindowControl::setPosition(QPoint topLeft) {
    if (m_window) m_window->move(topLeft);
}
QSize QtWindowControl::minimumSize() const { return m_window ? m_window->minimumSize() : QSize(); }
void QtWindowControl::setMinimumSize(QSize size, double /*devicePixelRatio*/) {
    // Qt sizes are logical already; the ratio matters only to platforms that work in device pixels.
    if (m_window) m_window->setMinimumSize(size);
}
void QtWindowControl::setBackgroundColor(unsigned argb) {
    if (!m_window) return;
    QPalette p = m_window->palette();
    p.setColor(QPalette::Window, QColor::fromRgba(argb));
    m_window->setPalette(p);
    // Alpha 0 turns filling off: 0x00000000 paints nothing, while 0xFF202020 fills the window with
    // that grey.
    m_window->setAutoFillBackground(qAlpha(argb) != 0);
}
QString QtWindowControl::title() const { return m_window ? m_window->windowTitle() : QString(); }
void QtWindowControl::setTitle(const QString& title) {
    if (m_window) m_window->setWindowTitle(title);
}
void QtWindowControl::show() {
    if (!m_window) return;
    // Restored first, so that raising and activating act on a window back on the screen.
    if (m_window->isMinimized()) restore();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
void QtWindowControl::hide() {
    if (m_window) m_window->hide();
}
void QtWindowControl::focus() {
    if (!m_window) return;
    m_window->activateWindow();
    m_window->setFocus(Qt::ActiveWindowFocusReason);
}
bool QtWindowControl::startResize(Qt::Edges edges) {
    // A set m_systemResize decides alone. Otherwise, after a mouse press, the X11 move-resize from
    // that press point is tried first, and Qt's startSystemResize is used when it fails or the
    // press was a touch.
    if (m_systemResize) return m_systemResize(edges);
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    if (!handle) return false;
    return (m_pointerPressInWindow && startX11MoveResize(handle, *m_pointerPressInWindow, edges)) ||
           handle->startSystemResize(edges);
}
bool QtWindowControl::startDragging() {
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    if (!handle) return false;
    // The same order as startResize, with empty edges, and Qt's startSystemMove as the fallback.
    return (m_pointerPressInWindow && startX11MoveResize(handle, *m_pointerPressInWindow, {})) ||
           handle->startSystemMove();
}
void QtWindowControl::close() {
    if (m_window) m_window->close();
}
void QtWindowControl::destroy() {
    if (!m_window) return;
    // Set before the close, so the Close case in eventFilter lets this close through even while
    // closing is prevented.
    m_destroying = true;
    m_window->close();
    // Queued: the caller finishes its step first, and a destroy made before the loop runs still ends it.
    if (m_quitOnDestroy && qApp)
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
void QtWindowControl::setPreventClose(bool prevent) { m_preventClose = prevent; }
bool QtWindowControl::isPreventClose() const { return m_preventClose; }

void QtWindowControl::setWakeLock(bool on) {
    // The inhibitor is made on the first request to turn it on; turning it off before that does
    // nothing.
    if (!m_wakeLock) {
        if (!on) return;
        m_wakeLock = std::make_unique<ScreenSaverInhibitor>();
    }
    m_wakeLock->setInhibited(on);
}

void QtWindowControl::addListener(WindowListener* listener) {
    // A listener already present is not added twice, so it is called once per event.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}
void QtWindowControl::removeListener(WindowListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

template <class Fn>
void QtWindowControl::notify(Fn fn) {
    // A listener may remove itself (or another) while it runs.
    const auto listeners = m_listeners;
    // Walks a copy and calls only listeners still registered: one removed during the loop is
    // skipped, and one added during it waits for the next event.
    for (WindowListener* l : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end()) fn(l);
}

void QtWindowControl::updateSight() {
    if (!m_window) return;
    const QWindow* handle = m_window->windowHandle();
    m_everExposed = m_everExposed || (handle && handle->isExposed());
    const bool out = isOutOfSight();
    // Listeners hear only changes: minimize when the window goes out of sight for any reason,
    // restore when it comes back.
    if (out == m_outOfSight) return;
    m_outOfSight = out;
    if (out)
        notify([](WindowListener* l) { l->onWindowMinimize(); });
    else
        notify([](WindowListener* l) { l->onWindowRestore(); });
}

bool QtWindowControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && m_window && watched == m_window->windowHandle()) {
        // After the window has handled it, so that isExposed() tells the new state.
        QMetaObject::invokeMethod(this, [this] { updateSight(); }, Qt::QueuedConnection);
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && m_window) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* press = static_cast<QMouseEvent*>(event);
        // Only a left press on a widget of this window is looked at; the application filter also
        // sees presses meant for other windows.
        if (widget && widget->window() == m_window && press->button() == Qt::LeftButton) {
            // From the widget up, not from the screen: the window manager may have placed the window
            // where Qt does not know it is yet.
            const QPointF inWindow = widget->mapTo(m_window.data(), press->position());
            // A touch goes by Qt's own request, which follows the touch point.
            const bool byTouch = press->device() && press->device()->type() == QInputDevice::DeviceType::TouchScreen;
            // A touch leaves no press point, so startResize and startDragging fall back to Qt's
            // own request.
            m_pointerPressInWindow = byTouch ? std::nullopt : std::optional(inWindow);
            const Qt::Edges edges = resizeEdgesForPress(widget, inWindow.toPoint());
            // Returning true swallows the press, so the view under the border does not also act on
            // it.
            if (edges && startResize(edges)) return true;
        }
    }
    if (watched != m_window) return false;
    switch (event->type()) {
        case QEvent::WindowStateChange: {
            const Qt::WindowStates now = m_window->windowState();
            const Qt::WindowStates before = m_lastState;
            m_lastState = now;
            // XOR leaves the bits that changed: before Maximized and now Maximized plus Minimized
            // gives only Minimized, so the sight check runs and no unmaximize is sent.
            if ((now ^ before) & Qt::WindowMaximized) {
                if (now & Qt::WindowMaximized)
                    notify([](WindowListener* l) { l->onWindowMaximize(); });
                else
                    notify([](WindowListener* l) { l->onWindowUnmaximize(); });
            }
            if ((now ^ before) & Qt::WindowMinimized) updateSight();
            if ((now ^ before) & Qt::WindowFullScreen) {
                if (now & Qt::WindowFullScreen)
                    notify([](WindowListener* l) { l->onWindowEnterFullScreen(); });
                else
                    notify([](WindowListener* l) { l->onWindowLeaveFullScreen(); });
            }
            break;
        }
        case QEvent::Show:
        case QEvent::Hide: updateSight(); break;
        case QEvent::WindowActivate: notify([](WindowListener* l) { l->onWindowFocus(); }); break;
        case QEvent::WindowDeactivate: notify([](WindowListener* l) { l->onWindowBlur(); }); break;
        case QEvent::Close:
            // With closing prevented, the close is refused and listeners are told instead; a close
            // made by destroy passes.
            if (m_preventClose && !m_destroying) {
                event->ignore();
                notify([](WindowListener* l) { l->onWindowClose(); });
                return true;
            }
            break;
        default: break;
    }
    return false;
}

}  // namespace th
