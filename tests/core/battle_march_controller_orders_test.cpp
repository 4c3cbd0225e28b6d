// The player's march orders on a scripted map: target selection from a city and from the road, march starts,
// re-routing, and the repair of a march whose start the map refuses.
#include "core/battle_march_controller_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

class BattleMarchControllerOrdersTest : public ControllerFixture {
protected:
    // Each returned callback bumps doneCalls; the count tells whether the order closed the
    // selection.
    MarchSelectionDoneCallback countDone() {
        return [this] { ++doneCalls; };
    }
    int doneCalls = 0;
};

TEST_F(BattleMarchControllerOrdersTest, MapOperationsRaiseTheStateErrorWhileNoMapIsBound) {
    // Checks both ways of having no map: binding null, and binding a game whose last shared
    // pointer is then released. Both must raise the same logic_error.
    for (bool mapGone : {false, true}) {
        if (mapGone) {
            controller->bindGame(game);
            game.reset();  // the controller does not keep the screen's map alive
        } else {
            controller->bindGame(nullptr);
        }
        try {
            controller->prepareMarchSelection(officer(1), officerState(1));
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "BattleMarchController: game is not bound");
        }
        EXPECT_THROW(controller->executeMarch(1, MarchMission::transfer, officer(1), officerState(1), countDone()),
                     std::logic_error);
        // The refused order leaves officer 1 in city 0.
        EXPECT_EQ(officerState(1).cityIdx, 0);
    }
}

TEST_F(BattleMarchControllerOrdersTest, WithoutARouteFinderTheSelectionIsRefusedAndTheOrderDropped) {
    // With no finder the map world hands the controller a null route service.
    world->finder = nullptr;
    const auto r = controller->prepareMarchSelection(officer(1), officerState(1));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.errorMessage, "路径查找服务未初始化");
    EXPECT_TRUE(r.reachableCityIdxs.empty());

    const OfficerState before = officerState(1);
    controller->executeMarch(1, MarchMission::transfer, officer(1), before, countDone());
    EXPECT_EQ(doneCalls, 0) << "the selection stays open";
    EXPECT_EQ(officerState(1), before);
    EXPECT_TRUE(world->starts.empty());
}

TEST_F(BattleMarchControllerOrdersTest, SelectionFromACityOffersOwnEmptyAndWarCitiesReachableByRoad) {
    auto r = controller->prepareMarchSelection(officer(1), officerState(1));
    ASSERT_TRUE(r.success);
    // Officer 1 starts in city 0, so city 0 itself is not offered.
    EXPECT_EQ(r.reachableCityIdxs, (std::vector<int>{1, 2, 3, 4})) << "the pass of a faction at peace is never offered";
    ASSERT_TRUE(r.originCity);
    EXPECT_EQ(r.originCity->idx, 0);
    EXPECT_FALSE(r.isMidMarch);
    EXPECT_FALSE(r.armyPosition);

    // The empty city passes to the faction at peace: everything behind it is out of reach.
    setOwner(2, 3);
    r = controller->prepareMarchSelection(officer(1), officerState(1));
    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.reachableCityIdxs, (std::vector<int>{1}));
}

TEST_F(BattleMarchControllerOrdersTest, SelectionRefusesWithTheCityNameWhenNothingCanBeReached) {
    // Officer 6 sits in a city with no road to any other, and the refusal names that city.
    const auto r = controller->prepareMarchSelection(officer(6), officerState(6));
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.errorMessage, "关隘 无法到达任何其他城池");
    EXPECT_FALSE(r.originCity);
}

