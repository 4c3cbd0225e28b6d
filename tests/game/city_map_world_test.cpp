// The map world on a small map: loading and indexes, the march operations with their queue, arrivals,
// restoring a save's marches, field-battle encounters and battle effects.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "game/components/battle_effect_component.hpp"
#include "game/support/map_world_harness.hpp"
#include "game/support/small_map.hpp"
#include "models/map_geometry.hpp"
#include "services/path_finding_service.hpp"
#include "support/test_log.hpp"

using namespace th;
using test::distanceToLine;

namespace {

// World point of a city's grid coordinates. at() throws for an unknown index.
Vec2 cityPoint(const GameState& s, int idx) {
    const City& c = s.cities.at(idx);
    return gridToWorld(c.x, c.y);
}

// Fixture over the six-city small map, with a temporary directory as the bundle root. Roads are
// written both in SetUp and in open, so a test may edit `roads` in between.
class CityMapWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path().toStdString();
        test::writeRoads(m_root, roads);
        // The log is cleared so logContains only sees messages from this test.
        test::clearLog();
    }

    /// Builds and loads the world; roads.json is written from `roads` first.
    test::MapWorldHarness& open() {
        // Rewritten here so that changes a test made to `roads` after SetUp reach the loaded
        // world.
        test::writeRoads(m_root, roads);
        h = std::make_unique<test::MapWorldHarness>(state, m_root);
        EXPECT_TRUE(h->load());
        // Records each reported encounter as the pair of officer ids, in the order the game passes
        // the two armies.
        h->game().onFieldBattleEncounter = [this](const auto& a, const auto& b) {
            encounters.emplace_back(a->officer().id, b->officer().id);
        };
        return *h;
    }

    const Officer& officer(int id) { return state->officers.at(id); }
    const OfficerState& officerState(int id) { return state->officerStates.at(id); }

    // Without a callback, arrivals records the officer id. settle runs the loop until startMarch
    // yields started, queued or failed.
    MarchStartResult march(int officerId, int target, MarchOptions options = {}, std::function<void()> onArrived = {}) {
        if (!onArrived) onArrived = [this, officerId] { arrivals.push_back(officerId); };
        return h->settle(h->world->startMarch(officer(officerId), officerState(officerId), target, onArrived, options));
    }

    /// Army markers of an officer that stand in the scene (indexed or not).
    int markersOnScene(int officerId) {
        // Counts over the scene's children rather than the index, so a marker dropped from the
        // index but still on the scene is counted too.
        int n = 0;
        for (const auto& c : h->world->children())
            if (auto a = std::dynamic_pointer_cast<ArmyComponent>(c); a && a->officer().id == officerId) ++n;
        return n;
    }

    QTemporaryDir m_dir;
    std::filesystem::path m_root;
    std::shared_ptr<GameState> state = test::makeSmallMapState();
    std::vector<Road> roads = test::smallMapRoads();
    std::unique_ptr<test::MapWorldHarness> h;
    std::vector<int> arrivals;
    std::vector<std::pair<int, int>> encounters;
};

// ---- Loading and indexes ----

TEST_F(CityMapWorldTest, LoadsMarkersForEveryCityAndIndexesOneRoadPerPairWithoutShowingThem) {
    open();
    auto& w = *h->world;
    // One marker per city of the small map.
    ASSERT_EQ(w.cityComponents().size(), 6u);
    for (const auto& m : w.cityComponents()) EXPECT_EQ(m->position(), cityPoint(*state, m->city().idx));
    // City 2 has no owner, so its marker has no faction.
    EXPECT_EQ(w.cityComponent(2)->cityState()->factionId, std::nullopt);
    EXPECT_FALSE(w.cityComponent(2)->faction().has_value());

    std::vector<std::string> keys;
    for (const auto& [k, r] : w.roadComponents()) keys.push_back(k);
    // The keys keep the road file's order, unlike the fallback index in the next test, which lists
    // "1-5" before "2-3".
    EXPECT_EQ(keys, (std::vector<std::string>{"0-1", "1-2", "2-3", "3-4", "1-5"}));
    // The small map has two roads between cities 3 and 4. The index holds one entry per pair, and
    // the later road replaces the earlier.
    EXPECT_EQ(w.roadComponents().at("3-4")->waypoints().size(), 1u) << "the later road of a pair";
    // Roads are indexed but never added as scene children.
    for (const auto& c : w.children()) EXPECT_EQ(std::dynamic_pointer_cast<RoadComponent>(c), nullptr);
    EXPECT_NE(w.pathFindingService(), nullptr);
    EXPECT_NE(h->game().mapWorld(), nullptr);
}

