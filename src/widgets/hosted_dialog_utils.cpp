/*
 * Each call looks up the registered GameState afresh and caches nothing; with no state registered,
 * both answer false.
 */
#include "widgets/hosted_dialog_utils.hpp"

#include "core/service_registry.hpp"
#include "models/game_state.hpp"

namespace th {

bool HostedDialogUtils::isHostedPlayerMode() {
    auto state = serviceRegistry().find<GameState>();
    if (!state) return false;
    // A player faction missing from the AI map counts as human-played.
    auto it = state->factionAIEnabled.find(state->selectedFactionId);
    return it != state->factionAIEnabled.end() && it->second;
}

bool HostedDialogUtils::isAllAIMode() {
    auto state = serviceRegistry().find<GameState>();
    return state && state->isAllAIMode();
}

}  // namespace th
