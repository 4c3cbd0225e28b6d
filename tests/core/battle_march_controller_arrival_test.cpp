// Arrivals on a scripted map: passing and stopping at own cities, garrisoning, withdrawing from cities at peace,
// sieges, the return of interceptions, onward legs and the armies sent to their nearest own city.
#include "core/battle_march_controller_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

// Scripted-map fixture plus a helper that builds armies of an exact total strength.
class BattleMarchControllerArrivalTest : public ControllerFixture {
protected:
    Army armyOf(int troops) {
        Army a;
        // Splits troops over six divisions, with the main force taking the remainder: 5999 gives
        // each of the five others 999 and the main force 1004, still 5999 in all.
        const int each = troops / 6;
        a.mainForce = troops - 5 * each;
        a.vanguard = a.leftWing = a.rightWing = a.leftReserve = a.rightReserve = each;
        return a;
    }
};

TEST_F(BattleMarchControllerArrivalTest, AnArmyGarrisonsItsFinalOwnCity) {
    // A transfer whose path ends at city 1, an own city, so this arrival is final.
    putOnRoad(1, 0, 1, {1}, MarchMission::transfer);
    controller->handleMarchArrival(officer(1), 1, 0, std::vector<int>{1});
    settle();

    const OfficerState s = officerState(1);
    EXPECT_TRUE(s.isGarrisoned());
    EXPECT_EQ(s.cityIdx, 1);
    EXPECT_EQ(s.marchPath, std::vector<int>{});
    EXPECT_EQ(s.mission, MarchMission::none);
    EXPECT_EQ(s.army->x, 40);
    EXPECT_EQ(s.army->y, 50);
    // He is appended after officer 8, already listed in city 1, and no other city lists him.
    EXPECT_EQ(listed(1), (std::vector<int>{8, 1}));
    EXPECT_EQ(listingCount(1), 1);
    EXPECT_TRUE(hasMessage("武将1 已到达 乙城", MessageType::success));
}

TEST_F(BattleMarchControllerArrivalTest, AnArmyPassingAnOwnCityLeavesItsListAndMarchesOn) {
    // City 2 is made faction 1's so the army passes it as well, while city 3 is not its own.
    setOwner(2, 1);
    putOnRoad(1, 0, 1, {1, 2, 3});
    state->addOfficerToCity(1, 1);  // listed in the city it passes
    controller->handleMarchArrival(officer(1), 1, 0, std::vector<int>{1, 2, 3});

    EXPECT_FALSE(isListed(1, 1));
    ASSERT_EQ(world->continues.size(), 1u);
    // The map is asked to continue only the next leg, 1 to 2, not the whole remaining path.
    EXPECT_EQ(world->continues[0].from, 1);
    EXPECT_EQ(world->continues[0].to, 2);
    EXPECT_FALSE(world->continues[0].isFinal);
    const OfficerState s = officerState(1);
    EXPECT_EQ(s.cityIdx, std::nullopt);
    EXPECT_EQ(s.targetCityIdx, 3);
    EXPECT_EQ(s.marchPath, (std::vector<int>{2, 3}));
    EXPECT_EQ(s.mission, MarchMission::attack);

    world->arrive(1);  // at 2, own: on to 3, the last leg
    EXPECT_TRUE(world->continues.back().isFinal);
    // City 3 is not faction 1's, so arriving there starts a siege that records 2 as the leg's
    // start and {3} as the path left.
    world->arrive(1);
    ASSERT_EQ(controller->sieges.size(), 1u);
    EXPECT_EQ(controller->sieges[0].cityIdx, 3);
    EXPECT_EQ(controller->sieges[0].previous, 2);
    EXPECT_EQ(controller->sieges[0].remaining, std::vector<int>{3});
}

TEST_F(BattleMarchControllerArrivalTest, AnArmyBelowFullStrengthStopsAtItsCapitalOnTheWay) {
    struct Case {
        int troops;
        bool stops;
    };
    // 5999 and 6000 bracket full strength: one troop short makes him stop and garrison at the
    // capital 乙城, while a full army continues.
    for (const Case c : {Case{5999, true}, Case{6000, false}}) {
        SCOPED_TRACE(c.troops);
        SetUp();
        Faction f = state->factions.at(1);
        f.capital = "乙城";
        state->updateFaction(f);
        putOnRoad(1, 0, 1, {1, 2});
        // armyOf replaces the army so its total is exactly c.troops.
        setState(officerState(1).copyWith({.army = armyOf(c.troops)}));
        controller->handleMarchArrival(officer(1), 1, 0, std::vector<int>{1, 2});
        settle();
        EXPECT_EQ(officerState(1).isGarrisoned(), c.stops);
        EXPECT_EQ(world->continues.size(), c.stops ? 0u : 1u);
        // The march ends there, and its marker with it.
        EXPECT_EQ(world->markers.count(1), c.stops ? 0u : 1u);
        EXPECT_EQ(hasMessage("武将1 途经乙城，兵力未满编，停留补给", MessageType::info), c.stops);
    }
    // A capital that is the final destination is garrisoned whatever the strength.
    SetUp();
    putOnRoad(1, 1, 0, {0});
    controller->handleMarchArrival(officer(1), 0, 1, std::vector<int>{0});
    EXPECT_TRUE(officerState(1).isGarrisoned());
}

