#pragma once

#include "services/ai/military/military_world.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// Moving a faction's capital: off a battlefield or pass, or nearer to the threatened border.
class CapitalRelocationPlanner {
public:
    explicit CapitalRelocationPlanner(MilitaryWorld& world) : m_world(world) {}

    /// True when the capital was moved.
    bool evaluateCapitalRelocation(const Faction& faction, const SituationSnapshot& snapshot, int day);
    /// Moves a capital off a battlefield or pass to the most productive proper city.
    bool relocateFromBadCapital(const Faction& faction, const std::vector<int>& ownCities, int capitalIdx, int day);
    /// Threat-weighted distance from the city to the threatened border; lower is better.
    double calculateLogisticsScore(int cityIdx, const tsl::ordered_map<int, double>& threatWeights, int factionId) const;

private:
    MilitaryWorld& m_world;
};

}  // namespace th
