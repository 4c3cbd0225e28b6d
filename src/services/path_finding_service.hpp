#pragma once

#include "models/city.hpp"
#include "models/road.hpp"
#include "utils/vec2.hpp"

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace th {

class GameState;

/// A route: city indices from the origin to the target, both included.
using Route = std::vector<int>;
/// A drawn road line in map pixels. Shared with the cache: callers only read it.
using DetailedPath = std::shared_ptr<const std::vector<Vec2>>;

/// Routes over the road graph for a faction: marches, retreats through own cities, and the drawn road line.
/// The graph is fixed at construction; every search reads the live game state (owners, wars, garrisons).
class PathFindingService {
public:
    /// Most drawn lines kept; the oldest goes first.
    static constexpr std::size_t maxCachedPaths = 1000;

    PathFindingService(std::vector<City> cities, std::shared_ptr<const GameState> gameState, std::vector<Road> roads);
    PathFindingService(const PathFindingService&) = delete;
    PathFindingService& operator=(const PathFindingService&) = delete;

    /// The march route: a strict search first, then a relaxed one that may cross ungarrisoned enemy cities
    /// on the way to an own or empty city. None when the cities are unknown or not connected.
    std::optional<Route> findPath(int factionId, int fromCityIdx, int toCityIdx) const;
    /// A route that crosses only the faction's own cities (the origin may belong to anyone).
    std::optional<Route> findRetreatPath(int factionId, int fromCityIdx, int toCityIdx) const;
    /// The road line of the march route in map pixels; none for a route of fewer than two cities.
    /// Cached, and rebuilt whenever the route the rules now choose differs from the cached one.
    DetailedPath getDetailedPath(int factionId, int fromCityIdx, int toCityIdx);

    /// Number of drawn lines in the cache.
    std::size_t cachedPathCount() const { return m_cacheOrder.size(); }

private:
    struct RoadEdge {
        int neighbour;
        double travelCost;
    };
    enum class SearchMode { strict, relaxed, retreat };
    struct CachedPath {
        std::string key;
        Route route;
        DetailedPath points;
    };

    void buildCityMap();
    const City* city(int cityIdx) const;
    void buildAdjacencyList();
    std::optional<Route> findPathInternal(SearchMode mode, int factionId, int fromCityIdx, int toCityIdx) const;
    double heuristic(int a, int b) const;
    bool canPassThrough(int cityIdx, int factionId, int targetIdx, bool relaxed) const;
    bool hasGarrisonOfficers(int cityIdx) const;
    /// Owners other than the faction that border the faction's cities, by the cities' `links`.
    std::unordered_set<int> knownNeighbourFactions(int factionId) const;
    bool wouldEmptyCityContactNewFaction(int cityIdx, int factionId,
                                         const std::unordered_set<int>& knownNeighbours) const;
    const Road* findRoadBetween(int a, int b) const;
    std::vector<Vec2> buildDetailedPath(const Route& route) const;

    std::vector<City> m_cities;
    std::vector<Road> m_roads;
    std::shared_ptr<const GameState> m_gameState;
    std::unordered_map<int, std::size_t> m_cityMap;  ///< city index -> position in m_cities; the later wins
    std::unordered_map<int, std::vector<RoadEdge>> m_adjacencyList;
    std::list<CachedPath> m_cacheOrder;  ///< oldest first
    std::unordered_map<std::string, std::list<CachedPath>::iterator> m_cache;
};

}  // namespace th
