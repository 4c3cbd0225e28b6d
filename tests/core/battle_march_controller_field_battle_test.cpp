// Field battles on the small map: two hostile armies 30 pixels apart fight; the effect, the sound, the losses
// and positions stored, the winner marching on (or home after an interception), the loser retreating to its own
// city or captured, and the pause released on every path.
#include "core/battle_march_controller_live_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

// Scales v to length 1; used below to place the expected starts 14 pixels along a direction.
Vec2 unit(Vec2 v) { return v / v.length(); }

class BattleMarchControllerFieldBattleTest : public LiveControllerFixture {
protected:
    /// Officer 1 (strong) marches 1 -> 2 -> 3 through his own 丙城; officer 4 (weak, morale 10) comes from
    /// 丁城 toward 乙城; their markers stand 30 pixels apart on the road between 乙城 and 丙城.
    void meetOnTheRoad(MarchMission mission1 = MarchMission::attack, std::vector<int> path1 = {2, 3}) {
        // City 2 belongs to faction 1, so officer 1 passes through his own city there rather than
        // attacking it.
        setOwner(2, 1);
        setAbility(1, 95);
        arm(1, 1000);
        setAbility(4, 10);
        arm(4, 200);
        setState(officerState(4).copyWith({.army = officerState(4).army->copyWith({.morale = 10})}));
        putOnRoad(1, 1, 2, path1, mission1);
        putOnRoad(4, 3, 2, {2, 1});
        // The markers are moved 30 pixels apart along x, so their midpoint is 15 pixels from each.
        world->markers.at(4)->pos = world->markers.at(1)->pos + Vec2{30, 0};
        // This view covers the whole map, so the battle is in sight and plays its sound and posts
        // its message.
        view->view = {0, 0, 9150, 5975};
        expectSound("the armies meet");
    }
    Vec2 cityPoint(int cityIdx) const {
        const City& c = state->cities.at(cityIdx);
        return gridToWorld(c.x, c.y);
    }
    // Returns the first start request made for this officer, or nullopt if he made none.
    std::optional<StartCall> startOf(int officerId) const {
        for (const StartCall& s : world->starts)
            if (s.officer.id == officerId) return s;
        return std::nullopt;
    }
    void fight(int a, int b) { ctl->handleFieldBattle(world->markers.at(a), world->markers.at(b)); }
};

