/*
 * Exercises fixOfficerStatusInconsistency on the small game state, with one kind of mismatch per
 * test. The mismatches are free officers recorded under a faction, officers with no city, garrison
 * lists naming officers who are not the owner's armies, and garrisons listed in the wrong city.
 * Each test builds officer states with officerOf or garrisoned, may edit city officer lists
 * directly, runs the repair once and checks the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"
#include "services/ai/officer_status_repair.hpp"

using namespace th;
using test::fullArmy;
using test::officerOf;

namespace {

/// The small fixture: 0 许昌 and 1 洛阳 of faction 1 (capital 许昌), 2 邺城 of faction 3 (no capital),
/// 3 小沛 of faction 2, 4 下邳 without owner.
struct OfficerStatusRepairTest : ::testing::Test {
    GameState state = test::smallGameState();

    // In these tests a garrison is an officer on expedition carrying a full army; these are the
    // only entries a city's list keeps.
    OfficerState garrisoned(int id, int faction, int city) {
        OfficerState s = officerOf(id, faction, city, OfficerTaskStatus::onExpedition);
        s.army = fullArmy();
        return s;
    }
    // The list is returned by value, so each check sees the state as it is after the repair.
    std::vector<int> listed(int city) const { return state.cityStates.at(city).officers; }
};

TEST_F(OfficerStatusRepairTest, FreeOfficersOfAFactionBecomeEmployedAndHomelessOnesGoHome) {
    state.updateOfficerState(officerOf(10, 1, 1, OfficerTaskStatus::standby, OfficerEmploymentStatus::free));
    // Officer 11 has no city, so besides being employed he is sent to faction 1's capital, city 0.
    state.updateOfficerState(officerOf(11, 1, std::nullopt, OfficerTaskStatus::standby, OfficerEmploymentStatus::free));
    fixOfficerStatusInconsistency(state);
    EXPECT_EQ(state.officerStates.at(10).employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(state.officerStates.at(10).cityIdx, 1);
    EXPECT_EQ(state.officerStates.at(11).employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(state.officerStates.at(11).cityIdx, 0);
}

TEST_F(OfficerStatusRepairTest, DiplomatsAndCaptivesWithoutACityAreLeftAlone) {
    state.updateOfficerState(officerOf(10, 1, std::nullopt, OfficerTaskStatus::diplomacy));
    state.updateOfficerState(officerOf(11, 1, std::nullopt, OfficerTaskStatus::standby, OfficerEmploymentStatus::captured));
    // Whole copies are taken before the repair, so any changed field, not only city or status,
    // would fail the test.
    const OfficerState diplomat = state.officerStates.at(10);
    const OfficerState captive = state.officerStates.at(11);
    fixOfficerStatusInconsistency(state);
    EXPECT_EQ(state.officerStates.at(10), diplomat);
    EXPECT_EQ(state.officerStates.at(11), captive);
}

TEST_F(OfficerStatusRepairTest, HomeIsTheFirstCityWithoutAUsableCapitalAndNoneWithoutCities) {
    // Faction 3 has no capital, so home falls to its first city, 2. Faction 2's capital names no
    // city, so it falls to 3. Faction 9 owns no city, so its officers stay without one.
    state.updateOfficerState(officerOf(10, 3, std::nullopt));  // 袁绍: no capital, owns 邺城
    Faction liu = state.factions.at(2);
    liu.capital = "不存在";
    state.updateFaction(liu);
    state.updateOfficerState(officerOf(11, 2, std::nullopt));
    state.updateFaction(Faction{.id = 9, .name = "无城"});
    state.updateOfficerState(officerOf(12, 9, std::nullopt));
    state.updateOfficerState(officerOf(13, 9, std::nullopt));
    fixOfficerStatusInconsistency(state);
    EXPECT_EQ(state.officerStates.at(10).cityIdx, 2);
    EXPECT_EQ(state.officerStates.at(11).cityIdx, 3);
    EXPECT_EQ(state.officerStates.at(12).cityIdx, std::nullopt);
    EXPECT_EQ(state.officerStates.at(13).cityIdx, std::nullopt);
}

TEST_F(OfficerStatusRepairTest, GarrisonListsHoldOnlyArmiesOfTheOwner) {
    state.updateOfficerState(officerOf(10, 1, 0));          // standby, no army
    state.updateOfficerState(garrisoned(11, 2, 0));         // another faction's army
    state.updateOfficerState(garrisoned(12, 1, 0));         // stays
    state.updateOfficerState(garrisoned(13, 2, 4));         // army in an ownerless city stays
    // Officer 10 has no army, 11 belongs to faction 2, and 99 has no state at all, so only 12
    // remains.
    state.cityStates.at(0).officers = {10, 11, 12, 99};     // 99 has no state
    state.cityStates.at(4).officers = {13};
    fixOfficerStatusInconsistency(state);
    EXPECT_EQ(listed(0), (std::vector<int>{12}));
    // City 4 has no owner to mismatch against, so another faction's army stays listed there.
    EXPECT_EQ(listed(4), (std::vector<int>{13}));
    EXPECT_EQ(state.officerStates.at(10).cityIdx, 0);
    // 11 is in 许昌 by his state but 许昌 is not his: he is not put back.
    EXPECT_EQ(state.officerStates.at(11).cityIdx, 0);
}

TEST_F(OfficerStatusRepairTest, AGarrisonListedInTheWrongCityMovesToHisOwn) {
    state.updateOfficerState(garrisoned(10, 1, 0));
    // Officer 10's state names city 0 but only city 1 lists him. Officer 11 is listed nowhere and
    // carries a target city.
    state.cityStates.at(1).officers = {10};
    OfficerState marching = garrisoned(11, 1, 0);
    marching.targetCityIdx = 1;
    state.updateOfficerState(marching);
    fixOfficerStatusInconsistency(state);
    // Officer 10 is moved to city 0's list, and the marching 11 is added to neither city.
    EXPECT_EQ(listed(0), (std::vector<int>{10}));
    EXPECT_TRUE(listed(1).empty());
}

}  // namespace
