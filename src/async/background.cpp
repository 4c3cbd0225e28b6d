#include "async/background.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace th::async {

namespace {

/// The background work of one loop; `serial` tells a loop from a later one at its address.
struct LoopResults {
    uint64_t serial = 0;
    int running = 0;
    uint64_t nextJob = 1;
    /// What completes each job on the loop: put in, taken out and destroyed on the loop's thread only.
    std::map<uint64_t, Callback> pending;
    /// The jobs whose work has ended, in that order: all that a worker touches here.
    std::deque<uint64_t> arrived;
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

void runInBackground(std::function<void()> work, Callback then, AtExit atExit) {
    EventLoop* loop = EventLoop::current();
    if (!loop) throw std::logic_error("no event loop on this thread");
    Inboxes& all = inboxes();
    uint64_t serial = 0;
    uint64_t job = 0;
    const bool exitWaits = atExit == AtExit::finish;
    {
        std::lock_guard lock(all.mutex);
        LoopResults& r = resultsOf(all, loop);
        ++r.running;
        serial = r.serial;
        job = r.nextJob++;
        r.pending.emplace(job, std::move(then));
        if (exitWaits) ++all.exitWaitsFor;
    }
    try {
        std::thread([loop, serial, job, exitWaits, work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                // Work reports its failures through what it owns; nothing may escape a thread.
            }
            work = nullptr;
            Inboxes& all = inboxes();
            std::lock_guard lock(all.mutex);
            // Counted off together with the hand-over: an exit that stops waiting finds the result queued.
            if (exitWaits) --all.exitWaitsFor;
            all.changed.notify_all();
            const auto it = all.byLoop.find(loop);
            if (it == all.byLoop.end() || it->second.serial != serial) return;  // the loop is gone
            --it->second.running;
            it->second.arrived.push_back(job);
            if (it->second.wake) it->second.wake();
        }).detach();
    } catch (...) {
        Callback unrun;
        std::lock_guard lock(all.mutex);
        LoopResults& r = resultsOf(all, loop);
        --r.running;
        unrun = std::move(r.pending[job]);
        r.pending.erase(job);
        if (exitWaits) --all.exitWaitsFor;
        throw;
    }
}

namespace background {

void takeResults(EventLoop& loop) {
    std::vector<Callback> ready;
    {
        Inboxes& all = inboxes();
        std::lock_guard lock(all.mutex);
        const auto it = all.byLoop.find(&loop);
        if (it == all.byLoop.end()) return;
        LoopResults& r = it->second;
        for (const uint64_t job : r.arrived) {
            auto entry = r.pending.extract(job);
            if (entry) ready.push_back(std::move(entry.mapped()));
        }
        r.arrived.clear();
    }
    for (Callback& fn : ready)
        if (fn) loop.post(std::move(fn));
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
    Inboxes& all = inboxes();
    for (;;) {
        // Destroyed at the end of each round, here on the loop's thread and outside the lock: the frames
        // they let go of may start work of their own on the way out, which goes the same way.
        std::map<uint64_t, Callback> unrun;
        std::function<void()> wake;
        std::lock_guard lock(all.mutex);
        const auto it = all.byLoop.find(&loop);
        if (it == all.byLoop.end()) return;
        unrun.swap(it->second.pending);
        wake.swap(it->second.wake);
        all.byLoop.erase(it);
        all.changed.notify_all();
    }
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
