/*
 * Settles a faction's month. Each city's output comes from its productivity and rise rate and is
 * split into cavalry, archers and spearmen by map region. The totals are raised by the
 * difficulty's production bonus, and upkeep on troops and employed officers is taken from the
 * income. Funds and the three reserves are written back in one record. That record is read from
 * the game state, not from the argument.
 */
#include "services/ai/economy_ai.hpp"

#include <algorithm>
#include <cstdint>

#include "models/faction_treasury.hpp"
#include "models/game_state.hpp"
#include "utils/num.hpp"

namespace th {

EconomyAI::EconomyAI(std::shared_ptr<GameState> gameState) : m_gameState(std::move(gameState)) {}

MapRegion EconomyAI::regionOf(const City& city) {
    // Cities with y of 120 or more are southern, split into east and west at x=191. Every other
    // city is northern.
    if (city.y >= 120) return city.x >= 191 ? MapRegion::southeast : MapRegion::southwest;
    return MapRegion::north;
}

std::pair<double, double> EconomyAI::regionRatios(MapRegion region) {
    switch (region) {
        case MapRegion::north: return {0.4, 0.3};
        case MapRegion::southwest: return {0.3, 0.4};
        case MapRegion::southeast: return {0.3, 0.3};
    }
    // Reached only by a value outside the three enumerators, which is treated as north.
    return {0.4, 0.3};
}

async::Task<void> EconomyAI::processMonthlyProduction(Faction faction, AIDifficulty difficulty) {
    GameState& state = *m_gameState;
    const auto cities = state.getCitiesWithStateForFaction(faction.id);
    // A faction with no cities, or one no longer in the game state, is left untouched.
    if (cities.empty()) return async::ready();
    const auto held = state.factions.find(faction.id);
    if (held == state.factions.end()) return async::ready();
    const Faction current = held->second;

    // Reserves are read before this month's conscripts are added, so upkeep is charged only on
    // troops already held.
    const std::int64_t reserves = static_cast<std::int64_t>(current.reserveCavalry) + current.reserveArcher +
                                  current.reserveSpearman;
    std::int64_t income = 0, cavalry = 0, archers = 0, spearmen = 0, garrison = 0;
    for (const auto& [city, cityState] : cities) {
        // riseRate is a percentage, and the multiplier is floored at 0. For example, productivity
        // 1000 with riseRate 20 gives output 120, which a northern city splits as 48 cavalry, 36
        // archers and 36 spearmen.
        const double multiplier = std::max(0.0, 1.0 + cityState.riseRate / 100.0);
        const int output = roundToInt(cityState.productivity * 0.1 * multiplier);
        const auto [cavalryShare, archerShare] = regionRatios(regionOf(city));
        const int cityCavalry = roundToInt(cavalryShare * output);
        const int cityArchers = roundToInt(output * archerShare);
        income += output;
        cavalry += cityCavalry;
        archers += cityArchers;
        // Spearmen take the remainder, so the three troop types always add up to the city's output
        // despite rounding.
        spearmen += output - cityCavalry - cityArchers;
        garrison += cityState.troops;
    }
    const double bonus = AIDifficultyConfig::getConfig(difficulty).productionBonus;
    // The bonus raises income and conscripts but not upkeep. Each total is rounded on its own.
    if (bonus > 0) {
        const auto scale = [bonus](std::int64_t v) { return roundToInt<std::int64_t>(static_cast<double>(v) * (1 + bonus)); };
        income = scale(income);
        cavalry = scale(cavalry);
        archers = scale(archers);
        spearmen = scale(spearmen);
    }
    std::int64_t officers = 0;
    for (const auto& [id, officerState] : state.officerStates)
        if (officerState.factionId == faction.id && officerState.employmentStatus == OfficerEmploymentStatus::employed)
            ++officers;
    // Upkeep is 1% of reserves and garrisons plus 50 per employed officer. For example, 20,000
    // troops and 6 officers cost 200 + 300 = 500.
    const std::int64_t upkeep = roundToInt<std::int64_t>(static_cast<double>(reserves + garrison) * 0.01) + 50 * officers;

    // Net income can be negative, which lowers funds. The int64 totals are passed through
    // clampToInt before each update.
    Faction updated = updateFunds(current, clampToInt(income - upkeep));
    updated = addReserveTroops(updated, troop_type::cavalry, clampToInt(cavalry));
    updated = addReserveTroops(updated, troop_type::archer, clampToInt(archers));
    updated = addReserveTroops(updated, troop_type::spearman, clampToInt(spearmen));
    state.updateFaction(updated);
    return async::ready();
}

}  // namespace th
