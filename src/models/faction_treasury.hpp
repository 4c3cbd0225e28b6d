#pragma once

#include "models/faction.hpp"

#include <string_view>

namespace th {

/// Highest treasury a faction can hold.
inline constexpr int maxFactionFunds = 999999999;

/// What consumeReserveTroops took and the faction left behind.
struct ReserveTake {
    int taken = 0;
    Faction faction;
};

/// The faction with its funds moved by delta, kept within 0..maxFactionFunds.
Faction updateFunds(const Faction& faction, int delta);
/// The faction with the reserve of that troop type ("cavalry", "archer", "spearman") raised by amount;
/// unchanged when amount is not positive or the type is none of the three.
Faction addReserveTroops(const Faction& faction, std::string_view troopType, int amount);
/// Takes up to amount troops of that type from the reserve; (0, unchanged) when amount is not positive
/// or the type is none of the three.
ReserveTake consumeReserveTroops(const Faction& faction, std::string_view troopType, int amount);

}  // namespace th