TEST_F(BattleMarchControllerArrivalTest, AnArmyReachingACityItMustTakeStartsTheSiege) {
    // No owner: besieged; the previous city is dropped when it is the arrival city itself.
    putOnRoad(1, 1, 2, {2, 3});
    controller->handleMarchArrival(officer(1), 2, 2, std::vector<int>{2, 3});
    ASSERT_EQ(controller->sieges.size(), 1u);
    EXPECT_EQ(controller->sieges[0].cityIdx, 2);
    EXPECT_EQ(controller->sieges[0].previous, std::nullopt);
    EXPECT_EQ(controller->sieges[0].remaining, (std::vector<int>{2, 3}));
    // The siege carries a snapshot of the officer state equal to the current one.
    EXPECT_EQ(controller->sieges[0].state, officerState(1));

    // An owner at war.
    putOnRoad(2, 2, 3, {3});
    controller->handleMarchArrival(officer(2), 3, 2, std::vector<int>{3});
    ASSERT_EQ(controller->sieges.size(), 2u);
    EXPECT_EQ(controller->sieges[1].cityIdx, 3);
    // The leg came from 2, which differs from the arrival city 3, so it is kept as previous.
    EXPECT_EQ(controller->sieges[1].previous, 2);
}

TEST_F(BattleMarchControllerArrivalTest, AnArmyRefusedEntryByAFactionAtPeaceWithdrawsToThePreviousCity) {
    // Factions 1 and 2 make peace and city 2 becomes faction 1's, so the march from 2 into city 3
    // meets a faction it is not at war with, and 2 is where it withdraws to.
    state->makePeace(1, 2, 0, "test");
    setOwner(2, 1);
    putOnRoad(1, 2, 3, {3});
    controller->handleMarchArrival(officer(1), 3, 2, std::vector<int>{3});
    settle();

    EXPECT_TRUE(controller->sieges.empty());
    EXPECT_TRUE(hasMessage("武将1 因双方未交战无法进入 丁城，已撤回", MessageType::warning));
    ASSERT_EQ(world->starts.size(), 1u);
    EXPECT_EQ(world->starts[0].target, 2);
    // The withdrawal is started as a retreat back to 2, and the next arrival garrisons him there.
    EXPECT_TRUE(world->starts[0].options.isRetreat);
    EXPECT_EQ(officerState(1).mission, MarchMission::retreat);
    world->arrive(1);
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).cityIdx, 2);
}

TEST_F(BattleMarchControllerArrivalTest, AnInterceptThatMetNobodyTurnsBackHome) {
    // An intercept aimed at city 3 from 0, where each arrive(1) takes officer 1 one city further
    // along his path.
    controller->executeMarch(3, MarchMission::intercept, officer(1), officerState(1), {});
    settle();
    world->arrive(1);  // 1
    world->arrive(1);  // 2, an empty city
    ASSERT_EQ(controller->sieges.size(), 1u) << "an intercept reaching an empty city besieges it";

    SetUp();
    setOwner(2, 1);
    controller->executeMarch(3, MarchMission::intercept, officer(1), officerState(1), {});
    settle();
    world->arrive(1);
    world->arrive(1);
    world->arrive(1);  // 3, enemy
    // With city 2 his own, the intercept reaches the enemy city 3 and starts no siege. Instead it
    // gets a start back to its origin 0, flagged as a retreat from 3, while his own mission is
    // cleared to none.
    EXPECT_TRUE(controller->sieges.empty());
    const StartCall& back = world->starts.back();
    EXPECT_EQ(back.target, 0);
    EXPECT_TRUE(back.options.isRetreat);
    EXPECT_FALSE(back.options.isFirstSegment);
    EXPECT_EQ(back.options.startCityIdx, 3);
    EXPECT_EQ(back.state.cityIdx, 3);
    const OfficerState s = officerState(1);
    EXPECT_EQ(s.cityIdx, std::nullopt);
    EXPECT_EQ(s.targetCityIdx, 0);
    EXPECT_EQ(s.mission, MarchMission::none);
    settle();
    EXPECT_TRUE(hasMessage("武将1 拦截任务完成，未遭遇敌军，返回 甲城", MessageType::info));
    world->arrive(1);
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).cityIdx, 0);
}

