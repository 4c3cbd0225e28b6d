/*
 * Tests ConcurrencyLimiter with a limit of 5 on a manual loop. Each task from scheduleGated
 * records its number when it actually starts and then waits on its own Completer. The test
 * therefore decides when each task finishes, and can read which tasks run, which wait, and how
 * slots, results and errors pass between them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "services/ai/concurrency_limiter.hpp"

using namespace th;

namespace {

/// A limiter of 5 with tasks the test finishes by hand.
struct ConcurrencyLimiterTest : ::testing::Test {
    async::ManualLoop loop;
    ConcurrencyLimiter limiter{5};
    std::vector<async::Completer<int>> gates;
    std::vector<int> started;

    async::Task<int> scheduleGated(int n) {
        gates.emplace_back();
        // A copy goes into the job because a later emplace_back may reallocate gates. Completing
        // gates[n] still finishes the task this copy hands out, as the result checks show.
        async::Completer<int> gate = gates.back();
        return limiter.schedule<int>([this, n, gate]() -> async::Task<int> {
            started.push_back(n);
            return gate.task();
        });
    }
};

TEST_F(ConcurrencyLimiterTest, SixthTaskWaitsUntilOneOfFiveFinishes) {
    std::vector<async::Task<int>> tasks;
    for (int i = 0; i < 6; ++i) tasks.push_back(scheduleGated(i));
    loop.runUntilIdle();
    // Five start at once; the sixth waits for a slot.
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(limiter.running(), 5);
    EXPECT_EQ(limiter.waiting(), 1);

    // Finishing task 2 frees a slot that task 5 takes at once, so five still run and task 2's
    // caller gets 42.
    gates[2].complete(42);
    loop.runUntilIdle();
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_TRUE(tasks[2].isDone());
    EXPECT_EQ(tasks[2].result(), 42);
    EXPECT_EQ(limiter.running(), 5);

    for (auto& gate : gates) gate.complete(0);
    loop.runUntilIdle();
    EXPECT_EQ(limiter.running(), 0);
}

TEST_F(ConcurrencyLimiterTest, FailingTaskFreesItsSlotAndItsCallerGetsTheError) {
    std::vector<async::Task<int>> tasks;
    for (int i = 0; i < 7; ++i) tasks.push_back(scheduleGated(i));
    loop.runUntilIdle();

    // With tasks 5 and 6 waiting, the error from task 0 reaches only its own caller. Its slot goes
    // to task 5, and task 6 keeps waiting.
    gates[0].completeError(std::make_exception_ptr(std::runtime_error("planner broke")));
    loop.runUntilIdle();
    // The first waiter, not the second, got the slot.
    EXPECT_EQ(started.back(), 5);
    ASSERT_TRUE(tasks[0].hasError());
    EXPECT_THROW(tasks[0].result(), std::runtime_error);
    EXPECT_EQ(limiter.running(), 5);
    EXPECT_EQ(limiter.waiting(), 1);

    for (auto& gate : gates) gate.complete(0);
    loop.runUntilIdle();
    EXPECT_EQ(limiter.running(), 0);
}

TEST_F(ConcurrencyLimiterTest, ClearQueueFailsTheWaitersAndLetsRunningTasksFinish) {
    limiter.clearQueue();  // nothing waits: nothing happens
    EXPECT_EQ(limiter.running(), 0);

    std::vector<async::Task<int>> tasks;
    for (int i = 0; i < 7; ++i) tasks.push_back(scheduleGated(i));
    loop.runUntilIdle();
    // Clearing fails the two waiters with a fixed message and leaves the five running tasks to
    // finish with their own results.
    limiter.clearQueue();
    loop.runUntilIdle();
    for (int i : {5, 6}) {
        ASSERT_TRUE(tasks[i].hasError()) << i;
        try {
            tasks[i].result();
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "Task cancelled: queue cleared");
        }
    }
    EXPECT_EQ(started.size(), 5u);  // the cancelled tasks never ran
    EXPECT_EQ(limiter.running(), 5);

    for (int i = 0; i < 5; ++i) gates[i].complete(i);
    loop.runUntilIdle();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tasks[i].result(), i);
    EXPECT_EQ(limiter.running(), 0);
    EXPECT_EQ(limiter.waiting(), 0);
}

TEST_F(ConcurrencyLimiterTest, NewcomerMayTakeAFreedSlotBeforeTheWokenWaiter) {
    std::vector<async::Task<int>> tasks;
    for (int i = 0; i < 6; ++i) tasks.push_back(scheduleGated(i));
    loop.runUntilIdle();
    gates[0].complete(0);
    // Runs after task 0 released its slot and before the woken waiter resumes.
    async::queueMicrotask([&] { tasks.push_back(scheduleGated(6)); });
    loop.runUntilIdle();
    // Task 6 took the freed slot ahead of task 5, so a released slot is not handed straight to the
    // woken waiter.
    EXPECT_EQ(started.back(), 6);
    EXPECT_EQ(limiter.waiting(), 1);  // task 5 queued again at the back
    for (auto& gate : gates) gate.complete(0);
    loop.runUntilIdle();
    EXPECT_EQ(started.size(), 7u);
    EXPECT_EQ(limiter.running(), 0);
}

}  // namespace
