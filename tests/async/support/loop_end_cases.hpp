#pragma once

// Work that a loop's end drops, and what that work does on its way out: the same cases for every loop.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "async/background.hpp"
#include "async/event_loop.hpp"
#include "async/task.hpp"

namespace th::test {

/// Work a loop holds when it ends.
enum class DroppedWork { timerCallback, queuedTask, microtask, frameOnDelay, frameOnJob };
/// What that work does as it is destroyed.
enum class WayOut { startsTimer, startsInterval, readsClock, queuesMicrotask, postsTask };

using LoopEndCase = std::tuple<DroppedWork, WayOut>;

inline const auto kAllDroppedWork = ::testing::Values(DroppedWork::timerCallback, DroppedWork::queuedTask,
                                                      DroppedWork::microtask, DroppedWork::frameOnDelay,
                                                      DroppedWork::frameOnJob);
inline const auto kAllWaysOut = ::testing::Values(WayOut::startsTimer, WayOut::startsInterval, WayOut::readsClock,
                                                  WayOut::queuesMicrotask, WayOut::postsTask);

inline const char* nameOf(DroppedWork d) {
    static const char* const names[] = {"TimerCallback", "QueuedTask", "Microtask", "FrameOnDelay", "FrameOnJob"};
    return names[static_cast<int>(d)];
}
inline const char* nameOf(WayOut w) {
    static const char* const names[] = {"StartsTimer", "StartsInterval", "ReadsClock", "QueuesMicrotask", "PostsTask"};
    return names[static_cast<int>(w)];
}
inline void PrintTo(DroppedWork d, std::ostream* os) { *os << nameOf(d); }
inline void PrintTo(WayOut w, std::ostream* os) { *os << nameOf(w); }

inline std::string loopEndCaseName(const ::testing::TestParamInfo<LoopEndCase>& info) {
    return std::string(nameOf(std::get<0>(info.param))) + "_" + nameOf(std::get<1>(info.param));
}

/// What the end of a loop was seen doing with the dropped work.
struct LoopEndSeen {
    bool droppedGone = false;
    /// Destroyed on the loop's thread, with that loop current.
    bool goneOnItsLoop = false;
    std::optional<async::WallTime> clockRead;
    /// Held by what the way out started.
    std::weak_ptr<int> started;
    bool startedRan = false;
};

/// A local of the dropped work: does its way out when destroyed.
struct WayOutOnDestruction {
    LoopEndSeen* seen;
    const async::EventLoop* loop;
    std::thread::id loopThread;
    WayOut wayOut;

    WayOutOnDestruction(LoopEndSeen* s, const async::EventLoop* l, WayOut w)
        : seen(s), loop(l), loopThread(std::this_thread::get_id()), wayOut(w) {}
    WayOutOnDestruction(const WayOutOnDestruction&) = delete;
    WayOutOnDestruction& operator=(const WayOutOnDestruction&) = delete;
    ~WayOutOnDestruction() {
        seen->droppedGone = true;
        seen->goneOnItsLoop = std::this_thread::get_id() == loopThread && async::EventLoop::current() == loop;
        auto held = std::make_shared<int>(0);
        seen->started = held;
        auto run = [held, seen = seen] { seen->startedRan = true; };
        switch (wayOut) {
            case WayOut::startsTimer:
                async::setTimeout(10, run);
                break;
            case WayOut::startsInterval:
                async::setInterval(10, run);
                break;
            case WayOut::readsClock:
                seen->clockRead = async::wallNow();
                break;
            case WayOut::queuesMicrotask:
                async::queueMicrotask(run);
                break;
            case WayOut::postsTask:
                async::post(run);
                break;
        }
    }
};

/// Gives `loop` work of the kind `dropped` that does `wayOut` as it is destroyed, then ends the loop.
/// A worker the work waits on is held back until the loop has ended, and waited for afterwards.
inline LoopEndSeen endLoopWithDroppedWork(std::unique_ptr<async::EventLoop> loop, LoopEndCase c) {
    const auto [dropped, wayOut] = c;
    LoopEndSeen seen;
    std::promise<void> letWorkerGo;
    const auto guard = [&] { return std::make_shared<WayOutOnDestruction>(&seen, loop.get(), wayOut); };
    switch (dropped) {
        case DroppedWork::timerCallback:
            loop->setTimeout(60'000, [g = guard()] {});
            break;
        case DroppedWork::queuedTask:
            loop->post([g = guard()] {});
            break;
        case DroppedWork::microtask:
            loop->queueMicrotask([g = guard()] {});
            break;
        case DroppedWork::frameOnDelay:
            async::detach([]([[maybe_unused]] std::shared_ptr<WayOutOnDestruction> g) -> async::Task<void> {
                co_await async::delay(60'000);
            }(guard()));
            break;
        case DroppedWork::frameOnJob:
            async::detach([]([[maybe_unused]] std::shared_ptr<WayOutOnDestruction> g,
                             std::shared_future<void> go) -> async::Task<void> {
                auto job = async::inBackground<int>(
                    [go] {
                        go.wait();
                        return 1;
                    },
                    async::AtExit::finish);
                co_await job;
            }(guard(), letWorkerGo.get_future().share()));
            break;
    }
    loop.reset();
    letWorkerGo.set_value();
    EXPECT_TRUE(async::background::finishBeforeExit(std::chrono::minutes(1)));
    return seen;
}

/// One link of a chain of timers: as its timer's callback is dropped, it starts the next link's timer
/// (timeouts and intervals in turn), until `links` are made.
struct TimerChainLink {
    int index;
    int links;
    int* gone;
    bool* ran;
    TimerChainLink(int i, int n, int* g, bool* r) : index(i), links(n), gone(g), ran(r) {}
    TimerChainLink(const TimerChainLink&) = delete;
    TimerChainLink& operator=(const TimerChainLink&) = delete;
    ~TimerChainLink() {
        ++*gone;
        if (index + 1 == links) return;
        auto next = [n = std::make_shared<TimerChainLink>(index + 1, links, gone, ran), ran = ran] { *ran = true; };
        if (index % 2 == 0)
            async::setTimeout(0, next);
        else
            async::setInterval(1, next);
    }
};

/// Ends `loop` with the first link of a chain waiting; returns how many links were destroyed, or -1 when one ran.
inline int endLoopWithTimerChain(std::unique_ptr<async::EventLoop> loop, int links) {
    int gone = 0;
    bool ran = false;
    loop->setTimeout(60'000, [first = std::make_shared<TimerChainLink>(0, links, &gone, &ran), &ran] { ran = true; });
    loop.reset();
    return ran ? -1 : gone;
}

}  // namespace th::test
