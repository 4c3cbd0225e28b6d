#pragma once

#include "services/ai/military/military_world.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// Worn armies sent home to the capital to be refilled, and the capital's weakest army dismissed into empty reserves.
class SupplyRotation {
public:
    explicit SupplyRotation(MilitaryWorld& world) : m_world(world) {}

    void scheduleSupplyRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                const DefenseMap& defenseMap, const std::set<int>& relievedOfficerIds);
    /// With empty reserves, dismisses the capital's weakest garrison army into them.
    void consolidateCapitalTroops(const Faction& faction);

private:
    MilitaryWorld& m_world;
};

}  // namespace th