TEST_F(CityMapWorldTest, WithoutUsableRoadsFallsBackToCityLinksAndRefusesEveryMarch) {
    // Covers both an empty road file and no road file at all.
    for (bool missingFile : {false, true}) {
        roads.clear();
        test::writeRoads(m_root, roads);
        if (missingFile) std::filesystem::remove(m_root / std::string(DataService::dataFolder) / "roads.json");
        h = std::make_unique<test::MapWorldHarness>(state, m_root);
        ASSERT_TRUE(h->load());
        auto& w = *h->world;
        std::vector<std::string> keys;
        for (const auto& [k, r] : w.roadComponents()) keys.push_back(k);
        // Without usable roads, the index is built from city links in sorted key order, and no
        // route finder exists.
        EXPECT_EQ(keys, (std::vector<std::string>{"0-1", "1-2", "1-5", "2-3", "3-4"}));
        EXPECT_EQ(w.pathFindingService(), nullptr);
        // With no route finder, every march fails.
        EXPECT_EQ(march(1, 1), MarchStartResult::failed);
        std::vector<int> failedAt;
        // Continuing from city 0 to city 1 also fails, and the failure callback receives the start
        // city 0.
        h->settle(w.continueArmyMarch(officer(1), officerState(1), 0, 1, {}, true,
                                      [&](int city) { failedAt.push_back(city); }));
        EXPECT_EQ(failedAt, (std::vector<int>{0}));
        // The harness is reset before the next pass builds a new one.
        h.reset();
    }
}

TEST_F(CityMapWorldTest, ARoadToAMissingCityIsSkippedButStillReachesTheRouteFinder) {
    roads.push_back([] {
        Road r;
        r.fromCityIdx = 2;
        r.toCityIdx = 99;
        return r;
    }());
    open();
    // A road to an unknown city gets no index entry and logs a warning, yet the route finder is
    // still built from the road list.
    EXPECT_EQ(h->world->roadComponents().count("2-99"), 0u);
    EXPECT_TRUE(test::logContains("道路引用了不存在的城池"));
    EXPECT_NE(h->world->pathFindingService(), nullptr);
}

TEST_F(CityMapWorldTest, MarchSelectionGreysTheUnreachableAndLeavingClearsTheList) {
    open();
    auto& w = *h->world;
    // Enters selection from city 0 with cities 1 and 3 reachable. Every marker enters march mode,
    // and only those two show as reachable.
    w.enterMarchSelectionMode(0, {1, 3});
    for (const auto& m : w.cityComponents()) {
        EXPECT_TRUE(m->isMarchMode());
        EXPECT_EQ(m->isReachable(), m->city().idx == 1 || m->city().idx == 3);
    }
    // An empty reachable list greys every city.
    w.enterMarchSelectionMode(0, {});
    for (const auto& m : w.cityComponents()) EXPECT_FALSE(m->isReachable());
    w.exitMarchSelectionMode();
    // Leaving the mode clears the reachable list and takes every marker out of march mode.
    EXPECT_TRUE(w.reachableCityIdxs().empty());
    for (const auto& m : w.cityComponents()) EXPECT_FALSE(m->isMarchMode());
}

TEST_F(CityMapWorldTest, UpdateCityStateRefreshesThatCityOnly) {
    open();
    CityState cs = *state->getCityState(2);
    cs.factionId = 2;
    h->world->updateCityState(cs);
    EXPECT_EQ(h->world->cityComponent(2)->faction()->id, 2);
    // City 77 has no marker, so the update must do nothing and must not crash.
    cs.cityIdx = 77;
    h->world->updateCityState(cs);  // no marker: nothing
}

TEST_F(CityMapWorldTest, TheGameCentresOnThePlayersCapitalAtTheStartZoom) {
    open();
    EXPECT_DOUBLE_EQ(h->game().zoom(), CityMapGame::kStartZoom);
    const Vec2 capital = cityPoint(*state, 0);
    const MapRect view = h->game().cameraWorldViewRect();
    // The view is centred on the capital unless that would show space left of the map. The centre
    // is clamped to half the view width, 1280 / zoom / 2. For example, at zoom 2 the half-width is
    // 320, so a capital at x 200 gives a centre of 320.
    EXPECT_NEAR((view.left + view.right) / 2, std::max(capital.x, 1280 / CityMapGame::kStartZoom / 2), 1e-6);
    // Centring once at load leaves the camera version at 1.
    EXPECT_EQ(h->game().cameraVersion(), 1);
}

// ---- Marches ----

TEST_F(CityMapWorldTest, AMarchFollowsTheRoadLineAndReportsItsArrivalOnce) {
    open();
    ASSERT_EQ(march(1, 2), MarchStartResult::started);
    auto marker = h->world->armyComponent(1);
    ASSERT_NE(marker, nullptr);
    // Faction 1's detailed line from city 0 to city 2.
    const auto line = h->world->pathFindingService()->getDetailedPath(1, 0, 2);
    ASSERT_TRUE(line);
    EXPECT_EQ(marker->path(), line) << "an untrimmed leg shares the cached line";
    // A new march starts exactly on its start city's point.
    EXPECT_EQ(marker->position(), cityPoint(*state, 0));
    EXPECT_EQ(marker->fromCityIdx(), 0);
    EXPECT_EQ(marker->targetCityIdx(), 2);
    // Up to 400 frames at 30 frames per second, stopping at the first arrival.
    for (int i = 0; i < 400 && arrivals.empty(); ++i) {
        h->frame(1.0 / 30);
        if (arrivals.empty()) {
            ASSERT_LT(distanceToLine(marker->position(), *line), 1e-6);
        }
    }
    EXPECT_EQ(arrivals, (std::vector<int>{1}));
    // A final arrival removes the marker and drops it from the index.
    EXPECT_TRUE(marker->isRemoved());
    EXPECT_EQ(h->world->armyComponent(1), nullptr);
    h->run(1);
    EXPECT_EQ(arrivals.size(), 1u);
}

