/*
 * Tests FactionAIManager's capital check and the life cycle of the war-declared handler it
 * installs on the game state. The fixture registers a GameEventBus in the service registry and
 * collects every CapitalRelocatedEvent into `relocated`. TearDown cancels the subscription and
 * unregisters the bus. Events and handler steps are only delivered when `loop.runUntilIdle()`
 * runs, so each test runs the loop before it inspects `relocated` or a handler's result. The
 * static `checkAndUpdateCapital` is called directly. The handler tests build a manager through
 * `makeManager` and observe `state->onWarDeclared()`.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "async/manual_loop.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "models/game_state_fixture.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/game_notification_service.hpp"
#include "services/game_time_service.hpp"
#include "support/test_log.hpp"

using namespace th;
using test::fullArmy;

namespace {

// The date that the time service of every manager built by makeManager starts on.
GameDate chapterStart() { return std::chrono::sys_days{std::chrono::year{196} / 9 / 1}; }

/// The small fixture (factions 1 曹操 capital 许昌 with 许昌/洛阳, 2 刘备 capital 小沛, 3 袁绍 without capital
/// holding 邺城; 下邳 ownerless) on a registered bus that records capital moves.
struct FactionAIManagerTest : ::testing::Test {
    // Queued async work runs only inside runUntilIdle, so each test chooses when events arrive and
    // when deferred handler steps execute.
    async::ManualLoop loop;
    std::shared_ptr<GameEventBus> bus = std::make_shared<GameEventBus>();
    // Every relocation event the bus delivered, in order; the table test clears it for each case.
    std::vector<CapitalRelocatedEvent> relocated;
    EventSubscription subscription;
    // Each test gets its own copy of the small game state, and checks write straight into it.
    std::shared_ptr<GameState> state = std::make_shared<GameState>(test::smallGameState());

    void SetUp() override {
        // The bus is registered before any check runs, because a relocation posts its event
        // through the registry; MoveStandsWhenTheEventCannotBePosted removes it to exercise that
        // path.
        serviceRegistry().registerSingleton<GameEventBus>(bus);
        subscription = bus->on<CapitalRelocatedEvent>().listen([this](const auto& e) { relocated.push_back(e); });
        test::clearLog();
    }
    void TearDown() override {
        subscription.cancel();
        serviceRegistry().unregister<GameEventBus>();
    }

    std::unique_ptr<FactionAIManager> makeManager() {
        return std::make_unique<FactionAIManager>(state, std::make_shared<GameTimeService>(chapterStart()),
                                                  std::make_shared<GameNotificationService>());
    }

    /// Gives the city an owner, a type and a productivity.
    void setCity(int idx, std::optional<int> owner, int cityType, int productivity) {
        // at() throws std::out_of_range on an index the state does not hold, so a typo fails the
        // test instead of creating an entry.
        state->cities.at(idx).cityType = cityType;
        CityState& cityState = state->cityStates.at(idx);
        cityState.factionId = owner;
        cityState.productivity = productivity;
    }

    // Passes the faction record as currently stored; the result is true when the faction ends with
    // a usable capital (kept, moved or first set) and false when no city qualifies.
    bool check(int factionId) { return FactionAIManager::checkAndUpdateCapital(state->factions.at(factionId), *state); }
};

TEST_F(FactionAIManagerTest, HeldCapitalStaysEvenWhenAnotherCityScoresHigher) {
    // City 1 gets a type and productivity far above the capital's, to show that scoring only
    // matters once the capital is lost.
    setCity(1, 1, 2, 5000);
    state->updateOfficerState(test::officerOf(10, 1, 0));
    const Faction before = state->factions.at(1);

    EXPECT_TRUE(check(1));
    loop.runUntilIdle();

    EXPECT_EQ(state->factions.at(1), before);
    EXPECT_EQ(state->officerStates.at(10).cityIdx, 0);
    EXPECT_TRUE(relocated.empty());
}

TEST_F(FactionAIManagerTest, LostCapitalMovesToTheBestOwnCityAndIsAnnounced) {
    struct Candidate {
        int cityIdx;
        int cityType;
        int productivity;
    };
    struct Case {
        const char* name;
        std::vector<Candidate> cities;  // owned by faction 1 once 许昌 has fallen
        int expectedIdx;
    };
    // The cases bound the score: a type-2 city with no productivity ties a type-0 city with 400,
    // so 300 loses to it and 400 ties, and the tie goes to the earlier city state.
    const std::vector<Case> cases = {
        {"a large city outscores a richer small one", {{1, 0, 300}, {4, 2, 0}}, 4},
        {"productivity outweighs the type", {{1, 4, 900}, {4, 1, 250}}, 1},
        {"equal scores keep the city-state order", {{1, 0, 400}, {4, 2, 0}}, 1},
        {"battlefield base against an unknown type", {{1, 3, 0}, {4, 9, 450}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is rebuilt for each case so that the previous case's move does not leak into
        // the next.
        state = std::make_shared<GameState>(test::smallGameState());
        relocated.clear();
        // The lost capital is given the highest productivity, so picking it would be visible; it
        // must never be a candidate once another faction owns it.
        setCity(0, 2, 2, 9000);  // 许昌 taken by 刘备
        for (const Candidate& city : c.cities) setCity(city.cityIdx, 1, city.cityType, city.productivity);

        EXPECT_TRUE(check(1));
        loop.runUntilIdle();

        const City& expected = state->cities.at(c.expectedIdx);
        const Faction& faction = state->factions.at(1);
        EXPECT_EQ(faction.capital, expected.nameSimp);
        EXPECT_EQ(faction.capitalTrad, expected.nameTrad);
        EXPECT_EQ(faction.capitalJa, expected.nameJa);
        // ASSERT rather than EXPECT, so relocated[0] is never read from an empty vector.
        ASSERT_EQ(relocated.size(), 1u);
        EXPECT_EQ(relocated[0].factionName, "曹操");
        EXPECT_EQ(relocated[0].oldCapital, "许昌");
        EXPECT_EQ(relocated[0].newCapital, expected.nameSimp);
        EXPECT_EQ(relocated[0].reason, "capital_lost");
    }
}

TEST_F(FactionAIManagerTest, FirstCapitalIsSetWithoutAnnouncement) {
    // Faction 3 has no capital name, so the first capital is filled in from its own city and no
    // relocation event is posted.
    EXPECT_TRUE(check(3));
    loop.runUntilIdle();

    EXPECT_EQ(state->factions.at(3).capital, "邺城");
    EXPECT_TRUE(relocated.empty());
}

TEST_F(FactionAIManagerTest, FactionWithoutAKnownCityKeepsItsCapitalName) {
    setCity(3, 1, 0, 700);  // 小沛 taken: 刘备 owns nothing
    const Faction before = state->factions.at(2);
    EXPECT_FALSE(check(2));

    // A city state whose city the game does not know cannot become the capital either.
    state->cityStates.insert_or_assign(7, CityState{.cityIdx = 7, .factionId = 2, .productivity = 100});
    EXPECT_FALSE(check(2));
    loop.runUntilIdle();

    EXPECT_EQ(state->factions.at(2), before);
    EXPECT_TRUE(relocated.empty());
}

TEST_F(FactionAIManagerTest, EmployedStandbyOfficersFollowTheCapital) {
    setCity(0, 2, 2, 0);                                   // 许昌 taken; 洛阳 is left
    state->updateOfficerState(test::officerOf(10, 1, 0));  // waits there
    state->updateOfficerState(test::officerOf(11, 1, 0).copyWith({.army = fullArmy()}));    // waits with an army
    state->updateOfficerState(test::officerOf(12, 1, 0, OfficerTaskStatus::civilAffairs));  // governs there
    state->updateOfficerState(test::officerOf(13, 2, 0));                                   // the conqueror's
    // Before the move, city 0's officer list holds only officer 11, the one with an army.
    state->cityStates.at(0).officers = {11};

    EXPECT_TRUE(check(1));
    loop.runUntilIdle();

    EXPECT_EQ(state->officerStates.at(10).cityIdx, 1);
    EXPECT_EQ(state->officerStates.at(11).cityIdx, 1);
    EXPECT_EQ(state->officerStates.at(12).cityIdx, 0);
    EXPECT_EQ(state->officerStates.at(13).cityIdx, 0);
    EXPECT_EQ(state->cityStates.at(1).officers, std::vector<int>{11});  // only the one with an army is listed
    EXPECT_TRUE(state->cityStates.at(0).officers.empty());
    EXPECT_EQ(relocated.size(), 1u);
}

TEST_F(FactionAIManagerTest, AStaleRecordOfAnAlreadyMovedCapitalMovesNothingTwice) {
    setCity(0, 2, 2, 0);
    const Faction startOfDay = state->factions.at(1);
    // Both calls pass the same pre-move copy; the second sees that the stored faction has already
    // moved and must neither move again nor post a second event.
    EXPECT_TRUE(FactionAIManager::checkAndUpdateCapital(startOfDay, *state));
    EXPECT_TRUE(FactionAIManager::checkAndUpdateCapital(startOfDay, *state));
    loop.runUntilIdle();

    EXPECT_EQ(state->factions.at(1).capital, "洛阳");
    EXPECT_EQ(relocated.size(), 1u);
}

TEST_F(FactionAIManagerTest, MoveStandsWhenTheEventCannotBePosted) {
    // With no bus to post to, the tests expect the capital change to be kept and the failure to be
    // logged rather than thrown.
    serviceRegistry().unregister<GameEventBus>();
    setCity(0, 2, 2, 0);

    EXPECT_TRUE(check(1));

    EXPECT_EQ(state->factions.at(1).capital, "洛阳");
    EXPECT_TRUE(test::logContains("迁都事件"));
}

TEST_F(FactionAIManagerTest, InstallsItsWarHandlerInPlaceOfTheOneBefore) {
    bool earlierCalled = false;
    // A handler installed before the manager exists; building the manager must replace it, so
    // declaring war never reaches it.
    state->setOnWarDeclared([&](int, int, int) {
        earlierCalled = true;
        return async::ready();
    });
    auto manager = makeManager();

    state->declareWar(1, 2, 5, "测试");
    loop.runUntilIdle();
    EXPECT_FALSE(earlierCalled);

    // Both sides present, or one of them gone since the declaration: the handler ends without failing.
    for (int target : {2, 42}) {
        auto handled = state->onWarDeclared()(1, target, 5);
        loop.runUntilIdle();
        ASSERT_TRUE(handled.isDone());
        EXPECT_FALSE(handled.error()) << target;
    }
}

TEST_F(FactionAIManagerTest, DisposeEmptiesTheQueueAndRemovesTheWarHandler) {
    auto manager = makeManager();
    manager->pendingMarches.push_back(
        PendingMarch{.officerId = 1, .fromCityIdx = 0, .targetCityIdx = 3, .mission = MarchMission::attack});

    manager->dispose();

    EXPECT_TRUE(manager->pendingMarches.empty());
    // onWarDeclared() converts to false once dispose has cleared the callback.
    EXPECT_FALSE(state->onWarDeclared());
}

TEST_F(FactionAIManagerTest, AHandlerLeftBehindByAManagerThatIsGoneDoesNothing) {
    auto manager = makeManager();
    // A copy of the handler is kept past the manager's lifetime, so calling it afterwards tests
    // what it does once its owner has been destroyed.
    const WarDeclaredCallback leftBehind = state->onWarDeclared();
    state->declareWar(1, 2, 5, "测试");  // its step runs after the manager is gone
    manager.reset();

    loop.runUntilIdle();
    auto handled = leftBehind(1, 2, 5);
    loop.runUntilIdle();
    ASSERT_TRUE(handled.isDone());
    EXPECT_FALSE(handled.error());
}

}  // namespace
