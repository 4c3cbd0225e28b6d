/*
 * A widget that draws a CityMapGame and feeds it mouse, touch, wheel and trackpad pinch input. An
 * interval timer calls tick, which advances the game and schedules a repaint. Frames run in one of
 * three states: full rate at the screen's refresh interval, a slow keep-alive at kIdleFrameMs, or
 * stopped (m_idlePaused) while game time is paused and nothing moves. Camera, scene and clock
 * listeners restart stopped frames. pauseEngine and resumeEngine stop and restart the timer
 * outright. Mouse and touch both go through pointerDown, pointerMove and pointerUp, which tell a
 * tap from a drag and pass scale gestures to the game.
 */
#include "widgets/map_view_widget.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "game/city_map_game.hpp"
#include "services/game_time_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

Vec2 toVec(QPointF p) { return {p.x(), p.y()}; }

// A frame gap longer than this (a stall, a debugger) moves the markers by this much at most.
constexpr double kMaxFrameSeconds = 0.1;

}  // namespace

MapViewWidget::MapViewWidget(std::shared_ptr<CityMapGame> game, QWidget* parent)
    : QWidget(parent), m_game(std::move(game)) {
    setObjectName(QStringLiteral("mapView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(false);
    setFocusPolicy(Qt::WheelFocus);
    // The listeners are registered only when there is a game, and their ids are kept so the
    // destructor can remove them.
    if (m_game) {
        QPointer<MapViewWidget> self(this);
        // A camera change asks for full-rate frames even when frames are idle-paused, because
        // scheduleFrames checks only m_paused.
        m_cameraListener = m_game->addCameraListener([self] {
            if (self) self->requestFrame();
        });
        m_sceneListener = m_game->addSceneListener([self] {
            if (self) self->wake(false);
        });
        // Pause, resume, a new day or speed: frames stopped while paused must start again.
        if (const auto& clock = m_game->timeService())
            m_clockListener = clock->addListener([self] {
                if (self) self->wake(true);
            });
    }
}

MapViewWidget::~MapViewWidget() {
    m_timer.cancel();
    if (m_game) {
        m_game->removeCameraListener(m_cameraListener);
        m_game->removeSceneListener(m_sceneListener);
        if (const auto& clock = m_game->timeService()) clock->removeListener(m_clockListener);
        // A gesture must not outlive its view: the next view starts afresh.
        m_game->handleScaleEnd();
    }
}

// For example, 60 Hz gives floor(1000/60) = 16 ms and 144 Hz gives 6 ms. With no screen, or a
// reported rate below 20, kFallbackRefreshRate is used. The result is never below 1 ms.
int64_t MapViewWidget::frameIntervalMs() const {
    const QScreen* s = screen();
    const double rate = s && s->refreshRate() >= 20 ? s->refreshRate() : kFallbackRefreshRate;
    return std::max<int64_t>(1, static_cast<int64_t>(std::floor(1000.0 / rate)));
}

// Does nothing while paused or when the timer already runs at the asked speed; otherwise it
// replaces the timer and clears m_idlePaused.
void MapViewWidget::scheduleFrames(bool fast) {
    if (m_paused || !m_game) return;
    if (m_timer.isActive() && m_fastFrames == fast) return;
    m_timer.cancel();
    m_fastFrames = fast;
    m_idlePaused = false;
    QPointer<MapViewWidget> self(this);
    m_timer = async::setInterval(fast ? frameIntervalMs() : kIdleFrameMs, [self] {
        if (self) self->tick();
    });
}

void MapViewWidget::requestFrame() { scheduleFrames(true); }

// Acts only after tick has stopped the frames for paused game time; a timer that is still running
// picks up changes on its own.
void MapViewWidget::wake(bool drawNow) {
    if (!m_idlePaused || m_paused || !m_game) return;
    scheduleFrames(true);
    if (!drawNow) return;
    // When game time resumes after a long pause the watchdog must find fresh timestamps, not a stall.
    tick();
    // repaint draws at once, where update would wait for the event loop.
    if (isVisible()) repaint();
}

// m_idlePaused is left as it is, and scheduleFrames refuses while m_paused is set, so only
// resumeEngine restarts the frames.
void MapViewWidget::pauseEngine() {
    m_paused = true;
    m_timer.cancel();
    m_fastFrames = false;
}

void MapViewWidget::resumeEngine() {
    m_paused = false;
    // The first tick after resuming then steps by one frame interval, not by the whole time spent
    // paused.
    m_lastTickMs = -1;
    scheduleFrames(true);
}

void MapViewWidget::tick() {
    if (m_paused || !m_game) return;
    auto* loop = async::EventLoop::current();
    const int64_t now = loop ? loop->nowMs() : 0;
    // For example, at 60 Hz the first tick steps 0.016 s; a 2 s gap is clamped to 0.1 s, and a
    // clock that went backwards gives 0.
    const double dt =
        m_lastTickMs < 0 ? frameIntervalMs() / 1000.0
                         : std::clamp((now - m_lastTickMs) / 1000.0, 0.0, kMaxFrameSeconds);
    m_lastTickMs = now;
    ++m_frames;
    m_game->update(dt);
    update();
    // Full rate while anything moves or the pointer is down; the keep-alive otherwise, and nothing at all
    // while game time is paused: a paused, still map has nothing to draw until something changes.
    const bool busy = m_game->isAnimating() || m_pressPoint.has_value() || m_touchPoints > 0;
    if (busy) {
        if (!m_fastFrames) scheduleFrames(true);
    } else if (m_game->isGameTimePaused()) {
        m_timer.cancel();
        m_fastFrames = false;
        m_idlePaused = true;
    } else if (m_fastFrames) {
        scheduleFrames(false);
    }
}

void MapViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_game) {
        painter.fillRect(rect(), QColor(0xFF2C1810));
        return;
    }
    // The viewport size and pixel ratio are synced before render, so the game draws for the
    // widget's current size.
    syncViewport();
    painter.fillRect(rect(), QColor(0xE0, 0xD2, 0xB0));
    m_game->render(painter);
    // A drawing (an exposure while stopped, say) that left pictures to make needs the frames that make them.
    if (m_idlePaused && m_game->isAnimating()) wake(false);
}

