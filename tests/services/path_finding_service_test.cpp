// Route finding over small road graphs built in code (strict and relaxed passes, garrisons, peace, blocked
// roads, the contact penalty, retreats, drawn lines and their cache) and over the real asset pack.
#include <gtest/gtest.h>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "services/path_finding_service.hpp"
#include "support/test_log.hpp"

#include <filesystem>
#include <queue>
#include <set>

using namespace th;

namespace {

constexpr int kUs = 1;       // the marching faction
constexpr int kEnemy = 2;    // at war with us
constexpr int kNeutral = 3;  // at peace with us

/// A map built in code: cities, roads and the game state they are searched against.
struct MapFixture {
    std::vector<City> cities;
    std::vector<Road> roads;
    std::shared_ptr<GameState> state = std::make_shared<GameState>(GameState::Fields{});

    MapFixture() { setWar(kUs, kEnemy); }

    void city(int idx, int x, int y, std::optional<int> owner, std::vector<int> links = {}) {
        City c;
        c.idx = idx;
        c.nameSimp = "城" + std::to_string(idx);
        c.nameTrad = c.nameSimp;
        c.x = x;
        c.y = y;
        c.links = std::move(links);
        cities.push_back(c);
        state->cities.insert_or_assign(idx, c);
        CityState s;
        s.cityIdx = idx;
        s.factionId = owner;
        state->cityStates.insert_or_assign(idx, s);
    }
    void road(int from, int to, double cost = 1.0, bool blocked = false, std::vector<Waypoint> waypoints = {}) {
        Road r;
        r.fromCityIdx = from;
        r.toCityIdx = to;
        r.travelCost = cost;
        r.isBlocked = blocked;
        r.waypoints = std::move(waypoints);
        roads.push_back(r);
    }
    void setWar(int a, int b) {
        FactionRelation rel;
        rel.factionAId = std::min(a, b);
        rel.factionBId = std::max(a, b);
        rel.relationValue = -100;
        rel.isAtWar = true;
        state->factionRelations.insert_or_assign(relationKey(a, b), rel);
    }
    void setOwner(int cityIdx, std::optional<int> owner) {
        CityState s = state->cityStates.at(cityIdx);
        s.factionId = owner;
        state->cityStates.insert_or_assign(cityIdx, s);
    }
    /// An officer with an army standing in the city without a target.
    void garrison(int cityIdx, int officerId) {
        OfficerState o;
        o.officerId = officerId;
        o.factionId = state->cityStates.at(cityIdx).factionId;
        o.employmentStatus = OfficerEmploymentStatus::employed;
        o.taskStatus = OfficerTaskStatus::onExpedition;
        o.army = Army{};
        o.cityIdx = cityIdx;
        state->officerStates.insert_or_assign(officerId, o);
        CityState s = state->cityStates.at(cityIdx);
        s.officers.push_back(officerId);
        state->cityStates.insert_or_assign(cityIdx, s);
    }
    PathFindingService service() const { return PathFindingService(cities, state, roads); }
};

using R = std::vector<int>;

/// Own 0 and 2 with an enemy city 1 between them, and a detour through the empty city 3.
MapFixture homeAndDetour() {
    MapFixture m;
    m.city(0, 0, 0, kUs);
    m.city(1, 10, 0, kEnemy);
    m.city(2, 20, 0, kUs);
    m.city(3, 10, 10, std::nullopt);
    m.road(0, 1);
    m.road(1, 2);
    m.road(0, 3);
    m.road(3, 2);
    return m;
}

}  // namespace