TEST_F(BattleMarchControllerArrivalTest, AnInterceptReturnThatCannotStartEndsInTheNearestOwnCity) {
    setOwner(2, 1);
    controller->executeMarch(3, MarchMission::intercept, officer(1), officerState(1), {});
    settle();
    world->arrive(1);
    world->arrive(1);
    world->nextResults = {MarchStartResult::failed};
    world->arrive(1);  // reaches 3; the return to 0 is refused
    settle();
    const OfficerState s = officerState(1);
    EXPECT_EQ(s.cityIdx, 2) << "the own city nearest to the enemy city where he stands";
    EXPECT_TRUE(s.isGarrisoned());
    EXPECT_EQ(s.mission, MarchMission::none);
    // He is placed there and listed in exactly one city.
    EXPECT_EQ(listingCount(1), 1);
    EXPECT_TRUE(isListed(2, 1));
}

TEST_F(BattleMarchControllerArrivalTest, AnInterceptWithoutRecordedOriginRetreatsToTheNearestOwnCity) {
    setOwner(2, 1);
    // Put on the road directly rather than through executeMarch, so no origin is recorded, and the
    // army's position at 80, 50 decides the nearest own city.
    OfficerState marching = putOnRoad(1, 2, 3, {3}, MarchMission::intercept);
    marching.army->x = 80;
    marching.army->y = 50;
    setState(marching);
    controller->handleMarchArrival(officer(1), 3, 2, std::vector<int>{3});
    ASSERT_EQ(world->starts.size(), 1u);
    EXPECT_EQ(world->starts[0].target, 2) << "the own city nearest to the army";
    EXPECT_EQ(world->starts[0].options.startCityIdx, 3);
    // The new march counts as a retreat, not an intercept.
    EXPECT_EQ(officerState(1).mission, MarchMission::retreat);
}

TEST_F(BattleMarchControllerArrivalTest, AnOfficerWithoutArmyAtAForeignCityGoesToTheNearestOwnCityOrNowhere) {
    OfficerState s = officerState(8).copyWith({.taskStatus = OfficerTaskStatus::onExpedition, .cityIdx = clear,
                                               .targetCityIdx = 3, .marchPath = std::vector<int>{3}});
    setState(s);
    // Officer 8 has no army, so instead of a siege he is placed straight into the own city nearest
    // to 3.
    controller->handleMarchArrival(officer(8), 3, 2, std::vector<int>{3});
    EXPECT_EQ(officerState(8).cityIdx, 1) << "city 1 is nearer to 3 than city 0";
    EXPECT_TRUE(controller->sieges.empty());

    // Same state again, but cities 0 and 1 now belong to faction 2. Faction 1 has no own city to
    // send him to, so he is left on standby with no city, target or mission.
    setState(s);
    setOwner(0, 2);
    setOwner(1, 2);
    controller->handleMarchArrival(officer(8), 3, 2, std::vector<int>{3});
    const OfficerState stranded = officerState(8);
    EXPECT_EQ(stranded.cityIdx, std::nullopt);
    EXPECT_EQ(stranded.taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(stranded.targetCityIdx, std::nullopt);
    EXPECT_EQ(stranded.mission, MarchMission::none);
}

TEST_F(BattleMarchControllerArrivalTest, MissingRecordsEndTheArrivalSilently) {
    const OfficerState before = officerState(1);
    // City 42 and officer 99 have no records, so each call only logs and returns.
    controller->handleMarchArrival(officer(1), 42, 0, std::nullopt);
    Officer stranger;
    stranger.id = 99;
    controller->handleMarchArrival(stranger, 1, 0, std::nullopt);
    EXPECT_EQ(officerState(1), before);
    EXPECT_TRUE(logContains("城池不存在 42"));
    EXPECT_TRUE(logContains("武将状态不存在 99"));
}

TEST_F(BattleMarchControllerArrivalTest, AnOnwardLegWithoutMarkerStartsFromTheCityAndIsRepairedWhenRefused) {
    setOwner(2, 1);
    putOnRoad(1, 0, 1, {1, 2});
    // With the marker erased, no continue call is made. Instead a new start from city 1 is
    // requested, not as a first segment, and the map refuses it.
    world->markers.erase(1);
    world->nextResults = {MarchStartResult::failed};
    controller->handleMarchArrival(officer(1), 1, 0, std::vector<int>{1, 2});
    ASSERT_EQ(world->starts.size(), 1u);
    EXPECT_TRUE(world->continues.empty());
    EXPECT_EQ(world->starts[0].options.startCityIdx, 1);
    EXPECT_FALSE(world->starts[0].options.isFirstSegment);
    EXPECT_EQ(world->starts[0].target, 2);
    // After the refusal settles he is garrisoned in city 1, the city he stood in, and listed once.
    settle();
    const OfficerState s = officerState(1);
    EXPECT_TRUE(s.isGarrisoned());
    EXPECT_EQ(s.cityIdx, 1);
    EXPECT_EQ(listingCount(1), 1);
}

TEST_F(BattleMarchControllerArrivalTest, AnOnwardLegWithoutRoadLineEndsInTheCityWhereTheArmyStands) {
    setOwner(2, 1);
    putOnRoad(1, 0, 1, {1, 2});
    // The map refuses to continue the leg, so he ends in city 1 without any new start.
    world->failContinue = true;
    controller->handleMarchArrival(officer(1), 1, 0, std::vector<int>{1, 2});
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).cityIdx, 1);
    EXPECT_TRUE(isListed(1, 1));
}

