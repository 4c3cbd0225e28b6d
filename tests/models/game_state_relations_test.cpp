// GameState relations, war and peace (with their callbacks and the after-the-step war notice), the peace
// cooldown, diplomat postings and capital moves.
#include <gtest/gtest.h>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"

using namespace th;
using test::officerOf;

namespace {

// Each test gets a fresh small state and its own manual loop. record() must run before the state
// is changed, or the callbacks are not logged.
struct GameStateRelationsTest : ::testing::Test {
    async::ManualLoop loop;
    GameState state = test::smallGameState();
    std::vector<std::string> calls;  // every callback, in the order it ran

    // The relation and war-state callbacks log as soon as they are called. The war-declared
    // callback is a coroutine, and the tests see its entry only after loop.runUntilIdle().
    void record() {
        state.setOnRelationChanged([this](int a, int b, int delta, const std::string& reason) {
            calls.push_back("relation " + std::to_string(a) + "," + std::to_string(b) + " " + std::to_string(delta) +
                            " " + reason);
        });
        state.setOnWarStateChanged([this](int a, int b, bool atWar, const std::string& reason) {
            calls.push_back("war-state " + std::to_string(a) + "," + std::to_string(b) + " " +
                            (atWar ? "war" : "peace") + " " + reason);
        });
        state.setOnWarDeclared([this](int a, int b, int day) -> async::Task<void> {
            calls.push_back("declared " + std::to_string(a) + "," + std::to_string(b) + " day " + std::to_string(day));
            co_return;
        });
    }

    // Writes the relation directly, without the adjust or war calls, so no callback fires and no
    // history is added. The smaller id is stored as faction A to match the key order.
    void setRelation(int a, int b, int value, bool atWar = false) {
        state.factionRelations.insert_or_assign(
            relationKey(a, b), FactionRelation{.factionAId = std::min(a, b), .factionBId = std::max(a, b),
                                               .relationValue = value, .isAtWar = atWar});
    }
};

TEST_F(GameStateRelationsTest, AdjustingAMissingRelationCreatesItWithoutWar) {
    record();
    // The ids are given as 3, 1 but stored with 1 as A and 3 as B. The callback still gets them in
    // the order they were passed.
    state.adjustFactionRelation(3, 1, -100, "边境冲突");
    const auto r = state.getFactionRelation(1, 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->factionAId, 1);
    EXPECT_EQ(r->factionBId, 3);
    EXPECT_EQ(r->relationValue, -100);
    EXPECT_FALSE(r->isAtWar);
    ASSERT_TRUE(r->history);
    ASSERT_EQ(r->history->size(), 1u);
    EXPECT_EQ((*r->history)[0].delta, -100);
    EXPECT_EQ((*r->history)[0].reason, "边境冲突");
    EXPECT_EQ(calls, (std::vector<std::string>{"relation 3,1 -100 边境冲突"}));  // neutral to hostile

    // A faction is never given a relation with itself.
    state.adjustFactionRelation(2, 2, 50, "self");
    EXPECT_FALSE(state.factionRelations.contains(relationKey(2, 2)));
}

TEST_F(GameStateRelationsTest, RelationChangedFiresOnlyWhenTheLevelChanges) {
    record();
    setRelation(1, 2, 38);
    // The value goes from 38 to 43, which crosses into friendly, so this is the only adjustment
    // that fires the callback.
    state.adjustFactionRelation(2, 1, 5, "赠礼");
    EXPECT_EQ(state.getFactionRelationValue(1, 2), 43);
    state.adjustFactionRelation(1, 2, 0, "无事");
    state.adjustFactionRelation(1, 2, 10, "再赠");  // friendly to friendly
    EXPECT_EQ(calls, (std::vector<std::string>{"relation 2,1 5 赠礼"}));
    // Every adjustment is recorded in the history, including the one with a zero delta.
    EXPECT_EQ(state.getFactionRelation(1, 2)->history->size(), 3u);
}

TEST_F(GameStateRelationsTest, DeclareWarTellsInOrderAndTheWarNoticeComesAfterTheStep) {
    record();
    setRelation(1, 2, 50);
    // Declaring war applies a -100 delta, so 50 becomes -50. The relation and war-state callbacks
    // run before the call returns, while the war notice waits for the loop.
    state.declareWar(2, 1, 30, "背盟");
    calls.push_back("same step");
    EXPECT_EQ(calls, (std::vector<std::string>{"relation 2,1 -100 背盟", "war-state 2,1 war 背盟", "same step"}));
    loop.runUntilIdle();
    EXPECT_EQ(calls.back(), "declared 2,1 day 30");

    const auto r = state.getFactionRelation(1, 2);
    EXPECT_EQ(r->relationValue, -50);
    EXPECT_TRUE(r->isAtWar);
    EXPECT_EQ(r->warStartDay, 30);
    // The level reads atWar at -50 because the war flag decides it, not the value.
    EXPECT_EQ(state.getFactionRelationLevel(1, 2), FactionRelationLevel::atWar);
    EXPECT_TRUE(state.isAtWarWithAnyFaction(1));
    EXPECT_FALSE(state.isAtWarWithAnyFaction(3));
}

TEST_F(GameStateRelationsTest, DeclareWarFromHostileFiresNoRelationChange) {
    record();
    setRelation(1, 3, -60);
    // Here -60 - 100 = -160 ends at -100. Hostile stays hostile, so no relation callback fires,
    // only the war-state callback and the notice.
    state.declareWar(1, 3, 5, "宣战");
    loop.runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"war-state 1,3 war 宣战", "declared 1,3 day 5"}));
    EXPECT_EQ(state.getFactionRelationValue(1, 3), -100);

    // A pair without any relation starts at exactly -100.
    state.factions.insert_or_assign(8, Faction{.id = 8, .name = "新"});
    state.declareWar(8, 1, 6, "宣战");
    EXPECT_EQ(state.getFactionRelationValue(1, 8), -100);
    EXPECT_TRUE(state.isAtWar(8, 1));
}

