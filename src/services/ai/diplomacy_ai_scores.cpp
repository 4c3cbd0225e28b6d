// War and peace desirability and the measures behind them: city counts, total troops, adjacency.
#include "services/ai/diplomacy_ai.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <cmath>

namespace th {

namespace {

/// A city count as a divisor: 1..999.
double cityDivisor(int count) { return std::clamp(count, 1, 999); }
/// A troop total as a divisor: 1..999999.
double troopDivisor(std::int64_t troops) { return static_cast<double>(std::clamp<std::int64_t>(troops, 1, 999999)); }

}  // namespace

int DiplomacyAI::getFactionCityCount(int factionId) const { return m_gameState->getCityCountForFaction(factionId); }

// Widening the first reserve to int64 makes the whole sum int64. Troops of every army led by an
// officer of the faction are added to the three reserve pools.
std::int64_t DiplomacyAI::getFactionTotalTroops(const Faction& faction) const {
    std::int64_t total = std::int64_t{faction.reserveCavalry} + faction.reserveArcher + faction.reserveSpearman;
    for (const auto& [id, state] : m_gameState->officerStates)
        if (state.factionId == faction.id && state.army) total += state.army->totalTroops();
    return total;
}

// Two factions are adjacent when any city of a has a link to a city of b. A city index missing
// from state.cities is skipped, and a faction with no cities is never adjacent.
bool DiplomacyAI::areFactionsAdjacent(int a, int b) const {
    const GameState& state = *m_gameState;
    const auto citiesOfA = state.getCityIndicesForFaction(a);
    if (citiesOfA.empty()) return false;
    const auto citiesOfB = state.getCityIndicesForFaction(b);
    if (citiesOfB.empty()) return false;
    for (const int idx : citiesOfA) {
        const auto city = state.cities.find(idx);
        if (city == state.cities.end()) continue;
        for (const int link : city->second.links)
            if (citiesOfB.contains(link)) return true;
    }
    return false;
}

// The score falls as relations rise and meets at each boundary. r=80 gives -80, r=0 gives 0, r=-40
// gives 30, r=-80 gives 60, and r=-100 gives 80.
double DiplomacyAI::calculateRelationWarScore(int r) {
    if (r >= 80) return -80 - (r - 80) * 0.5;
    if (r >= 0) return -r;
    if (r >= -40) return -r * 0.75;
    if (r >= -80) return 30 + (-r - 40) * 0.75;
    return 60 + (-r - 80);
}

double DiplomacyAI::evaluateWarDesirability(const Faction& evaluator, const Faction& target,
                                            const AIDifficultyConfig& difficulty,
                                            const AIPersonalityConfig& personality) {
    // A non-adjacent target scores exactly 0, before relations or strength are read.
    if (!areFactionsAdjacent(evaluator.id, target.id)) return 0;
    const GameState& state = *m_gameState;
    const int cF = getFactionCityCount(evaluator.id);
    const int cT = getFactionCityCount(target.id);
    const std::int64_t tF = getFactionTotalTroops(evaluator);
    const std::int64_t tT = getFactionTotalTroops(target);
    const int r = state.getFactionRelationValue(evaluator.id, target.id);

    double s = calculateRelationWarScore(r);
    // k damps the strength terms under good relations: 0.1 at r≥40, up to 1.0 below -40.
    const double k = r >= 40 ? 0.1 : r >= 0 ? 0.3 : r >= -40 ? 0.7 : 1.0;

    // Ratios between 0.8 and 1.2 add nothing. For example, 6 cities against 3 gives g=2 and adds
    // 0.8×12×k, which is 9.6 at r=-50.
    const double g = cF / cityDivisor(cT);
    if (g > 1.2)
        s += (g - 1.2) * 12 * k;
    else if (g < 0.8)
        s -= (0.8 - g) * 20 * k;
    const double h = static_cast<double>(tF) / troopDivisor(tT);
    if (h > 1.2)
        s += (h - 1.2) * 10 * k;
    else if (h < 0.8)
        s -= (0.8 - h) * 15 * k;

    s += personality.aggression * 0.1;
    // Each bonus and penalty is clamped at zero, so none of them can reverse its sign.
    s += std::max(0.0, calculateWorstNeighborBonus(evaluator, target));
    s += std::max(0.0, calculateIneffectiveWarBonus(evaluator));
    s -= std::max(0.0, calculateEnvironmentThreatPenalty(evaluator, target.id));
    s -= std::max(0.0, calculateWeaknessPenalty(evaluator));

    // Few rivals left: the end of the game is near and war is the way there.
    const int n = countFactionsWithCities();
    // n includes the evaluator itself, so two factions left means the evaluator and one rival.
    if (n <= 2)
        s += 60;
    else if (n == 3)
        s += 45;
    else if (n == 4)
        s += 30;

    // The difficulty factor scales everything above. The expansion-pressure term is added after it
    // unscaled: q=0.75 adds 7.5.
    s *= difficulty.warScoreFactor;
    const double q = getExpansionPressureDiscount(evaluator, currentDay);
    if (q < 1) s += (1 - q) * 30;
    return s;
}

// The lowest relation starts at 100 and is taken over adjacent, city-holding factions the
// evaluator is not at war with. The target earns the bonus only if its relation is within 5 of
// that lowest value, in tiers of 15, 8 and 3 by hostility.
double DiplomacyAI::calculateWorstNeighborBonus(const Faction& evaluator, const Faction& target) const {
    const GameState& state = *m_gameState;
    int lowest = 100;
    for (const auto& [id, other] : state.factions) {
        if (id == evaluator.id || getFactionCityCount(id) < 1) continue;
        if (!areFactionsAdjacent(evaluator.id, id) || state.isAtWar(evaluator.id, id)) continue;
        lowest = std::min(lowest, state.getFactionRelationValue(evaluator.id, id));
    }
    const int r = state.getFactionRelationValue(evaluator.id, target.id);
    if (r > lowest + 5) return 0;
    if (r < -40) return 15;
    if (r < 0) return 8;
    return 3;
}

// Wars with factions that share no border count as distant, whether or not those factions still
// hold cities: one adds 15, two or more add 25.
double DiplomacyAI::calculateIneffectiveWarBonus(const Faction& evaluator) const {
    const GameState& state = *m_gameState;
    int distantWars = 0;
    for (const auto& [id, other] : state.factions)
        if (id != evaluator.id && state.isAtWar(evaluator.id, id) && !areFactionsAdjacent(evaluator.id, id))
            ++distantWars;
    return distantWars >= 2 ? 25 : distantWars == 1 ? 15 : 0;
}

// The penalty counts adjacent third parties, excluding the target, that exceed the evaluator by
// more than 1.3 in cities or troops. For example, 4 cities against our 2 gives a=2 and adds 7,
// plus 5 if relations are below -20. A second and a third such neighbour add 8 and 15 in total.
double DiplomacyAI::calculateEnvironmentThreatPenalty(const Faction& evaluator, int targetId) const {
    const GameState& state = *m_gameState;
    const int cF = getFactionCityCount(evaluator.id);
    const std::int64_t tF = getFactionTotalTroops(evaluator);
    double penalty = 0;
    int counted = 0;
    for (const auto& [id, other] : state.factions) {
        if (id == evaluator.id || id == targetId || getFactionCityCount(id) < 1) continue;
        if (!areFactionsAdjacent(evaluator.id, id)) continue;
        const double a = getFactionCityCount(id) / cityDivisor(cF);
        const double b = static_cast<double>(getFactionTotalTroops(other)) / troopDivisor(tF);
        if (a <= 1.3 && b <= 1.3) continue;
        penalty += (std::max(a, b) - 1) * 7;
        ++counted;
        if (state.getFactionRelationValue(evaluator.id, id) < -20) penalty += 5;
    }
    if (counted >= 3)
        penalty += 15;
    else if (counted == 2)
        penalty += 8;
    const int r = state.getFactionRelationValue(evaluator.id, targetId);
    // A hostile target shrinks the penalty: r=-60 scales it by 0.6, and from r=-105 downward the
    // scale stays at 0.3.
    return r >= 0 ? penalty : penalty * std::max(1 + r / 150.0, 0.3);
}

double DiplomacyAI::calculateWeaknessPenalty(const Faction& evaluator) const {
    const int cities = getFactionCityCount(evaluator.id);
    // The base comes from the faction's own city count: 20 for one city or none, down to 0 from
    // five cities.
    const double base = cities <= 1 ? 20 : cities == 2 ? 15 : cities == 3 ? 8 : cities == 4 ? 4 : 0;
    if (countFactionsWithCities() <= 2) return base;

    struct Strength {
        int id;
        std::int64_t troops;
    };
    std::vector<Strength> ranked;
    for (const auto& [id, other] : m_gameState->factions)
        if (getFactionCityCount(id) >= 1)
            ranked.push_back({id, id == evaluator.id ? getFactionTotalTroops(evaluator) : getFactionTotalTroops(other)});
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Strength& a, const Strength& b) { return a.troops > b.troops; });
    const auto pos = std::find_if(ranked.begin(), ranked.end(), [&](const Strength& s) { return s.id == evaluator.id; });
    // A faction with no cities is not in the ranking and keeps only its base.
    if (pos == ranked.end()) return base;
    // place is the evaluator's index over the faction count. With 4 factions, last place is index
    // 3, giving 0.75 and +15, and index 2 gives 0.5 and +5.
    const double place = static_cast<double>(pos - ranked.begin()) / static_cast<double>(ranked.size());
    if (place >= 0.75) return base + 15;
    if (place >= 0.5) return base + 5;
    return base;
}

