/*
 * Passes one AI day's result to the map and the march queue: changed cities get their markers
 * refreshed, and queued orders are handed over only when cities changed and marches are pending.
 */
#include "core/ai_daily_relay.hpp"

#include "core/march_map_world.hpp"
#include "models/game_state.hpp"

namespace th {

bool relayAiDailyUpdate(const AiDailyUpdateEvent& event, const GameState& state, MarchMapWorld* world,
                        const std::function<void()>& handOverQueuedOrders) {
    // An empty change list returns before the pending-march check, so queued orders wait even when
    // marches are pending.
    if (event.changedCities.empty()) return false;
    if (world) {
        for (int idx : event.changedCities) {
            auto it = state.cityStates.find(idx);
            // Indices missing from cityStates are skipped without error.
            if (it != state.cityStates.end()) world->updateCityState(it->second);
        }
    }
    if (!event.hasPendingMarches) return false;
    if (handOverQueuedOrders) handOverQueuedOrders();
    return true;
}

}  // namespace th
