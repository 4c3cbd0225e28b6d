#pragma once

#include "services/ai/military/military_world.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// The last phase of a turn: idle inland armies to the border cities that need them, then mobilisation and expansion.
class ResidualDeployment {
public:
    explicit ResidualDeployment(MilitaryWorld& world) : m_world(world) {}

    void deployResidualForces(const Faction& faction, const SituationSnapshot& snapshot, const DefenseMap& defenseMap,
                              std::set<int>& committedOfficerIds, const std::set<int>& abandonedCities);

private:
    MilitaryWorld& m_world;
};

}  // namespace th
