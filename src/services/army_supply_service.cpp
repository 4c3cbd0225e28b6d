/*
 * Refills an army's six formations from the faction's reserves. It first totals current and
 * standard troops per type, then takes each type's shortfall from that type's reserve through
 * consumeReserveTroops. The troops taken are then handed, in formation order, to the
 * under-strength formations of that type. A formation whose type text is not one of the three
 * known texts is neither counted nor filled.
 */
#include "services/army_supply_service.hpp"

#include "models/faction_treasury.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace th {

namespace {

constexpr std::array<std::string_view, 3> kTypes{troop_type::cavalry, troop_type::archer, troop_type::spearman};

/// Position of an English type text in kTypes; -1 for any other text (Chinese labels included).
int typeIndex(std::string_view text) {
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (text == kTypes[i]) return static_cast<int>(i);
    return -1;
}

struct FormationSlot {
    int* troops;
    const std::string* type;
};

// The slots point into the given army, so writes through a slot change that army; the array must
// not outlive it.
std::array<FormationSlot, 6> slotsOf(Army& a) {
    return {{{&a.mainForce, &a.mainForceType},
             {&a.vanguard, &a.vanguardType},
             {&a.leftWing, &a.leftWingType},
             {&a.rightWing, &a.rightWingType},
             {&a.leftReserve, &a.leftReserveType},
             {&a.rightReserve, &a.rightReserveType}}};
}

}  // namespace

SupplyResult ArmySupplyService::supplyArmy(const Army& army, const Faction& faction) const {
    Army work = army;
    std::array<std::int64_t, 3> current{};
    std::array<std::int64_t, 3> standard{};
    for (const FormationSlot& slot : slotsOf(work)) {
        const int t = typeIndex(*slot.type);
        if (t < 0) continue;
        current[t] += *slot.troops;
        // Every formation of a type adds 1000 to that type's standard, whatever its current
        // troops.
        standard[t] += standardFormationTroops;
    }

    std::array<int, 3> need{};
    std::array<int, 3> supplied{};
    Faction left = faction;
    for (std::size_t t = 0; t < kTypes.size(); ++t) {
        // A type above its standard needs 0. Example: cavalry formations of 1200 and 500 give a
        // standard of 2000 and a current of 1700, so 300 are needed, and all 300 go to the 500
        // formation.
        need[t] = static_cast<int>(std::max<std::int64_t>(0, standard[t] - current[t]));
        // Each take works on the faction left by the previous one, so the result reflects all
        // three reductions.
        ReserveTake take = consumeReserveTroops(left, kTypes[t], need[t]);
        supplied[t] = take.taken;
        left = std::move(take.faction);
    }

    for (std::size_t t = 0; t < kTypes.size(); ++t) {
        int remaining = supplied[t];
        for (const FormationSlot& slot : slotsOf(work)) {
            if (remaining <= 0) break;
            if (typeIndex(*slot.type) != static_cast<int>(t) || *slot.troops >= standardFormationTroops) continue;
            const int add = std::min(remaining, standardFormationTroops - *slot.troops);
            *slot.troops += add;
            remaining -= add;
        }
    }

    SupplyResult result;
    result.cavalrySupplied = supplied[0];
    result.archerSupplied = supplied[1];
    result.spearmanSupplied = supplied[2];
    result.army = std::move(work);
    result.faction = std::move(left);
    // True only when every type got exactly what it needed, types that needed nothing included.
    result.isFullySupplied = supplied == need;
    return result;
}

double ArmySupplyService::calculateLossRate(const Army& army) const {
    // Example: 4500 troops give 1 − 4500/6000 = 0.25.
    return 1.0 - static_cast<double>(army.totalTroops()) / standardArmyTroops;
}

}  // namespace th
