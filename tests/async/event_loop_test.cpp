// The runtime's ordering guarantees that every game rule relies on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "async/background.hpp"
#include "async/manual_loop.hpp"
#include "async/scope.hpp"
#include "async/task.hpp"
#include "async/support/loop_end_cases.hpp"

using namespace th::async;

namespace {

struct EventLoopTest : ::testing::Test {
    ManualLoop loop;
    std::vector<std::string> log;
};

Task<int> immediate(int v) { co_return v; }

Task<int> afterDelay(int ms, int v) {
    co_await delay(ms);
    co_return v;
}

Task<int> throwing() {
    co_await yieldNow();
    throw std::runtime_error("boom");
}

}  // namespace

TEST_F(EventLoopTest, MicrotasksRunBeforeTasksAndTimers) {
    loop.setTimeout(0, [&] { log.push_back("timer"); });
    loop.post([&] {
        log.push_back("task");
        loop.queueMicrotask([&] { log.push_back("micro-from-task"); });
    });
    loop.post([&] { log.push_back("task2"); });
    loop.queueMicrotask([&] { log.push_back("micro"); });
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"micro", "task", "micro-from-task", "task2", "timer"}));
}

TEST_F(EventLoopTest, AwaitingAFinishedTaskStillSuspends) {
    auto outer = [&]() -> Task<void> {
        log.push_back("before");
        int v = co_await immediate(7);
        log.push_back("after " + std::to_string(v));
    };
    Task<void> t = outer();
    log.push_back("caller continues");
    EXPECT_FALSE(t.isDone());
    loop.runUntilIdle();
    EXPECT_TRUE(t.isDone());
    EXPECT_EQ(log, (std::vector<std::string>{"before", "caller continues", "after 7"}));
}

TEST_F(EventLoopTest, TaskStartsEagerly) {
    bool started = false;
    auto body = [&]() -> Task<void> {
        started = true;
        co_await delay(10);
    };
    Task<void> t = body();
    EXPECT_TRUE(started);
    loop.advance(10);
    EXPECT_TRUE(t.isDone());
}

