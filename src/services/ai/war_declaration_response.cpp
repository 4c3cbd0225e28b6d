/*
 * Gives the attacker and then the defender an immediate diplomacy turn followed by a military
 * turn, each awaited before the next begins. The coroutine holds only a weak reference to a shared
 * flag owned by this object, so once the object is destroyed, the checks between turns end the
 * handler.
 */
#include "services/ai/war_declaration_response.hpp"

#include "models/game_state.hpp"

#include <array>

namespace th {

WarDeclarationResponse::WarDeclarationResponse(std::shared_ptr<GameState> gameState, DiplomacyTurn diplomacy,
                                               MilitaryTurn military)
    : m_gameState(std::move(gameState)), m_diplomacy(std::move(diplomacy)), m_military(std::move(military)) {}

WarDeclarationResponse::~WarDeclarationResponse() { *m_alive = false; }

async::Task<void> WarDeclarationResponse::handleWarDeclared(int attackerId, int defenderId, int day) {
    if (!m_gameState->factions.contains(attackerId) || !m_gameState->factions.contains(defenderId)) co_return;
    // After the owner and its flag are destroyed, lock returns empty and the next check ends the
    // coroutine.
    const std::weak_ptr<bool> alive = m_alive;
    const std::array<int, 2> sides{attackerId, defenderId};
    for (const int side : sides) {
        if (!alive.lock()) co_return;
        GameState& state = *m_gameState;
        // The player's faction takes part only when factionAIEnabled holds a true entry for it; a
        // missing entry counts as disabled.
        if (side == state.selectedFactionId) {
            const auto entry = state.factionAIEnabled.find(side);
            if (entry == state.factionAIEnabled.end() || !entry->second) continue;
        }
        const auto record = state.factions.find(side);
        if (record == state.factions.end()) continue;
        const Faction faction = record->second;

        // Copies: the turns may outlive this object, which is checked again after each.
        const DiplomacyTurn diplomacy = m_diplomacy;
        const MilitaryTurn military = m_military;
        if (diplomacy) {
            async::Task<void> turn = diplomacy(faction, day);
            co_await turn;
        }
        if (!alive.lock()) co_return;
        if (military) {
            // Exceptions from the military turn are swallowed per side; exceptions from the
            // diplomacy turn propagate and end the handler.
            try {
                async::Task<void> turn = military(faction, faction.aiDifficulty, day);
                co_await turn;
            } catch (...) {
                // One side's failed military turn leaves the other side's turns to run.
            }
        }
    }
}

}  // namespace th
