// Capital relocation: off a battlefield or pass at once, otherwise at most every 90 days towards the
// threatened border when a city there is at least as large and as productive.
#include "services/ai/military/capital_relocation_planner.hpp"

#include "core/game_event_bus.hpp"
#include "core/game_events.hpp"
#include "core/service_registry.hpp"
#include "models/game_state.hpp"
#include "utils/app_logger.hpp"

#include <limits>

namespace th {

namespace {

// Fires a CapitalRelocatedEvent tagged "strategic" through the event bus found in the service
// registry. A missing bus is thrown as an error, so both a missing bus and a failing handler end
// in the same warning, and the caller's result does not change.
void postStrategicMove(const Faction& faction, const std::string& newCapital) {
    try {
        const auto bus = serviceRegistry().find<GameEventBus>();
        if (!bus) throw std::runtime_error("no event bus");
        bus->fire(CapitalRelocatedEvent(faction.name, faction.capital, newCapital, "strategic"));
    } catch (...) {
        // The move stands; only the notice is lost.
        logger().w("迁都事件发布失败: " + describeError(std::current_exception()));
    }
}

}  // namespace

// Needs at least three own cities and a known capital. A battlefield or pass capital (cityType 3
// or more) is moved at once and skips the 90-day wait. Otherwise each own city of cityType 2 or
// less is scored against the threatened border, and the capital moves only to a clearly better
// one.
bool CapitalRelocationPlanner::evaluateCapitalRelocation(const Faction& faction, const SituationSnapshot& snapshot,
                                                         int day) {
    std::vector<int> own;
    for (int idx : m_world.game().getCityIndicesForFaction(faction.id)) own.push_back(idx);
    if (own.size() < 3 || !snapshot.capitalCityIdx) return false;
    const int capital = *snapshot.capitalCityIdx;
    const City* capitalCity = m_world.cityRecord(capital);
    // If no proper city can take a bad capital, control falls through to the normal timed check
    // below.
    if (capitalCity && capitalCity->cityType >= 3 && relocateFromBadCapital(faction, own, capital, day)) return true;

    // Example: last move on day 150, now day 200: 50 < 90, so no move. A faction with no recorded
    // move is never held back.
    if (const auto last = m_world.lastCapitalRelocationDay().find(faction.id);
        last != m_world.lastCapitalRelocationDay().end() && day - last->second < 90)
        return false;

    // Only border cities with at least one enemy attack route count, each weighted by its danger
    // ratio. With none, there is no front to move towards.
    tsl::ordered_map<int, double> weights;
    for (const auto& [idx, threat] : snapshot.cityThreats)
        if (snapshot.borderCities.contains(idx) && threat.enemyAttackRoutes >= 1)
            weights.insert_or_assign(idx, threat.dangerRatio());
    if (weights.empty()) return false;

    // Infinity when no weighted border city can be reached from the capital. Since bestScore
    // starts there, any candidate with a finite score can win.
    const double current = calculateLogisticsScore(capital, weights, faction.id);
    double bestScore = current;
    std::optional<int> best;
    const CityState* capitalState = m_world.cityState(capital);
    for (int idx : own) {
        if (idx == capital) continue;
        const City* city = m_world.cityRecord(idx);
        if (!city || city->cityType > 2) continue;
        // A proper capital is never swapped for a city whose cityType is lower than its own, nor
        // for one with lower live productivity.
        if (capitalCity && capitalCity->cityType <= 2 && city->cityType < capitalCity->cityType) continue;
        const CityState* cs = m_world.cityState(idx);
        if (cs && capitalState && cs->productivity < capitalState->productivity) continue;
        const double score = calculateLogisticsScore(idx, weights, faction.id);
        if (score < bestScore) {
            bestScore = score;
            best = idx;
        }
    }
    if (!best) return false;
    // The gain must be at least 2. Example: current 30 and best 29 gives a gain of 1, so the
    // capital stays. From an infinite current score, any finite best is taken.
    if (current != std::numeric_limits<double>::infinity() && current - bestScore < 2.0) return false;
    const City* target = m_world.cityRecord(*best);
    if (!target || !m_world.game().relocateCapital(faction.id, *best).succeeded) return false;
    // The wait is counted only from a move that succeeded.
    m_world.lastCapitalRelocationDay()[faction.id] = day;
    postStrategicMove(faction, target->nameSimp);
    return true;
}

// Picks the city of cityType 2 or less with the highest live productivity, falling back to
// productionMax when the city has no state. Because bestValue starts at 0, a city whose value is 0
// is never chosen.
bool CapitalRelocationPlanner::relocateFromBadCapital(const Faction& faction, const std::vector<int>& ownCities,
                                                      int capitalIdx, int day) {
    std::optional<int> best;
    double bestValue = 0;
    for (int idx : ownCities) {
        if (idx == capitalIdx) continue;
        const City* city = m_world.cityRecord(idx);
        if (!city || city->cityType > 2) continue;
        const CityState* cs = m_world.cityState(idx);
        const double value = cs ? cs->productivity : city->productionMax;
        if (value > bestValue) {
            bestValue = value;
            best = idx;
        }
    }
    if (!best || !m_world.game().relocateCapital(faction.id, *best).succeeded) return false;
    m_world.lastCapitalRelocationDay()[faction.id] = day;
    postStrategicMove(faction, m_world.cityRecord(*best)->nameSimp);
    return true;
}

// Sums weight × march distance over the weighted border cities. An unreachable border city counts
// as distance 20. Example: weights {A: 0.5, B: 2} with distances 3 and unreachable gives 0.5·3 +
// 2·20 = 41.5. If no border city is reachable at all, or the map is empty, the result is infinity.
double CapitalRelocationPlanner::calculateLogisticsScore(int cityIdx,
                                                         const tsl::ordered_map<int, double>& threatWeights,
                                                         int factionId) const {
    double sum = 0;
    bool reached = false;
    for (const auto& [border, weight] : threatWeights) {
        int distance = m_world.bfsDistance(cityIdx, border, factionId);
        if (distance == -1)
            distance = 20;
        else
            reached = true;
        sum += weight * distance;
    }
    return reached ? sum : std::numeric_limits<double>::infinity();
}

}  // namespace th
