#include "game/qt_event_loop.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <chrono>

#include "async/background.hpp"

namespace th {

namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

/// Receives the posted wake-up events.
class QtEventLoop::Waker : public QObject {
public:
    explicit Waker(QtEventLoop& loop) : m_loop(loop) {}

    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        m_loop.process();
        return true;
    }

private:
    QtEventLoop& m_loop;
};

QtEventLoop::QtEventLoop() : m_waker(std::make_unique<Waker>(*this)) {
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, m_waker.get(), [this] { process(); });
    // Workers' results wake the loop from their own threads; postEvent is thread-safe.
    async::background::setWaker(*this, [waker = m_waker.get()] {
        QCoreApplication::postEvent(waker, new QEvent(kWakeEvent), Qt::HighEventPriority);
    });
}

QtEventLoop::~QtEventLoop() {
    // While this loop is whole: what it drops may time, post or read the clock on its way out. This also
    // keeps every worker from waking the receiver from now on.
    shutdown();
    m_timer.stop();
    // Deleting the receiver discards the wake-up events still queued for it.
    m_waker.reset();
}

int64_t QtEventLoop::nowMs() const { return m_clock.elapsed(); }

async::WallTime QtEventLoop::wallNow() const { return std::chrono::system_clock::now(); }

void QtEventLoop::workAdded() {
    if (m_wakePosted || !m_waker) return;
    m_wakePosted = true;
    // High priority: microtasks and tasks must run before input and paint events queued after them.
    QCoreApplication::postEvent(m_waker.get(), new QEvent(kWakeEvent), Qt::HighEventPriority);
}

void QtEventLoop::process() {
    // Work added while running posts a fresh wake-up, so nothing queued now is ever stranded.
    m_wakePosted = false;
    // One pass only: a chain of zero-delay timers continues after Qt's own events, never before them.
    runReady();
    armTimer();
}

void QtEventLoop::armTimer() {
    const auto due = nextTimerDue();
    if (!due) {
        m_timer.stop();
        return;
    }
    const int64_t wait = std::clamp<int64_t>(*due - nowMs(), 0, 24LL * 3600 * 1000);
    m_timer.start(static_cast<int>(wait));
}

}  // namespace th