TEST_F(CityMapWorldTest, AnIntermediateArrivalLeavesTheMarkerStandingForContinueArmyMarch) {
    open();
    // Not final: on reaching city 1, the callback records 1 and continues the same marker on to
    // city 2.
    ASSERT_EQ(march(1, 1, {.isFinalDestination = false}, [this] {
                  arrivals.push_back(1);
                  async::detach(h->world->continueArmyMarch(officer(1), officerState(1), 1, 2,
                                                            [this] { arrivals.push_back(2); }, true, {}));
              }),
              MarchStartResult::started);
    // Officer 2 starts 300 px below city 0, so he does not wait behind officer 1. His marker
    // enters the index after officer 1's.
    march(2, 1, {.startDisplayPosition = cityPoint(*state, 0) + Vec2{0, 300}}, [] {});  // a later index entry
    auto marker = h->world->armyComponent(1);
    h->run(3);
    ASSERT_EQ(arrivals.size(), 1u);
    // The continued leg keeps its place in the index and walks on from city 1.
    EXPECT_EQ(h->world->armyComponents().front(), marker);
    EXPECT_EQ(marker->fromCityIdx(), 1);
    EXPECT_EQ(marker->targetCityIdx(), 2);
    EXPECT_FALSE(marker->arrived());
    h->run(3);
    EXPECT_EQ(arrivals, (std::vector<int>{1, 2}));
    EXPECT_TRUE(marker->isRemoved());
    // Both legs count toward the marched distance, which ends above 900 px.
    EXPECT_GT(marker->distanceMarched(), 900);
}

TEST_F(CityMapWorldTest, RefusesMarchesWithoutStartRouteOrArmy) {
    open();
    OfficerState noCity = officerState(1);
    noCity.cityIdx = std::nullopt;
    auto start = [&](const OfficerState& s, int target, MarchOptions o = {}) {
        return h->settle(h->world->startMarch(officer(s.officerId), s, target, {}, o));
    };
    EXPECT_EQ(start(noCity, 1), MarchStartResult::failed);
    // City 0 is officer 1's own city, so the start equals the target.
    EXPECT_EQ(start(officerState(1), 0), MarchStartResult::failed) << "start equals target";
    EXPECT_EQ(start(officerState(8), 2), MarchStartResult::failed) << "no army";
    EXPECT_EQ(start(officerState(1), 1, {.startCityIdx = 42}), MarchStartResult::failed) << "start not on the map";
    // A retreat needs a route through own cities: faction 1 owns no way to city 3.
    EXPECT_EQ(start(officerState(1), 3, {.isRetreat = true}), MarchStartResult::failed);
    EXPECT_TRUE(h->world->pathFindingService()->findPath(1, 0, 3).has_value());
    EXPECT_EQ(start(officerState(1), 1, {.isRetreat = true}), MarchStartResult::started);
    EXPECT_TRUE(h->world->armyComponent(1)->isRetreat());
}

TEST_F(CityMapWorldTest, ALegStartedAtADisplayPositionResumesWhereTheArmyStands) {
    open();
    ASSERT_EQ(march(1, 2), MarchStartResult::started);
    h->run(1.5);  // 300 px along the road from city 0
    const auto first = h->world->armyComponent(1);
    const Vec2 standing = first->position();
    // A later segment restarted from where the army stands, with city 0 given as the start city.
    ASSERT_EQ(march(1, 2, {.isFirstSegment = false, .startCityIdx = 0, .startDisplayPosition = standing}),
              MarchStartResult::started);
    EXPECT_TRUE(first->isRemoved()) << "the earlier marker leaves at once";
    const auto second = h->world->armyComponent(1);
    EXPECT_EQ(second->position(), standing);
    // The new line begins at the standing point itself.
    EXPECT_EQ(second->path()->front(), standing);
    // Nothing of the line behind the army remains.
    const Vec2 start = cityPoint(*state, 0);
    // Every point of the new line is at least as far from city 0 as the standing point, within
    // 1e-9, so no point behind the army remains.
    for (const Vec2& p : *second->path()) EXPECT_GE(p.distanceTo(start), standing.distanceTo(start) - 1e-9);
    EXPECT_EQ(markersOnScene(1), 1);

    // Back to the start city itself: a straight two-point leg.
    ASSERT_EQ(march(1, 0, {.startCityIdx = 0, .startDisplayPosition = standing}), MarchStartResult::started);
    const auto back = h->world->armyComponent(1);
    EXPECT_EQ(*back->path(), (std::vector<Vec2>{standing, start}));
}

TEST_F(CityMapWorldTest, ADisplayPositionNearestTheLastPointLeavesAOnePointLegThatArrivesAtOnce) {
    open();
    const Vec2 target = cityPoint(*state, 1);
    // The display position lies 1 px off city 1, so the nearest line point is the last one and the
    // leg keeps a single point.
    ASSERT_EQ(march(1, 1, {.startCityIdx = 0, .startDisplayPosition = target + Vec2{1, 1}}), MarchStartResult::started);
    EXPECT_EQ(h->world->armyComponent(1)->path()->size(), 1u);
    // A one-point leg arrives on the next frame.
    h->frame(1.0 / 60);
    EXPECT_EQ(arrivals, (std::vector<int>{1}));
}

