// The map screen's serial dialog queue without a screen: one job at a time in the order they came, a
// failing job does not stop the next, nothing more starts once the owner is leaving, and a queue destroyed
// with its screen is not touched when the open dialog closes.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "async/task.hpp"
#include "screens/main_map/war_dialog_queue.hpp"

using namespace th;

namespace {

struct QueueFixture {
    async::ManualLoop loop;
    bool live = true;
    WarDialogQueue queue{[this] { return live; }};
    std::vector<std::string> started;
    std::vector<async::Completer<void>> open;

    /// A job that records its start and waits until the test closes its dialog.
    WarDialogQueue::Job dialog(std::string name) {
        return [this, name]() -> async::Task<void> {
            started.push_back(name);
            open.emplace_back();
            return open.back().task();
        };
    }
};

}  // namespace

TEST(WarDialogQueueTest, JobsRunOneAtATimeInTheOrderTheyCame) {
    QueueFixture f;
    f.queue.enqueue(f.dialog("peace"));
    f.queue.enqueue(f.dialog("war"));
    f.loop.runUntilIdle();
    EXPECT_EQ(f.started, std::vector<std::string>{"peace"});
    EXPECT_EQ(f.queue.size(), 1u);
    EXPECT_TRUE(f.queue.isProcessing());

    f.open[0].complete();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.started, (std::vector<std::string>{"peace", "war"}));
    f.open[1].complete();
    f.loop.runUntilIdle();
    EXPECT_FALSE(f.queue.isProcessing());

    f.queue.enqueue(f.dialog("notice"));  // an idle queue starts at once
    f.loop.runUntilIdle();
    EXPECT_EQ(f.started.back(), "notice");
}

TEST(WarDialogQueueTest, AFailingJobIsPassedAndALeavingOwnerStartsNoMore) {
    QueueFixture f;
    f.queue.enqueue([]() -> async::Task<void> { throw std::runtime_error("dialog failed"); });
    f.queue.enqueue(f.dialog("war"));
    f.queue.enqueue(f.dialog("request"));
    f.loop.runUntilIdle();
    EXPECT_EQ(f.started, std::vector<std::string>{"war"}) << "the failure is logged and the next job runs";

    f.live = false;
    f.open[0].complete();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.started, std::vector<std::string>{"war"}) << "a leaving screen shows nothing more";
    EXPECT_EQ(f.queue.size(), 1u);
}

TEST(WarDialogQueueTest, AQueueGoneWithItsScreenWhileADialogIsOpenIsNotTouchedAgain) {
    async::ManualLoop loop;
    async::Completer<void> open;
    int started = 0;
    auto queue = std::make_unique<WarDialogQueue>([] { return true; });
    for (int i = 0; i < 2; ++i)
        queue->enqueue([&]() -> async::Task<void> {
            ++started;
            return open.task();
        });
    loop.runUntilIdle();
    queue.reset();
    open.complete();
    loop.runUntilIdle();
    EXPECT_EQ(started, 1);
}
