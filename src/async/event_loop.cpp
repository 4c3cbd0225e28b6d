#include "async/event_loop.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "async/background.hpp"

namespace th::async {

namespace {
thread_local EventLoop* t_current = nullptr;
}

void Timer::cancel() {
    if (!m_record) return;
    m_record->cancelled = true;
    // A cancelled timer never runs its callback: let go of it now, so that what it holds (often the owner
    // of this timer) is not kept alive in a cycle until the due time passes, or for ever when the loop
    // ends first. It is destroyed last, as its captures may own this timer.
    Callback dropped = std::move(m_record->fn);
    m_record->fn = nullptr;
}

bool Timer::isActive() const {
    return m_record && !m_record->cancelled && !(m_record->period == 0 && m_record->fired);
}

KeptCallback::KeptCallback(KeptCallback&& other) noexcept
    : m_loop(std::exchange(other.m_loop, nullptr)),
      m_loopWhole(std::move(other.m_loopWhole)),
      m_id(std::exchange(other.m_id, 0)) {}

KeptCallback& KeptCallback::operator=(KeptCallback&& other) noexcept {
    if (this != &other) {
        KeptCallback old(std::move(*this));
        m_loop = std::exchange(other.m_loop, nullptr);
        m_loopWhole = std::move(other.m_loopWhole);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

KeptCallback::~KeptCallback() { Callback dropped = take(); }

Callback KeptCallback::take() {
    EventLoop* loop = std::exchange(m_loop, nullptr);
    // An ended loop has dropped it already; its address may hold another loop by now.
    if (!loop || m_loopWhole.expired()) return nullptr;
    return loop->takeKept(m_id);
}

EventLoop::EventLoop() : m_previous(t_current) { t_current = this; }

EventLoop::~EventLoop() {
    // A derived loop has ended itself in its own destructor; this catches only what one that did not left
    // behind, which must not start timers or read the clock: the derived loop is gone by now.
    shutdown();
    if (t_current == this) t_current = m_previous;
}

void EventLoop::shutdown() {
    // Work still running never completes now, and queued work, waiting timers and kept callbacks never run:
    // dropping them destroys the coroutine frames they would have resumed, here on this thread. Their locals
    // may queue, time, keep or start more on their way out; that belongs to this loop too and goes the same
    // way, until nothing is left. (A timer's callback may also be shared with the timer's owner, a cycle
    // nothing else would break.)
    EventLoop* const outer = t_current;
    t_current = this;
    m_ending = true;
    do {
        background::forget(*this);
        auto microtasks = std::move(m_microtasks);
        m_microtasks.clear();
        auto tasks = std::move(m_tasks);
        m_tasks.clear();
        auto kept = std::move(m_kept);
        m_kept.clear();
        auto timers = std::move(m_timers);
        m_timers = {};
        while (!timers.empty()) {
            auto rec = timers.top();
            timers.pop();
            rec->cancelled = true;
            Callback dropped = std::move(rec->fn);
            rec->fn = nullptr;
        }
    } while (!m_microtasks.empty() || !m_tasks.empty() || !m_timers.empty() || !m_kept.empty() ||
             background::busy(*this));
    m_whole.reset();
    t_current = outer;
}

EventLoop* EventLoop::current() { return t_current; }

void EventLoop::queueMicrotask(Callback fn) {
    m_microtasks.push_back(std::move(fn));
    wake();
}

void EventLoop::post(Callback fn) {
    m_tasks.push_back(std::move(fn));
    wake();
}

void EventLoop::wake() {
    // An ending loop runs nothing more: what arrives meanwhile is dropped by the end itself.
    if (!m_ending) workAdded();
}

KeptCallback EventLoop::keep(Callback fn) {
    KeptCallback handle;
    handle.m_loop = this;
    handle.m_loopWhole = m_whole;
    handle.m_id = m_nextKept++;
    m_kept.emplace(handle.m_id, std::move(fn));
    return handle;
}

Callback EventLoop::takeKept(uint64_t id) {
    auto entry = m_kept.extract(id);
    return entry ? std::move(entry.mapped()) : nullptr;
}

Timer EventLoop::setTimeout(int64_t ms, Callback fn) { return addTimer(ms < 0 ? 0 : ms, 0, std::move(fn)); }

Timer EventLoop::setInterval(int64_t ms, Callback fn) {
    const int64_t period = ms < 1 ? 1 : ms;
    return addTimer(period, period, std::move(fn));
}

Timer EventLoop::addTimer(int64_t ms, int64_t period, Callback fn) {
    auto rec = std::make_shared<Timer::Record>();
    rec->due = nowMs() + ms;
    rec->period = period;
    rec->seq = m_seq++;
    rec->fn = std::move(fn);
    m_timers.push(rec);
    wake();
    return Timer(rec);
}

void EventLoop::drainMicrotasks() {
    while (!m_microtasks.empty()) {
        Callback fn = std::move(m_microtasks.front());
        m_microtasks.pop_front();
        fn();
    }
}

bool EventLoop::idle() const {
    return m_microtasks.empty() && m_tasks.empty() && m_timers.empty() && !background::busy(*this);
}

void EventLoop::runFinishedWork() {
    background::takeResults(*this);
    drainMicrotasks();
    runQueuedTasks(m_tasks.size());
}

bool EventLoop::runReady() {
    // What workers handed back queues behind the tasks posted before it arrived.
    background::takeResults(*this);
    bool ran = !m_microtasks.empty();
    drainMicrotasks();
    ran = runQueuedTasks(m_tasks.size()) || ran;
    const int64_t until = nowMs();
    const uint64_t mark = m_seq;
    while (runNextTimer(until, mark)) ran = true;
    return ran;
}

bool EventLoop::runQueuedTasks(std::size_t count) {
    // Only the tasks queued so far: one that posts another (a yielding coroutine) waits for the next pass.
    count = std::min(count, m_tasks.size());
    for (std::size_t i = 0; i < count && !m_tasks.empty(); ++i) {
        Callback fn = std::move(m_tasks.front());
        m_tasks.pop_front();
        fn();
        drainMicrotasks();
    }
    return count > 0;
}

std::optional<int64_t> EventLoop::nextTimerDue() {
    while (!m_timers.empty() && m_timers.top()->cancelled) m_timers.pop();
    if (m_timers.empty()) return std::nullopt;
    return m_timers.top()->due;
}

bool EventLoop::runNextTimer(int64_t until, uint64_t before) {
    auto due = nextTimerDue();
    if (!due || *due > until) return false;
    // A timer created or re-armed during this pass is due in the next one, even when its time has come.
    if (m_timers.top()->seq >= before) return false;
    auto rec = m_timers.top();
    m_timers.pop();
    if (rec->period > 0) {
        rec->due += rec->period;
        // Periods missed before the pass began are still due in it; a later one waits for a later pass.
        if (rec->due > until) rec->seq = m_seq++;
        m_timers.push(rec);
    } else {
        rec->fired = true;
    }
    // Keep the callback alive even if the timer cancels itself or is dropped while running.
    Callback fn = rec->fn;
    if (rec->period == 0) rec->fn = nullptr;
    fn();
    drainMicrotasks();
    // Tasks posted by a timer run before the next timer, like any other step.
    runQueuedTasks(m_tasks.size());
    return true;
}

namespace {
EventLoop& requireLoop() {
    EventLoop* loop = EventLoop::current();
    if (!loop) throw std::logic_error("no event loop is running on this thread");
    return *loop;
}
}  // namespace

void queueMicrotask(Callback fn) { requireLoop().queueMicrotask(std::move(fn)); }
void post(Callback fn) { requireLoop().post(std::move(fn)); }
Timer setTimeout(int64_t ms, Callback fn) { return requireLoop().setTimeout(ms, std::move(fn)); }
Timer setInterval(int64_t ms, Callback fn) { return requireLoop().setInterval(ms, std::move(fn)); }
KeptCallback keep(Callback fn) { return requireLoop().keep(std::move(fn)); }

WallTime wallNow() {
    EventLoop* loop = EventLoop::current();
    return loop ? loop->wallNow() : std::chrono::system_clock::now();
}

}  // namespace th::async
