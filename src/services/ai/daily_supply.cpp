/*
 * Runs the daily capital check and the daily army supply of factions against the game state.
 * checkAndUpdateAllCapitals hands to FactionAIManager only those factions that hold cities but
 * lack an owned capital. processDailySupply times itself under "supply_processing" and finds the
 * capital's city index by name. It then walks the faction's garrisoned armies: those in the
 * capital are refilled from a working copy of the reserves, and every army gains morale. Each
 * changed army and the new reserves are written back to the state as it goes.
 */
#include "services/ai/daily_supply.hpp"

#include <string>

#include "models/ai_logger.hpp"
#include "models/game_state.hpp"
#include "services/ai/ai_performance_monitor.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/army_supply_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

// A formation below this many soldiers counts as needing supply.
constexpr int fullFormation = 1000;
constexpr int maxMorale = 200;
// Morale rises by 8 a day up to 200: 195 becomes 200.
constexpr int dailyMoraleGain = 8;

bool needsSupply(const Army& army) {
    return army.mainForce < fullFormation || army.vanguard < fullFormation || army.leftWing < fullFormation ||
           army.rightWing < fullFormation || army.leftReserve < fullFormation || army.rightReserve < fullFormation;
}

// Compares the simplified city name only among cities this faction holds.
bool ownsCityNamed(const GameState& state, int factionId, const std::string& name) {
    for (const auto& [idx, cityState] : state.cityStates) {
        if (cityState.factionId != factionId) continue;
        const auto city = state.cities.find(idx);
        if (city != state.cities.end() && city->second.nameSimp == name) return true;
    }
    return false;
}

}  // namespace

void checkAndUpdateAllCapitals(GameState& state, const std::vector<Faction>& factions) {
    for (const Faction& faction : factions) {
        // A faction with no cities has nothing to make its capital.
        if (state.getCityCountForFaction(faction.id) == 0) continue;
        if (!faction.capital.empty() && ownsCityNamed(state, faction.id, faction.capital)) continue;
        FactionAIManager::checkAndUpdateCapital(faction, state);
    }
}

std::set<int> processDailySupply(GameState& state, const ArmySupplyService& supply, AIPerformanceMonitor& monitor,
                                 const Faction& faction) {
    const std::string operation = monitor.startOperation("supply_processing", std::to_string(faction.id));
    std::set<int> changed;
    try {
        const auto held = state.factions.find(faction.id);
        // Prefers the state's current record over the passed-in copy.
        const Faction start = held != state.factions.end() ? held->second : faction;

        std::optional<int> capitalIdx;
        if (!start.capital.empty()) {
            for (const auto& [idx, city] : state.cities) {
                if (city.nameSimp == start.capital) {
                    capitalIdx = idx;
                    break;
                }
            }
        }
        // An empty capital name or one matching no city ends the day's supply with an empty set,
        // after stopping the timer.
        if (!capitalIdx) {
            monitor.stopOperation(operation);
            return changed;
        }

        // Ids are gathered first so that the writes to officer states below do not happen while
        // iterating that map. Only officers with an army, in a city and not marching qualify.
        std::vector<int> garrisoned;
        for (const auto& [id, officer] : state.officerStates)
            if (officer.factionId == faction.id && officer.army && officer.cityIdx && !officer.targetCityIdx)
                garrisoned.push_back(id);

        Faction working = start;
        for (const int officerId : garrisoned) {
            const auto it = state.officerStates.find(officerId);
            // Looked up again because earlier writes may have changed or removed the record.
            if (it == state.officerStates.end() || !it->second.army) continue;
            const OfficerState officer = it->second;
            Army army = *officer.army;
            bool armyChanged = false;
            if (*officer.cityIdx == *capitalIdx && needsSupply(army) &&
                static_cast<long long>(working.reserveCavalry) + working.reserveArcher + working.reserveSpearman > 0) {
                const SupplyResult result = supply.supplyArmy(army, working);
                // The supply result is taken only if at least one soldier was supplied.
                if (result.cavalrySupplied + result.archerSupplied + result.spearmanSupplied >= 1) {
                    army = result.army;
                    working = result.faction;
                    armyChanged = true;
                }
            }
            if (army.morale < maxMorale) {
                army = army.copyWith({.morale = std::min(army.morale + dailyMoraleGain, maxMorale)});
                armyChanged = true;
            }
            if (armyChanged) {
                state.updateOfficerState(officer.copyWith({.army = army}));
                changed.insert(*officer.cityIdx);
            }
            // Once the reserves have moved, they are merged into the state's present record. The
            // write happens only when that record differs, leaving other fields as the state has
            // them.
            if (working != start) {
                // Only the reserves move here: everything else comes from the record held now.
                const auto now = state.factions.find(faction.id);
                if (now != state.factions.end() && now->second != working) {
                    working = now->second.copyWith({.reserveCavalry = working.reserveCavalry,
                                                    .reserveArcher = working.reserveArcher,
                                                    .reserveSpearman = working.reserveSpearman});
                    state.updateFaction(working);
                }
            }
        }
        monitor.stopOperation(operation);
    } catch (...) {
        monitor.stopOperation(operation);
        logger().w("每日补给失败 (势力 " + std::to_string(faction.id) + "): " + describeError(std::current_exception()));
        // What was written before the failure stays in the state; only the returned set is empty.
        return {};
    }
    return changed;
}

}  // namespace th
