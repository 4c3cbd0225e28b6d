#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

#include "async/event_loop.hpp"

class QObject;

namespace th {

/// The program's event loop: the async runtime's queues driven by Qt's own loop. Work that arrives
/// wakes the loop through a high-priority posted event; the earliest timer is armed on a precise QTimer.
/// Needs a QCoreApplication; lives on the thread that created it.
class QtEventLoop : public async::EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;

    int64_t nowMs() const override;
    async::WallTime wallNow() const override;

protected:
    void workAdded() override;

private:
    class Waker;
    /// Runs one pass (what was ready when it began), then arms the QTimer for the next due timer; work
    /// left for later passes has posted its own wake-up, so Qt's events and timers get a turn first.
    void process();
    void armTimer();

    std::unique_ptr<Waker> m_waker;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_wakePosted = false;
};

}  // namespace th
