#include "host/platform/host_window.hpp"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <vector>

#include "host/host_identity.h"
#include "host/platform/x11_window_background.hpp"
#include "host/window_placement.hpp"

namespace th {

QRect initialHostGeometry(const QList<QScreen*>& screens) {
    std::vector<host::MonitorArea> monitors;
    for (const QScreen* s : screens) {
        const QRect g = s->geometry();
        monitors.push_back({g.x(), g.y(), g.width(), g.height(),
                            static_cast<int>(std::lround(host::MonitorArea::kBaseDpi * s->devicePixelRatio()))});
    }
    const host::WindowFrame frame = host::initialWindowFrame(monitors);
    // Qt scales logical pixels by the screen's ratio itself: hand it the device frame divided back.
    const int index = host::nearestMonitor(host::kInitialWindowOrigin, monitors);
    const double ratio = index < 0 ? 1.0 : screens[index]->devicePixelRatio();
    auto logical = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
    return {logical(frame.origin.x), logical(frame.origin.y), logical(frame.size.width),
            logical(frame.size.height)};
}

HostWindow::HostWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral(TH_HOST_WINDOW_TITLE));
    setGeometry(initialHostGeometry(QGuiApplication::screens()));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Shown to Qt (and so to the game's views) without reaching the screen until the first frame.
    setAttribute(Qt::WA_DontShowOnScreen);
}

HostWindow::~HostWindow() = default;

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (m_frameAsBackground && event->type() == QEvent::Expose && watched == windowHandle() &&
        windowHandle()->isExposed()) {
        // On the screen now, the picture painted by the server: from here on Qt's own frames show.
        m_frameAsBackground = false;
        clearX11WindowBackground(windowHandle());
        windowHandle()->removeEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
}

void HostWindow::mapForFirstFrame() {
    if (!isVisible()) show();
    // Once the loop runs, after the game's own start-up steps queued so far.
    QTimer::singleShot(0, this, [this] { reveal(); });
}

void HostWindow::reveal() {
    if (m_revealed) return;
    m_revealed = true;
    // The first frame, painted off the screen: pictures, fonts and layouts are made by this paint, so the
    // one that follows the mapping only repeats it.
    if (QLayout* l = layout()) l->activate();
    const QPixmap frame = grab();
    const Qt::WindowStates states = windowState();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    // A widget shown while kept off the screen maps only when shown again.
    const bool wasVisible = isVisible();
    if (wasVisible) hide();
    setWindowState(states);
    // Qt paints a window only once it has handled the server's expose, behind whatever work is queued by
    // then: until that paint the window would show black, or what lies beneath. With the frame as its
    // background the X server shows the frame itself, the moment the window is mapped.
    if (QWindow* handle = windowHandle(); handle && setX11WindowBackground(handle, frame.toImage())) {
        m_frameAsBackground = true;
        handle->installEventFilter(this);
    }
    show();
    repaint();
    activateWindow();
    if (auto cb = onFirstFrame) cb();
}

}  // namespace th
