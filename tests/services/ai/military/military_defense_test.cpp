/*
 * Checks allocateDefenseBudget for faction 1. It returns defenseMap, which maps each kept border
 * city to the officers that stay there, and availableOfficers. It can also queue transfer orders
 * and arm standby officers. Its third argument lists cities to leave out, as the last call with B
 * shows. The tests set troops, morale and ability through the fixture, and the need a city must
 * meet is taken as the enemy's attack power times 0.82.
 */
#include <gtest/gtest.h>

#include "military_fixture.hpp"

using namespace th;
using test::MilitaryFixture;

namespace {

// Returns the orders by value so that EXPECT_EQ can compare them with a vector literal.
std::vector<PendingMarch> ordersOf(const PendingMarchQueue& q) { return q.orders(); }

}  // namespace

using DefenseBudgetTest = MilitaryFixture;

// With no enemy army anywhere, B's map entry keeps only 11, ability 90, while availableOfficers
// lists both of its armies.
TEST_F(DefenseBudgetTest, QuietBorderCityKeepsOnlyItsStrongestArmy) {
    garrison(10, 1, 1, 6000, 200, 60);
    garrison(11, 1, 1, 6000, 200, 90);
    const DefenseBudget budget = ai->allocateDefenseBudget(faction(1), snapshotOf(1), {});
    EXPECT_EQ(budget.defenseMap.at(1), (std::vector<int>{11}));
    EXPECT_EQ(budget.availableOfficers, (std::vector<int>{10, 11}));
    EXPECT_TRUE(queue.empty());
}

TEST_F(DefenseBudgetTest, OutmatchedBorderCityDrawsTheStrongestSpareArmiesFromElsewhere) {
    // Zero city troops leave B's defence to its officers alone.
    state->cityStates.at(1).troops = 0;
    garrison(20, 2, 3, 6000, 200, 100);
    garrison(10, 1, 1, 1000, 200, 20);
    garrison(11, 1, 0, 3000, 200, 50);  // inland, in the capital (3000 troops: not a weak capital army)
    garrison(12, 1, 2, 1500, 200, 40);  // inland
    setOwner(4, 1);                     // E borders enemy G, which holds nobody
    garrison(13, 1, 4, 6000, 200, 90);
    garrison(14, 1, 4, 1500, 200, 30);
    const SituationSnapshot snap = snapshotOf(1);
    const double need = snap.cityThreats.at(1).maxEnemyAttackPower * 0.82;
    // Even the four spare armies together stay below the need, so every one of them is drawn to B
    // rather than just enough of them.
    ASSERT_LT(defensePowerIn(10, 1) + defensePowerIn(11, 1) + defensePowerIn(12, 1) + defensePowerIn(14, 1), need);

    const DefenseBudget budget = ai->allocateDefenseBudget(faction(1), snap, {});
    // E keeps its strongest army, 13, because it faces G. Its second army, 14, and the armies of A
    // and C move to B as transfers, while B's own 10 stays.
    EXPECT_EQ(budget.defenseMap.at(1), (std::vector<int>{10, 11, 12, 14}));
    EXPECT_EQ(budget.defenseMap.at(4), (std::vector<int>{13}));
    EXPECT_TRUE(budget.defenseMap.at(0).empty());  // the donors' remaining unqueued armies
    EXPECT_TRUE(budget.defenseMap.at(2).empty());
    EXPECT_EQ(ordersOf(queue), (std::vector<PendingMarch>{{11, 0, 1, MarchMission::transfer},
                                                          {12, 2, 1, MarchMission::transfer},
                                                          {14, 4, 1, MarchMission::transfer}}));
    // B's and E's armies are listed first, then the donors from A and C.
    EXPECT_EQ(budget.availableOfficers, (std::vector<int>{10, 13, 14, 11, 12}));
}

