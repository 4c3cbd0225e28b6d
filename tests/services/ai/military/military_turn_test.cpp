#include <gtest/gtest.h>

#include "military_fixture.hpp"

using namespace th;
using test::MilitaryFixture;

using MilitaryTurnTest = MilitaryFixture;

TEST_F(MilitaryTurnTest, PeacetimeGateEndsTheTurnOnlyAtPeaceWithACapital) {
    EXPECT_FALSE(ai->demobilizeAllInPeacetime(faction(1)));  // at war with 2
    EXPECT_TRUE(ai->demobilizeAllInPeacetime(faction(3)));   // at peace, capital F
    Faction homeless = faction(3);
    homeless.capital = "";
    setOwner(5, std::nullopt);
    EXPECT_FALSE(ai->demobilizeAllInPeacetime(homeless));
}

TEST_F(MilitaryTurnTest, PeacefulFactionWithACapitalOnlyDemobilises) {
    setWar(1, 2, false);
    garrison(10, 1, 1);
    state->cityStates.at(3).officers.clear();  // D undefended: a war turn would attack it
    runTurn(1);
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{10, 1, 0, MarchMission::resupply}}));
}

// A faction at war with a free border army and an idle capital army: the border army's plan takes the
// adjacent undefended city, and the weakest-city strike sends the capital's army there too; every
// officer is ordered once.
TEST_F(MilitaryTurnTest, TurnAtWarAttacksAdjacentAndDistantWeakCities) {
    garrison(10, 1, 1);
    garrison(11, 1, 0);
    runTurn(1);
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{10, 1, 3, MarchMission::attack},
                                                         {11, 0, 3, MarchMission::attack}}));
    EXPECT_EQ(ai->touchedCityIdxs(), (std::set<int>{0, 1}));
    runTurn(1, 4);  // a second turn before the queue is drained orders nobody twice
    EXPECT_EQ(queue.size(), 2u);
}

TEST_F(MilitaryTurnTest, DefensiveTurnPlansNoCoordinatedAttack) {
    setOwner(4, 1);  // two border cities, one army
    garrison(10, 1, 1);
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 0, .reserveSpearman = 0}));
    runTurn(1);
    EXPECT_TRUE(queue.empty());
}

TEST_F(MilitaryTurnTest, TurnsOfTwoFactionsInterleaveAndSeeEachOthersOrders) {
    garrison(10, 1, 1, 6000, 200, 95);
    garrison(20, 2, 3, 1500, 200, 20);
    auto first = ai->makeDecisions(faction(1), AIDifficulty::normal, 2);
    auto second = ai->makeDecisions(faction(2), AIDifficulty::hard, 2);
    EXPECT_FALSE(first.isDone());
    loop.runUntilIdle();
    ASSERT_TRUE(first.isDone());
    ASSERT_TRUE(second.isDone());
    first.result();
    second.result();
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{10, 1, 3, MarchMission::attack}}));
}

TEST_F(MilitaryTurnTest, PlannerGoneWhileATurnWaitsEndsTheTurnQuietly) {
    garrison(10, 1, 1);
    auto turn = ai->makeDecisions(faction(1), AIDifficulty::normal, 2);
    ai.reset();
    loop.runUntilIdle();
    ASSERT_TRUE(turn.isDone());
    EXPECT_NO_THROW(turn.result());
    EXPECT_TRUE(queue.empty());
}

TEST_F(MilitaryTurnTest, CapitalOnAPassMovesOnTheFirstTurnAndTheTurnGoesOnFromTheNewOne) {
    state->cities.at(0).cityType = 4;
    state->cityStates.at(2).productivity = 3000;
    standby(15, 1, 0);
    runTurn(1);
    EXPECT_EQ(faction(1).capital, "C");
    EXPECT_EQ(stateOf(15).cityIdx, 2);  // the standby officers moved along
    // B, empty on the front, is held by an officer armed at the new capital.
    ASSERT_FALSE(queue.empty());
    EXPECT_EQ(queue[0], (PendingMarch{15, 2, 1, MarchMission::transfer}));
}

// At war, an army on its way home whose destination another faction took meanwhile turns toward the
// nearest own city it can reach, starting from the next city of its route; attacks, intercepts and
// marches that still end in an own or empty city go on.
TEST_F(MilitaryTurnTest, AtWarArmiesBoundForALostCityTurnToTheNearestOwnCity) {
    struct Case {
        const char* name;
        MarchMission mission;
        int target;
        std::vector<int> path;
        std::optional<int> targetOwner;  // the destination's owner when the turn runs
        std::optional<PendingMarch> order;
    };
    const std::vector<Case> cases = {
        {"transfer into a fallen city", MarchMission::transfer, 2, {2}, 2, PendingMarch{12, 2, 0, MarchMission::retreat}},
        {"resupply", MarchMission::resupply, 2, {2}, 2, PendingMarch{12, 2, 0, MarchMission::retreat}},
        {"retreat", MarchMission::retreat, 2, {2}, 3, PendingMarch{12, 2, 0, MarchMission::retreat}},
        {"retire", MarchMission::retire, 2, {2}, 2, PendingMarch{12, 2, 0, MarchMission::retreat}},
        {"next city still own", MarchMission::transfer, 3, {1, 3}, 2, PendingMarch{12, 1, 1, MarchMission::retreat}},
        {"attack", MarchMission::attack, 2, {2}, 2, std::nullopt},
        {"intercept", MarchMission::intercept, 2, {2}, 2, std::nullopt},
        {"destination still own", MarchMission::transfer, 2, {2}, 1, std::nullopt},
        {"destination empty", MarchMission::transfer, 2, {2}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queue.clear();
        setOwner(2, 1);
        marching(12, 1, c.target);
        state->officerStates.at(12).marchPath = c.path;
        state->officerStates.at(12).mission = c.mission;
        setOwner(c.target, c.targetOwner);
        runTurn(1);
        std::optional<PendingMarch> order;
        for (const PendingMarch& p : queue.orders())
            if (p.officerId == 12) order = p;
        EXPECT_EQ(order, c.order);
        setOwner(3, 2);
    }
}

TEST_F(MilitaryTurnTest, NoRerouteAtPeaceOrWithoutAReachableOwnCity) {
    marching(12, 1, 2);
    state->officerStates.at(12).mission = MarchMission::transfer;
    setOwner(2, 2);
    // Every other city of faction 1 gone: nothing to turn to, the march goes on.
    setOwner(0, 2);
    setOwner(1, 2);
    ai->rerouteArmiesBoundForLostCities(faction(1));
    EXPECT_TRUE(queue.empty());

    // At peace the peacetime step alone decides (it turns back only marches on other factions' cities
    // toward the capital).
    setOwner(0, 1);
    setWar(1, 2, false);
    ai->rerouteArmiesBoundForLostCities(faction(1));
    EXPECT_TRUE(queue.empty());
}