TEST_F(BattleMarchControllerArrivalTest, ArrivingAtACityThatChangedHandsGoesOnToTheNearestOwnCity) {
    setOwner(1, 2);
    // City 1 now belongs to faction 2, so the arrival is logged and he is put directly into
    // faction 1's nearest own city, 0.
    controller->arriveAtFriendlyCity(officer(1), officerState(1), 1, state->cities.at(1));
    EXPECT_EQ(officerState(1).cityIdx, 0);
    EXPECT_TRUE(isListed(0, 1));
    EXPECT_TRUE(logContains("已不属于"));

    // An empty city takes the army without changing hands.
    controller->arriveAtFriendlyCity(officer(2), officerState(2), 2, state->cities.at(2));
    EXPECT_EQ(officerState(2).cityIdx, 2);
    EXPECT_EQ(state->cityStates.at(2).factionId, std::nullopt);
}

TEST_F(BattleMarchControllerArrivalTest, AStrayArmyRetreatsToTheNearestOwnCityOrIsPlacedThereDirectly) {
    Army army = *officerState(1).army;
    army.x = 58;  // next to city 2
    army.y = 50;
    putOnRoad(1, 1, 2, {2});
    // He stands near city 2, so the retreat starts from 2 toward 1, the nearest own city, and he
    // is in no city until he arrives.
    controller->sendOfficerToNearestCity(officer(1), officerState(1), army);
    ASSERT_EQ(world->starts.size(), 1u);
    EXPECT_EQ(world->starts[0].target, 1);
    EXPECT_EQ(world->starts[0].options.startCityIdx, 2);
    EXPECT_TRUE(world->starts[0].options.isRetreat);
    EXPECT_EQ(officerState(1).mission, MarchMission::retreat);
    EXPECT_EQ(officerState(1).cityIdx, std::nullopt);
    world->arrive(1);
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).cityIdx, 1);

    // A refused start places the army in the target at once.
    putOnRoad(2, 1, 2, {2});
    world->nextResults = {MarchStartResult::failed};
    controller->sendOfficerToNearestCity(officer(2), officerState(2), army);
    settle();
    EXPECT_EQ(officerState(2).cityIdx, 1);
    EXPECT_EQ(officerState(2).mission, MarchMission::none);
    EXPECT_TRUE(isListed(1, 2));
    // His marker is removed once the refused start places him in the city.
    EXPECT_TRUE(world->markers.at(2)->removed);

    // A faction without cities: nothing happens.
    setOwner(0, 2);
    setOwner(1, 2);
    const OfficerState before = officerState(3);
    controller->sendOfficerToNearestCity(officer(3), before, army);
    EXPECT_EQ(officerState(3), before);
}

}  // namespace

// Each status takes him out of service. Both a late march arrival and a late retreat arrival must
// leave his state as set here and list him in no city.
TEST_F(BattleMarchControllerArrivalTest, ALateArrivalOfAnOfficerNoLongerInServiceChangesNothing) {
    for (OfficerEmploymentStatus gone : {OfficerEmploymentStatus::captured, OfficerEmploymentStatus::pending,
                                         OfficerEmploymentStatus::free}) {
        // The status is traced as its underlying integer.
        SCOPED_TRACE(static_cast<int>(gone));
        SetUp();
        putOnRoad(1, 0, 1, {1}, MarchMission::transfer);
        const OfficerState away = officerState(1).copyWith({.employmentStatus = gone});
        setState(away);
        controller->handleMarchArrival(officer(1), 1, 0, std::vector<int>{1});
        controller->handleRetreatArrival(officer(1), away, 1, state->cities.at(1));
        settle();
        EXPECT_EQ(officerState(1), away);
        EXPECT_EQ(listingCount(1), 0);
    }
}
