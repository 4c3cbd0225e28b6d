#include "async/background.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace th::async {

namespace {

/// The results of one loop's background work; `serial` tells a loop from a later one at its address.
struct LoopResults {
    uint64_t serial = 0;
    int running = 0;
    std::deque<Callback> arrived;
    std::function<void()> wake;
};

struct Inboxes {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<const EventLoop*, LoopResults> byLoop;
    uint64_t nextSerial = 1;
    int exitWaitsFor = 0;  ///< work started with AtExit::finish whose result is not yet handed over
    std::function<void()> exitWaitHook;
};

Inboxes& inboxes() {
    static Inboxes* all = new Inboxes;  // never destroyed: a worker may finish during exit
    return *all;
}

LoopResults& resultsOf(Inboxes& all, const EventLoop* loop) {
    LoopResults& r = all.byLoop[loop];
    if (r.serial == 0) r.serial = all.nextSerial++;
    return r;
}

}  // namespace

void runInBackground(std::function<Callback()> work, AtExit atExit) {
    EventLoop* loop = EventLoop::current();
    if (!loop) throw std::logic_error("no event loop on this thread");
    Inboxes& all = inboxes();
    uint64_t serial = 0;
    const bool exitWaits = atExit == AtExit::finish;
    {
        std::lock_guard lock(all.mutex);
        LoopResults& r = resultsOf(all, loop);
        ++r.running;
        serial = r.serial;
        if (exitWaits) ++all.exitWaitsFor;
    }
    std::thread([loop, serial, exitWaits, work = std::move(work)]() mutable {
        Callback done;
        try {
            done = work();
        } catch (...) {
            // Work reports its failures through its callback; nothing may escape a thread.
        }
        work = nullptr;
        Inboxes& all = inboxes();
        std::unique_lock lock(all.mutex);
        // Counted off together with the hand-over: an exit that stops waiting finds the result queued.
        if (exitWaits) --all.exitWaitsFor;
        const auto it = all.byLoop.find(loop);
        if (it == all.byLoop.end() || it->second.serial != serial) {
            all.changed.notify_all();
            lock.unlock();
            return;  // the loop is gone; `done` is dropped here
        }
        --it->second.running;
        if (done) it->second.arrived.push_back(std::move(done));
        if (it->second.wake) it->second.wake();
        all.changed.notify_all();
    }).detach();
}

namespace background {

void takeResults(EventLoop& loop) {
    std::deque<Callback> arrived;
    {
        Inboxes& all = inboxes();
        std::lock_guard lock(all.mutex);
        const auto it = all.byLoop.find(&loop);
        if (it == all.byLoop.end()) return;
        arrived.swap(it->second.arrived);
    }
    for (Callback& fn : arrived) loop.post(std::move(fn));
}

bool waitForAll(EventLoop& loop) {
    Inboxes& all = inboxes();
    std::unique_lock lock(all.mutex);
    all.changed.wait(lock, [&] {
        const auto it = all.byLoop.find(&loop);
        return it == all.byLoop.end() || it->second.running == 0;
    });
    const auto it = all.byLoop.find(&loop);
    return it != all.byLoop.end() && !it->second.arrived.empty();
}

bool busy(const EventLoop& loop) {
    Inboxes& all = inboxes();
    std::lock_guard lock(all.mutex);
    const auto it = all.byLoop.find(&loop);
    return it != all.byLoop.end() && (it->second.running > 0 || !it->second.arrived.empty());
}

void setWaker(EventLoop& loop, std::function<void()> wake) {
    Inboxes& all = inboxes();
    std::lock_guard lock(all.mutex);
    resultsOf(all, &loop).wake = std::move(wake);
}

void forget(EventLoop& loop) {
    std::deque<Callback> dropped;
    std::function<void()> wake;
    Inboxes& all = inboxes();
    std::lock_guard lock(all.mutex);
    const auto it = all.byLoop.find(&loop);
    if (it == all.byLoop.end()) return;
    dropped.swap(it->second.arrived);
    wake.swap(it->second.wake);
    all.byLoop.erase(it);
    all.changed.notify_all();
}

bool finishBeforeExit(std::chrono::milliseconds limit) {
    Inboxes& all = inboxes();
    std::function<void()> hook;
    {
        std::lock_guard lock(all.mutex);
        if (all.exitWaitsFor == 0) return true;
        hook = all.exitWaitHook;
    }
    if (hook) hook();
    std::unique_lock lock(all.mutex);
    return all.changed.wait_for(lock, limit, [&] { return all.exitWaitsFor == 0; });
}

void setExitWaitHook(std::function<void()> hook) {
    Inboxes& all = inboxes();
    std::lock_guard lock(all.mutex);
    all.exitWaitHook = std::move(hook);
}

}  // namespace background

}  // namespace th::async
