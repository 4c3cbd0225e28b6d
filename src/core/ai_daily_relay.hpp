#pragma once

#include <functional>

#include "events/game_events.hpp"

namespace th {

class GameState;
class MarchMapWorld;

/// Hands one day of the computer opponent to the map and to the march orders; the map screen and the
/// headless game both relay through it. A day that changed no city hands over nothing: its queued orders
/// wait in the queue for the next day that does. Otherwise the changed cities' markers are refreshed
/// (`world` may be null: no map yet) and, when orders are queued, `handOverQueuedOrders` runs.
/// Returns whether the orders were handed over.
bool relayAiDailyUpdate(const AiDailyUpdateEvent& event, const GameState& state, MarchMapWorld* world,
                        const std::function<void()>& handOverQueuedOrders);

}  // namespace th
