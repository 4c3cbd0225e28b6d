/*
 * Tells whether the computer plays the player's faction or every faction, either for a given game
 * state or for the one in the service registry, giving false when none is registered.
 */
#include "services/ai/hosted_dialog_utils.hpp"

#include "events/service_registry.hpp"
#include "models/game_state.hpp"

namespace th {

bool HostedDialogUtils::isHostedPlayerMode() {
    const auto state = serviceRegistry().find<GameState>();
    return state && isHostedPlayerMode(*state);
}

bool HostedDialogUtils::isAllAIMode() {
    const auto state = serviceRegistry().find<GameState>();
    return state && isAllAIMode(*state);
}

bool HostedDialogUtils::isHostedPlayerMode(const GameState& state) {
    // A faction missing from factionAIEnabled counts as played by a person.
    const auto entry = state.factionAIEnabled.find(state.selectedFactionId);
    return entry != state.factionAIEnabled.end() && entry->second;
}

bool HostedDialogUtils::isAllAIMode(const GameState& state) { return state.isAllAIMode(); }

}  // namespace th