TEST_F(CityMapWorldTest, ALegWhoseStartAFriendlyArmyStillHoldsWaitsInTheQueue) {
    open();
    ASSERT_EQ(march(1, 2), MarchStartResult::started);
    // Officers 2 and 3 start from city 0, where friendly officer 1 still stands, so both legs are
    // queued.
    ASSERT_EQ(march(2, 1), MarchStartResult::queued);
    ASSERT_EQ(march(3, 1), MarchStartResult::queued);
    ASSERT_EQ(h->world->pendingMarches().size(), 2u);
    // The first waiting leg is checked again after 0.1 s.
    EXPECT_DOUBLE_EQ(h->world->pendingMarches().front().delaySeconds, 0.1);
    EXPECT_EQ(h->world->armyComponent(2), nullptr);

    // Paused: nothing moves and the wait does not count.
    h->clock().addPauseReason("test");
    h->run(1);
    EXPECT_EQ(h->world->pendingMarches().size(), 2u);
    h->clock().removePauseReason("test");

    // Officer 2 starts once marker 1 has walked 20 px off the start point, looked at every 0.1 s.
    double waited = 0;
    // Steps of 0.05 s for at most 1 s, until the queue shrinks.
    while (h->world->pendingMarches().size() == 2 && waited < 1) {
        h->frame(0.05);
        waited += 0.05;
    }
    // Officer 2 started after at least one 0.1 s check and within 0.25 s.
    EXPECT_GE(waited, 0.1 - 1e-9);
    EXPECT_LE(waited, 0.25);
    EXPECT_GE(h->world->armyComponent(1)->position().distanceTo(cityPoint(*state, 0)), 20);
    ASSERT_NE(h->world->armyComponent(2), nullptr);
    EXPECT_EQ(h->world->armyComponent(2)->path()->front(), cityPoint(*state, 0));
    // Officer 3 now waits for officer 2, who stands on the same point.
    EXPECT_EQ(h->world->pendingMarches().size(), 1u);
    h->run(0.5);
    EXPECT_TRUE(h->world->pendingMarches().empty());
    EXPECT_NE(h->world->armyComponent(3), nullptr);
    h->run(6);
    // Each queued officer arrives exactly once.
    EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), 2), 1);
    EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), 3), 1);
}

TEST_F(CityMapWorldTest, ArmiesOfOtherFactionsOrStandingAtACityHoldNobodyBack) {
    open();
    ASSERT_EQ(march(1, 1, {.isFinalDestination = false}), MarchStartResult::started);
    h->run(3);
    // The leg was not final, so marker 1 stands arrived at city 1.
    ASSERT_TRUE(h->world->armyComponent(1)->arrived());
    // Officer 8 has no army; give him one in the state passed along.
    OfficerState armed = officerState(8);
    armed.army = Army{};
    // Started rather than queued. Officer 1's arrived marker standing at a city holds no start
    // point.
    EXPECT_EQ(h->settle(h->world->startMarch(officer(8), armed, 2, {})), MarchStartResult::started);
    // A faction-2 army at city 4 does not block faction 1's start there.
    ASSERT_EQ(march(4, 3), MarchStartResult::started);
    OfficerState visitor = officerState(2);
    // Officer 2 of faction 1 starts at city 4 even though faction 2's officer 4 has just left from
    // there.
    EXPECT_EQ(h->settle(h->world->startMarch(officer(2), visitor, 3, {}, {.startCityIdx = 4})),
              MarchStartResult::started);
}

TEST_F(CityMapWorldTest, ClearingTheQueueDropsWaitingLegsWithoutStartingThem) {
    open();
    march(1, 2);
    ASSERT_EQ(march(2, 1), MarchStartResult::queued);
    // Clearing the queue drops the waiting leg. Two seconds later officer 2 still has no marker.
    h->world->clearPendingMarches();
    h->run(2);
    EXPECT_EQ(h->world->armyComponent(2), nullptr);
}

TEST_F(CityMapWorldTest, RemovingAnOfficersArmyAlsoDropsHisWaitingLeg) {
    open();
    march(1, 2);
    ASSERT_EQ(march(2, 1), MarchStartResult::queued);
    ASSERT_EQ(march(3, 1), MarchStartResult::queued);
    // Removing officer 2's army also takes his leg out of the queue, and officer 3's leg stays.
    h->world->removeArmyComponent(2);
    ASSERT_EQ(h->world->pendingMarches().size(), 1u);
    h->run(6);
    EXPECT_EQ(h->world->armyComponent(2), nullptr);
    EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), 2), 0);
    EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), 3), 1);
}

TEST_F(CityMapWorldTest, ASecondLegStartedWhileTheFirstLoadsLeavesNoStrayMarker) {
    open();
    // Both requests in one step: the first marker is still loading when the second arrives.
    auto first = h->world->startMarch(officer(1), officerState(1), 2, [this] { arrivals.push_back(-1); });
    auto second = h->world->startMarch(officer(1), officerState(1), 1, [this] { arrivals.push_back(1); });
    h->loop.runUntilIdle();
    EXPECT_EQ(first.result(), MarchStartResult::started);
    EXPECT_EQ(second.result(), MarchStartResult::started);
    // Both report started, but only the later leg's marker is on the scene, heading for city 1.
    EXPECT_EQ(markersOnScene(1), 1);
    EXPECT_EQ(h->world->armyComponent(1)->targetCityIdx(), 1);
    h->run(6);
    // The superseded leg never reports an arrival.
    EXPECT_EQ(arrivals, (std::vector<int>{1}));
    EXPECT_EQ(markersOnScene(1), 0);

    // Removal while loading keeps the marker from ever appearing.
    auto third = h->world->startMarch(officer(2), officerState(2), 1, [this] { arrivals.push_back(2); });
    // Removal while the marker is loading means it never appears and never reports.
    h->world->removeArmyComponent(2);
    h->loop.runUntilIdle();
    h->run(6);
    EXPECT_EQ(markersOnScene(2), 0);
    EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), 2), 0);
}