// E holds three armies, and an enemy in G is tuned so that E can spare exactly one.
TEST_F(DefenseBudgetTest, ThreatenedDonorGivesAnArmyOnlyIfItStillHoldsWithoutIt) {
    state->cityStates.at(1).troops = 0;
    garrison(20, 2, 3, 6000, 200, 100);
    garrison(10, 1, 1, 1000, 200, 20);
    setOwner(4, 1);
    garrison(13, 1, 4, 1500, 200, 40);
    garrison(14, 1, 4, 1500, 200, 40);
    garrison(15, 1, 4, 1500, 200, 30);
    // An enemy army in G just strong enough that E keeps 13 and 14 but not 15.
    const double keepTwo = defensePowerIn(13, 4);
    const double keepAll = defensePowerIn(13, 4) + defensePowerIn(14, 4);
    int troops = 100;
    // Raises the troops of enemy 21 in G in steps of 50 until its need exceeds 13's defence in E
    // but not that of 13 and 14 together. Each pass erases 21 and clears G's officer list first,
    // because garrison appends the id to the city every time.
    for (; troops <= 6000; troops += 50) {
        state->officerStates.erase(21);
        state->cityStates.at(6).officers.clear();
        garrison(21, 2, 6, troops, 200, 60);
        const double need = attackPower(21) * 0.82;
        if (need > keepTwo && need <= keepAll) break;
    }
    // troops passes 6000 only when no count in the range fits.
    ASSERT_LE(troops, 6000);

    DefenseBudget budget = ai->allocateDefenseBudget(faction(1), snapshotOf(1), {});
    // E keeps 13 and 14, and only 15, the weakest, is transferred to B.
    EXPECT_EQ(budget.defenseMap.at(4), (std::vector<int>{13, 14}));
    EXPECT_EQ(budget.defenseMap.at(1), (std::vector<int>{10, 15}));
    EXPECT_EQ(ordersOf(queue), (std::vector<PendingMarch>{{15, 4, 1, MarchMission::transfer}}));

    // Without 14, E's list keeps 13 alone, and taking anyone would leave it below its minimum.
    queue.clear();
    // Erasing the officer state does not touch the city's list, so E's officers are reset by hand
    // to 13 and 15.
    state->officerStates.erase(14);
    state->cityStates.at(4).officers = {13, 15};
    budget = ai->allocateDefenseBudget(faction(1), snapshotOf(1), {});
    EXPECT_EQ(budget.defenseMap.at(1), (std::vector<int>{10}));
    EXPECT_TRUE(queue.empty());
}

TEST_F(DefenseBudgetTest, DefensivePostureKeepsTheMostValuableBorderCities) {
    // Five border cities: B (next to the capital), E, and 7, 8, 9 next to D and C.
    setOwner(4, 1);
    // Cities 7, 8 and 9 each link to D and C, which makes them border cities.
    for (int idx : {7, 8, 9}) addCity(idx, 1, {3, 2});
    const std::pair<int, int> productivity[] = {{1, 1000}, {4, 100}, {7, 5000}, {8, 3000}, {9, 9000}};
    for (auto [idx, p] : productivity) state->cityStates.at(idx).productivity = p;
    garrison(10, 1, 1);
    garrison(11, 1, 7);
    garrison(12, 1, 8);
    standby(15, 1, 0);
    // Only 5999 cavalry stay in reserve, and the snapshot must then report a defensive posture
    // with three armies to spread over five border cities.
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 5999, .reserveArcher = 0, .reserveSpearman = 0}));
    const SituationSnapshot snap = snapshotOf(1);
    ASSERT_TRUE(snap.isDefensivePosture());
    ASSERT_EQ(snap.totalAvailableForDefense(), 3);

    const DefenseBudget budget = ai->allocateDefenseBudget(faction(1), snap, {});
    // Ranked B (510), 9 (90), 7 (50); 8 and E are cut. 9 draws 8's army; E, still unguarded, gets the standby
    // officer armed at the capital.
    EXPECT_EQ(budget.defenseMap.at(1), (std::vector<int>{10}));
    EXPECT_EQ(budget.defenseMap.at(9), (std::vector<int>{12}));
    EXPECT_EQ(budget.defenseMap.at(7), (std::vector<int>{11}));
    EXPECT_TRUE(budget.defenseMap.at(8).empty());
    EXPECT_EQ(budget.defenseMap.at(4), (std::vector<int>{15}));
    EXPECT_EQ(ordersOf(queue), (std::vector<PendingMarch>{{12, 8, 9, MarchMission::transfer},
                                                          {15, 0, 4, MarchMission::transfer}}));
    // The standby officer's army is built from the whole 5999-troop reserve.
    EXPECT_EQ(stateOf(15).army->totalTroops(), 5999);
}