TEST(PathFindingServiceTest, TrivialAndUnknownCities) {
    MapFixture m;
    m.city(0, 0, 0, kUs);
    m.city(1, 10, 0, kUs);
    m.city(2, 20, 0, kUs);
    m.road(0, 1);
    m.road(2, 1);
    PathFindingService paths = m.service();

    EXPECT_EQ(paths.findPath(kUs, 0, 2), (R{0, 1, 2}));
    EXPECT_EQ(paths.findPath(kUs, 2, 0), (R{2, 1, 0}));
    EXPECT_EQ(paths.findPath(kUs, 1, 1), (R{1}));
    EXPECT_EQ(paths.getDetailedPath(kUs, 1, 1), nullptr);
    EXPECT_EQ(paths.cachedPathCount(), 0u);

    test::clearLog();
    EXPECT_EQ(paths.findPath(kUs, 0, 99), std::nullopt);
    EXPECT_EQ(paths.findPath(kUs, 99, 0), std::nullopt);
    EXPECT_TRUE(test::logContains("warning|"));
}

TEST(PathFindingServiceTest, StrictPassKeepsOffEnemyCitiesOnTheWayHome) {
    MapFixture m = homeAndDetour();
    PathFindingService paths = m.service();
    // The detour through empty land wins although the enemy road is as short.
    EXPECT_EQ(paths.findPath(kUs, 0, 2), (R{0, 3, 2}));

    // Without the detour only the relaxed pass finds a way: across the ungarrisoned enemy city.
    m.setOwner(3, kNeutral);
    EXPECT_EQ(paths.findPath(kUs, 0, 2), (R{0, 1, 2}));
    // The same holds for a march into an empty city.
    m.setOwner(2, std::nullopt);
    EXPECT_EQ(paths.findPath(kUs, 0, 2), (R{0, 1, 2}));
}

TEST(PathFindingServiceTest, GarrisonedEnemyCitiesAreNeverCrossed) {
    MapFixture m = homeAndDetour();
    m.setOwner(3, kNeutral);
    m.city(4, 30, 0, kEnemy);
    m.road(2, 4);
    m.setOwner(2, kEnemy);
    m.garrison(1, 50);
    PathFindingService paths = m.service();

    EXPECT_EQ(paths.findPath(kUs, 0, 4), std::nullopt);  // enemy target: strict and relaxed both blocked at 1
    m.setOwner(2, kUs);
    EXPECT_EQ(paths.findPath(kUs, 0, 2), std::nullopt);  // own target: relaxed pass blocked too
    EXPECT_EQ(paths.findPath(kUs, 0, 1), (R{0, 1}));     // the garrisoned city can still be the target

    // An officer without an army, or one marching on, is no garrison.
    OfficerState o = m.state->officerStates.at(50);
    o.army.reset();
    m.state->updateOfficerState(o);
    EXPECT_EQ(paths.findPath(kUs, 0, 2), (R{0, 1, 2}));
    o.army = Army{};
    o.targetCityIdx = 4;
    m.state->updateOfficerState(o);
    EXPECT_EQ(paths.findPath(kUs, 0, 2), (R{0, 1, 2}));
}

TEST(PathFindingServiceTest, AttackRoutesMayCrossEnemyCitiesButNeverPeacefulOnes) {
    MapFixture m;
    m.city(0, 0, 0, kUs);
    m.city(1, 10, 0, kEnemy);
    m.city(4, 20, 0, kEnemy);
    m.road(0, 1);
    m.road(1, 4);
    PathFindingService paths = m.service();
    EXPECT_EQ(paths.findPath(kUs, 0, 4), (R{0, 1, 4}));

    m.setOwner(1, kNeutral);
    EXPECT_EQ(paths.findPath(kUs, 0, 4), std::nullopt);
    EXPECT_EQ(paths.findPath(kUs, 0, 1), (R{0, 1}));  // a city at peace can be the target

    // A city without a state is never crossed.
    m.state->cityStates.erase(1);
    EXPECT_EQ(paths.findPath(kUs, 0, 4), std::nullopt);
}

