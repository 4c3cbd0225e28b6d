// The computer opponent's queued march requests on the small map: a mixed queue carried out in order (a march,
// refusals, a retreat redirection, a missing officer), starts the map queues or refuses, a state that changed
// while the map answered, stale requests, and an unbound map.
#include "core/battle_march_controller_live_fixture.hpp"
#include "utils/app_logger.hpp"

using namespace th;
using namespace th::test;

namespace {

// Runs the AI march queue through the live fixture. The tests below fill
// aiManager->pendingMarches, may hook effectWorld->onStart to change the state while the map
// answers, and then read officer states, map calls, the log and messages.
class BattleMarchControllerAIRequestsTest : public LiveControllerFixture {
protected:
    /// Runs the queue to its end and returns the finished task.
    async::Task<void> process() {
        auto task = ctl->processAIMarchRequests();
        // settle() must let every map answer arrive before the check, since a task still pending
        // here means the queue is still waiting on the map. The task is handed back so a test can
        // read its error.
        settle();
        EXPECT_TRUE(task.isDone());
        return task;
    }
};

TEST_F(BattleMarchControllerAIRequestsTest, AQueueIsCarriedOutInOrder) {
    // Officer 3 starts out already marching toward city 2, so his retreat request later redirects
    // an army on the road instead of starting one from a city.
    putOnRoad(3, 1, 2, {2});
    aiManager->pendingMarches = {
        {.officerId = 1, .fromCityIdx = 0, .targetCityIdx = 2, .mission = MarchMission::attack},
        {.officerId = 2, .fromCityIdx = 0, .targetCityIdx = 5, .mission = MarchMission::attack},  // at peace
        {.officerId = 8, .fromCityIdx = 1, .targetCityIdx = 2, .mission = MarchMission::attack},  // no army
        {.officerId = 3, .fromCityIdx = 0, .targetCityIdx = 0, .mission = MarchMission::retreat},
        {.officerId = 99, .fromCityIdx = 0, .targetCityIdx = 2, .mission = MarchMission::attack},
    };
    // Each request waits for the map's answer to the one before it.
    std::vector<std::string> seenAtStart;
    // Only two requests reach the map, officers 1 and 3. The label gains ' late' if, at a start,
    // officer 2 or 8 is not in his origin city.
    effectWorld->onStart = [&](int officerId) {
        seenAtStart.push_back(std::to_string(officerId) + (officerState(2).cityIdx == 0 && officerState(8).cityIdx == 1
                                                               ? ""
                                                               : " late"));
    };
    const auto task = process();
    EXPECT_EQ(task.error(), nullptr);
    expectSound("the queue");

    EXPECT_TRUE(aiManager->pendingMarches.empty());
    // The origin refreshes come first, and the size check guards the two index reads.
    ASSERT_GE(world->refreshed.size(), 2u);
    EXPECT_EQ(world->refreshed[0], 0) << "every origin once, before any request";
    EXPECT_EQ(world->refreshed[1], 1);
    EXPECT_EQ(seenAtStart, (std::vector<std::string>{"1", "3"}));

    // The accepted march leaves city 0's list and records 0 as its origin. The map is asked only
    // for the first leg, to city 1, so that start is not the final destination even though the
    // target is 2.
    const OfficerState s1 = officerState(1);
    EXPECT_EQ(s1.cityIdx, std::nullopt);
    EXPECT_EQ(s1.targetCityIdx, 2);
    EXPECT_EQ(s1.marchPath, (std::vector<int>{1, 2}));
    EXPECT_EQ(s1.mission, MarchMission::attack);
    EXPECT_FALSE(isListed(0, 1));
    EXPECT_EQ(ctl->marchOrigins().at(1), 0);
    EXPECT_EQ(world->starts[0].target, 1);
    EXPECT_FALSE(world->starts[0].options.isFinalDestination);

    // Refused: he stays where he was, garrisoned, his route and mission cleared.
    const OfficerState s2 = officerState(2);
    EXPECT_TRUE(s2.isGarrisoned());
    EXPECT_EQ(s2.cityIdx, 0);
    EXPECT_EQ(s2.mission, MarchMission::none);
    EXPECT_TRUE(isListed(0, 2));
    // Officer 8 is refused for having no army: the reason is only logged, and he stays in city 1
    // on standby.
    EXPECT_TRUE(logContains("武将8 没有军队"));
    EXPECT_EQ(officerState(8).taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(officerState(8).cityIdx, 1);

    // The retreat turns the army on the road toward 甲城 from the nearer end of its leg.
    ASSERT_EQ(world->starts.size(), 2u);
    EXPECT_EQ(world->starts[1].officer.id, 3);
    EXPECT_EQ(world->starts[1].target, 1);
    const OfficerState s3 = officerState(3);
    EXPECT_EQ(s3.mission, MarchMission::retreat);
    EXPECT_EQ(s3.targetCityIdx, 0);
    // The map start targets city 1, the first entry of the new path {1, 0}.
    EXPECT_EQ(s3.marchPath, (std::vector<int>{1, 0}));

    // An unknown officer is logged as a warning and skipped without a map start.
    EXPECT_TRUE(logContains("warning|AI行军请求: 武将不存在 99"));
    // Refusals are not reported to the player; the re-routed army is, as any re-route of his.
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, MessageType>>{{"武将3 改变行军路径", MessageType::info}}));

