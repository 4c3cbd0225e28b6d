#pragma once

#include <set>
#include <vector>

namespace th {

class GameState;
class ArmySupplyService;
class AIPerformanceMonitor;
struct Faction;

/// Gives every faction in the list that holds cities a valid capital (the best of its cities) when its
/// capital is unset or no longer its own; the records are the day's start-of-day records.
void checkAndUpdateAllCapitals(GameState& state, const std::vector<Faction>& factions);

/// Refills the faction's armies garrisoned in its capital from its reserves and raises the morale of all
/// its garrisoned armies by 8 (up to 200). Reads and writes the faction record the game state holds at
/// each write. Returns the cities whose garrisoned armies changed; a failure ends the faction's supply
/// for the day with an empty set (what was already written stays).
std::set<int> processDailySupply(GameState& state, const ArmySupplyService& supply, AIPerformanceMonitor& monitor,
                                 const Faction& faction);

}  // namespace th