void MapViewWidget::syncViewport() {
    if (!m_game) return;
    m_game->setViewportSize({static_cast<double>(width()), static_cast<double>(height())});
    m_game->setDevicePixelRatio(devicePixelRatioF());
}

void MapViewWidget::resizeEvent(QResizeEvent*) {
    syncViewport();
    requestFrame();
}

void MapViewWidget::showEvent(QShowEvent*) {
    syncViewport();
    // The load starts on the first show only; m_load stays set, so later shows do not reload. Only
    // an error already known when load returns is logged here.
    if (m_game && !m_load) {
        m_load = m_game->load();
        if (m_load->isDone() && m_load->hasError()) logger().e("地图加载失败");
    }
    requestFrame();
}

bool MapViewWidget::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            return handleTouch(static_cast<QTouchEvent*>(e));
        case QEvent::NativeGesture: {
            // Trackpad pinch: the platform reports increments; they zoom about the pointer.
            auto* g = static_cast<QNativeGestureEvent*>(e);
            // Each pinch event is a complete start, update and end with scale 1 + value, so a
            // value of 0.05 zooms by 1.05 from wherever the camera is now.
            if (g->gestureType() == Qt::ZoomNativeGesture && m_game) {
                const Vec2 p = toVec(g->position());
                m_game->handleScaleStart(p);
                m_game->handleScaleUpdate(p, 1 + g->value());
                m_game->handleScaleEnd();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::event(e);
}

void MapViewWidget::pointerDown(Vec2 p) {
    m_pressPoint = p;
    m_dragging = false;
    if (m_game) m_game->handleScaleStart(p);
    requestFrame();
}

void MapViewWidget::pointerMove(Vec2 focal, double scale) {
    if (!m_pressPoint || !m_game) return;
    // A single pointer that stays within kTapSlop of the press, with scale 1, is still a tap. Any
    // other scale, or moving past the slop, makes it a drag until release.
    if (!m_dragging && scale == 1 && (focal - *m_pressPoint).length() < kTapSlop) return;
    m_dragging = true;
    m_game->handleScaleUpdate(focal, scale);
}

void MapViewWidget::pointerUp(Vec2 p) {
    if (!m_pressPoint) return;
    // The tap decision is taken before the press state is reset.
    const bool tap = !m_dragging;
    m_pressPoint.reset();
    m_dragging = false;
    if (!m_game) return;
    m_game->handleScaleEnd();
    if (tap) m_game->tapAt(p);
    requestFrame();
}

void MapViewWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pointerDown(toVec(e->position()));
    e->accept();
}

void MapViewWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(e);
    pointerMove(toVec(e->position()), 1);
    e->accept();
}

void MapViewWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    pointerUp(toVec(e->position()));
    e->accept();
}

void MapViewWidget::wheelEvent(QWheelEvent* e) {
    if (!m_game) return;
    // Scroll deltas in view pixels, positive toward the bottom right as the content scrolls.
    const QPoint px = e->pixelDelta();
    const QPoint deg = e->angleDelta();
    // pixelDelta, which trackpads report, is used when present; otherwise the wheel's angle units
    // are passed on unscaled.
    const Vec2 delta = !px.isNull() ? Vec2{-double(px.x()), -double(px.y())} : Vec2{-double(deg.x()), -double(deg.y())};
    // Control or Meta turns the scroll into a zoom.
    const bool zoomKey = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    m_game->handleWheel(delta, toVec(e->position()), zoomKey);
    e->accept();
}

bool MapViewWidget::handleTouch(QTouchEvent* e) {
    if (!m_game) return false;
    std::vector<Vec2> pts;
    for (const auto& p : e->points())
        if (p.state() != QEventPoint::Released) pts.push_back(toVec(p.position()));
    Vec2 focal;
    for (const Vec2& p : pts) focal = focal + p;
    if (!pts.empty()) focal = focal / static_cast<double>(pts.size());
    // The spread uses only the first two fingers.
    const double spread = pts.size() >= 2 ? (pts[0] - pts[1]).length() : 0;
    const int count = static_cast<int>(pts.size());
    if (count != m_touchPoints) {
        // A finger more or less begins a new gesture from where the camera is now.
        const bool wasDragging = m_dragging;
        if (m_touchPoints > 0) {
            m_game->handleScaleEnd();
            // The last finger has lifted, so the tap or drag ends at the previous focal point;
            // with no points left, the current focal is the zero vector.
            if (count == 0) {
                pointerUp(m_lastFocal);
                m_touchPoints = 0;
                e->accept();
                return true;
            }
        }
        m_touchPoints = count;
        m_touchStartSpread = spread;
        pointerDown(focal);
        // A drag stays a drag as fingers change, so lifting one finger of a pinch does not end in
        // a tap; two or more fingers never tap.
        m_dragging = wasDragging || count >= 2;
    } else if (count > 0) {
        // The scale is relative to the spread at the gesture's start: 100 px growing to 150 px
        // gives 1.5. One finger always gives 1.
        const double scale = count >= 2 && m_touchStartSpread > 0 ? spread / m_touchStartSpread : 1;
        pointerMove(focal, scale);
    }
    // Kept for the lift, when no finger is left to give a position.
    m_lastFocal = focal;
    e->accept();
    return true;
}

}  // namespace th
