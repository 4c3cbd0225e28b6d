#pragma once

#include "services/ai/military/military_world.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// Giving up border cities that cannot be held, so that their armies fall back.
class StrategicRetreat {
public:
    explicit StrategicRetreat(MilitaryWorld& world) : m_world(world) {}

    /// Border cities given up this turn.
    std::set<int> evaluateStrategicRetreat(const Faction& faction, const SituationSnapshot& snapshot);

private:
    MilitaryWorld& m_world;
};

}  // namespace th
