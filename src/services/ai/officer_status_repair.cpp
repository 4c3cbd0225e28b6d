/*
 * Brings officer records and city garrison lists into agreement in four passes over a GameState.
 * First, a faction's free officers become employed, and employed non-diplomats with neither a city
 * nor a target get a home city. Second, those corrections are written back after the scan. Third,
 * garrison entries without an army or belonging to the wrong owner are dropped. Fourth, armed,
 * stationed officers missing from their city's list are added there and removed from every other
 * list. Each pass gathers its changes before applying them, so no map is edited while it is being
 * iterated, and the home city is looked up once per faction.
 */
#include "services/ai/officer_status_repair.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "models/game_state.hpp"

namespace th {

namespace {

/// The faction's capital city, else its first city state; none when it has neither.
std::optional<int> homeCityOf(const GameState& state, int factionId) {
    // The capital is matched by comparing each city's nameSimp with the faction's capital text; an
    // empty capital goes straight to the first city state the faction owns, in cityStates order.
    const auto faction = state.factions.find(factionId);
    if (faction != state.factions.end() && !faction->second.capital.empty()) {
        for (const auto& [idx, city] : state.cities)
            if (city.nameSimp == faction->second.capital) return idx;
    }
    for (const auto& [idx, cityState] : state.cityStates)
        if (cityState.factionId == factionId) return idx;
    return std::nullopt;
}

}  // namespace

void fixOfficerStatusInconsistency(GameState& state) {
    // 1. Employment and station.
    tsl::ordered_map<int, OfficerState> corrected;
    tsl::ordered_map<int, std::optional<int>> homes;
    for (const auto& [id, original] : state.officerStates) {
        OfficerState officer = original;
        // The employed copy feeds the next check, so a free officer with no city gets both
        // corrections in one pass.
        if (officer.factionId && officer.employmentStatus == OfficerEmploymentStatus::free) {
            officer = officer.copyWith({.employmentStatus = OfficerEmploymentStatus::employed});
            corrected[id] = officer;
        }
        if (officer.factionId && officer.employmentStatus == OfficerEmploymentStatus::employed &&
            officer.taskStatus != OfficerTaskStatus::diplomacy && !officer.cityIdx && !officer.targetCityIdx) {
            auto home = homes.find(*officer.factionId);
            // Caches the lookup per faction, a nullopt result included, so a faction without
            // cities is searched only once.
            if (home == homes.end()) home = homes.emplace(*officer.factionId, homeCityOf(state, *officer.factionId)).first;
            // Overwrites any entry from the first correction with the copy that carries both
            // changes.
            if (home->second) corrected[id] = officer.copyWith({.cityIdx = *home->second});
        }
    }
    // 2. Write-back.
    for (const auto& [id, officer] : corrected) state.officerStates[id] = officer;

    // 3. Stale garrison entries.
    std::vector<std::pair<int, int>> stale;
    for (const auto& [cityIdx, cityState] : state.cityStates) {
        for (const int officerId : cityState.officers) {
            const auto officer = state.officerStates.find(officerId);
            // An entry survives only when the officer exists and has an army and, in an owned
            // city, belongs to the owner; a city without an owner keeps any armed officer.
            const bool keep = officer != state.officerStates.end() && officer->second.army &&
                              (!cityState.factionId || officer->second.factionId == cityState.factionId);
            if (!keep) stale.emplace_back(cityIdx, officerId);
        }
    }
    // Removal waits until after the scan because removeOfficerFromCity edits the lists being
    // iterated.
    for (const auto& [cityIdx, officerId] : stale) state.removeOfficerFromCity(cityIdx, officerId);

    // 4. Missing garrison entries.
    std::vector<std::pair<int, int>> missing;
    for (const auto& [id, officer] : state.officerStates) {
        // Officers on the march (with a target) and officers not employed are left as they are.
        if (!officer.army || !officer.cityIdx || officer.targetCityIdx ||
            officer.employmentStatus != OfficerEmploymentStatus::employed)
            continue;
        const auto cityState = state.cityStates.find(*officer.cityIdx);
        if (cityState == state.cityStates.end()) continue;
        if (cityState->second.factionId && cityState->second.factionId != officer.factionId) continue;
        const auto& listed = cityState->second.officers;
        if (std::find(listed.begin(), listed.end(), id) == listed.end()) missing.emplace_back(*officer.cityIdx, id);
    }
    for (const auto& [cityIdx, officerId] : missing) {
        std::vector<int> elsewhere;
        for (const auto& [otherIdx, other] : state.cityStates) {
            if (otherIdx == cityIdx) continue;
            if (std::find(other.officers.begin(), other.officers.end(), officerId) != other.officers.end())
                elsewhere.push_back(otherIdx);
        }
        // Removing him from the other lists first leaves him listed in exactly one city.
        for (const int otherIdx : elsewhere) state.removeOfficerFromCity(otherIdx, officerId);
        state.addOfficerToCity(cityIdx, officerId);
    }
}

}  // namespace th
