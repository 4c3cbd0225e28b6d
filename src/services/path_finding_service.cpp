/*
 * Finds routes over a road graph for one faction with an A* search, and turns a route into a
 * cached line of map points. The constructor indexes cities by their idx and builds an undirected
 * adjacency list from the unblocked roads. After that the graph stays fixed, and each search reads
 * the shared game state for owners, wars and garrisons. findPath runs a strict search and falls
 * back to a relaxed one, while findRetreatPath steps only into the faction's own cities.
 * getDetailedPath reruns findPath on every call and reuses a cached line only while its stored
 * route equals the new one.
 */
#include "services/path_finding_service.hpp"

#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "utils/app_logger.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>

namespace th {

namespace {

/// An open-list entry; among equal f-scores the one added first is taken first.
struct PathNode {
    // The cost so far plus the straight-line estimate to the target.
    double f;
    std::uint64_t seq;
    int cityIdx;
};

// std::priority_queue puts the greatest element on top, so this returns true when a should come
// out after b. The top is then the lowest f, and among equal f the lowest seq. For example, of f 5
// seq 3 and f 5 seq 1, seq 1 is taken first.
struct TakenLater {
    bool operator()(const PathNode& a, const PathNode& b) const {
        if (a.f != b.f) return a.f > b.f;
        return a.seq > b.seq;
    }
};

// Added to a step into an empty city that would border a faction the searcher does not yet border,
// so such a city is crossed only when every other way costs over 1000 more.
constexpr double kContactPenalty = 1000.0;

// For from 3, to 7 and faction 2 the key is "3_7_2_15.0".
std::string cacheKey(int from, int to, int faction) {
    // The trailing figure is the sampling distance of the drawn line, kept in the key for its readers.
    return std::to_string(from) + "_" + std::to_string(to) + "_" + std::to_string(faction) + "_15.0";
}

}  // namespace

// The game state is held, not copied into the graph, so later searches see owners and wars as they
// are then, without a rebuild.
PathFindingService::PathFindingService(std::vector<City> cities, std::shared_ptr<const GameState> gameState,
                                       std::vector<Road> roads)
    : m_cities(std::move(cities)), m_roads(std::move(roads)), m_gameState(std::move(gameState)) {
    buildCityMap();
    buildAdjacencyList();
}

void PathFindingService::buildCityMap() {
    for (std::size_t i = 0; i < m_cities.size(); ++i) m_cityMap[m_cities[i].idx] = i;
}

const City* PathFindingService::city(int cityIdx) const {
    auto it = m_cityMap.find(cityIdx);
    return it == m_cityMap.end() ? nullptr : &m_cities[it->second];
}

void PathFindingService::buildAdjacencyList() {
    // Every city gets an entry, even one with no roads. Each unblocked road then adds an edge in
    // both directions, and a duplicate road adds duplicate edges.
    for (const City& c : m_cities) m_adjacencyList.try_emplace(c.idx);
    for (const Road& road : m_roads) {
        if (road.isBlocked) continue;
        // An end outside the city list gets no edges of its own, so it can never be reached as a target.
        if (auto it = m_adjacencyList.find(road.fromCityIdx); it != m_adjacencyList.end()) {
            it->second.push_back({road.toCityIdx, road.travelCost});
        }
        if (auto it = m_adjacencyList.find(road.toCityIdx); it != m_adjacencyList.end()) {
            it->second.push_back({road.fromCityIdx, road.travelCost});
        }
    }
}

// The relaxed search runs only when the strict one finds nothing.
std::optional<Route> PathFindingService::findPath(int factionId, int fromCityIdx, int toCityIdx) const {
    if (auto route = findPathInternal(SearchMode::strict, factionId, fromCityIdx, toCityIdx)) return route;
    return findPathInternal(SearchMode::relaxed, factionId, fromCityIdx, toCityIdx);
}

// A retreat has no fallback search; a failure is only logged.
std::optional<Route> PathFindingService::findRetreatPath(int factionId, int fromCityIdx, int toCityIdx) const {
    auto route = findPathInternal(SearchMode::retreat, factionId, fromCityIdx, toCityIdx);
    if (!route) {
        logger().w("撤退路径未找到: " + std::to_string(fromCityIdx) + " -> " + std::to_string(toCityIdx) +
                   " (势力 " + std::to_string(factionId) + ")");
    }
    return route;
}

std::optional<Route> PathFindingService::findPathInternal(SearchMode mode, int factionId, int fromCityIdx,
                                                          int toCityIdx) const {
    // Checked before the same-city case, so an unknown idx gives no route even when from equals
    // to.
    if (!city(fromCityIdx) || !city(toCityIdx)) {
        logger().w("寻路城池不存在: " + std::to_string(fromCityIdx) + " -> " + std::to_string(toCityIdx));
        return std::nullopt;
    }
    // A one-city route, for which getDetailedPath returns null.
    if (fromCityIdx == toCityIdx) return Route{fromCityIdx};

    const GameState& state = *m_gameState;
    const bool relaxed = mode == SearchMode::relaxed;
    // The contact test only depends on the faction's cities, which do not change during one search.
    std::optional<std::unordered_set<int>> knownNeighbours;

    // A city can be pushed again each time a cheaper cost to it is found; the older entries are
    // dropped by the closed set when popped.
    std::priority_queue<PathNode, std::vector<PathNode>, TakenLater> open;
    std::unordered_map<int, double> g;
    std::unordered_map<int, int> predecessor;
    std::unordered_set<int> closed;
    std::uint64_t seq = 0;

    g[fromCityIdx] = 0.0;
    open.push({heuristic(fromCityIdx, toCityIdx), seq++, fromCityIdx});

    while (!open.empty()) {
        const int current = open.top().cityIdx;
        open.pop();
        // The target is accepted when it is popped, not when it is pushed, so a cheaper way found
        // in the meantime still wins.
        if (current == toCityIdx) {
            Route route{current};
            // Walks predecessors back from the target and prepends each one. For 7←4 and 4←3 the
            // route grows [7], [4,7], [3,4,7]. The loop stops at the origin, which has no
            // predecessor.
            for (auto it = predecessor.find(current); it != predecessor.end(); it = predecessor.find(route.front())) {
                route.insert(route.begin(), it->second);
            }
            return route;
        }
        // A city taken again would be expanded without effect.
        if (!closed.insert(current).second) continue;

        auto edges = m_adjacencyList.find(current);
        if (edges == m_adjacencyList.end()) continue;
        // Set when current was pushed, so the lookup never inserts.
        const double gCurrent = g[current];
        for (const RoadEdge& edge : edges->second) {
            const int n = edge.neighbour;
            if (closed.count(n)) continue;
            double penalty = 0.0;
            // A retreat only enters cities the faction owns, the target included. A neighbour with
            // no state entry is skipped.
            if (mode == SearchMode::retreat) {
                auto cs = state.cityStates.find(n);
                if (cs == state.cityStates.end() || cs->second.factionId != factionId) continue;
            } else {
                if (!canPassThrough(n, factionId, toCityIdx, relaxed)) continue;
                auto cs = state.cityStates.find(n);
                // The target itself is never penalised.
                if (cs != state.cityStates.end() && !cs->second.factionId && n != toCityIdx) {
                    // Computed once per search, and only when the first empty city comes up.
                    if (!knownNeighbours) knownNeighbours = knownNeighbourFactions(factionId);
                    if (wouldEmptyCityContactNewFaction(n, factionId, *knownNeighbours)) penalty = kContactPenalty;
                }
            }
            const double tentative = gCurrent + edge.travelCost + penalty;
            // Only a strictly cheaper cost replaces a known one, so on a tie the first predecessor
            // found stays.
            if (auto known = g.find(n); known != g.end() && !(tentative < known->second)) continue;
            predecessor[n] = current;
            g[n] = tentative;
            open.push({tentative + heuristic(n, toCityIdx), seq++, n});
        }
    }
    return std::nullopt;
}

double PathFindingService::heuristic(int a, int b) const {
    const City* ca = city(a);
    const City* cb = city(b);
    // An unknown neighbour gets an infinite f and is taken last.
    if (!ca || !cb) return std::numeric_limits<double>::infinity();
    const double dx = static_cast<double>(ca->x) - cb->x;
    const double dy = static_cast<double>(ca->y) - cb->y;
    return std::sqrt(dx * dx + dy * dy);
}

bool PathFindingService::canPassThrough(int cityIdx, int factionId, int targetIdx, bool relaxed) const {
    // The target is enterable whatever its owner or garrison.
    if (cityIdx == targetIdx) return true;
    const GameState& state = *m_gameState;
    auto cs = state.cityStates.find(cityIdx);
    // A city with no state entry blocks the way.
    if (cs == state.cityStates.end()) return false;
    const std::optional<int>& owner = cs->second.factionId;
    if (!owner || *owner == factionId) return true;
    if (!state.isAtWar(factionId, *owner)) return false;
    // In a strict search, an enemy city is crossed only when the target belongs to another faction
    // or has no state entry.
    if (!relaxed) {
        // A march home or into empty land keeps off enemy cities unless no other way exists.
        auto target = state.cityStates.find(targetIdx);
        if (target != state.cityStates.end() &&
            (!target->second.factionId || *target->second.factionId == factionId)) {
            return false;
        }
    }
    // An enemy city at war is passable only when it holds no garrison.
    return !hasGarrisonOfficers(cityIdx);
}

bool PathFindingService::hasGarrisonOfficers(int cityIdx) const {
    const GameState& state = *m_gameState;
    auto cs = state.cityStates.find(cityIdx);
    if (cs == state.cityStates.end()) return false;
    for (int id : cs->second.officers) {
        auto os = state.officerStates.find(id);
        if (os == state.officerStates.end()) continue;
        const OfficerState& o = os->second;
        // A garrison officer has an army, stands in this city and has no march target.
        if (o.army && o.cityIdx == cityIdx && !o.targetCityIdx) return true;
    }
    return false;
}

std::unordered_set<int> PathFindingService::knownNeighbourFactions(int factionId) const {
    const GameState& state = *m_gameState;
    std::unordered_set<int> known;
    // Borders come from the cities' links, not from the roads.
    for (int own : state.getCityIndicesForFaction(factionId)) {
        const City* c = city(own);
        if (!c) continue;
        for (int link : c->links) {
            auto cs = state.cityStates.find(link);
            if (cs != state.cityStates.end() && cs->second.factionId && *cs->second.factionId != factionId) {
                known.insert(*cs->second.factionId);
            }
        }
    }
    return known;
}

bool PathFindingService::wouldEmptyCityContactNewFaction(int cityIdx, int factionId,
                                                         const std::unordered_set<int>& knownNeighbours) const {
    const City* c = city(cityIdx);
    if (!c) return false;
    const GameState& state = *m_gameState;
    for (int link : c->links) {
        auto cs = state.cityStates.find(link);
        if (cs == state.cityStates.end() || !cs->second.factionId) continue;
        const int owner = *cs->second.factionId;
        // True for any owner other than the faction itself that is not already a known neighbour.
        if (owner != factionId && !knownNeighbours.count(owner)) return true;
    }
    return false;
}

const Road* PathFindingService::findRoadBetween(int a, int b) const {
    // Scans every road in either direction, blocked ones too, and returns the first match.
    for (const Road& road : m_roads) {
        if ((road.fromCityIdx == a && road.toCityIdx == b) || (road.fromCityIdx == b && road.toCityIdx == a)) {
            return &road;
        }
    }
    return nullptr;
}

std::vector<Vec2> PathFindingService::buildDetailedPath(const Route& route) const {
    std::vector<Vec2> result;
    for (std::size_t k = 0; k + 1 < route.size(); ++k) {
        const int u = route[k];
        const int v = route[k + 1];
        // Blocked roads count here too: the first road joining the pair gives the drawn line.
        const Road* road = findRoadBetween(u, v);
        const City* from = road ? city(road->fromCityIdx) : nullptr;
        const City* to = road ? city(road->toCityIdx) : nullptr;
        if (!road || !from || !to) {
            logger().w("路线缺少道路: " + std::to_string(u) + " -> " + std::to_string(v));
            // A single missing road or city discards the whole line.
            return {};
        }
        // Points run along the road's own from-to direction and are reversed when the route walks
        // the road the other way.
        std::vector<Vec2> points = road->getPathPoints(gridToWorld(from->x, from->y), gridToWorld(to->x, to->y));
        if (road->fromCityIdx != u) std::reverse(points.begin(), points.end());
        result.insert(result.end(), points.begin(), points.end());
        // The point shared with the next segment stands once.
        if (k + 2 < route.size() && !result.empty()) result.pop_back();
    }
    return result;
}

DetailedPath PathFindingService::getDetailedPath(int factionId, int fromCityIdx, int toCityIdx) {
    std::string key = cacheKey(fromCityIdx, toCityIdx, factionId);
    // The route is searched on every call, cache hit or not, so the staleness check below always
    // has the current route.
    std::optional<Route> route = findPath(factionId, fromCityIdx, toCityIdx);

    // A cached line is only good while the rules still choose the same route: owners, wars and garrisons
    // change the route, and a stale line would walk the army through cities the rules no longer cross.
    if (auto cached = m_cache.find(key); cached != m_cache.end()) {
        // A hit does not move the entry, so eviction goes by insertion age, not by use.
        if (route && cached->second->route == *route) return cached->second->points;
        m_cacheOrder.erase(cached->second);
        m_cache.erase(cached);
    }
    // A one-city route has no line, and neither does a failed search.
    if (!route || route->size() < 2) return nullptr;

    std::vector<Vec2> points = buildDetailedPath(*route);
    // A failed build leaves nothing in the cache.
    if (points.empty()) return nullptr;
    auto shared = std::make_shared<const std::vector<Vec2>>(std::move(points));
    m_cacheOrder.push_back(CachedPath{key, std::move(*route), shared});
    // The map keeps an iterator into the list, which stays valid while other entries are added or
    // erased.
    m_cache.emplace(std::move(key), std::prev(m_cacheOrder.end()));
    // At 1001 entries, the oldest inserted one is dropped from both the map and the list.
    if (m_cacheOrder.size() > maxCachedPaths) {
        m_cache.erase(m_cacheOrder.front().key);
        m_cacheOrder.pop_front();
    }
    return shared;
}

}  // namespace th
