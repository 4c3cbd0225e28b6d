#pragma once

#include "models/officer.hpp"
#include "models/officer_state.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace th {

class GameState;

/// Whether a computer march request may start, and with which route.
struct MarchRequestResult {
    bool canStart = false;
    std::string reason;      ///< empty when the request may start
    std::vector<int> route;  ///< origin first; empty when refused

    bool operator==(const MarchRequestResult&) const = default;
};

/// Finds a route (from-city, to-city, faction) or none.
using RouteFunction = std::function<std::optional<std::vector<int>>(int fromCityIdx, int toCityIdx, int factionId)>;

/// March rules that work on the game state alone: officer-list clean-up, the nearest own city, and the
/// check of a computer march request.
class MarchService {
public:
    explicit MarchService(std::shared_ptr<GameState> gameState);

    /// Takes the officer out of every city's officer list; his own state is left alone.
    void cleanupOfficerFromCity(int officerId);
    /// The faction's city nearest to a grid point (the first of equally near ones), or none.
    std::optional<int> findNearestFriendlyCity(std::optional<int> factionId, double x, double y) const;
    /// Checks a computer march request in a fixed order; the first failing check gives the refusal reason.
    MarchRequestResult validateAIMarchRequest(const RouteFunction& findRoute, int fromCityIdx, const Officer& officer,
                                              const OfficerState& officerState, int targetCityIdx) const;

private:
    std::shared_ptr<GameState> m_gameState;
};

}  // namespace th
