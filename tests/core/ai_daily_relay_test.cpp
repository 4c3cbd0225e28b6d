// The hand-over of a computer day to the map and the march orders: markers of the changed cities that have a
// state are refreshed, and queued orders are handed over only on a day that changed a city.
#include <gtest/gtest.h>

#include <vector>

#include "core/ai_daily_relay.hpp"
#include "core/battle_march_controller_fixture.hpp"

using namespace th;

namespace {

TEST(AiDailyRelayTest, ADayHandsOverOnlyWhenItChangedACity) {
    GameState::Fields fields;
    for (int idx : {1, 2}) fields.cityStates.insert_or_assign(idx, CityState{.cityIdx = idx});
    const GameState state(std::move(fields));
    test::FakeMarchMapWorld world(nullptr);

    struct Case {
        const char* name;
        std::set<int> changed;
        bool pending;
        bool handedOver;
        std::vector<int> refreshed;
    };
    const std::vector<Case> cases = {
        {"no changed city: the queued orders wait", {}, true, false, {}},
        {"changed cities, nothing queued", {2, 1}, false, false, {1, 2}},
        {"changed cities and queued orders", {1}, true, true, {1}},
        {"a city without a state has no marker to refresh", {1, 7}, true, true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.refreshed.clear();
        int handOvers = 0;
        const bool result = relayAiDailyUpdate(AiDailyUpdateEvent(c.changed, c.pending), state, &world,
                                               [&] { ++handOvers; });
        EXPECT_EQ(result, c.handedOver);
        EXPECT_EQ(handOvers, c.handedOver ? 1 : 0);
        EXPECT_EQ(world.refreshed, c.refreshed);
    }

    // Before the map exists the orders are still handed over.
    int handOvers = 0;
    EXPECT_TRUE(relayAiDailyUpdate(AiDailyUpdateEvent({1}, true), state, nullptr, [&] { ++handOvers; }));
    EXPECT_EQ(handOvers, 1);
}

}  // namespace