TEST_F(GameStateRelationsTest, WarNoticeGoesToTheCallbackInstalledWhenItRuns) {
    record();
    // The notice is queued now, but the callback is looked up only when the loop runs it, so the
    // replacement installed next receives it.
    state.declareWar(1, 2, 1, "r");
    state.setOnWarDeclared([this](int, int, int) -> async::Task<void> {
        calls.push_back("replacement");
        co_return;
    });
    loop.runUntilIdle();
    EXPECT_EQ(calls.back(), "replacement");

    calls.clear();
    state.declareWar(1, 3, 1, "r");
    // With an empty callback the queued notice logs nothing, leaving only the two calls made right
    // away.
    state.setOnWarDeclared({});
    loop.runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"relation 1,3 -100 r", "war-state 1,3 war r"}));
}

TEST_F(GameStateRelationsTest, WarNoticeOfAStateThatIsGoneDoesNothing) {
    int notices = 0;
    {
        GameState doomed = test::smallGameState();
        doomed.setOnWarDeclared([&notices](int, int, int) -> async::Task<void> {
            ++notices;
            co_return;
        });
        // The state is destroyed before the loop runs, so its queued notice finds no state and
        // does nothing.
        doomed.declareWar(1, 2, 1, "r");
    }
    loop.runUntilIdle();
    EXPECT_EQ(notices, 0);

    // A moved state keeps its callbacks, and the pending notice follows it.
    GameState first = test::smallGameState();
    first.setOnWarDeclared([&notices](int, int, int) -> async::Task<void> {
        ++notices;
        co_return;
    });
    first.declareWar(1, 2, 1, "r");
    // The move happens after the notice was queued, and the notice still reaches the callback
    // exactly once.
    GameState moved = std::move(first);
    loop.runUntilIdle();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(moved.onWarDeclared());
}

