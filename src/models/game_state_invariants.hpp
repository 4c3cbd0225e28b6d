#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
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

/// A garrison entry the game's next day clears: an officer listed in a city he no longer serves (located
/// elsewhere or nowhere, on civil affairs or diplomacy, not employed, of another faction than the owner).
/// The orders leave such entries until then, so a save may hold them; a load drops them before it checks.
/// Entries of officers without a state, and of officers who still serve (repeated or not), are kept.
/// Returns the entries dropped, as (city index, officer id), in city and list order.
std::vector<std::pair<int, int>> clearLeftGarrisonEntries(GameState& state);

/// An employed officer on expedition with neither an army nor a queued march order belongs to no march
/// and no garrison, and no order can reach him. The day's repairs may leave one so for the day he became
/// so; one still so at the next day's check is reported, with the day since which he has been stranded.
class StrandedExpeditionWatch {
public:
    /// `hasQueuedMarch` tells whether a march order waits for the officer.
    std::vector<std::string> check(const GameState& state, int day,
                                   const std::function<bool(int officerId)>& hasQueuedMarch);

private:
    std::map<int, int> m_strandedSince;  ///< officer id -> first day found stranded
};

}  // namespace th