TEST_F(EventLoopTest, ExceptionReachesTheAwaiter) {
    std::string caught;
    auto outer = [&]() -> Task<void> {
        try {
            co_await throwing();
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    };
    Task<void> t = outer();
    loop.runUntilIdle();
    EXPECT_EQ(caught, "boom");
    EXPECT_TRUE(t.isDone());
    EXPECT_FALSE(t.hasError());
}

TEST_F(EventLoopTest, CancelledTimerNeverFires) {
    int fired = 0;
    Timer once = loop.setTimeout(100, [&] { ++fired; });
    Timer periodic = loop.setInterval(50, [&] { ++fired; });
    once.cancel();
    periodic.cancel();
    loop.advance(1000);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(once.isActive());
}

TEST(EventLoopReleaseTest, TimersThatCanNoLongerFireLetGoOfTheirCallbacks) {
    // An owner that keeps its own timer, whose callback keeps the owner: the usual shape of a dialog's
    // expiry. Neither cancelling nor the loop's end may leave the two holding each other.
    struct Owner {
        Timer timer;
    };
    std::weak_ptr<Owner> cancelled, leftWaiting;
    {
        ManualLoop loop;
        auto a = std::make_shared<Owner>();
        a->timer = loop.setTimeout(5000, [a] {});
        cancelled = a;
        auto b = std::make_shared<Owner>();
        b->timer = loop.setTimeout(5000, [b] {});
        leftWaiting = b;
        a->timer.cancel();
        a.reset();
        b.reset();
        EXPECT_TRUE(cancelled.expired()) << "before its due time";
        EXPECT_FALSE(leftWaiting.expired()) << "a live timer keeps what it will run";
    }
    EXPECT_TRUE(leftWaiting.expired()) << "after the loop ended";
}

TEST(EventLoopReleaseTest, CoroutinesTheLoopCanNoLongerResumeAreDestroyedWithIt) {
    // Frames left suspended when the loop ends: one whose resumption is a queued microtask, one that
    // yielded to a posted task, and a detached one waiting for the first. Each goes, with what it holds.
    const auto waitForFinished = [](std::shared_ptr<int> held) -> Task<void> {
        auto done = ready();
        co_await done;
        ++*held;
    };
    const auto yielding = [](std::shared_ptr<int> held) -> Task<void> {
        co_await yieldNow();
        ++*held;
    };
    const auto waitFor = [](Task<void> inner, std::shared_ptr<int> held) -> Task<void> {
        co_await inner;
        ++*held;
    };
    std::weak_ptr<int> byMicrotask, byTask, byAwaiter;
    {
        ManualLoop loop;
        auto a = std::make_shared<int>(0);
        auto b = std::make_shared<int>(0);
        auto c = std::make_shared<int>(0);
        byMicrotask = a;
        byTask = b;
        byAwaiter = c;
        auto first = waitForFinished(std::move(a));
        detach(yielding(std::move(b)));
        detach(waitFor(first, std::move(c)));
    }
    EXPECT_TRUE(byMicrotask.expired());
    EXPECT_TRUE(byTask.expired());
    EXPECT_TRUE(byAwaiter.expired()) << "a frame waiting for a destroyed one can never resume either";
}

TEST_F(EventLoopTest, WaitsForACompleterNobodyCanAnswerAnyMoreAreLetGo) {
    // A dialog's answer dropped with its screen: the coroutine awaiting it, a detached one awaiting that
    // coroutine, and one that starts waiting only afterwards all go, with what they hold.
    const auto waitFor = [](Task<void> inner, std::shared_ptr<int> held) -> Task<void> {
        co_await inner;
        ++*held;
    };
    std::weak_ptr<int> first, second, late;
    Task<void> answer;
    {
        Completer<void> answering;
        answer = answering.task();
        Completer<void> copy = answering;
        auto a = std::make_shared<int>(0);
        auto b = std::make_shared<int>(0);
        first = a;
        second = b;
        auto waiting = waitFor(answer, std::move(a));
        detach(waitFor(waiting, std::move(b)));
        loop.runUntilIdle();
        EXPECT_FALSE(first.expired()) << "a copy of the completer can still answer";
    }
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(answer.isDone());
    auto c = std::make_shared<int>(0);
    late = c;
    detach(waitFor(answer, std::move(c)));
    EXPECT_TRUE(late.expired());

    // An answered completer going away changes nothing for its awaiters.
    auto d = std::make_shared<int>(0);
    Task<void> answered;
    {
        Completer<void> answering;
        answered = waitFor(answering.task(), d);
        answering.complete();
    }
    loop.runUntilIdle();
    EXPECT_TRUE(answered.isDone());
    EXPECT_EQ(*d, 1);
}

TEST_F(EventLoopTest, PeriodicTimerCancelsItselfFromItsCallback) {
    int fired = 0;
    Timer t;
    t = loop.setInterval(10, [&] {
        if (++fired == 3) t.cancel();
    });
    loop.advance(100);
    EXPECT_EQ(fired, 3);
}

TEST_F(EventLoopTest, VirtualTimeFiresDueTimersInOrderIncludingNestedOnes) {
    loop.setTimeout(30, [&] { log.push_back("30@" + std::to_string(loop.nowMs())); });
    loop.setTimeout(10, [&] {
        log.push_back("10@" + std::to_string(loop.nowMs()));
        loop.setTimeout(5, [&] { log.push_back("nested@" + std::to_string(loop.nowMs())); });
        loop.setTimeout(50, [&] { log.push_back("late@" + std::to_string(loop.nowMs())); });
    });
    loop.setTimeout(10, [&] { log.push_back("10b@" + std::to_string(loop.nowMs())); });
    loop.advance(40);
    EXPECT_EQ(log, (std::vector<std::string>{"10@10", "10b@10", "nested@15", "30@30"}));
    EXPECT_EQ(loop.nowMs(), 40);
    loop.advance(20);
    EXPECT_EQ(log.back(), "late@60");
}

TEST_F(EventLoopTest, PeriodicTimerFiresOnEveryPeriod) {
    std::vector<int64_t> at;
    loop.setInterval(25, [&] { at.push_back(loop.nowMs()); });
    loop.advance(100);
    EXPECT_EQ(at, (std::vector<int64_t>{25, 50, 75, 100}));
}

TEST_F(EventLoopTest, CompleterFirstValueWins) {
    Completer<int> c;
    std::vector<int> got;
    auto waiter = [&]() -> Task<void> { got.push_back(co_await c.task()); };
    Task<void> w1 = waiter();
    Task<void> w2 = waiter();
    c.complete(1);
    c.complete(2);
    EXPECT_TRUE(got.empty());
    loop.runUntilIdle();
    EXPECT_EQ(got, (std::vector<int>{1, 1}));
}

TEST_F(EventLoopTest, TimeoutGivesFallbackOrValue) {
    Task<int> slow = timeout(afterDelay(500, 1), 100, -1);
    Task<int> fast = timeout(afterDelay(50, 2), 100, -1);
    loop.advance(1000);
    EXPECT_EQ(slow.result(), -1);
    EXPECT_EQ(fast.result(), 2);
}

TEST_F(EventLoopTest, WhenAllKeepsOrderAndReportsFirstError) {
    std::vector<Task<int>> tasks;
    tasks.push_back(afterDelay(30, 1));
    tasks.push_back(afterDelay(10, 2));
    tasks.push_back(immediate(3));
    Task<std::vector<int>> all = whenAll(std::move(tasks));
    loop.advance(30);
    EXPECT_EQ(all.result(), (std::vector<int>{1, 2, 3}));

    std::vector<Task<void>> voids;
    voids.push_back(delay(5));
    voids.push_back([]() -> Task<void> {
        co_await yieldNow();
        throw std::logic_error("second");
    }());
    Task<void> both = whenAll(std::move(voids));
    loop.advance(5);
    EXPECT_THROW(both.result(), std::logic_error);
}

TEST_F(EventLoopTest, YieldNowLetsQueuedTasksRunFirst) {
    auto body = [&]() -> Task<void> {
        loop.post([&] { log.push_back("posted"); });
        co_await yieldNow();
        log.push_back("resumed");
    };
    Task<void> t = body();
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "resumed"}));
}

