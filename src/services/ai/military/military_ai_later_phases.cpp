// Phases of the military turn whose planning is not part of the game yet. Each keeps its place and its
// hand-over values in the pipeline, so that filling one in changes nothing around it.
#include "services/ai/military/military_ai.hpp"

#include "models/game_state.hpp"
#include "services/ai/military/offensive_compression.hpp"

namespace th {

std::optional<int> MilitaryAI::evaluateBottleneckAttack(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/) {
    return std::nullopt;
}

std::vector<AttackPlan> MilitaryAI::planBottleneckAttack(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/,
                                                         int /*bottleneckCityIdx*/, const DefenseMap& /*defenseMap*/) {
    return {};
}

int MilitaryAI::evaluateOffensiveCompression(const Faction& faction, const SituationSnapshot& snapshot,
                                             const DefenseMap& defenseMap) {
    return runOffensiveCompression(*this, *m_gameState, m_pendingMarches, faction, snapshot, defenseMap);
}

void MilitaryAI::deployResidualForces(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/,
                                      const DefenseMap& /*defenseMap*/, std::set<int>& /*committedOfficerIds*/,
                                      const std::set<int>& /*abandonedCities*/) {}

}  // namespace th
