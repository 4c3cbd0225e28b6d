/*
 * Builds road components for the map: fromRoad converts the two cities' grid positions and each
 * waypoint, in order, into world positions and passes them to the constructor.
 */
#include "game/components/road_component.hpp"

#include "models/map_geometry.hpp"

namespace th {

RoadComponent::RoadComponent(Vec2 from, Vec2 to, RoadType roadType, std::vector<Vec2> waypoints)
    : m_from(from), m_to(to), m_roadType(roadType), m_waypoints(std::move(waypoints)) {
    setPriority(kPriority);
}

std::shared_ptr<RoadComponent> RoadComponent::fromRoad(const Road& road, const City& fromCity, const City& toCity) {
    std::vector<Vec2> points;
    points.reserve(road.waypoints.size());
    // Waypoints go through the same gridToWorld as the endpoints, so the whole path shares one
    // coordinate space.
    for (const auto& w : road.waypoints) points.push_back(gridToWorld(w.x, w.y));
    return std::make_shared<RoadComponent>(gridToWorld(fromCity.x, fromCity.y), gridToWorld(toCity.x, toCity.y),
                                           road.roadType, std::move(points));
}

}  // namespace th