TEST_F(EventLoopTest, ScopeCancelStopsTimersDelaysAndAnswersRequests) {
    auto scope = std::make_unique<Scope>();
    AliveToken token = scope->token();
    int fired = 0;
    scope->setTimeout(100, [&] { ++fired; });
    scope->setInterval(10, [&] { ++fired; });
    bool delayCancelled = false;
    auto waiter = [&](Scope& s) -> Task<void> {
        try {
            co_await s.delay(1000);
        } catch (const CancelledError&) {
            delayCancelled = true;
        }
    };
    Task<void> w = waiter(*scope);
    Completer<bool> reply;
    Task<bool> answer = scope->track(reply, false);

    loop.advance(25);
    EXPECT_EQ(fired, 2);
    scope.reset();  // the game is torn down
    EXPECT_FALSE(token.alive());
    loop.advance(5000);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(delayCancelled);
    ASSERT_TRUE(answer.isDone());
    EXPECT_FALSE(answer.result());
}

TEST_F(EventLoopTest, ScopeDelayFinishesNormallyWhileAlive) {
    Scope scope;
    Task<void> d = scope.delay(20);
    Completer<int> reply;
    Task<int> answer = scope.track(reply, -1);
    reply.complete(5);
    loop.advance(20);
    EXPECT_TRUE(d.isDone());
    EXPECT_FALSE(d.hasError());
    scope.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(answer.result(), 5);
}

TEST_F(EventLoopTest, UnobservedErrorIsReported) {
    std::vector<std::string> reported;
    setUnobservedErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            reported.push_back(ex.what());
        }
    });
    detach(throwing());
    loop.runUntilIdle();
    setUnobservedErrorHandler(nullptr);
    EXPECT_EQ(reported, (std::vector<std::string>{"boom"}));
}

// One pass runs what was ready when it began; chains of zero-delay timers or yielding tasks go on in
// later passes, so the host's loop gets a turn between two links.
TEST_F(EventLoopTest, APassRunsOnlyWhatWasReadyWhenItBegan) {
    int timerLinks = 0;
    std::function<void()> link = [&] {
        if (++timerLinks < 100) loop.setTimeout(0, link);
    };
    loop.setTimeout(0, link);

    int yields = 0;
    auto yielding = [&]() -> Task<void> {
        while (++yields < 100) co_await yieldNow();
    };
    Task<void> spinning = yielding();
    EXPECT_EQ(yields, 1);

    EXPECT_TRUE(loop.runPass());
    EXPECT_EQ(timerLinks, 1);
    // The task queued before the pass ran; the one it posted ran after the pass's only timer.
    EXPECT_EQ(yields, 3);
    EXPECT_TRUE(loop.runPass());
    EXPECT_EQ(timerLinks, 2);
    EXPECT_EQ(yields, 5);
    loop.runUntilIdle();
    EXPECT_EQ(timerLinks, 100);
    EXPECT_TRUE(spinning.isDone());
}

// A timer whose time came during a pass, behind a zero-delay timer made in it, keeps its order.
TEST_F(EventLoopTest, TimersDueAtThePassStartRunInDueOrderBeforeNewOnes) {
    loop.setTimeout(5, [&] {
        log.push_back("a");
        loop.setTimeout(0, [&] { log.push_back("new"); });
    });
    loop.setTimeout(5, [&] { log.push_back("b"); });
    loop.advance(5);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "new"}));
}