// With no officers and no reserves, the map still keeps one entry, B, with nobody in it. Leaving B
// out through the last argument leaves neither a map entry nor an available officer.
TEST_F(DefenseBudgetTest, NoArmyAtAllStillKeepsTheTopCityAndAbandoningEverythingLeavesNothing) {
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 0, .reserveSpearman = 0}));
    const SituationSnapshot snap = snapshotOf(1);
    ASSERT_TRUE(snap.isDefensivePosture());
    DefenseBudget budget = ai->allocateDefenseBudget(faction(1), snap, {});
    ASSERT_EQ(budget.defenseMap.size(), 1u);
    EXPECT_TRUE(budget.defenseMap.at(1).empty());

    budget = ai->allocateDefenseBudget(faction(1), snap, {1});
    EXPECT_TRUE(budget.defenseMap.empty());
    EXPECT_TRUE(budget.availableOfficers.empty());
}

TEST_F(DefenseBudgetTest, StandbyOfficerIsArmedOnlyWithEnoughReservesAndARoute) {
    standby(15, 1, 0);
    // 2999 cavalry leaves 15 unarmed and B empty; 3000 arms it and sends it from A to B.
    for (auto [reserves, armed] : {std::pair{2999, false}, std::pair{3000, true}}) {
        state->updateFaction(faction(1).copyWith({.reserveCavalry = reserves, .reserveArcher = 0, .reserveSpearman = 0}));
        const DefenseBudget budget = ai->allocateDefenseBudget(faction(1), snapshotOf(1), {});
        EXPECT_EQ(budget.defenseMap.at(1).size(), armed ? 1u : 0u) << reserves;
        EXPECT_EQ(stateOf(15).army.has_value(), armed) << reserves;
    }
    EXPECT_EQ(ordersOf(queue), (std::vector<PendingMarch>{{15, 0, 1, MarchMission::transfer}}));

    // A capital cut off from the border city arms nobody.
    queue.clear();
    standby(16, 1, 0);
    // With B owned by faction 3 and E by faction 1, A's only own links lead to C and on to F, so
    // no road through own cities reaches E.
    setOwner(1, 3);  // B now belongs to a faction at peace
    setOwner(4, 1);
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 20000}));
    state->cityStates.at(1).officers.clear();
    const DefenseBudget cut = ai->allocateDefenseBudget(faction(1), snapshotOf(1), {});
    EXPECT_TRUE(cut.defenseMap.at(4).empty());
    EXPECT_FALSE(stateOf(16).army);
}

// City 7 has 40 times B's productivity, yet B wins the single army while the capital A is large,
// type 2. Once A is made type 4, B gains nothing from it, and the army goes to 7.
TEST_F(DefenseBudgetTest, CapitalBonusDependsOnTheCapitalsType) {
    // Two border cities and one army to spare: the capital's neighbour B outranks the richer city 7 ...
    addCity(7, 1, {3, 2});
    state->cityStates.at(7).productivity = 40000;
    standby(15, 1, 0);
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 6000, .reserveArcher = 0, .reserveSpearman = 0}));
    DefenseBudget budget = ai->allocateDefenseBudget(faction(1), snapshotOf(1), {});
    EXPECT_EQ(budget.defenseMap.at(1).size(), 1u);
    EXPECT_TRUE(budget.defenseMap.at(7).empty());

    // ... unless the capital is a pass, which earns its neighbours nothing.
    state->officerStates.erase(15);
    state->cityStates.at(0).officers.clear();
    standby(16, 1, 0);
    queue.clear();
    state->cities.at(0).cityType = 4;
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 6000, .reserveArcher = 0, .reserveSpearman = 0}));
    budget = ai->allocateDefenseBudget(faction(1), snapshotOf(1), {});
    EXPECT_EQ(budget.defenseMap.at(7), (std::vector<int>{16}));
    EXPECT_TRUE(budget.defenseMap.at(1).empty());
}
