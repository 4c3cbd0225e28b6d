// The Qt-driven loop keeps the async runtime's order: microtasks, then tasks, then timers by due time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "async/support/loop_end_cases.hpp"
#include "async/task.hpp"
#include "game/qt_event_loop.hpp"
#include "game/support/gui_app.hpp"

using namespace th;

namespace {

/// Spins Qt until `done` or two seconds have passed.
void spinUntil(const bool& done) {
    QEventLoop qt;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &qt, &QEventLoop::quit);
    guard.start(2000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &qt, [&] {
        if (done) qt.quit();
    });
    poll.start(1);
    qt.exec();
}

class QtEventLoopTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureGuiApp(); }
};

TEST_F(QtEventLoopTest, KeepsTheOrderOfMicrotasksTasksAndTimers) {
    QtEventLoop loop;
    std::vector<std::string> order;
    bool done = false;
    loop.setTimeout(30, [&] {
        order.push_back("t30");
        done = true;
    });
    loop.setTimeout(10, [&] { order.push_back("t10"); });
    loop.post([&] {
        order.push_back("task");
        loop.queueMicrotask([&] { order.push_back("micro-from-task"); });
    });
    loop.queueMicrotask([&] { order.push_back("micro"); });
    spinUntil(done);
    EXPECT_EQ(order, (std::vector<std::string>{"micro", "task", "micro-from-task", "t10", "t30"}));
}

TEST_F(QtEventLoopTest, TimersWaitTheirTimeAndCancelledOnesNeverFire) {
    QtEventLoop loop;
    const int64_t start = loop.nowMs();
    int64_t firedAt = -1;
    int ticks = 0;
    bool cancelledFired = false;
    bool done = false;
    auto cancelled = loop.setTimeout(5, [&] { cancelledFired = true; });
    cancelled.cancel();
    auto interval = loop.setInterval(5, [&] { ++ticks; });
    loop.setTimeout(40, [&] {
        firedAt = loop.nowMs();
        interval.cancel();
        done = true;
    });
    spinUntil(done);
    EXPECT_GE(firedAt - start, 40);
    EXPECT_FALSE(cancelledFired);
    EXPECT_GE(ticks, 3);
}

TEST_F(QtEventLoopTest, CoroutinesResumeAfterDelaysAndReadTheSystemClock) {
    QtEventLoop loop;
    bool done = false;
    int64_t waited = 0;
    // A named lambda: the coroutine keeps referring to it until it finishes.
    auto body = [&]() -> async::Task<void> {
        const int64_t t0 = loop.nowMs();
        co_await async::delay(20);
        waited = loop.nowMs() - t0;
        done = true;
    };
    auto task = body();
    spinUntil(done);
    ASSERT_TRUE(task.isDone());
    EXPECT_GE(waited, 20);
    const auto drift = std::chrono::abs(loop.wallNow() - std::chrono::system_clock::now());
    EXPECT_LT(drift, std::chrono::seconds(1));
}

void busyFor(std::chrono::microseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// Long chains of short timers (the computer's turns) must let Qt run its own zero-timer (input, paint)
// between two passes, not only after the whole chain.
TEST_F(QtEventLoopTest, QtZeroTimerRunsBetweenPassesOfAChainOfShortTimers) {
    struct Case {
        const char* name;
        int delayMs;
        std::chrono::microseconds work;
        int links;
    };
    const Case cases[] = {
        {"zero-delay chain", 0, std::chrono::microseconds(50), 400},
        {"two turns alternating delay(1)", 1, std::chrono::microseconds(2000), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtEventLoop loop;
        int links = 0;
        int linksWhenQtRan = -1;
        int finished = 0;
        auto turn = [&]() -> async::Task<void> {
            for (int i = 0; i < c.links / 2; ++i) {
                busyFor(c.work);
                ++links;
                co_await async::delay(c.delayMs);
            }
            ++finished;
        };
        auto first = turn();
        auto second = turn();
        QTimer::singleShot(0, [&] { linksWhenQtRan = links; });
        bool done = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] { done = finished == 2; });
        poll.start(1);
        spinUntil(done);
        ASSERT_TRUE(done);
        // The two turns' first links ran before the Qt timer was made; at most one pass more may precede it.
        EXPECT_GE(linksWhenQtRan, 2);
        EXPECT_LE(linksWhenQtRan, 6);
    }
}

// The program's loop ends like the test loop: what it drops, and what that starts on its way out, goes while
// it is whole (clock reads give the system time); no wake-up reaches it afterwards.
class QtEventLoopEndTest : public ::testing::TestWithParam<test::LoopEndCase> {
protected:
    void SetUp() override { test::ensureGuiApp(); }
};

TEST_P(QtEventLoopEndTest, WhatDroppedWorkStartsOnItsWayOutGoesWithTheLoop) {
    const auto before = std::chrono::system_clock::now();
    const test::LoopEndSeen seen = test::endLoopWithDroppedWork(std::make_unique<QtEventLoop>(), GetParam());
    const auto after = std::chrono::system_clock::now();
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.droppedGone);
    EXPECT_TRUE(seen.goneOnItsLoop);
    EXPECT_TRUE(seen.started.expired()) << "what the way out started outlived the loop";
    EXPECT_FALSE(seen.startedRan);
    if (std::get<1>(GetParam()) == test::WayOut::readsClock) {
        ASSERT_TRUE(seen.clockRead.has_value());
        EXPECT_GE(*seen.clockRead, before);
        EXPECT_LE(*seen.clockRead, after);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, QtEventLoopEndTest, ::testing::Combine(test::kAllDroppedWork, test::kAllWaysOut),
                         test::loopEndCaseName);

TEST_F(QtEventLoopTest, AChainOfTimersStartedAsTheirCallbacksAreDroppedEndsWithTheLoop) {
    EXPECT_EQ(test::endLoopWithTimerChain(std::make_unique<QtEventLoop>(), 1000), 1000);
    QCoreApplication::processEvents();
}

}  // namespace
