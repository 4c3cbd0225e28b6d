#pragma once

#include <string>
#include <vector>

namespace th {

class GameState;

/// Checks the rules a game state keeps between two steps of the game and returns one readable line per
/// broken rule, in map order; empty when the state is sound. Checked:
/// - every record sits under its own key, and every id in the state names an existing record (officer
///   and city states, owners, relations, diplomat postings, AI switches, the capital of a faction with
///   cities); ids of factions that may be gone by design are not checked (the player's faction after
///   its defeat, a captive's former faction, a pending officer's future lord);
/// - no officer is garrisoned in two cities or twice in one;
/// - an officer in a city's garrison list serves there: he is employed, of the owner's faction, located
///   in that city, and either on standby or garrisoned (on expedition with an army, no target and no
///   route). An officer located in a city without being listed is a non-garrison officer and allowed;
/// - no negative troops (cities and army formations), funds (nor funds above the cap) or reserves;
/// - a captive has a captor and holds no army, city or march.
std::vector<std::string> checkGameStateInvariants(const GameState& state);

}  // namespace th