TEST_F(CityMapWorldTest, ANewerLegOfAnOfficerReplacesHisOlderLegStillWaitingInTheQueue) {
    open();
    march(1, 2);
    // Officer 2's first leg waits behind officer 1 at city 0; then he is sent on from city 1 instead.
    ASSERT_EQ(march(2, 2, {}, [this] { arrivals.push_back(-2); }), MarchStartResult::queued);
    // Starting from city 1 is free, so the newer leg starts at once and replaces the queued one.
    ASSERT_EQ(march(2, 2, {.startCityIdx = 1}), MarchStartResult::started);
    EXPECT_TRUE(h->world->pendingMarches().empty());
    h->run(6);
    EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), 2), 1) << "the newer leg reported its arrival";
    EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), -2), 0);
    EXPECT_EQ(markersOnScene(2), 0);
}

TEST_F(CityMapWorldTest, AQueuedLegThatCannotStartAtItsTurnIsReportedToItsCaller) {
    open();
    march(1, 2);
    int failures = 0;
    auto queue = [&](const OfficerState& s, int target) {
        MarchOptions options;
        // Counts queued legs that fail when their turn comes.
        options.onQueuedStartFailed = [&failures] { ++failures; };
        return h->settle(h->world->startMarch(officer(s.officerId), s, target, {}, std::move(options)));
    };
    // No army: the leg waits like any other and fails once its start point is free.
    OfficerState unarmed = officerState(2);
    unarmed.army = std::nullopt;
    ASSERT_EQ(queue(unarmed, 1), MarchStartResult::queued);
    // A leg that does start, and one that is dropped with its army's removal, report nothing.
    ASSERT_EQ(queue(officerState(3), 1), MarchStartResult::queued);
    OfficerState armed4 = officerState(4);
    // Officer 4 is made faction 1 at city 0, so his leg queues behind officer 1 like the others.
    armed4.factionId = 1;
    armed4.cityIdx = 0;
    ASSERT_EQ(queue(armed4, 1), MarchStartResult::queued);
    h->world->removeArmyComponent(4);
    h->run(2);
    // Only the unarmed leg fails. The started leg and the leg dropped by removal report nothing.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(h->world->armyComponent(2), nullptr);
    EXPECT_NE(h->world->armyComponent(3), nullptr);
}

// The caller's arrival callback may give the marker its next leg (the controller does so at every city on
// the way): the callback object it runs in must outlive the call.
TEST_F(CityMapWorldTest, AnArrivalCallbackThatContinuesTheMarchRunsToItsEnd) {
    // Statics, because the destructor of the local struct cannot capture variables.
    static bool inCall = false;
    static bool destroyedInCall = false;
    struct Sentinel {
        ~Sentinel() {
            if (inCall) destroyedInCall = true;
        }
    };
    open();
    auto sentinel = std::make_shared<Sentinel>();
    std::function<void()> onArrived = [this, sentinel] {
        inCall = true;
        async::detach(h->world->continueArmyMarch(officer(1), officerState(1), 1, 2, [this] { arrivals.push_back(2); }, true, {}));
        inCall = false;
        arrivals.push_back(1);
    };
    // After the reset, only the lambda holds the sentinel, so it dies exactly when the callback
    // object is destroyed.
    sentinel.reset();
    ASSERT_EQ(march(1, 1, {.isFinalDestination = false}, std::move(onArrived)), MarchStartResult::started);
    h->run(6);
    // The destructor would set this flag if it ran while the callback was still inside
    // continueArmyMarch.
    EXPECT_FALSE(destroyedInCall) << "the running callback was destroyed by the leg it started";
    EXPECT_EQ(arrivals, (std::vector<int>{1, 2}));
}

TEST_F(CityMapWorldTest, DestroyingTheGameWhileItLoadsStopsTheLoad) {
    // open() is not used here, because the load is driven by hand.
    test::writeRoads(m_root, roads);
    h = std::make_unique<test::MapWorldHarness>(state, m_root);
    bool ready = false;
    h->game().onGameReady = [&ready] { ready = true; };
    // The load has started, but the loop has not run, so it stalls waiting for the road file.
    auto load = h->game().load();
    // The load waits for the road file; the screen closes meanwhile.
    const std::shared_ptr<CityMapWorld> world = h->game().cityMapWorld();
    ASSERT_NE(world, nullptr);
    // Fewer markers than cities shows the load is still under way.
    ASSERT_LT(world->cityComponents().size(), state->cities.size());
    // Destroying the game before the loop runs must stop the load. onGameReady never fires, and no
    // further city marker is added.
    h->destroyGame();
    h->loop.runUntilIdle();
    EXPECT_FALSE(ready);
    EXPECT_TRUE(world->isRemoved());
    EXPECT_EQ(world->game(), nullptr) << "the world forgot the game that is gone";
    for (const auto& marker : world->cityComponents()) EXPECT_EQ(marker->game(), nullptr);
    EXPECT_LT(world->cityComponents().size(), state->cities.size()) << "no city marker loaded after the game went";
}

