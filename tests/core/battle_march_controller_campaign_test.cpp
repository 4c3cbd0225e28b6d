// Scripted campaigns on the small three-faction map, every battle fought for real and the game state
// checked after every step: the player's faction takes an empty city, a capital (which moves) and the
// enemy's last city, then the third faction's only city, and wins; in the second script the enemy takes
// the player's cities and the game is over.
#include "core/battle_march_controller_live_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

class BattleMarchControllerCampaignTest : public LiveControllerFixture {};

TEST_F(BattleMarchControllerCampaignTest, ThePlayerConquersTheMapAndWins) {
    for (int id : {1, 2, 3}) {
        setAbility(id, 95);
        arm(id, 1000);
    }
    for (int id : {4, 5, 6}) setAbility(id, 10);
    arm(4, 200);
    arm(6, 200);
    // Liu Bei's capital is 丁城, held by a standby officer without an army; 戊城 keeps one armed officer.
    setCapital(2, "丁城");
    setState(officerState(5).copyWith({.army = clear, .cityIdx = 3}));
    setGarrison(3, {5});
    setGarrison(4, {4});
    expectSound("setting up");

    attack(1, 2, "officer 1 takes the empty 丙城");
    EXPECT_EQ(state->cityStates.at(2).factionId, 1);
    EXPECT_EQ(listed(2), std::vector<int>{1});
    EXPECT_TRUE(officerState(1).isGarrisoned());
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].oldOwnerId, -1);
    EXPECT_EQ(captured[0].newOwnerName, "曹操");

    attack(2, 3, "officer 2 takes Liu Bei's capital 丁城");
    EXPECT_EQ(state->cityStates.at(3).factionId, 1);
    EXPECT_EQ(state->factions.at(2).capital, "戊城");
    ASSERT_EQ(relocations.size(), 1u);
    EXPECT_EQ(relocations[0].oldCapital, "丁城");
    EXPECT_EQ(relocations[0].reason, "capital_lost");
    EXPECT_EQ(officerState(5).cityIdx, 4) << "the standby officer moved to the new capital";

    attack(3, 4, "officer 3 takes 戊城, Liu Bei's last city");
    EXPECT_EQ(state->cityStates.at(4).factionId, 1);
    EXPECT_FALSE(state->factions.contains(2));
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].conquerorId, 1);
    EXPECT_EQ(destroyed[0].escapedCount + destroyed[0].capturedCount, 2);
    EXPECT_TRUE(isOutOfFaction(4, 2));
    EXPECT_TRUE(isOutOfFaction(5, 2));
    EXPECT_TRUE(officerState(3).isGarrisoned());
    EXPECT_EQ(officerState(3).cityIdx, 4);
    EXPECT_EQ(victories, 0) << "Sun Quan is still in the game";

    state->declareWar(1, 3, clock->getCurrentDay(), "test");
    settle();
    attack(1, 5, "officer 1 takes the pass, Sun Quan's only city");
    EXPECT_EQ(state->cityStates.at(5).factionId, 1);
    EXPECT_EQ(state->factions.size(), 1u);
    EXPECT_TRUE(isOutOfFaction(6, 3));
    EXPECT_EQ(victories, 1);
    EXPECT_TRUE(defeats.empty());
    EXPECT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(clock->pauseCount("battle"), 0);
    EXPECT_FALSE(logContains("error|"));
}

TEST_F(BattleMarchControllerCampaignTest, TheEnemyTakesThePlayersCitiesAndTheGameIsOver) {
    for (int id : {4, 5}) {
        setAbility(id, 95);
        arm(id, 1000);
    }
    for (int id : {1, 2, 3}) {
        setAbility(id, 5);
        arm(id, 100);
    }
    expectSound("setting up");

    // 丙城 has no owner and lies on the way: taken, and the march goes on to 乙城 after a moment.
    ctl->executeMarch(1, MarchMission::attack, officer(4), officerState(4), [] {});
    settle();
    world->arrive(4);  // 丁城, own
    world->arrive(4);  // 丙城, besieged and taken
    settle();
    expectSound("officer 4 took 丙城");
    EXPECT_EQ(state->cityStates.at(2).factionId, 2);
    EXPECT_FALSE(world->hasLeg(4)) << "the conqueror waits before he marches on";
    loop.advance(100);
    EXPECT_TRUE(world->hasLeg(4));
    driveMarch(4, "officer 4 takes 乙城");
    EXPECT_EQ(state->cityStates.at(1).factionId, 2);
    EXPECT_EQ(officerState(8).cityIdx, 0) << "the standby officer of 乙城 moved to the capital";
    EXPECT_TRUE(isServing(8, 1));

    attack(5, 0, "officer 5 takes 甲城, the player's last city");
    EXPECT_EQ(state->cityStates.at(0).factionId, 2);
    EXPECT_FALSE(state->factions.contains(1));
    ASSERT_EQ(defeats.size(), 1u);
    EXPECT_EQ(defeats[0], std::make_pair(1, 5));
    EXPECT_EQ(victories, 0);
    for (int id : {1, 2, 3, 8}) EXPECT_TRUE(isOutOfFaction(id, 1)) << "officer " << id;
    EXPECT_TRUE(world->starts.size() >= 2u);
    for (const StartCall& s : world->starts) EXPECT_NE(s.officer.id, 1) << "the garrison was not sent on a retreat";
    EXPECT_FALSE(logContains("error|"));
}

}  // namespace
