/*
 * Holds the march-target selection for one officer and turns a tapped city into a route or a
 * refusal. begin and end set and clear the officer, his state and whether his army is re-routing;
 * plan reads them and checks, in order, reachability, the route service, the march's origin and
 * then a path. detectIncomingEnemy scans the marching officers of other factions.
 */
#include "services/march_target_selection.hpp"

#include <algorithm>

#include "models/game_state.hpp"
#include "services/path_finding_service.hpp"

namespace th {

namespace {

bool routeHas(const std::optional<std::vector<int>>& list, int value) {
    return list && std::find(list->begin(), list->end(), value) != list->end();
}

// Squared grid distance, used only to compare.
double gridDistance2(const City& a, const City& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

bool MarchTargetSelection::begin(Officer officer, OfficerState state, bool midMarch,
                                 std::optional<Vec2> armyPosition) {
    // Read before overwriting, so a second begin while active returns false and the game is not
    // paused again.
    const bool entering = !active();
    m_officer = std::move(officer);
    m_state = std::move(state);
    m_rerouting = midMarch;
    // A position is kept only for a re-route.
    m_rerouteStart = midMarch ? armyPosition : std::nullopt;
    return entering;
}

bool MarchTargetSelection::end() {
    const bool was = active();
    m_officer.reset();
    m_state.reset();
    m_rerouting = false;
    m_rerouteStart.reset();
    return was;
}

const City& MarchTargetSelection::rerouteStart(const City& legFrom, const City& legTo, const City& target) {
    // Example: target at (10,0), leg from (0,0) to (6,0): 16 against 100, so the re-route starts
    // at the leg's end; equal distances keep legFrom.
    return gridDistance2(legTo, target) < gridDistance2(legFrom, target) ? legTo : legFrom;
}

std::variant<MarchTargetPlan, MarchTargetRefusal> MarchTargetSelection::plan(
    const GameState& state, const City& target, const std::vector<int>& reachableCityIdxs,
    const PathFindingService* pathFinding, std::optional<MarchLeg> armyLeg) const {
    // Cities outside the reachable set are refused before any other check.
    if (std::find(reachableCityIdxs.begin(), reachableCityIdxs.end(), target.idx) == reachableCityIdxs.end())
        return MarchTargetRefusal::notHighlighted;
    if (!pathFinding) return MarchTargetRefusal::noPathFinding;
    // Dereferenced without a check, so begin must have been called.
    const OfficerState& officerState = *m_state;
    const int marchingFaction = officerState.factionId.value_or(state.selectedFactionId);
    const auto& cities = state.cities;
    const City* origin = nullptr;
    if (m_rerouting) {
        // A re-route needs the position taken in begin and the marker's current leg; each missing
        // piece has its own refusal.
        if (!m_rerouteStart) return MarchTargetRefusal::noRerouteStart;
        if (!armyLeg) return MarchTargetRefusal::noArmyMarker;
        if (!armyLeg->fromCityIdx || !armyLeg->toCityIdx) return MarchTargetRefusal::segmentEndsMissing;
        auto from = cities.find(*armyLeg->fromCityIdx);
        auto to = cities.find(*armyLeg->toCityIdx);
        if (from == cities.end() || to == cities.end()) return MarchTargetRefusal::segmentCityMissing;
        origin = &rerouteStart(from->second, to->second, target);
    } else {
        if (!officerState.cityIdx) return MarchTargetRefusal::officerHasNoCity;
        auto it = cities.find(*officerState.cityIdx);
        if (it == cities.end()) return MarchTargetRefusal::originMissing;
        origin = &it->second;
    }
    auto path = pathFinding->findPath(marchingFaction, origin->idx, target.idx);
    // An empty path is refused like a missing one.
    if (!path || path->empty()) return MarchTargetRefusal::noRoute;
    return MarchTargetPlan{.origin = *origin,
                           .target = target,
                           .path = std::move(*path),
                           .marchingFactionId = marchingFaction,
                           .reroute = m_rerouting};
}

bool MarchTargetSelection::detectIncomingEnemy(const GameState& state, int originCityIdx, int playerFactionId,
                                               int targetCityIdx) {
    auto target = state.cities.find(targetCityIdx);
    if (target == state.cities.end()) return false;
    const auto& links = target->second.links;
    // Computed once, since it does not depend on the officer being scanned.
    const bool targetLinksOrigin = std::find(links.begin(), links.end(), originCityIdx) != links.end();
    for (const auto& [id, s] : state.officerStates) {
        // Officers with no faction or of the player's faction are skipped.
        if (!s.factionId || *s.factionId == playerFactionId) continue;
        if (s.taskStatus != OfficerTaskStatus::onExpedition || !s.targetCityIdx) continue;
        // An army heading to the origin counts when its route passes the target or the target
        // links directly to the origin.
        if (*s.targetCityIdx == originCityIdx && (routeHas(s.marchPath, targetCityIdx) || targetLinksOrigin))
            return true;
        // An army whose route passes both cities also counts, whatever its destination; their
        // order on that route is not checked.
        if (routeHas(s.marchPath, targetCityIdx) && routeHas(s.marchPath, originCityIdx)) return true;
    }
    return false;
}

}  // namespace th
