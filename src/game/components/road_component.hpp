#pragma once

#include <vector>

#include "game/engine/component.hpp"
#include "models/city.hpp"
#include "models/enums.hpp"
#include "models/road.hpp"

namespace th {

/// The map-view record of one road between two cities, in map pixels. The world indexes one per city
/// pair; it is drawn only when the world shows roads, which it never does.
class RoadComponent : public Component {
public:
    static constexpr int kPriority = 1;

    RoadComponent(Vec2 from, Vec2 to, RoadType roadType = RoadType::normal, std::vector<Vec2> waypoints = {});

    /// A marker for a road of the road file and its two cities (all points through gridToWorld).
    static std::shared_ptr<RoadComponent> fromRoad(const Road& road, const City& fromCity, const City& toCity);

    Vec2 from() const { return m_from; }
    Vec2 to() const { return m_to; }
    RoadType roadType() const { return m_roadType; }
    const std::vector<Vec2>& waypoints() const { return m_waypoints; }

private:
    Vec2 m_from;
    Vec2 m_to;
    RoadType m_roadType;
    std::vector<Vec2> m_waypoints;
};

}  // namespace th
