/*
 * Answers diplomatic questions for the player's faction, or judges the player's own proposal from
 * the other side. Each check passes both factions to DiplomacyAI and compares the resulting
 * desirability with a fixed threshold. Every check returns false when either faction is missing
 * from the state, and a value equal to the threshold also counts as no.
 */
#include "services/ai/player_answers.hpp"

#include "models/game_state.hpp"
#include "services/ai/diplomacy_ai.hpp"

namespace th {

PlayerAnswers::PlayerAnswers(std::shared_ptr<GameState> gameState, const DiplomacyAI& diplomacy)
    : m_gameState(std::move(gameState)), m_diplomacy(diplomacy) {}

bool PlayerAnswers::decideWarRequestForPlayer(int targetFactionId) const {
    const auto player = m_gameState->factions.find(m_gameState->selectedFactionId);
    const auto target = m_gameState->factions.find(targetFactionId);
    if (player == m_gameState->factions.end() || target == m_gameState->factions.end()) return false;
    // The manager itself always plays at the hard level, whatever the factions' own levels.
    return m_diplomacy.evaluateWarDesirability(player->second, target->second,
                                               AIDifficultyConfig::getConfig(AIDifficulty::hard),
                                               AIPersonalityConfig::forPersonality(player->second.aiPersonality)) >
           warThreshold;
}

bool PlayerAnswers::decidePeaceRequestForPlayer(int otherFactionId) const {
    const auto player = m_gameState->factions.find(m_gameState->selectedFactionId);
    const auto other = m_gameState->factions.find(otherFactionId);
    if (player == m_gameState->factions.end() || other == m_gameState->factions.end()) return false;
    // The player's faction is the judging side here.
    return m_diplomacy.evaluatePeaceDesirability(player->second, other->second) > peaceThreshold;
}

bool PlayerAnswers::evaluatePlayerPeaceRequest(int otherFactionId) const {
    const auto player = m_gameState->factions.find(m_gameState->selectedFactionId);
    const auto other = m_gameState->factions.find(otherFactionId);
    if (player == m_gameState->factions.end() || other == m_gameState->factions.end()) return false;
    // The arguments are swapped compared with decidePeaceRequestForPlayer: the other faction
    // judges peace with the player.
    return m_diplomacy.evaluatePeaceDesirability(other->second, player->second) > peaceThreshold;
}

}  // namespace th