TEST_F(GameStateRelationsTest, MakePeaceClampsTheValueAndStartsTheCooldown) {
    record();
    setRelation(1, 2, -100, true);
    state.factionRelations.insert_or_assign(relationKey(1, 2),
                                            state.factionRelations.at(relationKey(1, 2)).copyWith({.warStartDay = 10}));
    // Making peace raises -100 to -40. It fires only the war-state callback, even though the level
    // moves from atWar to unfriendly, and it adds a history entry with a zero delta.
    state.makePeace(2, 1, 100, "议和");
    const auto r = state.getFactionRelation(1, 2);
    EXPECT_EQ(r->relationValue, -40);
    EXPECT_FALSE(r->isAtWar);
    EXPECT_FALSE(r->warStartDay);
    EXPECT_EQ(r->peaceDay, 100);
    ASSERT_TRUE(r->history);
    EXPECT_EQ(r->history->back().delta, 0);
    EXPECT_EQ(state.getFactionRelationLevel(1, 2), FactionRelationLevel::unfriendly);
    EXPECT_EQ(calls, (std::vector<std::string>{"war-state 2,1 peace 议和"}));

    struct Case {
        int today;
        int daysLeft;
        bool canDeclare;
    };
    // Peace on day 100 starts a 60-day cooldown. On day 159 there is 160 - 159 = 1 day left and
    // war is refused; from day 160 on there are 0 days left and war may be declared.
    for (const Case c : {Case{100, 60, false}, Case{159, 1, false}, Case{160, 0, true}, Case{400, 0, true}}) {
        EXPECT_EQ(state.getPeaceCooldownDaysLeft(1, 2, c.today), c.daysLeft) << c.today;
        EXPECT_EQ(state.canDeclareWar(2, 1, c.today), c.canDeclare) << c.today;
    }
    EXPECT_EQ(state.getPeaceCooldownDaysLeft(1, 3, 100), 0);  // no relation

    calls.clear();
    state.makePeace(1, 3, 100, "议和");  // no relation: nothing at all
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(state.getFactionRelation(1, 3));
}

TEST_F(GameStateRelationsTest, ValuesAndLevelsWithoutARelation) {
    // A faction paired with itself reads as 100 and allied, with no stored relation and no war.
    EXPECT_EQ(state.getFactionRelationValue(2, 2), 100);
    EXPECT_EQ(state.getFactionRelationLevel(2, 2), FactionRelationLevel::allied);
    EXPECT_FALSE(state.getFactionRelation(2, 2));
    EXPECT_FALSE(state.isAtWar(2, 2));
    // A pair with no relation reads as 0 and neutral.
    EXPECT_EQ(state.getFactionRelationValue(1, 2), 0);
    EXPECT_EQ(state.getFactionRelationLevel(1, 2), FactionRelationLevel::neutral);
}

TEST_F(GameStateRelationsTest, ReachingMinusHundredStartsAWarWithoutDeclaration) {
    record();
    setRelation(1, 2, -90);
    // Here -90 - 30 = -120 ends at -100. The pair is marked at war but gets no war start day, and
    // no callback fires.
    state.adjustFactionRelation(1, 2, -30, "劫掠");
    loop.runUntilIdle();
    const auto r = state.getFactionRelation(1, 2);
    EXPECT_TRUE(r->isAtWar);
    EXPECT_FALSE(r->warStartDay);
    EXPECT_TRUE(calls.empty());  // hostile to hostile, and no war callbacks
}

TEST_F(GameStateRelationsTest, AtWarWithAnyFactionOnlyCountsFactionsInTheGame) {
    // Faction 9 is not in the factions map, so a war with it is ignored.
    setRelation(1, 9, -100, true);  // faction 9 is gone
    EXPECT_FALSE(state.isAtWarWithAnyFaction(1));
    setRelation(3, 1, -100, true);
    EXPECT_TRUE(state.isAtWarWithAnyFaction(1));
}