TEST_F(CityMapWorldTest, ContinueWithoutAMarkerStartsTheLegFromTheOfficersCity) {
    open();
    // Officer 1 has no marker, so the leg starts from his city, 0.
    h->settle(h->world->continueArmyMarch(officer(1), officerState(1), 0, 1, [this] { arrivals.push_back(1); }, true,
                                          {}));
    auto marker = h->world->armyComponent(1);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->fromCityIdx(), 0);
    h->run(4);
    EXPECT_EQ(arrivals, (std::vector<int>{1}));

    // A marker taken off the map by the rules keeps its entry but cannot walk: the leg starts afresh.
    ASSERT_EQ(march(2, 1, {.isFinalDestination = false}), MarchStartResult::started);
    auto old = h->world->armyComponent(2);
    // Taken off the scene but still in the index. getArmyComponent returns it, while continuing
    // builds a new marker.
    old->removeFromScene();
    EXPECT_EQ(h->world->getArmyComponent(2), old);
    h->settle(h->world->continueArmyMarch(officer(2), officerState(2), 0, 1, [this] { arrivals.push_back(2); }, true,
                                          {}));
    EXPECT_NE(h->world->armyComponent(2), old);
    h->run(4);
    EXPECT_EQ(std::count(arrivals.begin(), arrivals.end(), 2), 1);
}

TEST_F(CityMapWorldTest, ContinueWithoutAMarkerForAnArmyOnTheRoadStartsFromTheReachedCityOrReportsFailure) {
    open();
    OfficerState onRoad = officerState(1);
    // With no city, the officer is taken to stand at the reached city 0, and the leg starts there.
    onRoad.cityIdx = std::nullopt;
    std::vector<int> failedAt;
    h->settle(h->world->continueArmyMarch(officer(1), onRoad, 0, 1, [this] { arrivals.push_back(1); }, true,
                                          [&](int city) { failedAt.push_back(city); }));
    auto marker = h->world->armyComponent(1);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->fromCityIdx(), 0);
    h->run(4);
    EXPECT_EQ(arrivals, (std::vector<int>{1}));
    EXPECT_TRUE(failedAt.empty());

    // A leg that cannot start (its start is its target) is reported as a failed path.
    OfficerState other = officerState(2);
    other.cityIdx = std::nullopt;
    // Start and target are both city 1, so the failure callback receives 1.
    h->settle(h->world->continueArmyMarch(officer(2), other, 1, 1, {}, true, [&](int city) { failedAt.push_back(city); }));
    EXPECT_EQ(failedAt, (std::vector<int>{1}));
}

TEST_F(CityMapWorldTest, ContinueWithoutARoadLineRemovesTheMarkerAndReportsTheCity) {
    open();
    ASSERT_EQ(march(1, 1, {.isFinalDestination = false}), MarchStartResult::started);
    h->run(3);
    std::vector<int> failedAt;
    // Continuing from city 1 to city 1 has no line. The standing marker is removed, and city 1 is
    // reported.
    h->settle(h->world->continueArmyMarch(officer(1), officerState(1), 1, 1, {}, true,
                                          [&](int city) { failedAt.push_back(city); }));
    EXPECT_EQ(failedAt, (std::vector<int>{1}));
    EXPECT_EQ(h->world->armyComponent(1), nullptr);
    EXPECT_EQ(markersOnScene(1), 0);
}

TEST_F(CityMapWorldTest, RemoveArmyComponentTakesTheMarkerOffAndIgnoresUnknownOfficers) {
    open();
    march(1, 2);
    auto m = h->world->armyComponent(1);
    h->world->removeArmyComponent(1);
    EXPECT_TRUE(m->isRemoved());
    EXPECT_EQ(h->world->getArmyComponent(1), nullptr);
    // A second removal and an unknown officer are both ignored without error.
    h->world->removeArmyComponent(1);
    h->world->removeArmyComponent(12345);
}

// ---- Restoring a save ----

