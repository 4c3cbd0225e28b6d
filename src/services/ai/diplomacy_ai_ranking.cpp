// Ranking of adjacent factions into tiers, and the tracking of each faction's expansion.
#include "services/ai/diplomacy_ai.hpp"

#include "models/game_state.hpp"

#include <algorithm>

namespace th {

// Power counts each city as 0.6 and each 10,000 troops as 0.4. For example, 5 cities and 30,000
// troops give 3.0 + 1.2 = 4.2.
double DiplomacyAI::calculateFactionPower(const Faction& faction) const {
    return getFactionCityCount(faction.id) * 0.6 + static_cast<double>(getFactionTotalTroops(faction)) / 10000.0 * 0.4;
}

std::vector<FactionRanking> DiplomacyAI::rankAdjacentFactions(const Faction& faction) const {
    // Own power is floored at 0.01 so that powerRatio never divides by zero, even for a faction
    // with no cities and no troops.
    const double own = std::max(calculateFactionPower(faction), 0.01);
    std::vector<FactionRanking> list;
    for (const auto& [id, other] : m_gameState->factions) {
        if (id == faction.id || getFactionCityCount(id) < 1 || !areFactionsAdjacent(faction.id, id)) continue;
        const double power = calculateFactionPower(other);
        list.push_back({.faction = other, .tier = FactionTier::diplomacy, .power = power, .powerRatio = power / own});
    }
    if (list.empty()) return list;
    // Strongest first. The stable sort keeps the map's id order among neighbours of equal power.
    std::stable_sort(list.begin(), list.end(),
                     [](const FactionRanking& a, const FactionRanking& b) { return a.power > b.power; });

    const int N = static_cast<int>(list.size());
    const int n = countFactionsWithCities();
    // A lone neighbour is a threat only when strictly stronger, so equal power counts as prey.
    if (N == 1) {
        list[0] = list[0].copyWithTier(list[0].powerRatio > 1 ? FactionTier::threat : FactionTier::prey);
        return list;
    }
    // With two neighbours, the stronger one is a threat at a ratio of 1 or more. In that case the
    // weaker one stays diplomacy only while more than four factions hold cities. If even the
    // stronger is weaker than us, both are prey.
    if (N == 2) {
        if (list[0].powerRatio >= 1) {
            list[0] = list[0].copyWithTier(FactionTier::threat);
            list[1] = list[1].copyWithTier(n > 4 ? FactionTier::diplomacy : FactionTier::prey);
        } else {
            list[0] = list[0].copyWithTier(FactionTier::prey);
            list[1] = list[1].copyWithTier(FactionTier::prey);
        }
        return list;
    }
    // Top and bottom each take about a third, and the clamps always leave at least one neighbour
    // in the middle. N=3 gives 1/1/1; N=7 gives f=2, top 2, bottom clamp(2,1,4)=2, and 3 in the
    // middle.
    const int f = N / 3;
    const int top = std::clamp(f, 1, N - 2);
    const int bottom = std::clamp(f, 1, N - top - 1);
    for (int i = 0; i < N; ++i) {
        FactionTier tier = FactionTier::diplomacy;
        if (i < top)
            tier = list[i].powerRatio >= 1 ? FactionTier::threat : FactionTier::diplomacy;
        else if (i >= N - bottom)
            tier = n > 4 && list[i].powerRatio > 1 ? FactionTier::diplomacy : FactionTier::prey;
        list[i] = list[i].copyWithTier(tier);
    }
    return list;
}

// Only a new peak city count moves lastExpansionDay, so losing cities and retaking them up to the
// old peak does not count as expansion.
void DiplomacyAI::updateExpansionTracking(const Faction& faction, int day) {
    const int cities = getFactionCityCount(faction.id);
    const auto peak = peakCityCount.find(faction.id);
    if (peak != peakCityCount.end() && peak->second >= cities) return;
    peakCityCount[faction.id] = cities;
    lastExpansionDay[faction.id] = day;
}

// Idle days since the last new peak map to 0.9 at 90, 0.75 at 180 and 0.6 at 270. For example, a
// last expansion on day 100 read on day 300 gives 200 idle days and 0.75. An untracked faction
// gets 1.0.
double DiplomacyAI::getExpansionPressureDiscount(const Faction& faction, int day) const {
    const auto last = lastExpansionDay.find(faction.id);
    if (last == lastExpansionDay.end()) return 1.0;
    const int idle = day - last->second;
    if (idle >= 270) return 0.6;
    if (idle >= 180) return 0.75;
    if (idle >= 90) return 0.9;
    return 1.0;
}

}  // namespace th
