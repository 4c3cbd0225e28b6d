/*
 * Tests the daily supply step and the capital check on the small fixture game, for faction 1.
 * garrison() puts an officer of faction 1 on expedition in a city with a given army; run()
 * supplies faction 1 and returns the indices of cities whose armies changed. The cases show
 * capital armies drawing on the faction's reserves, armies elsewhere only regaining morale, and a
 * capital naming no city stopping both. CapitalCheckTest adds a registered bus to observe capital
 * moves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "async/manual_loop.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"
#include "services/ai/ai_performance_monitor.hpp"
#include "services/ai/daily_supply.hpp"
#include "services/army_supply_service.hpp"

using namespace th;

namespace {

/// The small fixture with faction 1 (capital 许昌 = city 0, also 洛阳 = city 1) supplying its garrisons.
struct DailySupplyTest : ::testing::Test {
    async::ManualLoop loop;
    GameState state = test::smallGameState();
    ArmySupplyService supply;
    // Real clocks suffice, since these tests only count recorded operations.
    AIPerformanceMonitor monitor{[] { return std::chrono::system_clock::now(); },
                                 [] { return std::chrono::steady_clock::now(); }};

    void garrison(int id, int city, Army army) {
        OfficerState s = test::officerOf(id, 1, city, OfficerTaskStatus::onExpedition);
        s.army = army;
        state.updateOfficerState(s);
    }
    std::set<int> run() { return processDailySupply(state, supply, monitor, state.factions.at(1)); }
    const Army& armyOf(int id) const { return *state.officerStates.at(id).army; }
};

TEST_F(DailySupplyTest, FullArmyAtFullMoraleChangesNothing) {
    garrison(10, 0, test::fullArmy());
    state.updateFaction(state.factions.at(1).copyWith({.reserveCavalry = 500}));
    // With nothing to add, the returned set is empty and the reserve keeps its 500, yet one
    // supply_processing operation is still recorded.
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(armyOf(10), test::fullArmy());
    EXPECT_EQ(state.factions.at(1).reserveCavalry, 500);
    EXPECT_EQ(monitor.stats().getOperationSummaries().at("supply_processing").count, 1);
}

TEST_F(DailySupplyTest, ArmiesOutsideTheCapitalOnlyRest) {
    Army tired = test::fullArmy().copyWith({.vanguard = 10, .morale = 195});
    garrison(10, 1, tired);
    state.updateFaction(state.factions.at(1).copyWith({.reserveCavalry = 500}));
    // Only morale moves, from 195 to 200; the vanguard of 10 gets no troops although 500 cavalry
    // wait in reserve.
    EXPECT_EQ(run(), (std::set<int>{1}));
    EXPECT_EQ(armyOf(10).morale, 200);
    EXPECT_EQ(armyOf(10).vanguard, 10);
}

TEST_F(DailySupplyTest, CapitalArmyTakesWhatTheReservesHold) {
    garrison(10, 0, test::fullArmy().copyWith({.leftWing = 400, .morale = 100}));
    state.updateFaction(state.factions.at(1).copyWith({.reserveArcher = 300}));
    // The left wing of 400 takes all 300 reserve archers, reaching 700, and morale goes from 100
    // to 108.
    EXPECT_EQ(run(), (std::set<int>{0}));
    EXPECT_EQ(armyOf(10).leftWing, 700);
    EXPECT_EQ(armyOf(10).morale, 108);
    EXPECT_EQ(state.factions.at(1).reserveArcher, 0);
}

TEST_F(DailySupplyTest, FirstArmyInOfficerOrderIsServedFirst) {
    garrison(10, 0, test::fullArmy().copyWith({.mainForce = 600}));
    garrison(11, 0, test::fullArmy().copyWith({.mainForce = 600}));
    state.updateFaction(state.factions.at(1).copyWith({.reserveCavalry = 500}));
    // Officer 10 is served first. 400 of the 500 reserve cavalry bring his main force to 1000, and
    // the last 100 bring officer 11's to 700.
    run();
    EXPECT_EQ(armyOf(10).mainForce, 1000);
    EXPECT_EQ(armyOf(11).mainForce, 700);
    EXPECT_EQ(state.factions.at(1).reserveCavalry, 0);
}

TEST_F(DailySupplyTest, NoCapitalNoSupplyNorRest) {
    state.updateFaction(state.factions.at(1).copyWith({.capital = "无此城", .reserveCavalry = 500}));
    garrison(10, 0, test::fullArmy().copyWith({.mainForce = 600, .morale = 50}));
    // Even morale stays at 50 when the capital names no city.
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(armyOf(10).morale, 50);
}

/// Capital checks on a registered bus that records the moves.
struct CapitalCheckTest : DailySupplyTest {
    std::shared_ptr<GameEventBus> bus = std::make_shared<GameEventBus>();
    std::vector<CapitalRelocatedEvent> moves;
    EventSubscription sub;
    // The bus goes into the service registry so the capital check's notices reach this listener.
    // TearDown cancels and unregisters so no later test sees this bus.
    void SetUp() override {
        serviceRegistry().registerSingleton<GameEventBus>(bus);
        sub = bus->on<CapitalRelocatedEvent>().listen([this](const auto& e) { moves.push_back(e); });
    }
    void TearDown() override {
        sub.cancel();
        serviceRegistry().unregister<GameEventBus>();
    }
};

TEST_F(CapitalCheckTest, LostCapitalMovesBeforeTheSupplyOfTheSameDay) {
    state.cityStates.at(0).factionId = 2;  // 许昌 fell
    garrison(10, 1, test::fullArmy().copyWith({.mainForce = 600}));
    state.updateFaction(state.factions.at(1).copyWith({.reserveCavalry = 500}));
    std::vector<Faction> startOfDay;
    for (const auto& [id, f] : state.factions) startOfDay.push_back(f);
    // The check runs before the supply and moves the capital to 洛阳. The same day's supply then
    // treats city 1 as the capital and refills its main force from 600 to 1000.
    checkAndUpdateAllCapitals(state, startOfDay);
    EXPECT_EQ(state.factions.at(1).capital, "洛阳");
    EXPECT_EQ(run(), (std::set<int>{1}));
    EXPECT_EQ(armyOf(10).mainForce, 1000);
    // Notices are delivered only once the loop runs.
    loop.runUntilIdle();
    // 袁绍's first capital (邺城) is set without a notice.
    EXPECT_EQ(state.factions.at(3).capital, "邺城");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].reason, "capital_lost");
}

}  // namespace
