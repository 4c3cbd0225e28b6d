#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

namespace th::async {

using Callback = std::function<void()>;
using WallTime = std::chrono::system_clock::time_point;

class EventLoop;

/// Handle of a one-shot or periodic timer; cancelling is idempotent and safe after the loop is gone.
class Timer {
public:
    Timer() = default;
    /// Stops the timer; a cancelled timer never fires again.
    void cancel();
    /// True while the timer may still fire.
    bool isActive() const;
    explicit operator bool() const { return static_cast<bool>(m_record); }

private:
    friend class EventLoop;
    struct Record {
        int64_t due = 0;
        int64_t period = 0;  // 0 = one-shot
        uint64_t seq = 0;
        bool cancelled = false;
        bool fired = false;
        Callback fn;
    };
    explicit Timer(std::shared_ptr<Record> r) : m_record(std::move(r)) {}
    std::shared_ptr<Record> m_record;
};

/// A callback that a loop keeps for its owner (a scope's cancel hook) until the owner takes it back. The loop's
/// end drops what it still keeps, unrun, on its thread; afterwards the handle is empty, whatever loop now
/// lives at that address. Letting go of the handle lets go of the callback.
class KeptCallback {
public:
    KeptCallback() = default;
    KeptCallback(KeptCallback&& other) noexcept;
    KeptCallback& operator=(KeptCallback&& other) noexcept;
    ~KeptCallback();
    /// The callback, taken back from the loop; empty when taken before or when the loop has ended.
    Callback take();

private:
    friend class EventLoop;
    EventLoop* m_loop = nullptr;
    std::weak_ptr<const bool> m_loopWhole;
    uint64_t m_id = 0;
};

/// The single-threaded event loop: microtasks run after every step and before anything else,
/// then posted tasks in order, then timers in due order.
class EventLoop {
public:
    EventLoop();
    virtual ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    /// The loop installed on this thread (the most recently created live loop); never null while one exists.
    static EventLoop* current();

    /// Runs fn after the current step, before any task or timer.
    void queueMicrotask(Callback fn);
    /// Runs fn as a task after the queued microtasks and earlier tasks.
    void post(Callback fn);
    /// Runs fn once after ms milliseconds (0 or less: at the next timer pass).
    Timer setTimeout(int64_t ms, Callback fn);
    /// Runs fn every ms milliseconds until cancelled (periods below 1 ms count as 1 ms).
    Timer setInterval(int64_t ms, Callback fn);
    /// Keeps fn until it is taken back through the handle, or until this loop ends.
    KeptCallback keep(Callback fn);

    /// Monotonic milliseconds of this loop's clock.
    virtual int64_t nowMs() const = 0;
    /// Wall-clock time as this loop sees it (virtual in tests).
    virtual WallTime wallNow() const = 0;

    /// Runs every queued microtask, including those queued meanwhile.
    void drainMicrotasks();
    /// True when no microtask, task or timer is waiting.
    bool idle() const;
    /// Runs what finished workers handed back, behind the tasks already queued, with the microtasks they
    /// queue; no timer runs. For the program's end, once the work it waits for is over.
    void runFinishedWork();

protected:
    /// One pass: the queued microtasks, the tasks queued when the pass began, then the timers that were
    /// due when it began; work added meanwhile waits for the next pass, so a chain of zero-delay timers
    /// or posted tasks never keeps the host's loop from running. Returns whether anything ran.
    bool runReady();
    /// Due time of the earliest live timer.
    std::optional<int64_t> nextTimerDue();
    /// Runs the earliest timer if it is due at or before `until` and was created (or re-armed) before
    /// the sequence mark `before`; returns false when none is.
    bool runNextTimer(int64_t until, uint64_t before = UINT64_MAX);
    /// Runs the first `count` queued tasks (fewer when fewer are queued); returns whether any ran.
    bool runQueuedTasks(std::size_t count);
    /// Hook for loop backends that must wake up when work arrives (the Qt loop).
    virtual void workAdded() {}
    /// The loop's end: lets go of everything it holds (queued work, timers, background work and its
    /// results, kept callbacks), and of what that starts on its way out, until nothing is left. Every
    /// derived loop calls it first thing in its own destructor, while its clock and hooks still work.
    void shutdown();

private:
    struct Later {
        bool operator()(const std::shared_ptr<Timer::Record>& a, const std::shared_ptr<Timer::Record>& b) const {
            return a->due != b->due ? a->due > b->due : a->seq > b->seq;
        }
    };
    Timer addTimer(int64_t ms, int64_t period, Callback fn);
    void wake();
    friend class KeptCallback;
    Callback takeKept(uint64_t id);

    std::deque<Callback> m_microtasks;
    std::deque<Callback> m_tasks;
    std::priority_queue<std::shared_ptr<Timer::Record>, std::vector<std::shared_ptr<Timer::Record>>, Later> m_timers;
    uint64_t m_seq = 0;
    std::map<uint64_t, Callback> m_kept;
    uint64_t m_nextKept = 1;
    /// Expires when the loop has ended: a kept callback's handle then no longer reaches it.
    std::shared_ptr<const bool> m_whole = std::make_shared<const bool>(true);
    bool m_ending = false;
    EventLoop* m_previous = nullptr;
};

/// Convenience accessors for the current loop.
void queueMicrotask(Callback fn);
void post(Callback fn);
Timer setTimeout(int64_t ms, Callback fn);
Timer setInterval(int64_t ms, Callback fn);
KeptCallback keep(Callback fn);
/// Wall-clock now of the current loop (system time when no loop exists).
WallTime wallNow();

}  // namespace th::async
