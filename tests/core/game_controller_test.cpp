/*
 * Drives the game controller through the fully set-up services of chapter 1 on a manual event
 * loop, where nothing runs until the test calls runUntilIdle or advance. The fixture builds the
 * chapter state and sets up the services. It records the name of every bus event and every AI
 * daily update, and adds faction 900; tests add their own officers through addOfficer and
 * marching. The tests cover march expenses, officers with nowhere to go, how the state's diplomacy
 * callbacks become bus events, the AI day report, and what dispose switches off.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "core/game_controller.hpp"
#include "core/game_setup.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/game_time_service.hpp"
#include "sim/headless_game.hpp"
#include "sim/real_pack.hpp"

using namespace th;

namespace {

/// Chapter 1 of the real pack set up for real, with a recorder of the controller's events. Officers 9001
/// and up and faction 900 are the test's own.
struct GameControllerTest : ::testing::Test {
    // Tasks such as the chapter build and the service set-up only progress while this loop is run,
    // hence each runUntilIdle before a result() call.
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    std::vector<std::string> events;
    std::vector<AiDailyUpdateEvent> aiDays;
    std::vector<EventSubscription> subs;

    void SetUp() override {
        if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
        auto build = HeadlessGame::buildChapterState(1, std::nullopt);
        loop.runUntilIdle();
        state = build.result();
        auto setup = setupGameServices(state);
        loop.runUntilIdle();
        setup.result();
        GameEventBus& bus = serviceRegistry().get<GameEventBus>();
        // Each subscription is kept so TearDown can cancel it before the services are disposed;
        // the lambdas capture this, and cancelling first keeps events posted during teardown away
        // from the recorders.
        subs.push_back(bus.on<GameEvent>().listen([this](const GameEvent& e) { events.push_back(e.eventName()); }));
        subs.push_back(bus.on<AiDailyUpdateEvent>().listen([this](const AiDailyUpdateEvent& e) { aiDays.push_back(e); }));
        // Faction 900 starts with 5 officers and 1000 funds: the orphan test expects the count to
        // drop to 4, and the dispose test expects the funds untouched.
        state->updateFaction(Faction{.id = 900, .name = "测试势力", .officerCount = 5, .cityCount = 1, .funds = 1000});
    }
    void TearDown() override {
        for (auto& s : subs) s.cancel();
        auto teardown = disposeGameServices();
        loop.runUntilIdle();
        serviceRegistry().clear();
    }

    GameController& controller() { return serviceRegistry().get<GameController>(); }
    void addOfficer(int id, std::optional<int> faction, OfficerState s) {
        s.officerId = id;
        s.factionId = faction;
        // insert_or_assign lets a test reuse an id across cases, replacing the earlier officer.
        state->officers.insert_or_assign(id, Officer{.id = id, .name = "测试" + std::to_string(id)});
        state->updateOfficerState(s);
    }
    // The defaults give a field army with no city and target city 0; passing a city and no target
    // gives the garrisoned form that the expense test expects to pay nothing.
    OfficerState marching(int troops, std::optional<int> city = std::nullopt, std::optional<int> target = 0) {
        OfficerState s = test::officerOf(0, std::nullopt, city, OfficerTaskStatus::onExpedition);
        // Every wing and reserve is zeroed, so the army's troops are exactly troops.
        Army army = test::fullArmy().copyWith({.mainForce = troops, .vanguard = 0, .leftWing = 0, .rightWing = 0,
                                               .leftReserve = 0, .rightReserve = 0});
        s.army = army;
        s.targetCityIdx = target;
        return s;
    }
    int count(const std::string& name) const { return static_cast<int>(std::count(events.begin(), events.end(), name)); }
};

TEST_F(GameControllerTest, MarchExpensesArePaidPerFactionAndNeverBelowZero) {
    struct Case {
        int funds;
        std::vector<int> armies;  // troops of each marching army
        int expectedFunds;
    };
    // Traced from the cases: 6000 marching troops cost 60 (1000 to 940); with 30 funds the same
    // cost stops at 0; 49 troops cost nothing and 50 cost 1.
    for (const Case& c : {Case{1000, {3000, 3000}, 940}, Case{30, {3000, 3000}, 0}, Case{1000, {49}, 1000},
                          Case{1000, {50}, 999}}) {
        state->updateFaction(state->factions.at(900).copyWith({.funds = c.funds}));
        int id = 9001;
        for (int troops : c.armies) addOfficer(id++, 900, marching(troops));
        addOfficer(9100, 900, marching(6000, 0, std::nullopt));  // garrisoned: pays nothing
        controller().processMarchExpenses();
        EXPECT_EQ(state->factions.at(900).funds, c.expectedFunds) << c.funds;
        // Only the marching officers are removed; 9100 is replaced by the next case's addOfficer.
        for (int i = 9001; i < id; ++i) state->officerStates.erase(i);
    }
}

TEST_F(GameControllerTest, StrayOfficersAreSentHomeLater) {
    // Neither officer has a city or a target, and the second one's faction 901 was never created.
    addOfficer(9001, 900, marching(1000, std::nullopt, std::nullopt));
    addOfficer(9002, 901, marching(1000, std::nullopt, std::nullopt));  // his faction is gone
    controller().handleOrphanOfficers(5);
    for (int id : {9001, 9002}) {
        EXPECT_EQ(state->officerStates.at(id).employmentStatus, OfficerEmploymentStatus::pending) << id;
        EXPECT_FALSE(state->officerStates.at(id).army) << id;
    }
    // Only faction 900 exists to lose an officer, so its count goes from 5 to 4.
    EXPECT_EQ(state->factions.at(900).officerCount, 4);
}

TEST_F(GameControllerTest, StateCallbacksBecomeBusEventsAfterTheEarlierHandlers) {
    const int a = state->factions.begin()->first;
    const int b = std::next(state->factions.begin())->first;
    state->factionRelations.clear();
    // The stored callbacks are called by hand with no relation recorded, and neither call may
    // produce a relation or peace event.
    state->onRelationChanged()(a, b, -30, "测试");
    state->onWarStateChanged()(a, b, true, "测试");
    loop.runUntilIdle();
    EXPECT_EQ(count("RelationChangedEvent"), 0);
    EXPECT_EQ(count("PeaceDeclaredEvent"), 0);

    state->declareWar(a, b, 3, "测试");
    loop.runUntilIdle();
    ASSERT_EQ(count("WarDeclaredEvent"), 1);
    // The diplomacy upkeep's own reaction (installed first) is posted before the controller's event.
    const auto war = std::find(events.begin(), events.end(), "WarDeclaredEvent");
    EXPECT_NE(std::find(events.begin(), war, "PlayerMessageEvent"), war);

    state->makePeace(a, b, 4, "测试");
    loop.runUntilIdle();
    EXPECT_EQ(count("PeaceDeclaredEvent"), 1);
}

TEST_F(GameControllerTest, TheComputersDayReportsQueuedOrders) {
    auto manager = serviceRegistry().getShared<FactionAIManager>();
    manager->pendingMarches.push_back(PendingMarch{.officerId = 1, .fromCityIdx = 0, .targetCityIdx = 1,
                                                   .mission = MarchMission::transfer});
    GameTimeService& clock = serviceRegistry().get<GameTimeService>();
    // The day's batched steps pause a millisecond between chunks: give it a little more than the tick.
    loop.advance(clock.tickIntervalMs() + 50);
    ASSERT_EQ(aiDays.size(), 1u);
    EXPECT_TRUE(aiDays[0].hasPendingMarches);
}

TEST_F(GameControllerTest, DisposeStopsTheDailyCallbacksAndClearsTheStateCallbacks) {
    // Two calls return the same object, so the controller keeps a single battle-march controller.
    EXPECT_EQ(controller().battleMarchController(), controller().battleMarchController());
    auto dispose = controller().dispose();
    loop.runUntilIdle();
    EXPECT_FALSE(state->onRelationChanged());
    EXPECT_FALSE(state->onWarStateChanged());
    EXPECT_FALSE(state->onWarDeclared());
    addOfficer(9001, 900, marching(3000));
    // Were the daily callbacks still running, these ticks could bring AI days and a march expense
    // (30 for 3000 troops, by the expense cases); after dispose neither happens.
    loop.advance(serviceRegistry().get<GameTimeService>().tickIntervalMs() * 3);
    EXPECT_TRUE(aiDays.empty());
    EXPECT_EQ(state->factions.at(900).funds, 1000);
}

}  // namespace
