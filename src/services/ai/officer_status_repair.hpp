#pragma once

namespace th {

class GameState;

/// Brings officer records and city garrison lists back into agreement before the computer plans:
/// a faction's officer is never free; a homeless employed officer (not a diplomat) goes to his
/// faction's capital, else its first city; a garrison list holds only officers with an army of the
/// city's owner; a garrisoned officer is listed in his own city and in no other. Synchronous.
void fixOfficerStatusInconsistency(GameState& state);

}  // namespace th
