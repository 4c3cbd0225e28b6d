#pragma once

#include "services/ai/military/military_world.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// The defensive phases after the budget: lone weak garrisons relieved, and cities that face a stronger
/// enemy topped up.
class ReliefRotation {
public:
    explicit ReliefRotation(MilitaryWorld& world) : m_world(world) {}

    /// Officers relieved this turn.
    std::set<int> scheduleReliefRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                         DefenseMap& defenseMap, const std::set<int>& abandonedCities);
    void scheduleEmergencyReinforcement(const Faction& faction, const SituationSnapshot& snapshot,
                                        DefenseMap& defenseMap, const std::set<int>& abandonedCities);

private:
    MilitaryWorld& m_world;
};

}  // namespace th