TEST(PathFindingServiceTest, EqualScoresGoToTheCityReachedFirst) {
    // A diamond whose two sides are mirror images: the road listed first decides.
    for (bool upperFirst : {true, false}) {
        MapFixture m;
        m.city(0, 0, 0, kUs);
        m.city(1, 10, -10, kUs);
        m.city(2, 10, 10, kUs);
        m.city(3, 20, 0, kUs);
        if (upperFirst) {
            m.road(0, 1);
            m.road(0, 2);
        } else {
            m.road(0, 2);
            m.road(0, 1);
        }
        m.road(1, 3);
        m.road(2, 3);
        EXPECT_EQ(m.service().findPath(kUs, 0, 3), (upperFirst ? R{0, 1, 3} : R{0, 2, 3}));
    }
}

TEST(PathFindingServiceTest, EmptyCityTouchingANewFactionCostsExtra) {
    constexpr int kStranger = 5;
    MapFixture m;
    m.city(0, 0, 0, kUs, {1, 2});
    m.city(1, 10, 10, std::nullopt);
    m.city(2, 10, -10, std::nullopt, {9});
    m.city(3, 20, 0, kUs);
    m.city(9, 10, -30, kStranger);
    m.road(0, 1, 5.0);
    m.road(1, 3, 5.0);
    m.road(0, 2, 1.0);
    m.road(2, 3, 1.0);
    PathFindingService paths = m.service();

    EXPECT_EQ(paths.findPath(kUs, 0, 3), (R{0, 1, 3}));
    EXPECT_EQ(paths.findPath(kUs, 0, 2), (R{0, 2}));  // no penalty for the target itself

    // Once one of our cities borders the stranger, the cheaper road is free again.
    m.city(8, 0, -20, kStranger);
    City home = m.state->cities.at(0);
    home.links = {1, 2, 8};
    m.cities[0] = home;
    m.state->cities.insert_or_assign(0, home);
    EXPECT_EQ(m.service().findPath(kUs, 0, 3), (R{0, 2, 3}));
}

