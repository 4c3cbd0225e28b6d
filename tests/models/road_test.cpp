// Road records: their file form, their loose equality and the sampled lines an army is drawn along.
#include <gtest/gtest.h>

#include <unordered_set>

#include "models/json_test_helpers.hpp"
#include "models/map_geometry.hpp"
#include "models/road.hpp"

using namespace th;

namespace {

// Builds a highway between cities 1 and 2 so that each test below varies only the waypoints; the
// ends and type stay fixed, which matters for the equality cases.
Road roadWith(std::vector<Waypoint> waypoints) {
    Road r;
    r.fromCityIdx = 1;
    r.toCityIdx = 2;
    r.roadType = RoadType::highway;
    r.waypoints = std::move(waypoints);
    return r;
}

// Interpolated points such as 40.0 / 3 are not exact in double arithmetic, so each coordinate is
// compared within 1e-9 rather than with ==.
void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// The key list checks both which keys are written and their order; the road type is written as its
// text form, not as the enum name.
TEST(RoadTest, RoundTripsThroughItsFileForm) {
    Road r = roadWith({{10.5, 20, 1}, {12, 22.25, 2}});
    r.isBlocked = true;
    r.travelCost = 2.5;
    test::expectRoundTrip(r);
    const Json j = r.toJson();
    EXPECT_EQ(test::keysOf(j), (std::vector<std::string>{"from_city_idx", "to_city_idx", "road_type", "waypoints",
                                                          "is_blocked", "travel_cost"}));
    EXPECT_EQ(j["road_type"], "官道");
    EXPECT_EQ(test::keysOf(j["waypoints"][0]), (std::vector<std::string>{"x", "y", "index"}));
    // Equality ignores waypoint places, cost and the blocked flag, so compare those separately.
    const Road back = Road::fromJson(j);
    EXPECT_EQ(back.waypoints, r.waypoints);
    EXPECT_EQ(back.travelCost, 2.5);
    EXPECT_TRUE(back.isBlocked);
}

// The text "highway" is not a known road type text, so it reads as RoadType::normal; an integer
// travel_cost of 3 is accepted as 3.0, and a bare record defaults to a cost of 1.0, not blocked,
// with no waypoints.
TEST(RoadTest, ReaderDefaultsAndFailures) {
    const Road r = Road::fromJson(Json::parse(R"({"from_city_idx": 1, "to_city_idx": 2, "road_type": "highway",
                                                 "travel_cost": 3, "waypoints": [{"x": 5, "y": 6, "index": 0}]})"));
    EXPECT_EQ(r.roadType, RoadType::normal);
    EXPECT_FALSE(r.isBlocked);
    EXPECT_EQ(r.travelCost, 3.0);
    EXPECT_EQ(r.waypoints.at(0).x, 5.0);
    const Road bare = Road::fromJson(Json::parse(R"({"from_city_idx": 1, "to_city_idx": 2})"));
    EXPECT_EQ(bare.roadType, RoadType::normal);
    EXPECT_EQ(bare.travelCost, 1.0);
    EXPECT_TRUE(bare.waypoints.empty());
    EXPECT_EQ(Road::fromJson(Json::parse(R"({"from_city_idx": 1, "to_city_idx": 2, "road_type": "小河水路"})")).roadType,
              RoadType::minorWaterway);

    // Each case pairs a bad record with the key path its error must name; nested faults are named
    // down to the array element, as in waypoints[0].index.
    struct Case {
        const char* json;
        const char* key;
    };
    const Case cases[] = {
        {R"({"to_city_idx": 2})", "from_city_idx"},
        {R"({"from_city_idx": 1})", "to_city_idx"},
        {R"({"from_city_idx": 1, "to_city_idx": 2, "waypoints": [{"x": 1, "y": 2}]})", "waypoints[0].index"},
        {R"({"from_city_idx": 1, "to_city_idx": 2, "waypoints": [{"x": 1, "y": "2", "index": 0}]})",
         "waypoints[0].y"},
        {R"({"from_city_idx": 1, "to_city_idx": 2, "waypoints": [3]})", "waypoints[0]"},
        {R"({"from_city_idx": 1, "to_city_idx": 2, "waypoints": {}})", "waypoints"},
        {R"({"from_city_idx": 1, "to_city_idx": 2, "is_blocked": 0})", "is_blocked"},
        {R"({"from_city_idx": 1, "to_city_idx": 2, "road_type": 1})", "road_type"},
    };
    // Streaming c.json names the failing input when one case out of the table fails.
    for (const auto& c : cases) {
        EXPECT_EQ(test::errorKeyOf([&] { Road::fromJson(Json::parse(c.json)); }), c.key) << c.json;
    }
}

// A waypoint at (10, 10, 0) and one at (99, 99, 5) still compare equal, because only the count of
// waypoints enters equality; the hash must agree with that, which is why the set of three roads
// holds only 2.
TEST(RoadTest, EqualityComparesEndsTypeAndWaypointCount) {
    const Road a = roadWith({{10, 10, 0}});
    Road movedWaypoint = roadWith({{99, 99, 5}});
    movedWaypoint.isBlocked = true;
    movedWaypoint.travelCost = 9;
    EXPECT_EQ(a, movedWaypoint);
    EXPECT_EQ(std::hash<Road>{}(a), std::hash<Road>{}(movedWaypoint));

    Road otherType = a;
    otherType.roadType = RoadType::trail;
    Road reversed = a;
    // Swapping the ends gives a different road, so equality is directional: 1→2 is not 2→1.
    std::swap(reversed.fromCityIdx, reversed.toCityIdx);
    EXPECT_NE(a, otherType);
    EXPECT_NE(a, reversed);
    EXPECT_NE(a, roadWith({}));
    EXPECT_EQ(std::unordered_set<Road>({a, movedWaypoint, otherType}).size(), 2u);
}

// Every field counts here, including index; a NaN x makes a waypoint unequal to itself, as with
// plain double comparison.
TEST(RoadTest, WaypointEquality) {
    EXPECT_EQ((Waypoint{1, 2, 3}), (Waypoint{1, 2, 3}));
    EXPECT_NE((Waypoint{1, 2, 3}), (Waypoint{1, 2, 4}));
    const Waypoint nan{std::nan(""), 2, 3};
    EXPECT_NE(nan, nan);
    EXPECT_EQ(std::hash<Waypoint>{}(Waypoint{1, 2, 3}), std::hash<Waypoint>{}(Waypoint{1, 2, 3}));
}

// The table fits max(2, ceil(length / 15)) capped at 1000: 30 gives 2, 30.5 gives ceil(2.03) = 3,
// 14985 gives 999, and 20000 would give 1334 but stops at 1000.
TEST(RoadTest, StraightLineSampleCounts) {
    struct Case {
        double length;
        std::size_t points;
    };
    const Case cases[] = {{0, 2}, {10, 2}, {15, 2}, {15.5, 2}, {30, 2}, {30.5, 3}, {45, 3}, {14985, 999}, {20000, 1000}};
    for (const auto& c : cases) {
        const Vec2 start{100, 200};
        const Vec2 end{100 + c.length, 200};
        const auto pts = roadWith({}).getPathPoints(start, end);
        EXPECT_EQ(pts.size(), c.points) << c.length;
        // The ends are compared with exact equality, not expectNear, so the first and last samples
        // must be the given points themselves.
        EXPECT_EQ(pts.front(), start);
        EXPECT_EQ(pts.back(), end);
    }
}

TEST(RoadTest, StraightLineWorkedPoints) {
    // The length is 50 and ceil(50 / 15) = 4, so the points fall at thirds of the vector (30, 40).
    const auto pts = roadWith({}).getPathPoints({0, 0}, {30, 40});  // length 50: 4 points
    const Vec2 expected[] = {{0, 0}, {10, 40.0 / 3}, {20, 80.0 / 3}, {30, 40}};
    ASSERT_EQ(pts.size(), std::size(expected));
    for (std::size_t i = 0; i < pts.size(); ++i) expectNear(pts[i], expected[i]);
}

TEST(RoadTest, OneWaypointGivesTwoStraightPieces) {
    // The waypoint at grid (4, 9) is drawn at (40, 40).
    const auto pts = roadWith({{4, 9, 0}}).getPathPoints({0, 0}, {80, 0});
    const Vec2 expected[] = {{0, 0},           {40.0 / 3, 40.0 / 3}, {80.0 / 3, 80.0 / 3}, {40, 40},
                             {160.0 / 3, 80.0 / 3}, {200.0 / 3, 40.0 / 3}, {80, 0}};
    ASSERT_EQ(pts.size(), std::size(expected));
    for (std::size_t i = 0; i < pts.size(); ++i) expectNear(pts[i], expected[i]);
    EXPECT_EQ(std::count(pts.begin(), pts.end(), Vec2{40, 40}), 1);
}

TEST(RoadTest, InnerSegmentsBendTowardTheNextPoints) {
    // Waypoints drawn at (40, 40) and (9110, 40); the inner segment's control point is its midpoint
    // (4575, 40) plus 0.2 × ((9150, 0) − (0, 0)) = (6405, 40), and its 9070-pixel polygon caps at 500 samples.
    const Vec2 start{0, 0};
    const Vec2 end{9150, 0};
    const auto pts = roadWith({{4, 9, 0}, {370, 9, 1}}).getPathPoints(start, end);
    // The first piece from (0, 0) to (40, 40) gives 4 points; the inner curve gives 500 samples
    // with its start shared, so 499; the last piece to (9150, 0) adds 3 more.
    ASSERT_EQ(pts.size(), 4u + 499u + 3u);
    EXPECT_EQ(pts.front(), start);
    EXPECT_EQ(pts.back(), end);
    EXPECT_EQ(pts[3], (Vec2{40, 40}));
    EXPECT_EQ(pts[3 + 499], (Vec2{9110, 40}));
    const struct {
        std::size_t k;
        double x;
    } inner[] = {{1, 65.49632330793852}, {250, 5499.084501668667}, {498, 9099.143617897116}};
    for (const auto& s : inner) expectNear(pts[3 + s.k], {s.x, 40});
}

TEST(RoadTest, PathEndsExactlyAtItsEndsWhateverTheWaypoints) {
    const Vec2 start{123.456, 789.012};
    const Vec2 end{4567.891, 234.567};
    for (const auto& wps : std::vector<std::vector<Waypoint>>{
             {}, {{50.3, 60.7, 0}}, {{50.3, 60.7, 0}, {80.1, 20.2, 1}, {120.9, 30.3, 2}}}) {
        const auto pts = roadWith(wps).getPathPoints(start, end);
        EXPECT_EQ(pts.front(), start);
        EXPECT_EQ(pts.back(), end);
        for (const auto& w : wps) {
            // Each waypoint's drawn position must appear exactly once, so joints are neither
            // dropped nor doubled, whatever the number of waypoints.
            EXPECT_EQ(std::count(pts.begin(), pts.end(), gridToWorld(w.x, w.y)), 1);
        }
    }
}

}  // namespace
