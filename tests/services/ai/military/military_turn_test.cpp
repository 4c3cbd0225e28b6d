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
