/*
 * Tests for the military planner's strategic retreat, relief rotation and emergency reinforcement,
 * plus the relief formulas of CityThreatInfo. Each test builds a small map with MilitaryFixture
 * and places garrisons or standby officers. It then takes a snapshot of faction 1 with snapshotOf
 * and passes it to the planner method under test. Finally it checks the returned set, the pending
 * march queue, the DefenseMap or the touched cities.
 */
#include <gtest/gtest.h>

#include "military_fixture.hpp"

using namespace th;
using test::MilitaryFixture;

// ---- Strategic retreat ----

struct StrategicRetreatTest : MilitaryFixture {
    StrategicRetreatTest() {
        // D also touches the capital: A and B each cover D for the other.
        state->cities.at(0).links.push_back(3);
        state->cities.at(3).links.push_back(0);
        // Clearing every reserve means no standby officer can be armed, so only the garrisons
        // placed by each test count toward available defence.
        state->updateFaction(faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 0, .reserveSpearman = 0}));
    }
};

TEST_F(StrategicRetreatTest, WeaklyHeldCapitalIsGivenUpFirstAndItsArmyLeaves) {
    garrison(12, 1, 0, 2000);  // a weak capital army: A counts as unguarded
    garrison(10, 1, 1);
    const SituationSnapshot snap = snapshotOf(1);
    ASSERT_TRUE(snap.isDefensivePosture());
    EXPECT_EQ(ai->evaluateStrategicRetreat(faction(1), snap), (std::set<int>{0}));
    // The order reads officer 12 marching from A (0) to C (2) as a transfer: the army of the
    // given-up capital moves inland.
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{12, 0, 2, MarchMission::transfer}}));
    EXPECT_EQ(ai->touchedCityIdxs(), (std::set<int>{0}));
}

TEST_F(StrategicRetreatTest, QueuedOfficerKeepsHisOrder) {
    garrison(12, 1, 0, 2000);
    garrison(10, 1, 1);
    queueOrder(12, 0, 1, MarchMission::transfer);
    EXPECT_EQ(ai->evaluateStrategicRetreat(faction(1), snapshotOf(1)), (std::set<int>{0}));
    // Officer 12's own queued order stays the only one, so the retreat still gives up A without
    // adding a second march for him.
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(StrategicRetreatTest, CoverIsLostOnceTheOtherCityIsGivenUp) {
    // Neither A nor B holds an army: both are candidates, but after A goes B alone faces D.
    const SituationSnapshot snap = snapshotOf(1);
    // With no armies and no reserves nothing is available, yet only A is returned: giving up A
    // removes B's cover of D.
    ASSERT_EQ(snap.totalAvailableForDefense(), 0);
    EXPECT_EQ(ai->evaluateStrategicRetreat(faction(1), snap), (std::set<int>{0}));
}

TEST_F(StrategicRetreatTest, NothingIsGivenUpWithEnoughArmiesOrWithoutCover) {
    garrison(10, 1, 1);
    garrison(11, 1, 0);
    EXPECT_TRUE(ai->evaluateStrategicRetreat(faction(1), snapshotOf(1)).empty());
    // B as the only own neighbour of D is never redundant.
    state->officerStates.clear();
    state->cityStates.at(0).officers.clear();
    state->cityStates.at(1).officers.clear();
    // A no longer touches D, so B is D's only own neighbour and there is no cover to share.
    state->cities.at(0).links = {1, 2};
    state->cities.at(3).links = {1, 6};
    EXPECT_TRUE(ai->evaluateStrategicRetreat(faction(1), snapshotOf(1)).empty());
}

// ---- Relief rotation ----

TEST(CityThreatInfoTest, ReliefNeedAndUrgency) {
    struct Case {
        const char* name;
        int garrisons, routes;
        bool underMarch;
        int troops;
        double enemy, defence;
        bool needs;
        double urgency;
    };
    // Worked example, "3000, nearly matched": 0.6 × (1 − 3000/4500) = 0.2, plus 0.4 × 0.4 = 0.16,
    // gives 0.36. The "1500" case needs relief with no route because the city is under march.
    const Case cases[] = {
        {"two armies", 2, 1, false, 1000, 500, 100, false, 0},
        {"no route, no march", 1, 0, false, 1000, 500, 100, false, 0},
        {"2999 under a route", 1, 1, false, 2999, 0, 100, true, 0.6 * (1 - 2999 / 4500.0)},
        {"4500 never", 1, 1, true, 4500, 900, 100, false, 0},
        {"3000, nearly matched", 1, 1, false, 3000, 80, 100, true, 0.6 * (1 - 3000 / 4500.0) + 0.4 * 0.4},
        {"3000, well matched", 1, 1, false, 3000, 79, 100, false, 0},
        {"1500, enemy twice as strong", 1, 0, true, 1500, 200, 100, true, 0.8},
        {"3000, equal strength", 1, 1, false, 3000, 100, 100, true, 0.4},
    };
    for (const Case& c : cases) {
        const CityThreatInfo info{.maxEnemyAttackPower = c.enemy,
                                  .maxGarrisonDefensePower = c.defence,
                                  .garrisonCount = c.garrisons,
                                  .enemyAttackRoutes = c.routes,
                                  .isUnderMarch = c.underMarch,
                                  .strongestGarrisonTroops = c.troops};
        EXPECT_EQ(info.needsRelief(), c.needs) << c.name;
        EXPECT_NEAR(info.reliefUrgency(), c.urgency, 1e-9) << c.name;
    }
}

struct ReliefTest : MilitaryFixture {
    ReliefTest() {
        garrison(20, 2, 3, 6000, 200, 100);  // D threatens B
        garrison(10, 1, 1, 1000, 200, 20);   // B's lone, worn garrison, far too weak
        // B's own troops are zeroed and the map lists officer 10 as B's only defender, which makes
        // B a lone weak garrison.
        state->cityStates.at(1).troops = 0;
        map.insert_or_assign(1, std::vector<int>{10});
    }
    DefenseMap map;
};

TEST_F(ReliefTest, StrongerArmyRelievesALoneWeakGarrisonEvenWithAnEnemyAttackQueued) {
    garrison(11, 1, 2, 6000, 200, 90);  // inland in C
    // The enemy order takes queue slot 0, so the relief march is checked at index 1.
    queueOrder(20, 3, 1);               // the enemy's attack on B is no relief
    const std::set<int> relieved = ai->scheduleReliefRotation(faction(1), snapshotOf(1), map, {});
    EXPECT_EQ(relieved, (std::set<int>{10}));
    // Relief replaces B's defender list (10 becomes 11) and empties C's list, because 11 left C.
    EXPECT_EQ(map.at(1), (std::vector<int>{11}));
    EXPECT_TRUE(map.at(2).empty());
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[1], (PendingMarch{11, 2, 1, MarchMission::transfer}));
}

