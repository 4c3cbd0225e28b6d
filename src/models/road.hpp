#pragma once

#include "models/enums.hpp"
#include "utils/json_read.hpp"
#include "utils/vec2.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace th {

/// A bend point of a road, in grid units.
struct Waypoint {
    double x = 0;
    double y = 0;
    int index = 0;  ///< as the data file numbers it; never used to sort

    static Waypoint fromJson(const Json& j);
    Json toJson() const;
    std::string debugString() const;

    /// Equal coordinates (real comparison, so NaN never matches) and index.
    bool operator==(const Waypoint&) const = default;
};

/// A road between two cities, read from "roads.json"; never changes and is not saved.
struct Road {
    int fromCityIdx = 0;
    int toCityIdx = 0;
    RoadType roadType = RoadType::normal;
    std::vector<Waypoint> waypoints;
    bool isBlocked = false;   ///< left out of the road graph
    double travelCost = 1.0;  ///< edge cost in the road graph

    static Road fromJson(const Json& j);
    /// Keys in field order; `road_type` as its file text, `travel_cost` as a real.
    Json toJson() const;
    std::string debugString() const;

    /// The drawn path from `start` (the from-city's map pixels) to `end` (the to-city's): a smooth curve
    /// through the waypoints sampled about every 15 pixels, beginning exactly at start and ending exactly at end.
    std::vector<Vec2> getPathPoints(Vec2 start, Vec2 end) const;

    /// Roads match on their ends, type and number of waypoints only (where the waypoints lie, the
    /// blocked flag and the cost are ignored), which the road graph relies on to spot duplicates.
    bool operator==(const Road& o) const;
};

/// Evenly spaced points from a to b, one about every 15 pixels (2 to 1000 points, both ends included).
std::vector<Vec2> sampleStraightLine(Vec2 a, Vec2 b);
/// Points of the quadratic Bézier curve p0 → c → p1, about every 15 pixels of its control polygon (2 to 500).
std::vector<Vec2> sampleQuadraticCurve(Vec2 p0, Vec2 c, Vec2 p1);

}  // namespace th

template <>
struct std::hash<th::Waypoint> {
    std::size_t operator()(const th::Waypoint& w) const noexcept {
        return std::hash<double>{}(w.x) ^ std::hash<double>{}(w.y) ^ std::hash<int>{}(w.index);
    }
};

template <>
struct std::hash<th::Road> {
    std::size_t operator()(const th::Road& r) const noexcept {
        return std::hash<int>{}(r.fromCityIdx) ^ std::hash<int>{}(r.toCityIdx) ^
               std::hash<int>{}(static_cast<int>(r.roadType)) ^ std::hash<std::size_t>{}(r.waypoints.size());
    }
};