    // The accepted march goes on like any other.
    world->arrive(1);
    // Two arrivals: city 1 on the way, then city 2, which ends up owned by faction 1.
    world->arrive(1);
    settle();
    expectSound("the march reached 丙城");
    EXPECT_EQ(state->cityStates.at(2).factionId, 1);
}

TEST_F(BattleMarchControllerAIRequestsTest, AStartTheMapQueuesCountsAsStartedAndAFailedOneGoesBack) {
    struct Case {
        const char* name;
        MarchStartResult answer;
        bool originTakenMeanwhile;
        std::optional<int> city;  ///< none: marching
    };
    // Each case feeds the map one answer. Queued counts as a started march; failed sends him back
    // to city 0, or to city 1 if 0 was taken while the map answered.
    const std::vector<Case> cases = {
        {"queued", MarchStartResult::queued, false, std::nullopt},
        {"failed, origin still own", MarchStartResult::failed, false, 0},
        {"failed, origin taken meanwhile", MarchStartResult::failed, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture for each case, so nothing carries over from the previous one.
        SetUp();
        world->nextResults = {c.answer};
        if (c.originTakenMeanwhile) {
            // Runs while the map is answering: city 0 goes to faction 2 with an empty garrison,
            // and officers 2 and 3 move to city 1. That leaves city 1 as the place where a failed
            // start must put officer 1.
            effectWorld->onStart = [this](int) {
                setOwner(0, 2);
                setGarrison(0, {});
                for (int id : {2, 3}) {
                    setState(officerState(id).copyWith({.cityIdx = 1}));
                    state->addOfficerToCity(1, id);
                }
            };
        }
        aiManager->pendingMarches = {{.officerId = 1, .fromCityIdx = 0, .targetCityIdx = 2, .mission = MarchMission::attack}};
        async::detach(process());
        expectSound(c.name);
        const OfficerState s = officerState(1);
        EXPECT_EQ(s.cityIdx, c.city);
        if (!c.city) {
            EXPECT_EQ(s.targetCityIdx, 2);
            EXPECT_FALSE(isListed(0, 1));
            continue;
        }
        EXPECT_TRUE(s.isGarrisoned());
        EXPECT_EQ(s.mission, MarchMission::none);
        EXPECT_TRUE(isListed(*c.city, 1));
        // Exactly one city list holds him, so going back did not list him twice.
        EXPECT_EQ(listingCount(1), 1);
    }
}

TEST_F(BattleMarchControllerAIRequestsTest, AQueuedStartThatFailsAtItsTurnGoesBackToTheOrigin) {
    world->nextResults = {MarchStartResult::queued};
    aiManager->pendingMarches = {{.officerId = 1, .fromCityIdx = 0, .targetCityIdx = 2, .mission = MarchMission::attack}};
    async::detach(process());
    ASSERT_EQ(officerState(1).targetCityIdx, 2);
    ASSERT_EQ(world->starts.size(), 1u);
    // A queued answer leaves him marching, so the controller must give the map a callback for a
    // later failure. The test calls it as the map would at his turn.
    ASSERT_TRUE(world->starts[0].options.onQueuedStartFailed);
    world->starts[0].options.onQueuedStartFailed();
    settle();
    EXPECT_TRUE(officerState(1).isGarrisoned());
    EXPECT_EQ(officerState(1).cityIdx, 0);
    EXPECT_EQ(listingCount(1), 1);
    EXPECT_TRUE(isListed(0, 1));
}

TEST_F(BattleMarchControllerAIRequestsTest, WhatHappenedToTheOfficerWhileTheMapAnsweredIsNotOverwritten) {
    // Captured while the map answered: he stays a captive, and his march leaves the map.
    effectWorld->onStart = [this](int) {
        state->removeOfficerFromCity(0, 1);
        setState(officerState(1).copyWith({.factionId = 2,
                                           .employmentStatus = OfficerEmploymentStatus::captured,
                                           .taskStatus = OfficerTaskStatus::standby,
                                           .army = clear,
                                           .cityIdx = clear,
                                           .originalFactionId = 1}));
    };
    aiManager->pendingMarches = {{.officerId = 1, .fromCityIdx = 0, .targetCityIdx = 2, .mission = MarchMission::attack}};
    async::detach(process());
    expectSound("the captive");
    // Had the controller written back its copy from before the start, his target would be 2. The
    // cleared target and removed marker show the captive's state was kept.
    EXPECT_EQ(officerState(1).employmentStatus, OfficerEmploymentStatus::captured);
    EXPECT_EQ(officerState(1).targetCityIdx, std::nullopt);
    EXPECT_EQ(world->markers.count(1), 0u);

    // Resupplied while the map answered: he marches with the troops he has now.
    SetUp();
    // arm(1, 1000) runs during the start. The 6000 troops expected afterwards are the strength he
    // has then, not when the request was queued.
    effectWorld->onStart = [this](int) { arm(1, 1000); };
    aiManager->pendingMarches = {{.officerId = 1, .fromCityIdx = 0, .targetCityIdx = 2, .mission = MarchMission::attack}};
    async::detach(process());
    expectSound("the resupplied army");
    EXPECT_EQ(officerState(1).targetCityIdx, 2);
    EXPECT_EQ(officerState(1).army->totalTroops(), 6000);
}

TEST_F(BattleMarchControllerAIRequestsTest, StaleRequestsAreDropped) {
    struct Case {
        const char* name;
        PendingMarch request;
    };
    const std::vector<Case> cases = {
        {"a march for an army already on the road", {.officerId = 1, .fromCityIdx = 0, .targetCityIdx = 2, .mission = MarchMission::attack}},
        {"a march from a city he is not in", {.officerId = 2, .fromCityIdx = 1, .targetCityIdx = 2, .mission = MarchMission::transfer}},
        {"a retreat for an army that has arrived", {.officerId = 3, .fromCityIdx = 0, .targetCityIdx = 1, .mission = MarchMission::retreat}},
        {"a retreat for an army without marker", {.officerId = 5, .fromCityIdx = 4, .targetCityIdx = 3, .mission = MarchMission::retreat}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Every case shares this setup: officer 1 is on the road from 0 with path {1, 2}, and
        // officer 5 is taken out of city 4 and put on an expedition to 3 with no marker on the
        // map.
        putOnRoad(1, 0, 1, {1, 2});
        OfficerState onRoadWithoutMarker = officerState(5).copyWith(
            {.taskStatus = OfficerTaskStatus::onExpedition, .cityIdx = clear, .targetCityIdx = 3, .marchPath = std::vector<int>{3}});
        state->removeOfficerFromCity(4, 5);
        setState(onRoadWithoutMarker);
        // A stale request must leave the officer exactly as before, start nothing on the map and
        // log a warning.
        const OfficerState before = officerState(c.request.officerId);
        aiManager->pendingMarches = {c.request};
        async::detach(process());
        EXPECT_TRUE(world->starts.empty());
        EXPECT_EQ(officerState(c.request.officerId), before);
        EXPECT_TRUE(logContains("warning|"));
    }
}

TEST_F(BattleMarchControllerAIRequestsTest, WithoutAMapTheQueueIsEmptiedAndTheStateErrorReported) {
    // Unbinding the game leaves the controller without a map. The task ends with an error, the
    // queue is still emptied and officer 1 stays in city 0.
    ctl->bindGame(nullptr);
    aiManager->pendingMarches = {{.officerId = 1, .fromCityIdx = 0, .targetCityIdx = 2, .mission = MarchMission::attack}};
    const auto task = process();
    ASSERT_NE(task.error(), nullptr);
    EXPECT_EQ(describeError(task.error()), "BattleMarchController: game is not bound");
    EXPECT_TRUE(aiManager->pendingMarches.empty());
    EXPECT_EQ(officerState(1).cityIdx, 0);
}

}  // namespace