TEST_F(BattleMarchControllerOrdersTest, SelectionOnTheRoadStartsFromTheNearerEndOfTheLeg) {
    // The marker is placed at the exact midpoint of the leg 1 -> 2.
    putOnRoad(1, 1, 2, {2, 3});
    auto marker = world->markers.at(1);

    auto r = controller->prepareMarchSelection(officer(1), officerState(1));
    ASSERT_TRUE(r.success);
    EXPECT_TRUE(r.isMidMarch);
    EXPECT_EQ(r.nearestSegmentCityIdx, 1) << "halfway: the city the leg started from";
    EXPECT_EQ(r.originCity->idx, 1);
    EXPECT_EQ(r.armyPosition, marker->pos);
    // From the road every city of the route map is offered, city 0 included.
    EXPECT_EQ(r.reachableCityIdxs, (std::vector<int>{0, 1, 2, 3, 4}));

    const City& c2 = state->cities.at(2);
    // Ten units short of city 2, so 2 becomes the nearer end.
    marker->pos = gridToWorld(c2.x, c2.y) - Vec2{10, 0};
    r = controller->prepareMarchSelection(officer(1), officerState(1));
    EXPECT_EQ(r.nearestSegmentCityIdx, 2);
}

TEST_F(BattleMarchControllerOrdersTest, SelectionOnTheRoadIsRefusedWithoutAMarchOrAMarkerOrALeg) {
    // The three refusals in order: not marching and in no city, marching with no marker, and a
    // marker whose leg has no start city.
    OfficerState idle = officerState(2).copyWith({.cityIdx = clear});
    EXPECT_EQ(controller->prepareMarchSelection(officer(2), idle).errorMessage, "武将不在任何城池，无法下达行军指示");

    OfficerState marching = putOnRoad(2, 0, 1, {1});
    world->markers.erase(2);
    EXPECT_EQ(controller->prepareMarchSelection(officer(2), marching).errorMessage, "无法获取军队位置信息");

    world->placeMarker(officer(2), {100, 100}, std::nullopt, 1);
    EXPECT_EQ(controller->prepareMarchSelection(officer(2), marching).errorMessage, "无法确定当前行军段的城池");
}