// The program's end waits for the work it must finish (a save), no longer than its bound, and not for
// work it may drop; what the finished work handed back then runs on the loop.
TEST_F(EventLoopTest, TheEndWaitsForWorkItMustFinishWithinItsBoundAndNotForTheRest) {
    using namespace std::chrono;
    EXPECT_TRUE(background::finishBeforeExit(hours(1))) << "nothing under way: at once";

    std::promise<void> letKeptGo, letDroppedGo;
    auto keptMayGo = letKeptGo.get_future().share();
    auto droppedMayGo = letDroppedGo.get_future().share();
    Task<int> kept = inBackground<int>(
        [keptMayGo] {
            keptMayGo.wait();
            return 7;
        },
        AtExit::finish);
    Task<int> dropped = inBackground<int>([droppedMayGo] {
        droppedMayGo.wait();
        return 1;
    });
    EXPECT_FALSE(background::finishBeforeExit(milliseconds(20))) << "a hung worker holds the end only so long";

    // Let go only once the end waits for it: it is waited for, not found finished.
    background::setExitWaitHook([&] { letKeptGo.set_value(); });
    EXPECT_TRUE(background::finishBeforeExit(minutes(1)));
    background::setExitWaitHook(nullptr);
    loop.runFinishedWork();
    ASSERT_TRUE(kept.isDone());
    EXPECT_EQ(kept.result(), 7);
    EXPECT_FALSE(dropped.isDone());

    letDroppedGo.set_value();
    loop.runUntilIdle();
    EXPECT_TRUE(dropped.isDone());
}

// The loop's end lets go of what it holds while the loop is whole: whatever the dropped work starts on its
// way out goes with the loop too, unrun, and a clock read then gives the loop's last time.
class ManualLoopEndTest : public ::testing::TestWithParam<th::test::LoopEndCase> {};

TEST_P(ManualLoopEndTest, WhatDroppedWorkStartsOnItsWayOutGoesWithTheLoop) {
    auto loop = std::make_unique<ManualLoop>();
    loop->advance(1234);
    const WallTime lastTime = loop->wallNow();
    const th::test::LoopEndSeen seen = th::test::endLoopWithDroppedWork(std::move(loop), GetParam());
    EXPECT_TRUE(seen.droppedGone);
    EXPECT_TRUE(seen.goneOnItsLoop);
    EXPECT_TRUE(seen.started.expired()) << "what the way out started outlived the loop";
    EXPECT_FALSE(seen.startedRan);
    if (std::get<1>(GetParam()) == th::test::WayOut::readsClock) {
        EXPECT_EQ(seen.clockRead, lastTime);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ManualLoopEndTest,
                         ::testing::Combine(th::test::kAllDroppedWork, th::test::kAllWaysOut),
                         th::test::loopEndCaseName);

TEST(EventLoopReleaseTest, AChainOfTimersStartedAsTheirCallbacksAreDroppedEndsWithTheLoop) {
    EXPECT_EQ(th::test::endLoopWithTimerChain(std::make_unique<ManualLoop>(), 1000), 1000);
}

// A frame waiting on a delay of a scope it holds itself goes with the loop at its end (no cycle is left).
TEST(ScopeDelayAtLoopEndTest, AFrameWaitingOnItsOwnScopesDelayGoesWithTheLoop) {
    std::weak_ptr<int> held;
    {
        ManualLoop loop;
        auto h = std::make_shared<int>(0);
        held = h;
        detach([](std::shared_ptr<int> h) -> Task<void> {
            Scope scope;
            co_await scope.delay(60'000);
            ++*h;
        }(std::move(h)));
        loop.advance(10);
        EXPECT_FALSE(held.expired());
    }
    EXPECT_TRUE(held.expired()) << "the frame and its scope hold each other past the loop's end";
}

class ScopeEndingAfterItsLoopTest : public ::testing::TestWithParam<bool> {};

// The scope ends after the loop, with no loop left or with a later one at the same address: it neither
// ends the process nor resumes the old loop's frame in the new one.
TEST_P(ScopeEndingAfterItsLoopTest, ReachesNoLoop) {
    const bool laterLoop = GetParam();
    struct Seen {
        bool frameGone = false;
        bool resumed = false;
    };
    struct Mark {
        bool* gone;
        ~Mark() { *gone = true; }
    };
    Seen seen;
    auto scope = std::make_unique<Scope>();
    alignas(ManualLoop) unsigned char place[sizeof(ManualLoop)];
    auto* loop = new (place) ManualLoop;
    detach([](Scope& scope, Seen& seen) -> Task<void> {
        Mark mark{&seen.frameGone};
        try {
            co_await scope.delay(60'000);
        } catch (const CancelledError&) {
        }
        seen.resumed = true;
    }(*scope, seen));
    loop->advance(10);
    loop->~ManualLoop();
    EXPECT_TRUE(seen.frameGone) << "the frame waiting on the delay outlived its loop";

    ManualLoop* again = laterLoop ? new (place) ManualLoop : nullptr;
    scope.reset();
    if (again) {
        again->runUntilIdle();
        EXPECT_TRUE(again->idle());
        again->~ManualLoop();
    }
    EXPECT_FALSE(seen.resumed) << "the ended loop's frame was resumed";
}

INSTANTIATE_TEST_SUITE_P(NoLoopOrALaterOne, ScopeEndingAfterItsLoopTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "LaterLoopAtTheSameAddress" : "NoLoopLeft";
                         });
