#pragma once

#include "services/ai/military/military_world.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// An attack that opens the front: one enemy city whose capture shortens the border, even in a defensive posture.
class BottleneckAttack {
public:
    explicit BottleneckAttack(MilitaryWorld& world) : m_world(world) {}

    /// An enemy city whose capture would open the front, or none.
    std::optional<int> evaluateBottleneckAttack(const Faction& faction, const SituationSnapshot& snapshot);
    std::vector<AttackPlan> planBottleneckAttack(const Faction& faction, const SituationSnapshot& snapshot,
                                                 int bottleneckCityIdx, const DefenseMap& defenseMap);

private:
    /// Whether the city's only war-enemy neighbour (if any) is `exceptCityIdx`.
    bool hasNoOtherWarNeighbour(const City& city, int exceptCityIdx, const SituationSnapshot& snapshot) const;

    MilitaryWorld& m_world;
};

}  // namespace th