double DiplomacyAI::evaluatePeaceDesirability(const Faction& evaluator, const Faction& other) {
    const GameState& state = *m_gameState;
    const int cE = getFactionCityCount(evaluator.id);
    const double c = cE / cityDivisor(getFactionCityCount(other.id));
    double score = 50;
    // This branch replaces the base of 50 rather than adding to it. For example, c=0.2 gives 50 +
    // 0.5×25 = 62.5.
    if (c > 1.3)
        score = 50 - (c - 1.3) * 15;
    else if (c < 0.7)
        score = 50 + (0.7 - c) * 25;

    const double d = static_cast<double>(getFactionTotalTroops(evaluator)) / troopDivisor(getFactionTotalTroops(other));
    if (d > 1.5)
        score -= (d - 1.5) * 12;
    else if (d < 0.6)
        score += (0.6 - d) * 20;

    // All wars count, adjacent or not. A single war adds nothing.
    int wars = 0;
    for (const auto& [id, f] : state.factions)
        if (id != evaluator.id && state.isAtWar(evaluator.id, id)) ++wars;
    if (wars >= 3)
        score += 30;
    else if (wars == 2)
        score += 18;

    if (evaluator.funds < 500)
        score += 15;
    else if (evaluator.funds < 2000)
        score += 8;

    // At most one +10: the first adjacent third party with relations below -30 and at least as
    // many cities as the evaluator ends the search.
    for (const auto& [id, f] : state.factions) {
        if (id == evaluator.id || id == other.id || getFactionCityCount(id) < 1) continue;
        if (!areFactionsAdjacent(evaluator.id, id)) continue;
        if (state.getFactionRelationValue(evaluator.id, id) < -30 && getFactionCityCount(id) >= cE) {
            score += 10;
            break;
        }
    }

    // Being more than twice as large in both cities and troops takes off a further 25.
    if (c > 2 && d > 2) score -= 25;
    return score;
}

}  // namespace th