TEST_F(CityMapWorldTest, RestoredArmiesMarchTheirCurrentLegAndReportWhereTheyArrive) {
    OfficerState a = officerState(1);
    a.taskStatus = OfficerTaskStatus::onExpedition;
    a.cityIdx = std::nullopt;
    a.targetCityIdx = 3;
    // Officer 1 is between legs. The first city of marchPath is where his marker is placed, and it
    // walks to the next.
    a.marchPath = std::vector<int>{1, 2, 3};
    state->officerStates[1] = a;
    OfficerState b = officerState(4);
    b.taskStatus = OfficerTaskStatus::onExpedition;
    b.cityIdx = std::nullopt;
    b.targetCityIdx = 3;
    // Officer 4's path holds only his target, so his leg has one point and is final.
    b.marchPath = std::vector<int>{3};
    state->officerStates[4] = b;
    OfficerState c = officerState(5);  // on expedition without a target: left alone
    c.taskStatus = OfficerTaskStatus::onExpedition;
    state->officerStates[5] = c;
    // The world is loaded after the states are edited, so the restore sees them.
    open();

    struct Arrival {
        int officer, city;
        std::optional<std::vector<int>> remaining;
        std::optional<int> previous;
    };
    std::vector<Arrival> got;
    auto restore = [&] {
        h->settle(h->world->restoreMarchingArmies({}, [&](const Officer& o, const OfficerState&, int city,
                                                         std::optional<std::vector<int>> rest,
                                                         std::optional<int> prev) {
            got.push_back({o.id, city, rest, prev});
        }));
    };
    restore();
    restore();  // a second call replaces the markers of the first
    EXPECT_EQ(markersOnScene(1), 1);
    EXPECT_EQ(markersOnScene(4), 1);
    EXPECT_EQ(markersOnScene(5), 0);
    const auto m1 = h->world->armyComponent(1);
    EXPECT_EQ(m1->position(), cityPoint(*state, 1));
    // Officer 1's leg runs straight from city 1 to city 2.
    EXPECT_EQ(*m1->path(), (std::vector<Vec2>{cityPoint(*state, 1), cityPoint(*state, 2)}));

    // One frame lets officer 4's one-point leg arrive.
    h->frame(1.0 / 60);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].officer, 4);
    EXPECT_EQ(got[0].city, 3);
    // A final arrival has no remaining path, and its previous city is the city itself.
    EXPECT_EQ(got[0].remaining, std::nullopt);
    EXPECT_EQ(got[0].previous, 3);
    EXPECT_EQ(markersOnScene(4), 0) << "a final arrival leaves the map";

    h->run(4);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].officer, 1);
    EXPECT_EQ(got[1].city, 2);
    // Officer 1 reports at city 2, with cities 2 and 3 still to go and city 1 as the previous
    // city.
    EXPECT_EQ(got[1].remaining, (std::vector<int>{2, 3}));
    EXPECT_EQ(got[1].previous, 1);
    EXPECT_TRUE(m1->arrived());
    EXPECT_FALSE(m1->isRemoved()) << "not final: it waits for the next leg";
}

// ---- Encounters ----

class EncounterTest : public CityMapWorldTest {
protected:
    // Five marching markers are frozen by a pause and parked far apart. Setup's own encounters are
    // cleared.
    void SetUp() override {
        CityMapWorldTest::SetUp();
        open();
        // Markers for officers 1, 2 (faction 1), 4, 5 (faction 2) and 6 (faction 3), then frozen.
        ASSERT_EQ(march(1, 1), MarchStartResult::started);
        ASSERT_EQ(march(2, 1, {.startDisplayPosition = cityPoint(*state, 0) + Vec2{0, 100}}), MarchStartResult::started);
        ASSERT_EQ(march(4, 3), MarchStartResult::started);
        ASSERT_EQ(march(5, 3, {.startDisplayPosition = cityPoint(*state, 4) + Vec2{0, 100}}), MarchStartResult::started);
        ASSERT_EQ(march(6, 1), MarchStartResult::started);
        // Paused, so parked markers stay where they are set while the encounter check still runs.
        h->clock().addPauseReason("test");
        park(1, {1000, 3000});
        park(2, {1000, 3500});
        park(4, {3000, 3000});
        park(5, {3000, 3500});
        park(6, {5000, 3000});
        h->frame(0.016);
        encounters.clear();
    }
    void park(int officerId, Vec2 p) { h->world->armyComponent(officerId)->setPosition(p); }
};

TEST_F(EncounterTest, HostileArmiesMeetAtFiftyPixelsInclusive) {
    // Exactly 50 px from officer 1, so the encounter is reported with officer 1 first.
    park(4, {1050, 3000});
    h->frame(0.016);
    EXPECT_EQ(encounters, (std::vector<std::pair<int, int>>{{1, 4}}));
    encounters.clear();
    // Officer 5 is 50.01 px from officer 2. The 1-4 pair, still 50 px apart, is held back by its
    // cooldown.
    park(5, {1000, 3550.01});
    h->frame(0.016);
    EXPECT_TRUE(encounters.empty()) << "50.01 apart";
}

TEST_F(EncounterTest, OnlyTheNearestPairOfAFrameIsReportedEarlierMarkerFirst) {
    park(4, {1040, 3000});
    park(5, {1000, 3030});
    park(2, {1000, 3045});
    h->frame(0.016);
    // 1-4: 40; 1-5: 30; 2-4: ~60; 2-5: 15 (nearest). Officer 2 is earlier in the index than 5.
    EXPECT_EQ(encounters, (std::vector<std::pair<int, int>>{{2, 5}}));
}

TEST_F(EncounterTest, AReportedPairWaitsUntilTheArmiesWereApartForTwoSeconds) {
    park(4, {1040, 3000});
    h->frame(0.016);
    ASSERT_EQ(encounters.size(), 1u);
    // 60 px apart counts as not yet apart, so the cooldown keeps being extended through the five
    // seconds.
    park(4, {1060, 3000});  // 60 apart: the cooldown keeps extending
    h->run(5, 0.1);
    park(4, {1040, 3000});
    h->run(1, 0.1);
    EXPECT_EQ(encounters.size(), 1u);

    // 130 px apart starts the two-second separation. Coming back after 1.5 s is too soon, but
    // after 2.5 s a second encounter is reported.
    park(4, {1130, 3000});  // 130 apart
    h->run(1.5, 0.1);
    park(4, {1040, 3000});
    h->frame(0.1);
    EXPECT_EQ(encounters.size(), 1u) << "apart for less than 2 s";
    park(4, {1130, 3000});
    h->run(2.5, 0.1);
    park(4, {1040, 3000});
    h->frame(0.1);
    EXPECT_EQ(encounters.size(), 2u);
}