TEST(PathFindingServiceTest, BlockedRoadsAreNotInTheGraphButStillDrawTheLine) {
    MapFixture m;
    m.city(0, 10, 10, kUs);
    m.city(1, 30, 10, kUs);
    m.road(0, 1, 1.0, true, {Waypoint{20, 40, 1}});
    PathFindingService blockedOnly = m.service();
    EXPECT_EQ(blockedOnly.findPath(kUs, 0, 1), std::nullopt);

    m.road(0, 1);
    PathFindingService paths = m.service();
    EXPECT_EQ(paths.findPath(kUs, 0, 1), (R{0, 1}));
    const DetailedPath line = paths.getDetailedPath(kUs, 0, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(*line, m.roads[0].getPathPoints(gridToWorld(10, 10), gridToWorld(30, 10)));
    double lowest = 0;
    for (Vec2 p : *line) lowest = std::max(lowest, p.y);
    EXPECT_GT(lowest, gridToWorld(10, 20).y);  // bends toward the blocked road's waypoint
}

TEST(PathFindingServiceTest, RoadsToUnknownCitiesLeadNowhere) {
    MapFixture m;
    m.city(0, 0, 0, kUs);
    m.city(1, 10, 0, kUs);
    m.road(0, 7);  // 7 is not on the map
    m.road(7, 1);
    PathFindingService paths = m.service();
    EXPECT_EQ(paths.findPath(kUs, 0, 1), std::nullopt);
    EXPECT_EQ(paths.findPath(kUs, 0, 7), std::nullopt);
}

TEST(PathFindingServiceTest, RetreatsCrossOnlyOwnCities) {
    MapFixture m = homeAndDetour();
    m.setOwner(3, std::nullopt);
    PathFindingService paths = m.service();

    test::clearLog();
    EXPECT_EQ(paths.findRetreatPath(kUs, 0, 2), std::nullopt);  // only through the enemy or empty land
    EXPECT_TRUE(test::logContains("warning|"));

    m.setOwner(3, kUs);
    EXPECT_EQ(paths.findRetreatPath(kUs, 0, 2), (R{0, 3, 2}));
    // The origin may be anyone's; the target may not.
    EXPECT_EQ(paths.findRetreatPath(kUs, 1, 2), (R{1, 2}));
    EXPECT_EQ(paths.findRetreatPath(kUs, 2, 1), std::nullopt);
    EXPECT_EQ(paths.findRetreatPath(kUs, 1, 1), (R{1}));
    // Garrisons and peace do not matter to a retreat through own land.
    m.garrison(3, 60);
    EXPECT_EQ(paths.findRetreatPath(kUs, 0, 2), (R{0, 3, 2}));
}

TEST(PathFindingServiceTest, DetailedPathJoinsRoadLinesInMarchDirection) {
    MapFixture m;
    m.city(0, 10, 10, kUs);
    m.city(1, 40, 10, kUs);
    m.city(2, 40, 50, kUs);
    m.road(0, 1, 1.0, false, {Waypoint{25, 20, 1}});
    m.road(2, 1, 1.0, false, {Waypoint{50, 30, 1}});  // stored against the march direction
    PathFindingService paths = m.service();

    const DetailedPath line = paths.getDetailedPath(kUs, 0, 2);
    ASSERT_NE(line, nullptr);
    const auto first = m.roads[0].getPathPoints(gridToWorld(10, 10), gridToWorld(40, 10));
    auto second = m.roads[1].getPathPoints(gridToWorld(40, 50), gridToWorld(40, 10));
    std::reverse(second.begin(), second.end());
    std::vector<Vec2> expected(first.begin(), first.end() - 1);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(*line, expected);
    EXPECT_EQ(line->front(), gridToWorld(10, 10));
    EXPECT_EQ(line->back(), gridToWorld(40, 50));
}

TEST(PathFindingServiceTest, CacheKeepsTheNewestThousandLines) {
    MapFixture m;
    m.city(0, 0, 0, std::nullopt);
    m.city(1, 10, 0, std::nullopt);
    m.road(0, 1);
    PathFindingService paths = m.service();

    // Every faction id makes its own key; the cities are empty, so every faction gets the same route.
    const DetailedPath first = paths.getDetailedPath(1, 0, 1);
    const DetailedPath second = paths.getDetailedPath(2, 0, 1);
    for (int faction = 3; faction <= 1000; ++faction) ASSERT_NE(paths.getDetailedPath(faction, 0, 1), nullptr);
    EXPECT_EQ(paths.cachedPathCount(), 1000u);
    EXPECT_EQ(paths.getDetailedPath(1, 0, 1), first);  // asked again: the stored line, key not moved

    ASSERT_NE(paths.getDetailedPath(1001, 0, 1), nullptr);
    EXPECT_EQ(paths.cachedPathCount(), 1000u);
    EXPECT_EQ(paths.getDetailedPath(2, 0, 1), second);
    EXPECT_NE(paths.getDetailedPath(1, 0, 1), first);  // the oldest key was dropped and is built anew
    EXPECT_EQ(paths.cachedPathCount(), 1000u);
}

TEST(PathFindingServiceTest, CachedLineFollowsTheRouteAfterACityChangesHands) {
    MapFixture m;
    m.city(0, 0, 0, kUs);
    m.city(1, 10, 0, std::nullopt);
    m.city(2, 20, 0, kUs);
    m.city(3, 10, 20, std::nullopt);
    m.road(0, 1);
    m.road(1, 2);
    m.road(0, 3, 3.0);
    m.road(3, 2, 3.0);
    PathFindingService paths = m.service();

    const DetailedPath before = paths.getDetailedPath(kUs, 0, 2);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(paths.getDetailedPath(kUs, 0, 2), before);

    m.setOwner(1, kNeutral);
    ASSERT_EQ(paths.findPath(kUs, 0, 2), (R{0, 3, 2}));
    const DetailedPath after = paths.getDetailedPath(kUs, 0, 2);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(*after, *before);
    EXPECT_TRUE(std::any_of(after->begin(), after->end(), [](Vec2 p) { return p == gridToWorld(10, 20); }));
    EXPECT_EQ(paths.cachedPathCount(), 1u);

    // No route at all any more: no line, and the stale one is gone.
    m.setOwner(3, kNeutral);
    EXPECT_EQ(paths.getDetailedPath(kUs, 0, 2), nullptr);
    EXPECT_EQ(paths.cachedPathCount(), 0u);
}

TEST(PathFindingServiceTest, RealPackConnectsEveryPairJoinedByRoads) {
    const std::filesystem::path root = std::filesystem::path(TH_ASSETS_DIR).parent_path();
    if (!std::filesystem::exists(root / std::string(DataService::dataFolder) / "roads.json")) {
        GTEST_SKIP() << "the asset pack is not there";
    }
    async::ManualLoop loop;
    DataService::clearCachesForTests();
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(root));
    auto citiesTask = DataService::loadCities();
    auto roadsTask = DataService::loadRoads();
    loop.runUntilIdle();
    DataService::setAssetBundle(nullptr);
    DataService::clearCachesForTests();
    if (!citiesTask.isDone() || citiesTask.error() || !roadsTask.isDone() || roadsTask.error()) {
        GTEST_SKIP() << "the asset pack could not be read";
    }
    const std::vector<City> cities = *citiesTask.result();
    const std::vector<Road> roads = roadsTask.result();
    ASSERT_FALSE(cities.empty());

    // Every city ours, so that only the roads decide.
    auto state = std::make_shared<GameState>(GameState::Fields{});
    for (const City& c : cities) {
        state->cities.insert_or_assign(c.idx, c);
        CityState s;
        s.cityIdx = c.idx;
        s.factionId = kUs;
        state->cityStates.insert_or_assign(c.idx, s);
    }
    PathFindingService paths(cities, state, roads);

    // Components of the open road graph, found independently.
    std::map<int, std::vector<int>> adjacent;
    std::set<std::pair<int, int>> open;
    std::set<int> known;
    for (const City& c : cities) known.insert(c.idx);
    for (const Road& r : roads) {
        if (r.isBlocked || !known.count(r.fromCityIdx) || !known.count(r.toCityIdx)) continue;
        adjacent[r.fromCityIdx].push_back(r.toCityIdx);
        adjacent[r.toCityIdx].push_back(r.fromCityIdx);
        open.insert({r.fromCityIdx, r.toCityIdx});
        open.insert({r.toCityIdx, r.fromCityIdx});
    }
    std::map<int, int> component;
    for (int start : known) {
        if (component.count(start)) continue;
        std::queue<int> todo;
        todo.push(start);
        component[start] = start;
        while (!todo.empty()) {
            const int c = todo.front();
            todo.pop();
            for (int n : adjacent[c])
                if (component.emplace(n, start).second) todo.push(n);
        }
    }

    int connectedPairs = 0;
    for (int a : known) {
        for (int b : known) {
            if (a == b) continue;
            const auto route = paths.findPath(kUs, a, b);
            if (component[a] != component[b]) {
                EXPECT_EQ(route, std::nullopt) << a << " -> " << b;
                continue;
            }
            ++connectedPairs;
            ASSERT_TRUE(route.has_value()) << a << " -> " << b;
            ASSERT_EQ(route->front(), a);
            ASSERT_EQ(route->back(), b);
            for (std::size_t k = 0; k + 1 < route->size(); ++k)
                ASSERT_TRUE(open.count({(*route)[k], (*route)[k + 1]})) << a << " -> " << b;
            ASSERT_EQ(paths.findRetreatPath(kUs, a, b), route) << a << " -> " << b;
        }
    }
    EXPECT_GT(connectedPairs, 0);
    for (int b : known) {
        if (b != *known.begin() && component[b] == component[*known.begin()]) {
            EXPECT_NE(paths.getDetailedPath(kUs, *known.begin(), b), nullptr) << b;
        }
    }
}
