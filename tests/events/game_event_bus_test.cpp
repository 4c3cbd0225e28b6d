// Event delivery: after the posting step, in posting order, typed, and nothing after close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "events/game_event_bus.hpp"
#include "support/test_log.hpp"

using namespace th;

namespace {
// Delivery happens only when a test runs the ManualLoop. seen collects event names in the order
// subscribers receive them.
struct GameEventBusTest : ::testing::Test {
    async::ManualLoop loop;
    GameEventBus bus;
    std::vector<std::string> seen;
};
}  // namespace

TEST_F(GameEventBusTest, DeliversAfterThePostingStepInOrder) {
    auto sub = bus.on<GameEvent>().listen([&](const GameEvent& e) { seen.push_back(e.eventName()); });
    bus.fire(RelationChangedEvent{1, 2});
    bus.fire(PlayerMessageEvent{"hi", MessageType::info});
    EXPECT_TRUE(seen.empty()) << "fire must return before any subscriber runs";
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"RelationChangedEvent", "PlayerMessageEvent"}));
}

// The event is fired before any listener exists and is not replayed to the listener added
// afterwards, even though both are pending when the loop runs.
TEST_F(GameEventBusTest, EventWithoutSubscribersIsLost) {
    bus.fire(GamePausedEvent{});
    auto sub = bus.on<GameEvent>().listen([&](const GameEvent& e) { seen.push_back(e.eventName()); });
    loop.runUntilIdle();
    EXPECT_TRUE(seen.empty());
}

TEST_F(GameEventBusTest, TypedStreamsFilterByClass) {
    std::vector<int> captured;
    // There are two typed streams. Only CityCapturedEvent reaches the first, and no
    // FieldBattleTriggeredEvent is fired, so the second must stay at zero while two other event
    // kinds pass through the bus.
    auto a = bus.on<CityCapturedEvent>().listen([&](const CityCapturedEvent& e) { captured.push_back(e.cityIdx); });
    int fieldBattles = 0;
    auto b = bus.on<FieldBattleTriggeredEvent>().listen([&](const FieldBattleTriggeredEvent&) { ++fieldBattles; });
    bus.fire(CityCapturedEvent{7, "襄阳", -1, 3, "刘表"});
    bus.fire(RelationChangedEvent{1, 2});
    bus.fire(CityCapturedEvent{8, "江陵", 3, 4, "孙权"});
    loop.runUntilIdle();
    EXPECT_EQ(captured, (std::vector<int>{7, 8}));
    EXPECT_EQ(fieldBattles, 0);
}

TEST_F(GameEventBusTest, FailingSubscriberDoesNotStopOthers) {
    // The throwing listener is registered first, so a bus that stopped at the first failure would
    // leave seen empty. Two events check that the failure does not end the stream either.
    auto bad = bus.on<GameEvent>().listen([&](const GameEvent&) { throw std::runtime_error("handler broke"); });
    auto good = bus.on<GameEvent>().listen([&](const GameEvent& e) { seen.push_back(e.eventName()); });
    bus.fire(GameDateChangedEvent{});
    bus.fire(GameResumedEvent{});
    EXPECT_NO_THROW(loop.runUntilIdle());
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(GameEventBusTest, CancelledSubscriptionReceivesNothingQueued) {
    auto sub = bus.on<GameEvent>().listen([&](const GameEvent& e) { seen.push_back(e.eventName()); });
    bus.fire(GamePausedEvent{});
    // Cancelling after the fire but before the loop runs must also drop the event already queued.
    sub.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(seen.empty());
}

TEST_F(GameEventBusTest, DisposeDeliversQueuedThenEndsAndDropsLaterPosts) {
    bool ended = false;
    auto sub = bus.on<GameEvent>().listen([&](const GameEvent& e) { seen.push_back(e.eventName()); }, [&] { ended = true; });
    bus.fire(GamePausedEvent{});
    // dispose still lets the queued GamePausedEvent through and then calls the end callback. The
    // later fire must not throw and is only logged.
    bus.dispose();
    th::test::clearLog();
    EXPECT_NO_THROW(bus.fire(GameResumedEvent{}));
    EXPECT_TRUE(th::test::logContains("事件总线已关闭，忽略事件: GameResumedEvent"));
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"GamePausedEvent"}));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(sub.isActive());

    bool lateEnded = false;
    // A listener added after dispose is ended on the next loop run and never sees an event.
    auto late = bus.on<GameEvent>().listen([&](const GameEvent& e) { seen.push_back(e.eventName()); }, [&] { lateEnded = true; });
    loop.runUntilIdle();
    EXPECT_TRUE(lateEnded);
    EXPECT_EQ(seen.size(), 1u);
}
