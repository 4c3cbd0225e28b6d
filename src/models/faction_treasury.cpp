/*
 * Provides helpers that each return a changed copy of a Faction: funds moved within
 * 0..maxFactionFunds, or one troop type's reserve raised or drawn down. reserveOf picks that
 * type's reserve field inside the copy.
 */
#include "models/faction_treasury.hpp"

#include "models/army.hpp"
#include "utils/num.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace th {

namespace {

// Points into the caller's copy, so writing through it changes the faction being returned. An
// unknown type gives null, which both callers treat as no change.
int* reserveOf(Faction& f, std::string_view troopType) {
    if (troopType == troop_type::cavalry) return &f.reserveCavalry;
    if (troopType == troop_type::archer) return &f.reserveArcher;
    if (troopType == troop_type::spearman) return &f.reserveSpearman;
    return nullptr;
}

}  // namespace

Faction updateFunds(const Faction& faction, int delta) {
    Faction f = faction;
    // Summed in 64 bits and then clamped. For example, 5 funds with delta -20 gives 0, not -15.
    f.funds = clampInt(std::int64_t{faction.funds} + delta, 0, maxFactionFunds);
    return f;
}

Faction addReserveTroops(const Faction& faction, std::string_view troopType, int amount) {
    Faction f = faction;
    int* reserve = reserveOf(f, troopType);
    if (amount <= 0 || !reserve) return f;
    // No cap by the rules; only the integer range bounds it, so a huge sum cannot wrap negative.
    *reserve = clampInt(std::int64_t{*reserve} + amount, std::numeric_limits<int>::min(),
                        std::numeric_limits<int>::max());
    return f;
}

ReserveTake consumeReserveTroops(const Faction& faction, std::string_view troopType, int amount) {
    Faction f = faction;
    int* reserve = reserveOf(f, troopType);
    if (amount <= 0 || !reserve) return {0, std::move(f)};
    // Never takes more than is held, and nothing from a negative reserve. For example, reserve 30
    // and amount 50 takes 30 and leaves 0; reserve -5 takes 0 and stays -5.
    const int taken = std::clamp(amount, 0, std::max(*reserve, 0));
    *reserve -= taken;
    return {taken, std::move(f)};
}

}  // namespace th
