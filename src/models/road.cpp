/*
 * Loads and saves roads and their waypoints as JSON, and turns a road into the point list that is
 * drawn. A path runs from a start point through each waypoint, converted from grid to map
 * coordinates, to an end point, with one quadratic curve per leg. Both sampling functions place
 * their first and last points exactly on the given ends, and getPathPoints relies on that when it
 * joins legs.
 */
#include "models/road.hpp"

#include "models/map_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace th {

namespace {

constexpr double kSampleSpacing = 15.0;

// Points for a span: ceil(length / 15), clamped to 2..maxCount. A length of 100 gives 7, a length
// of 0 or NaN gives 2, and an infinite length gives maxCount.
int sampleCount(double length, int maxCount) {
    // A NaN length (from NaN ends) must not reach the integer conversion.
    const double raw = std::ceil(length / kSampleSpacing);
    if (!(raw >= 2)) return 2;
    return raw > maxCount ? maxCount : static_cast<int>(raw);
}

}  // namespace

Waypoint Waypoint::fromJson(const Json& j) {
    json::expectObject(j);
    Waypoint w;
    w.x = json::requireReal(j, "x");
    w.y = json::requireReal(j, "y");
    w.index = json::requireInt(j, "index");
    return w;
}

Json Waypoint::toJson() const {
    Json j = Json::object();
    j["x"] = x;
    j["y"] = y;
    j["index"] = index;
    return j;
}

std::string Waypoint::debugString() const {
    return "Waypoint(" + std::to_string(x) + ", " + std::to_string(y) + ", index: " + std::to_string(index) + ")";
}

Road Road::fromJson(const Json& j) {
    json::expectObject(j);
    Road r;
    r.fromCityIdx = json::requireInt(j, "from_city_idx");
    r.toCityIdx = json::requireInt(j, "to_city_idx");
    // A missing road_type reads as normal, and a missing waypoints list leaves the road straight.
    r.roadType = json::enumOr(j, "road_type", roadTypeFromText, RoadType::normal);
    if (const Json* list = json::optionalArray(j, "waypoints")) {
        r.waypoints = json::readList<Waypoint>(*list, "waypoints", Waypoint::fromJson);
    }
    r.isBlocked = json::boolOr(j, "is_blocked", false);
    r.travelCost = json::realOr(j, "travel_cost", 1.0);
    return r;
}

Json Road::toJson() const {
    Json j = Json::object();
    j["from_city_idx"] = fromCityIdx;
    j["to_city_idx"] = toCityIdx;
    j["road_type"] = roadTypeInfo(roadType).text;
    Json list = Json::array();
    for (const auto& w : waypoints) list.push_back(w.toJson());
    j["waypoints"] = std::move(list);
    j["is_blocked"] = isBlocked;
    j["travel_cost"] = travelCost;
    return j;
}

std::string Road::debugString() const {
    return "Road(" + std::to_string(fromCityIdx) + " -> " + std::to_string(toCityIdx) + ", " + debugText(roadType) +
           ", waypoints: " + std::to_string(waypoints.size()) + (isBlocked ? ", blocked" : "") + ")";
}

// Compares exactly the fields that std::hash<Road> combines, so roads that compare equal also hash
// alike.
bool Road::operator==(const Road& o) const {
    return fromCityIdx == o.fromCityIdx && toCityIdx == o.toCityIdx && roadType == o.roadType &&
           waypoints.size() == o.waypoints.size();
}

std::vector<Vec2> sampleStraightLine(Vec2 a, Vec2 b) {
    const int count = sampleCount((b - a).length(), 1000);
    std::vector<Vec2> out;
    out.reserve(count);
    const Vec2 d = b - a;
    // count is at least 2, so count - 1 is never zero; k = 0 yields a, and successive points lie d
    // / (count - 1) apart.
    for (int k = 0; k < count; ++k) out.push_back(a + d * static_cast<double>(k) / static_cast<double>(count - 1));
    // The last point is b itself, not a + (b − a), which may differ in the last bit.
    out.back() = b;
    return out;
}

std::vector<Vec2> sampleQuadraticCurve(Vec2 p0, Vec2 c, Vec2 p1) {
    // Spacing comes from the control polygon, which is never shorter than the curve, so samples
    // lie at most about 15 pixels apart. For finite points, t = 0 and t = 1 give p0 and p1
    // exactly, so no end fix-up is needed.
    const int count = sampleCount((c - p0).length() + (p1 - c).length(), 500);
    std::vector<Vec2> out;
    out.reserve(count);
    for (int k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / (count - 1);
        const double u = 1 - t;
        out.push_back({u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, u * u * p0.y + 2 * u * t * c.y + t * t * p1.y});
    }
    return out;
}

std::vector<Vec2> Road::getPathPoints(Vec2 start, Vec2 end) const {
    if (waypoints.empty()) return sampleStraightLine(start, end);

    std::vector<Vec2> poly;
    poly.reserve(waypoints.size() + 2);
    poly.push_back(start);
    // Waypoints are used in stored order, not sorted by index.
    for (const auto& w : waypoints) poly.push_back(gridToWorld(w.x, w.y));
    poly.push_back(end);

    const std::size_t n = poly.size();
    std::vector<Vec2> out;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The first and last legs keep the chord midpoint as control, which makes them straight
        // lines. Each inner leg shifts its control by 0.2 times the vector from the point before
        // the leg to the point after it. With one waypoint both legs are straight; with two, only
        // the middle leg curves.
        Vec2 control = (poly[i] + poly[i + 1]) * 0.5;
        if (i > 0 && i < n - 2) control = control + (poly[i + 2] - poly[i - 1]) * 0.2;
        const auto samples = sampleQuadraticCurve(poly[i], control, poly[i + 1]);
        // Each leg after the first begins at the previous leg's last point, so its first sample is
        // dropped to avoid a duplicate.
        out.insert(out.end(), i == 0 ? samples.begin() : samples.begin() + 1, samples.end());
    }
    return out;
}

}  // namespace th
