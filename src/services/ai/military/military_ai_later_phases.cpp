// Offensive compression is planned in its own unit; the turn reaches it through this member.
#include "services/ai/military/military_ai.hpp"

#include "models/game_state.hpp"
#include "services/ai/military/offensive_compression.hpp"

namespace th {

int MilitaryAI::evaluateOffensiveCompression(const Faction& faction, const SituationSnapshot& snapshot,
                                             const DefenseMap& defenseMap) {
    return runOffensiveCompression(*this, *m_gameState, m_pendingMarches, faction, snapshot, defenseMap);
}

}  // namespace th