TEST_F(EncounterTest, ArmiesThatMayNotFightAreNeverReported) {
    // Same faction, at peace (faction 3), and without faction.
    park(2, {1000, 3010});
    park(6, {1010, 3000});
    h->frame(0.016);
    EXPECT_TRUE(encounters.empty());

    park(2, {1000, 3500});
    park(6, {5000, 3000});
    park(4, {1030, 3000});
    // A retreating or retiring army of faction 2 next to officer 1.
    ASSERT_EQ(march(5, 3, {.isRetreat = true, .startCityIdx = 4}), MarchStartResult::started);
    park(4, {3000, 3000});
    park(5, {1030, 3000});
    h->frame(0.016);
    EXPECT_TRUE(encounters.empty()) << "retreat";

    park(5, {3000, 3500});
    OfficerState retiring = officerState(4);
    // A retire mission also prevents a fight.
    retiring.mission = MarchMission::retire;
    ASSERT_EQ(h->settle(h->world->startMarch(officer(4), retiring, 3, {}, {.startDisplayPosition = Vec2{1030, 3010}})),
              MarchStartResult::started);
    h->frame(0.016);
    EXPECT_TRUE(encounters.empty()) << "retire";

    OfficerState stateless = officerState(7);
    ASSERT_EQ(h->settle(h->world->startMarch(officer(7), stateless, 1, {}, {.startDisplayPosition = Vec2{1000, 3025}})),
              MarchStartResult::started);
    h->frame(0.016);
    EXPECT_TRUE(encounters.empty()) << "no faction";
}

TEST_F(EncounterTest, AnArmyStandingAtACityBetweenLegsOrOffTheMapIsNotReported) {
    h->clock().removePauseReason("test");
    // Unpaused just long enough for officer 1's non-final leg to reach city 1, then paused again.
    ASSERT_EQ(march(1, 1, {.isFinalDestination = false}), MarchStartResult::started);
    h->run(3);
    auto standing = h->world->armyComponent(1);
    ASSERT_TRUE(standing->arrived());
    h->clock().addPauseReason("test");
    encounters.clear();
    park(4, standing->position() + Vec2{10, 0});
    h->frame(0.016);
    EXPECT_TRUE(encounters.empty());

    auto gone = h->world->armyComponent(2);
    // A marker off the scene is skipped by the check even though it stays indexed.
    gone->removeFromScene();
    park(5, gone->position() + Vec2{10, 0});
    h->frame(0.016);
    EXPECT_TRUE(encounters.empty());
}

TEST_F(EncounterTest, TheCooldownOfArmiesThatLeftTheMapIsDroppedOnceExpired) {
    park(4, {1040, 3000});
    h->frame(0.016);
    ASSERT_EQ(encounters.size(), 1u);
    // Removal lets the pair's cooldown expire and be dropped during the three seconds that follow.
    h->world->removeArmyComponent(4);
    h->run(3, 0.1);
    // Officer 4 marches anew next to officer 1: the old cooldown is gone, so they meet at once.
    ASSERT_EQ(h->settle(h->world->startMarch(officer(4), officerState(4), 3, {}, {.startDisplayPosition = Vec2{1040, 3000}})),
              MarchStartResult::started);
    h->frame(0.016);
    EXPECT_EQ(encounters.size(), 2u);
}

TEST_F(EncounterTest, TheCheckRunsWhileGameTimeIsPausedAndMarkersStandStill) {
    // One second while paused: officer 1 does not move, yet the encounter with officer 4 is
    // reported once.
    const Vec2 before = h->world->armyComponent(1)->position();
    park(4, {1050, 3000});
    h->run(1);
    EXPECT_EQ(h->world->armyComponent(1)->position(), before);
    EXPECT_EQ(encounters.size(), 1u);
}

// ---- Battle effects ----

TEST_F(CityMapWorldTest, BattleEffectsPlayAboveTheMarkersAndRemoveThemselves) {
    open();
    // Game time is paused, yet the effect still plays and removes itself.
    h->clock().addPauseReason("battle");
    h->world->addBattleEffect(BattleEffectType::field, {2000, 2000}, 4.5);
    h->loop.runUntilIdle();
    auto findEffect = [&]() -> std::shared_ptr<BattleEffectComponent> {
        for (const auto& c : h->world->children())
            if (auto e = std::dynamic_pointer_cast<BattleEffectComponent>(c)) return e;
        return nullptr;
    };
    auto effect = findEffect();
    ASSERT_NE(effect, nullptr);
    // Added last among the children, so it is drawn above the markers.
    EXPECT_EQ(h->world->children().back(), effect);
    // The effect still exists at 4.4 s and is gone by 4.6 s, bracketing its 4.5 s duration.
    h->run(4.4, 0.1);
    EXPECT_NE(findEffect(), nullptr);
    h->run(0.2, 0.1);
    EXPECT_EQ(findEffect(), nullptr);
}

}  // namespace
