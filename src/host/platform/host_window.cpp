#include "host/platform/host_window.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <vector>

#include "host/host_identity.h"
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
    setWindowOpacity(0.0);
    // The window itself is covered by the game's views: watch every widget's paint.
    qApp->installEventFilter(this);
}

HostWindow::~HostWindow() {
    if (qApp) qApp->removeEventFilter(this);
}

void HostWindow::mapForFirstFrame() {
    if (!isVisible()) show();
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_painted) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            m_painted = true;
            qApp->removeEventFilter(this);
            // After this paint has finished and reached the screen.
            QTimer::singleShot(0, this, [this] { reveal(); });
        }
    }
    return false;
}

void HostWindow::reveal() {
    if (m_revealed) return;
    m_revealed = true;
    setWindowOpacity(1.0);
    // Shown normally unless the game has already shown it in a state of its own.
    if (!isVisible()) showNormal();
    if (auto cb = onFirstFrame) cb();
}

}  // namespace th