TEST_F(BattleMarchControllerOrdersTest, MarchFromACityStartsTheFirstLegAndStoresTheRoute) {
    const OfficerState before = officerState(1);
    // The route from city 0 to 3 is {1, 2, 3}, so the first leg goes to 1 and is not final.
    controller->executeMarch(3, MarchMission::attack, officer(1), before, countDone());

    EXPECT_EQ(doneCalls, 1);
    ASSERT_EQ(world->starts.size(), 1u);
    const StartCall& start = world->starts[0];
    EXPECT_EQ(start.state, before) << "the map starts from the state as it was before the order";
    EXPECT_EQ(start.target, 1);
    EXPECT_FALSE(start.options.isFinalDestination);
    EXPECT_TRUE(start.options.isFirstSegment);
    EXPECT_FALSE(start.options.isRetreat);

    const OfficerState after = officerState(1);
    EXPECT_EQ(after.taskStatus, OfficerTaskStatus::onExpedition);
    EXPECT_EQ(after.cityIdx, std::nullopt);
    EXPECT_EQ(after.targetCityIdx, 3);
    EXPECT_EQ(after.marchPath, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(after.mission, MarchMission::attack);
    EXPECT_EQ(after.army, before.army);
    // The officer leaves city 0's list, city 0 is remembered as his origin and its display is
    // refreshed.
    EXPECT_FALSE(isListed(0, 1));
    EXPECT_EQ(controller->marchOrigins().at(1), 0);
    EXPECT_NE(std::find(world->refreshed.begin(), world->refreshed.end(), 0), world->refreshed.end());

    settle();
    EXPECT_EQ(officerState(1), after) << "a started march changes nothing more";

    // City 0 to 1 is a single leg, so it is the final one.
    controller->executeMarch(1, MarchMission::transfer, officer(2), officerState(2), countDone());
    EXPECT_TRUE(world->starts.back().options.isFinalDestination) << "a one-leg march";
}

// One order, two sources: the check asks the computer for more than a road, and the march the player
// starts forgets what the officer's past captivity left in his state while the computer's keeps it.
TEST_F(BattleMarchControllerOrdersTest, AMarchFromACityIsCheckedAndCarriedOutForEitherSource) {
    // Officer 8 has no army: the player may still move him, while the computer is refused.
    const OfficerState unarmed = officerState(8);
    const MarchOrderCheck byPlayer =
        controller->checkMarchFromCity(officer(8), unarmed, 1, 0, MarchMission::transfer, OrderSource::player);
    ASSERT_TRUE(byPlayer.plan);
    EXPECT_EQ(byPlayer.plan->remaining, std::vector<int>{0});
    EXPECT_EQ(byPlayer.plan->before, unarmed);
    const MarchOrderCheck byComputer =
        controller->checkMarchFromCity(officer(8), unarmed, 1, 0, MarchMission::transfer, OrderSource::computer);
    EXPECT_FALSE(byComputer.plan);
    EXPECT_EQ(byComputer.refusal, officer(8).name + " 没有军队");
    // Same start and target city gives no plan.
    EXPECT_FALSE(controller->checkMarchFromCity(officer(1), officerState(1), 0, 0, MarchMission::attack,
                                                OrderSource::player)
                     .plan)
        << "no road from a city to itself";
    EXPECT_TRUE(world->starts.empty()) << "a check starts nothing";
    EXPECT_EQ(officerState(8), unarmed) << "a check changes nothing";

    for (OrderSource source : {OrderSource::player, OrderSource::computer}) {
        const bool player = source == OrderSource::player;
        SCOPED_TRACE(player ? "player" : "computer");
        // Each source runs on a freshly built fixture, since the first run's march leaves its
        // marks in the state.
        SetUp();
        // Two leftover fields are set so the test can see which source clears them.
        setState(officerState(1).copyWith({.lastRecruitAttemptDay = 40, .capturedFromFactionName = "董卓"}));
        const MarchOrderCheck check =
            controller->checkMarchFromCity(officer(1), officerState(1), 0, 3, MarchMission::attack, source);
        ASSERT_TRUE(check.plan);
        auto run = controller->executeMarchFromCity(*check.plan, source);
        EXPECT_EQ(officerState(1).targetCityIdx, player ? std::optional<int>(3) : std::nullopt)
            << "the player's march is recorded before the map answers";
        settle();
        ASSERT_TRUE(run.isDone());
        EXPECT_EQ(run.result(), MarchStartResult::started);
        const OfficerState s = officerState(1);
        EXPECT_EQ(s.targetCityIdx, 3);
        EXPECT_EQ(s.marchPath, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(s.mission, MarchMission::attack);
        EXPECT_FALSE(isListed(0, 1));
        EXPECT_EQ(controller->marchOrigins().at(1), 0);
        // The player's march resets both fields, while the computer's keeps them.
        EXPECT_EQ(s.lastRecruitAttemptDay, player ? std::nullopt : std::optional<int>(40));
        EXPECT_EQ(s.capturedFromFactionName, player ? std::nullopt : std::optional<std::string>("董卓"));
    }
}

TEST_F(BattleMarchControllerOrdersTest, AnOrderToTheOfficersOwnCityClosesTheSelectionWithANotice) {
    const OfficerState before = officerState(1);
    controller->executeMarch(0, MarchMission::transfer, officer(1), before, countDone());
    settle();
    EXPECT_EQ(doneCalls, 1);
    EXPECT_TRUE(world->starts.empty());
    EXPECT_EQ(officerState(1), before);
    EXPECT_TRUE(hasMessage("目的城市与出发城市相同，已取消部署", MessageType::info));
}

TEST_F(BattleMarchControllerOrdersTest, AnOrderWithoutARouteLeavesTheSelectionOpenAndChangesNothing) {
    setOwner(2, 3);
    const OfficerState before = officerState(1);
    controller->executeMarch(4, MarchMission::attack, officer(1), before, countDone());
    EXPECT_EQ(doneCalls, 0);
    EXPECT_TRUE(world->starts.empty());
    EXPECT_EQ(officerState(1), before);
    EXPECT_TRUE(isListed(0, 1));
}

// A refused start must not leave the officer "on expedition" for ever without a marker.
TEST_F(BattleMarchControllerOrdersTest, AFailedStartPutsTheOfficerBackWhereTheMarchBegan) {
    struct Case {
        const char* name;
        int officerId;
        int target;
        std::vector<std::pair<int, int>> takenMeanwhile;  ///< (city, new owner) before the answer arrives
        std::optional<int> expectedCity;
        OfficerTaskStatus expectedTask;
        bool listed;
    };
    // Each case lists cities handed to another faction after the order but before the failed
    // answer is settled, and where the officer should end up.
    const std::vector<Case> cases = {
        {"origin still own", 1, 3, {}, 0, OfficerTaskStatus::onExpedition, true},
        {"origin taken meanwhile", 1, 3, {{0, 2}}, 1, OfficerTaskStatus::onExpedition, true},
        {"no own city left", 1, 3, {{0, 2}, {1, 2}}, std::nullopt, OfficerTaskStatus::standby, false},
        {"officer without army", 8, 0, {}, 1, OfficerTaskStatus::standby, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a freshly built fixture.
        SetUp();
        const int origin = *officerState(c.officerId).cityIdx;
        // Only the first start is refused; later ones get the default `started`.
        world->nextResults = {MarchStartResult::failed};
        controller->executeMarch(c.target, MarchMission::attack, officer(c.officerId), officerState(c.officerId),
                                 countDone());
        for (const auto& [city, owner] : c.takenMeanwhile) setOwner(city, owner);
        settle();

        const OfficerState s = officerState(c.officerId);
        EXPECT_EQ(s.cityIdx, c.expectedCity);
        EXPECT_EQ(s.taskStatus, c.expectedTask);
        EXPECT_EQ(s.targetCityIdx, std::nullopt);
        EXPECT_EQ(s.marchPath, std::vector<int>{});
        EXPECT_EQ(s.mission, MarchMission::none);
        EXPECT_EQ(listingCount(c.officerId), c.listed ? 1 : 0);
        if (c.listed) {
            EXPECT_TRUE(isListed(*c.expectedCity, c.officerId));
        }
        // The origin stays recorded even though the march never began.
        EXPECT_EQ(controller->marchOrigins().at(c.officerId), origin);
    }
}

// The map answered "queued", and the leg cannot start once its turn comes: the officer must not stay on
// the road for good without a marker.
TEST_F(BattleMarchControllerOrdersTest, AQueuedLegThatFailsAtItsTurnPutsTheOfficerBackLikeAFailedStart) {
    // A queued answer gives no marker and no leg in the fake, yet the controller keeps the march
    // under way.
    world->nextResults = {MarchStartResult::queued};
    controller->executeMarch(3, MarchMission::attack, officer(1), officerState(1), countDone());
    settle();
    ASSERT_EQ(world->starts.size(), 1u);
    EXPECT_EQ(officerState(1).targetCityIdx, 3) << "a queued leg counts as under way";
    // The late failure comes through the callback the controller put into the start's options.
    const auto lateFailure = world->starts[0].options.onQueuedStartFailed;
    ASSERT_TRUE(lateFailure);
    lateFailure();
    settle();
    const OfficerState s = officerState(1);
    // The officer is back in city 0, garrisoned and listed exactly once.
    EXPECT_TRUE(s.isGarrisoned());
    EXPECT_EQ(s.cityIdx, 0);
    EXPECT_EQ(s.mission, MarchMission::none);
    EXPECT_TRUE(isListed(0, 1));
    EXPECT_EQ(listingCount(1), 1);
}

TEST_F(BattleMarchControllerOrdersTest, AFailedStartLeavesAStateThatChangedMeanwhileAlone) {
    world->nextResults = {MarchStartResult::failed};
    controller->executeMarch(3, MarchMission::attack, officer(1), officerState(1), countDone());
    // The officer's state is changed before the failed answer is processed, so the controller must
    // not write over it and only logs.
    const OfficerState elsewhere = officerState(1).copyWith({.cityIdx = 1, .targetCityIdx = clear, .marchPath = clear});
    setState(elsewhere);
    settle();
    EXPECT_EQ(officerState(1), elsewhere);
    EXPECT_TRUE(logContains("武将状态已变化"));
}

TEST_F(BattleMarchControllerOrdersTest, ReRoutingTowardTheLegsStartTurnsTheArmyAround) {
    const OfficerState marching = putOnRoad(1, 1, 2, {2, 3});
    const Vec2 position = world->markers.at(1)->pos;
    // Passing the marker position makes this a re-route from the road; target 1 is the start of
    // the current leg.
    controller->executeMarch(1, MarchMission::transfer, officer(1), marching, countDone(), position);

    EXPECT_EQ(doneCalls, 1);
    ASSERT_EQ(world->starts.size(), 1u);
    const StartCall& start = world->starts[0];
    EXPECT_EQ(start.target, 1);
    // The turn starts at the leg's far end, with the marker's current position as display point,
    // as the one and final leg.
    EXPECT_EQ(start.options.startCityIdx, 2);
    EXPECT_EQ(start.options.startDisplayPosition, position);
    EXPECT_FALSE(start.options.isFirstSegment);
    EXPECT_TRUE(start.options.isFinalDestination);

    const OfficerState s = officerState(1);
    EXPECT_EQ(s.targetCityIdx, 1);
    EXPECT_EQ(s.marchPath, (std::vector<int>{1}));
    EXPECT_EQ(s.mission, MarchMission::transfer);
    // The army's grid coordinates come from the marker position rounded to the grid.
    const GridPoint grid = worldToGridRounded(position);
    EXPECT_EQ(s.army->x, grid.x);
    EXPECT_EQ(s.army->y, grid.y);
    settle();
    // The notice arrives through the bus, hence only after settle().
    EXPECT_TRUE(hasMessage("武将1 改变行军路径", MessageType::info));

    // The final leg ends in city 1, where the officer is garrisoned and listed.
    world->arrive(1);
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).cityIdx, 1);
    EXPECT_TRUE(isListed(1, 1));
}

TEST_F(BattleMarchControllerOrdersTest, ReRoutingFromAnEnemyLegStartPlansFromTheOwnEnd) {
    // City 2 becomes the officer's own end of the leg 3 -> 2, and the route is planned from there:
    // to 2, then back through 3 to 4.
    setOwner(2, 1);
    const OfficerState marching = putOnRoad(1, 3, 2, {2});
    controller->executeMarch(4, MarchMission::attack, officer(1), marching, countDone(), world->markers.at(1)->pos);

    ASSERT_EQ(world->starts.size(), 1u);
    EXPECT_EQ(world->starts[0].target, 2) << "planned from the own end, although 3 -> 4 is shorter";
    EXPECT_EQ(world->starts[0].options.startCityIdx, 3);
    EXPECT_FALSE(world->starts[0].options.isFinalDestination);
    EXPECT_EQ(officerState(1).targetCityIdx, 4);
    EXPECT_EQ(officerState(1).marchPath, (std::vector<int>{2, 3, 4}));
}

TEST_F(BattleMarchControllerOrdersTest, ReRoutingWithoutARouteOnlyChangesTheMission) {
    // City 2 passes to the faction at peace, which cuts every route toward 3.
    setOwner(2, 3);
    const OfficerState marching = putOnRoad(1, 0, 1, {1}, MarchMission::transfer);
    controller->executeMarch(3, MarchMission::attack, officer(1), marching, countDone(), world->markers.at(1)->pos);
    settle();
    EXPECT_EQ(doneCalls, 0);
    EXPECT_TRUE(world->starts.empty());
    // Only the mission is updated; the march, the path and the selection stay as they were.
    EXPECT_EQ(officerState(1), marching.copyWith({.mission = MarchMission::attack}));
    EXPECT_TRUE(hasMessage("无法找到到达目标的路径", MessageType::warning));
}

TEST_F(BattleMarchControllerOrdersTest, AFailedReRouteStartPutsTheArmyIntoTheCityItCameFrom) {
    const OfficerState marching = putOnRoad(1, 1, 2, {2, 3});
    world->nextResults = {MarchStartResult::failed};
    controller->executeMarch(1, MarchMission::transfer, officer(1), marching, countDone(), world->markers.at(1)->pos);
    settle();
    const OfficerState s = officerState(1);
    // The army goes back to city 2, which has no owner.
    EXPECT_EQ(s.cityIdx, 2) << "the leg's start, which has no owner";
    EXPECT_EQ(s.targetCityIdx, std::nullopt);
    EXPECT_TRUE(isListed(2, 1));
}

}  // namespace
