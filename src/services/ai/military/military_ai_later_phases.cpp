// Phases of the military turn whose planning is not part of the game yet. Each keeps its place and its
// hand-over values in the pipeline, so that filling one in changes nothing around it.
#include "services/ai/military/military_ai.hpp"

#include "models/game_state.hpp"

namespace th {

async::Task<void> MilitaryAI::processArmySupply(Faction /*faction*/) { return async::ready(); }

bool MilitaryAI::demobilizeAllInPeacetime(const Faction& faction) {
    if (m_gameState->isAtWarWithAnyFaction(faction.id)) return false;
    // At peace with a capital: the turn ends here (expansion and demobilisation are yet to come).
    return findCapitalCityIdx(faction).has_value();
}

std::optional<int> MilitaryAI::evaluateBottleneckAttack(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/) {
    return std::nullopt;
}

std::vector<AttackPlan> MilitaryAI::planBottleneckAttack(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/,
                                                         int /*bottleneckCityIdx*/, const DefenseMap& /*defenseMap*/) {
    return {};
}

bool MilitaryAI::evaluateCapitalRelocation(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/, int /*day*/) {
    return false;
}

std::set<int> MilitaryAI::evaluateStrategicRetreat(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/) {
    return {};
}

std::set<int> MilitaryAI::scheduleReliefRotation(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/,
                                                 DefenseMap& /*defenseMap*/, const std::set<int>& /*abandonedCities*/) {
    return {};
}

void MilitaryAI::scheduleEmergencyReinforcement(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/,
                                                DefenseMap& /*defenseMap*/, const std::set<int>& /*abandonedCities*/) {}

int MilitaryAI::evaluateOffensiveCompression(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/,
                                             const DefenseMap& /*defenseMap*/) {
    return 0;
}

void MilitaryAI::scheduleSupplyRotation(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/,
                                        const DefenseMap& /*defenseMap*/, const std::set<int>& /*relievedOfficerIds*/) {}

void MilitaryAI::deployResidualForces(const Faction& /*faction*/, const SituationSnapshot& /*snapshot*/,
                                      const DefenseMap& /*defenseMap*/, std::set<int>& /*committedOfficerIds*/,
                                      const std::set<int>& /*abandonedCities*/) {}

}  // namespace th