TEST_F(GameStateRelationsTest, AssignDiplomatPostsAStandbyOfficer) {
    OfficerState envoy = officerOf(7, 1, 0);
    envoy.targetCityIdx = 3;
    envoy.marchPath = std::vector<int>{3};
    state.updateOfficerState(envoy);
    state.cityStates.insert_or_assign(0, CityState{.cityIdx = 0, .factionId = 1, .officers = {7, 8}});

    // The id is built as diplomat_<from>_<to>_<officer>. The cost starts at 0 and the start day is
    // the day passed in.
    const auto posting = state.assignDiplomat(1, 2, 7, 45);
    ASSERT_TRUE(posting);
    EXPECT_EQ(*posting, (DiplomatAssignment{.id = "diplomat_1_2_7", .officerId = 7, .fromFactionId = 1,
                                            .toFactionId = 2, .startDay = 45, .totalCost = 0}));
    EXPECT_EQ(state.diplomatAssignments.at("diplomat_1_2_7"), *posting);
    // The officer leaves city 0's list, and officer 8 keeps his place in it.
    EXPECT_EQ(state.getCityState(0)->officers, (std::vector<int>{8}));
    const OfficerState& after = state.officerStates.at(7);
    EXPECT_EQ(after.taskStatus, OfficerTaskStatus::diplomacy);
    // Posting clears the city, the march target and the path together.
    EXPECT_FALSE(after.cityIdx || after.targetCityIdx || after.marchPath);
    EXPECT_TRUE(state.hasDiplomatTo(1, 2));
    // Diplomats are directed: a posting from 1 to 2 does not count for 2 to 1.
    EXPECT_FALSE(state.hasDiplomatTo(2, 1));
    EXPECT_EQ(state.getDiplomatAssignmentByOfficer(7)->id, "diplomat_1_2_7");

    state.updateDiplomatCost("diplomat_1_2_7", 120);
    state.updateDiplomatCost("diplomat_1_2_7", -20);
    state.updateDiplomatCost("missing", 5);
    // The cost changes add up: 0 + 120 - 20 = 100. An unknown id is ignored.
    EXPECT_EQ(state.getDiplomatBetween(1, 2)->totalCost, 100);
}

TEST_F(GameStateRelationsTest, AssignDiplomatRefusals) {
    using Task = OfficerTaskStatus;
    using Emp = OfficerEmploymentStatus;
    state.updateOfficerState(officerOf(1, 1, 0, Task::civilAffairs));
    state.updateOfficerState(officerOf(2, 1, 0, Task::standby, Emp::captured));
    state.updateOfficerState(officerOf(3, 2, 3));
    state.updateOfficerState(officerOf(4, 1, 0));
    Faction lostCapital = state.factions.at(2);
    lostCapital.capital = "长安";  // no such city
    struct Case {
        const char* name;
        int from, to, officer;
    };
    const Case cases[] = {
        {"civil affairs", 1, 2, 1}, {"captured", 1, 2, 2}, {"other faction's officer", 1, 2, 3},
        {"no officer state", 1, 2, 42}, {"no such faction", 1, 9, 4}, {"empty capital", 1, 3, 4},
    };
    // A posting needs a standby, employed officer who belongs to the sending faction, and a target
    // faction whose capital is a city.
    for (const auto& c : cases) EXPECT_FALSE(state.assignDiplomat(c.from, c.to, c.officer, 1)) << c.name;
    // Faction 2 is stored again with a capital that names no city, which makes it an invalid
    // target.
    state.updateFaction(lostCapital);
    EXPECT_FALSE(state.assignDiplomat(1, 2, 4, 1)) << "capital names no city";
    EXPECT_TRUE(state.diplomatAssignments.empty());
    // None of the refusals changed any state.
    EXPECT_EQ(state.officerStates.at(4).taskStatus, OfficerTaskStatus::standby);
}