TEST_F(BattleMarchControllerFieldBattleTest, TheWinnerMarchesOnAndTheLoserFallsBackToTheCityItCameFrom) {
    meetOnTheRoad();
    const Vec2 p1 = world->markers.at(1)->pos;
    const Vec2 p4 = world->markers.at(4)->pos;
    // The effect is placed at the encounter point, the midpoint of the two markers.
    const Vec2 e = (p1 + p4) / 2;
    fight(1, 4);
    settle();
    expectSound("the battle");

    ASSERT_EQ(effectWorld->effects.size(), 1u);
    EXPECT_EQ(effectWorld->effects[0].type, BattleEffectType::field);
    EXPECT_EQ(effectWorld->effects[0].position, e);
    EXPECT_DOUBLE_EQ(effectWorld->effects[0].seconds, 4.5);
    EXPECT_EQ(sound->plays, 1);
    EXPECT_EQ(clock->pauseCount("field_battle"), 0);
    EXPECT_TRUE(hasMessage("武将1 在野战中击败 武将4!", MessageType::success));
    EXPECT_EQ(ctl->marchOrigins().at(1), 1);
    EXPECT_EQ(ctl->marchOrigins().at(4), 3);

    // The winner resumes his leg toward 丙城, placed behind the encounter point.
    const auto w = startOf(1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->target, 2);
    EXPECT_EQ(w->options.startCityIdx, 1);
    EXPECT_FALSE(w->options.isFinalDestination);
    EXPECT_FALSE(w->options.isFirstSegment);
    ASSERT_TRUE(w->options.startDisplayPosition);
    const Vec2 ws = *w->options.startDisplayPosition;
    // The winner restarts 14 pixels before e, on the side away from his target city 2. For
    // example, if city 2 lay straight along +x from e, he would start at e - (14, 0).
    const Vec2 wsExpected = e - unit(cityPoint(2) - e) * 14;
    EXPECT_NEAR(ws.x, wsExpected.x, 1e-9);
    EXPECT_NEAR(ws.y, wsExpected.y, 1e-9);
    const OfficerState s1 = officerState(1);
    EXPECT_EQ(s1.cityIdx, std::nullopt);
    EXPECT_EQ(s1.targetCityIdx, 3);
    EXPECT_EQ(s1.marchPath, (std::vector<int>{2, 3}));
    // His army's grid coordinates are his marker position rounded to the grid, not the new start
    // point.
    const GridPoint g1 = worldToGridRounded(p1);
    EXPECT_EQ(s1.army->x, g1.x) << "the grid point of his marker, not of his new start";
    EXPECT_EQ(s1.army->y, g1.y);

    // The loser retreats to 丁城, where its leg began.
    const auto l = startOf(4);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->target, 3);
    EXPECT_TRUE(l->options.isRetreat);
    EXPECT_TRUE(l->options.isFinalDestination);
    EXPECT_EQ(l->options.startCityIdx, 3);
    const Vec2 ls = *l->options.startDisplayPosition;
    // The loser starts 14 pixels from e, toward 丁城, the city he retreats to.
    const Vec2 lsExpected = e + unit(cityPoint(3) - e) * 14;
    EXPECT_NEAR(ls.x, lsExpected.x, 1e-9);
    EXPECT_NEAR(ls.y, lsExpected.y, 1e-9);
    const OfficerState s4 = officerState(4);
    EXPECT_EQ(s4.targetCityIdx, 3);
    EXPECT_EQ(s4.marchPath, std::vector<int>{3});
    EXPECT_LT(s4.army->totalTroops(), 1200);
    EXPECT_GE(s4.army->morale, 0);

    world->arrive(4);
    settle();
    expectSound("the loser arrived");
    EXPECT_TRUE(officerState(4).isGarrisoned());
    EXPECT_EQ(officerState(4).cityIdx, 3);
    EXPECT_TRUE(isListed(3, 4));

    // The winner reaches his own 丙城, so the map continues the same march from 2 to 3 instead of
    // ending it.
    world->arrive(1);
    settle();
    expectSound("the winner passed his own city");
    ASSERT_EQ(world->continues.size(), 1u);
    EXPECT_EQ(world->continues[0].from, 2);
    EXPECT_EQ(world->continues[0].to, 3);
}