TEST_F(ReliefTest, OwnArmyAlreadyOrderedInMeansNoRelief) {
    garrison(11, 1, 2, 6000, 200, 90);
    garrison(12, 1, 0, 3000);
    // Officer 12's transfer into B already counts as relief, so no second march is queued.
    queueOrder(12, 0, 1, MarchMission::transfer);
    EXPECT_TRUE(ai->scheduleReliefRotation(faction(1), snapshotOf(1), map, {}).empty());
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(ReliefTest, StandbyOfficerTooWeakForTheReliefIsDisarmedAtOnce) {
    standby(15, 1, 0, 5);
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 3000, .reserveArcher = 0, .reserveSpearman = 0}));
    EXPECT_TRUE(ai->scheduleReliefRotation(faction(1), snapshotOf(1), map, {}).empty());
    // Each step of the failed arming is undone: the army is dropped, the officer stays on standby,
    // the reserves are back at 3000 and A's officer list is empty.
    EXPECT_FALSE(stateOf(15).army);
    EXPECT_EQ(stateOf(15).taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(faction(1).reserveCavalry, 3000);
    EXPECT_TRUE(state->cityStates.at(0).officers.empty());
    EXPECT_TRUE(queue.empty());
}

TEST_F(ReliefTest, AbandonedCityIsNotRelieved) {
    garrison(11, 1, 2, 6000, 200, 90);
    // The last argument is the set of given-up cities; listing B there stops any relief.
    EXPECT_TRUE(ai->scheduleReliefRotation(faction(1), snapshotOf(1), map, {1}).empty());
    EXPECT_TRUE(queue.empty());
}

// ---- Emergency reinforcement ----

using ReinforcementTest = ReliefTest;

TEST_F(ReinforcementTest, EnemyAttackQueuedAgainstTheCityIsNoDefence) {
    garrison(11, 1, 2, 6000, 200, 90);
    garrison(12, 1, 2, 2999, 200, 90);  // fewer than 3000 troops are never sent
    queueOrder(20, 3, 1);
    ai->scheduleEmergencyReinforcement(faction(1), snapshotOf(1), map, {});
    // Unlike relief rotation, reinforcement adds to B's defenders: 10 stays and 11 joins, while
    // the 2999-troop officer 12 stays home.
    EXPECT_EQ(map.at(1), (std::vector<int>{10, 11}));
    EXPECT_EQ(queue[1], (PendingMarch{11, 2, 1, MarchMission::transfer}));
    EXPECT_EQ(queue.size(), 2u);
}

TEST_F(ReinforcementTest, OwnArmyOrderedInCountsAsComing) {
    garrison(11, 1, 2, 6000, 200, 90);
    garrison(13, 1, 0, 6000, 200, 100);
    queueOrder(13, 0, 1, MarchMission::transfer);
    ai->scheduleEmergencyReinforcement(faction(1), snapshotOf(1), map, {});
    // Officer 13's transfer into B counts as help already on the way, so only that one order
    // exists.
    EXPECT_EQ(queue.size(), 1u);
}

TEST_F(ReinforcementTest, DonorCityGivesItsWeakestSpareArmy) {
    // C, on a quiet front with nobody in enemy F, holds two big armies: its weakest goes.
    setOwner(5, 2);  // C now borders enemy F (with nobody in it)
    garrison(11, 1, 2, 6000, 200, 90);
    garrison(12, 1, 2, 3000, 200, 90);
    ai->scheduleEmergencyReinforcement(faction(1), snapshotOf(1), map, {});
    ASSERT_GE(queue.size(), 1u);
    // C gives the 3000-troop officer 12 and keeps the 6000-troop officer 11.
    EXPECT_EQ(queue[0], (PendingMarch{12, 2, 1, MarchMission::transfer}));
}

TEST_F(ReinforcementTest, AbandonedCitiesAreNeitherReinforcedNorDonors) {
    garrison(11, 1, 2, 6000, 200, 90);
    // B is given up, so it is neither reinforced nor used as a donor, and no march is queued.
    ai->scheduleEmergencyReinforcement(faction(1), snapshotOf(1), map, {1});
    EXPECT_TRUE(queue.empty());
}