TEST_F(GameStateRelationsTest, CancelledDiplomatComesHomeOutsideTheGarrisonList) {
    state.updateOfficerState(officerOf(7, 1, 1));
    state.updateOfficerState(officerOf(8, 2, 3));
    state.updateOfficerState(officerOf(9, 3, 2));
    ASSERT_TRUE(state.assignDiplomat(1, 2, 7, 1));
    ASSERT_TRUE(state.assignDiplomat(2, 1, 8, 1));
    ASSERT_TRUE(state.assignDiplomat(3, 1, 9, 1));

    // The officer returns to standby in the sending faction's capital, city 0, not city 1 where he
    // left from.
    state.cancelDiplomatAssignment("diplomat_1_2_7");
    const OfficerState& home = state.officerStates.at(7);
    EXPECT_EQ(home.taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(home.cityIdx, 0);  // the capital, not where he left from
    // He is not put back into the city's officer list, but he is found among the officers in the
    // city who are not in the garrison.
    EXPECT_TRUE(state.getCityState(0)->officers.empty());
    EXPECT_EQ(state.getNonGarrisonOfficersInCity(0, 1), (std::vector<int>{7}));
    EXPECT_FALSE(state.getDiplomatAssignmentByOfficer(7));

    // Faction 3 has no capital: the first city it owns.
    state.cancelDiplomatAssignment("diplomat_3_1_9");
    EXPECT_EQ(state.officerStates.at(9).cityIdx, 2);

    // A sending faction that is gone and owns nothing leaves him nowhere.
    state.factions.erase(2);
    // Faction 2 is gone, and city 3 now belongs to faction 1, so faction 2 owns no city to fall
    // back on.
    state.cityStates.insert_or_assign(3, CityState{.cityIdx = 3, .factionId = 1});
    state.cancelDiplomatAssignment("diplomat_2_1_8");
    EXPECT_FALSE(state.officerStates.at(8).cityIdx);
    // Even with no place to return to, the officer goes back to standby and the assignment is
    // removed.
    EXPECT_EQ(state.officerStates.at(8).taskStatus, OfficerTaskStatus::standby);
    EXPECT_TRUE(state.diplomatAssignments.empty());

    state.cancelDiplomatAssignment("diplomat_2_1_8");  // already gone: nothing happens
}

TEST_F(GameStateRelationsTest, RelocateCapitalMovesTheWaitingOfficers) {
    using Task = OfficerTaskStatus;
    OfficerState armed = officerOf(1, 1, 0);
    armed.army = Army{.mainForce = 1000, .x = 1, .y = 2};
    state.updateOfficerState(armed);
    state.updateOfficerState(officerOf(2, 1, 0));                      // standby without army
    state.updateOfficerState(officerOf(3, 1, 0, Task::civilAffairs));  // stays
    state.updateOfficerState(officerOf(4, 1, 1));                      // elsewhere
    state.updateOfficerState(officerOf(5, 2, 0));                      // another faction
    state.cityStates.insert_or_assign(0, CityState{.cityIdx = 0, .factionId = 1, .officers = {1, 2}});

    // The result is whether the move happened and how many officers moved. Only faction 1's
    // standby officers in the old capital, 1 and 2, move; the civil-affairs officer, officer 4 in
    // another city and the other faction's officer stay.
    const CapitalRelocation moved = state.relocateCapital(1, 1);
    EXPECT_EQ(moved, (CapitalRelocation{true, 2}));
    const Faction& f = state.factions.at(1);
    // All three capital names are copied from city 1.
    EXPECT_EQ(f.capital, "洛阳");
    EXPECT_EQ(f.capitalTrad, "洛阳(繁)");
    EXPECT_EQ(f.capitalJa, "洛阳");
    EXPECT_EQ(state.officerStates.at(1).cityIdx, 1);
    // Officer 2 now points to city 1, but he stays in city 0's list.
    EXPECT_EQ(state.officerStates.at(2).cityIdx, 1);
    EXPECT_EQ(state.officerStates.at(3).cityIdx, 0);
    EXPECT_EQ(state.officerStates.at(5).cityIdx, 0);
    EXPECT_EQ(state.getCityState(0)->officers, (std::vector<int>{2}));  // only the armed officer's listing moves
    EXPECT_EQ(state.getCityState(1)->officers, (std::vector<int>{1}));

    // To a city without a Japanese name, the Japanese capital name goes away; officer 4 now waits too.
    EXPECT_EQ(state.relocateCapital(1, 4), (CapitalRelocation{true, 3}));
    EXPECT_FALSE(state.factions.at(1).capitalJa);
}

TEST_F(GameStateRelationsTest, RelocateCapitalEdgeCases) {
    state.updateOfficerState(officerOf(1, 1, 0));
    // Moving to the current capital succeeds, moves nobody and writes the names again.
    EXPECT_EQ(state.relocateCapital(1, 0), (CapitalRelocation{true, 0}));
    EXPECT_EQ(state.factions.at(1).capitalTrad, "许昌(繁)");  // stored again, with all three names
    // An unknown city or an unknown faction is refused, and the capital stays as it was.
    EXPECT_EQ(state.relocateCapital(1, 99), (CapitalRelocation{false, 0}));
    EXPECT_EQ(state.relocateCapital(42, 1), (CapitalRelocation{false, 0}));
    EXPECT_EQ(state.factions.at(1).capital, "许昌");
    // Without an old capital there is nobody to move.
    EXPECT_EQ(state.relocateCapital(3, 2), (CapitalRelocation{true, 0}));
    EXPECT_EQ(state.factions.at(3).capital, "邺城");
}

}  // namespace