TEST_F(BattleMarchControllerFieldBattleTest, ALoserWithoutCitiesIsTakenAndTheWinnerStepsBackOnItsOwnSide) {
    // Markers on top of each other: the direction falls back to (1, 0), seen from the first marker.
    struct Case {
        const char* name;
        int a, b;
        double winnerDx;
    };
    for (const Case& c : {Case{"the attacker won", 1, 4, 14}, Case{"the defender won", 4, 1, -14}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        meetOnTheRoad();
        // Faction 2 loses both its cities, and officer 5 loses his city, so the loser has nowhere
        // to retreat to.
        for (int city : {3, 4}) {
            setOwner(city, 1);
            setGarrison(city, {});
        }
        setState(officerState(5).copyWith({.cityIdx = clear}));
        world->markers.at(4)->pos = world->markers.at(1)->pos;
        const Vec2 e = world->markers.at(1)->pos;
        fight(c.a, c.b);
        settle();
        expectSound(c.name);

        const auto w = startOf(1);
        ASSERT_TRUE(w);
        EXPECT_EQ(*w->options.startDisplayPosition, (e + Vec2{c.winnerDx, 0}));
        EXPECT_FALSE(startOf(4)) << "nowhere to retreat to";
        EXPECT_TRUE(isOutOfFaction(4, 2));
        // The loser is either captured by faction 1 or set free; in both outcomes he has left
        // faction 2.
        if (officerState(4).employmentStatus == OfficerEmploymentStatus::captured) {
            EXPECT_EQ(officerState(4).factionId, 1);
        }
    }
}

TEST_F(BattleMarchControllerFieldBattleTest, AnInterceptingWinnerTurnsHomeUnlessAnotherEnemyIsOnTheRoad) {
    for (const bool anotherEnemy : {false, true}) {
        SCOPED_TRACE(anotherEnemy ? "another enemy comes" : "nobody else comes");
        SetUp();
        // An intercept mission whose path ends at 丙城.
        meetOnTheRoad(MarchMission::intercept, {2});
        if (anotherEnemy) {
            arm(5, 200);
            // Officer 5 is a second enemy on the road from 2 toward officer 1's home city 1. His
            // presence decides whether the winner keeps intercepting or turns home.
            putOnRoad(5, 2, 1, {1});
        }
        fight(1, 4);
        settle();
        expectSound("the interception");
        const auto w = startOf(1);
        ASSERT_TRUE(w);
        if (anotherEnemy) {
            EXPECT_EQ(w->target, 2);
            EXPECT_FALSE(w->options.isRetreat);
            EXPECT_EQ(officerState(1).mission, MarchMission::intercept);
            continue;
        }
        EXPECT_EQ(w->target, 1);
        EXPECT_TRUE(w->options.isRetreat);
        EXPECT_EQ(w->options.startCityIdx, 1);
        EXPECT_EQ(officerState(1).mission, MarchMission::none);
        EXPECT_EQ(officerState(1).targetCityIdx, 1);
        world->arrive(1);
        settle();
        expectSound("home again");
        EXPECT_TRUE(officerState(1).isGarrisoned());
        EXPECT_EQ(officerState(1).cityIdx, 1);
    }
}

TEST_F(BattleMarchControllerFieldBattleTest, AMarchAfterTheBattleThatCannotStartEndsInACity) {
    // The winner's start (the first) fails: he goes back into the city his leg began in.
    meetOnTheRoad();
    // nextResults answers the starts in the order they are made: the winner's start comes first
    // and the loser's second.
    world->nextResults = {MarchStartResult::failed};
    fight(1, 4);
    settle();
    expectSound("the winner could not march on");
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).cityIdx, 1);
    EXPECT_EQ(listingCount(1), 1);
    EXPECT_TRUE(isListed(1, 1));

    // The loser's start (the second) fails: it arrives in its retreat city at once.
    SetUp();
    meetOnTheRoad();
    world->nextResults = {MarchStartResult::started, MarchStartResult::failed};
    fight(1, 4);
    settle();
    expectSound("the loser could not march");
    EXPECT_TRUE(officerState(4).isGarrisoned());
    EXPECT_EQ(officerState(4).cityIdx, 3);
}

TEST_F(BattleMarchControllerFieldBattleTest, AnEncounterThatCannotBeFoughtGivesTimeBack) {
    meetOnTheRoad();
    // Without an army, officer 4 cannot fight: the battle is cancelled with an error log and no
    // effect, and the pause is still released.
    setState(officerState(4).copyWith({.army = clear}));
    fight(1, 4);
    EXPECT_TRUE(logContains("error|野战取消"));
    EXPECT_TRUE(effectWorld->effects.empty());
    EXPECT_EQ(clock->pauseCount("field_battle"), 0);

    SetUp();
    meetOnTheRoad();
    // If removing the effect fails, the battle logs an error, but the clock must still end up with
    // no field-battle pause.
    effectWorld->failRemovals = true;
    fight(1, 4);
    EXPECT_TRUE(logContains("error|执行野战失败: "));
    EXPECT_EQ(clock->pauseCount("field_battle"), 0);
    EXPECT_FALSE(clock->isPaused());
}

// Officers 6 (faction 3) and 4 (faction 2) fight each other, without faction 1, in a 200×200 view
// that leaves them out of sight. The effect is still shown, but no sound plays and no message is
// posted.
TEST_F(BattleMarchControllerFieldBattleTest, ABattleOfOtherFactionsOutOfSightSendsNoNoticeAndNoSound) {
    meetOnTheRoad();
    setAbility(6, 95);
    arm(6, 1000);
    // City 5's garrison list is emptied before officer 6 is put on the road from it.
    setGarrison(5, {});
    putOnRoad(6, 5, 1, {1});
    world->markers.at(6)->pos = world->markers.at(4)->pos + Vec2{0, 20};
    view->view = {0, 0, 200, 200};
    fight(6, 4);
    settle();
    EXPECT_EQ(effectWorld->effects.size(), 1u);
    EXPECT_EQ(sound->plays, 0);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
