#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "models/city.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "utils/vec2.hpp"

namespace th {

class GameState;
class PathFindingService;

/// Why a tapped city does not become the target of the selected march.
enum class MarchTargetRefusal {
    notHighlighted,      ///< the city is not among the reachable ones
    noPathFinding,       ///< the map has no route service
    noRerouteStart,      ///< a re-route without the army's position
    noArmyMarker,        ///< a re-route of an army that has no marker
    segmentEndsMissing,  ///< the marker does not know the road leg it is on
    segmentCityMissing,  ///< a city of that leg is not in the game state
    officerHasNoCity,    ///< a new march of an officer in no city
    originMissing,       ///< the officer's city is not in the game state
    noRoute,             ///< no road leads there
};

/// The road leg a marching army is on, as its marker reports it; none of it when there is no marker.
struct MarchLeg {
    std::optional<int> fromCityIdx;
    std::optional<int> toCityIdx;
};

/// A march ready for the player's confirmation.
struct MarchTargetPlan {
    City origin;
    City target;
    std::vector<int> path;
    int marchingFactionId = 0;
    bool reroute = false;
};

/// The map screen's march-target selection: the officer who chooses a target, whether his army is
/// already on the road (a re-route from where it stands), and the rule that turns a tapped city into
/// a route. It holds no view and no service; the screen shows what it decides.
class MarchTargetSelection {
public:
    bool active() const { return m_officer.has_value(); }
    const std::optional<Officer>& officer() const { return m_officer; }
    const std::optional<OfficerState>& officerState() const { return m_state; }
    bool isRerouting() const { return m_rerouting; }
    const std::optional<Vec2>& rerouteStartPosition() const { return m_rerouteStart; }

    /// Selects a target for the officer; a march under way re-routes from the army's position. True
    /// when the selection was off before (only entering it pauses the game; a new order while it is on
    /// replaces the officer).
    bool begin(Officer officer, OfficerState state, bool midMarch, std::optional<Vec2> armyPosition);
    /// Ends the selection; true when it was on.
    bool end();

    /// The route to `target` for the selected officer: a new march leaves from his city; a re-route
    /// leaves from the end of the army's road leg nearer to the target. Precondition: active().
    std::variant<MarchTargetPlan, MarchTargetRefusal> plan(const GameState& state, const City& target,
                                                            const std::vector<int>& reachableCityIdxs,
                                                            const PathFindingService* pathFinding,
                                                            std::optional<MarchLeg> armyLeg) const;

    /// The re-route rule: of the two ends of the army's road leg, the one nearer to the target (in grid
    /// distance); the leg's start on a tie.
    static const City& rerouteStart(const City& legFrom, const City& legTo, const City& target);

    /// Whether another faction's army heads through the first leg of a march from `originCityIdx` to
    /// `targetCityIdx` (the march confirmation then offers to intercept it).
    static bool detectIncomingEnemy(const GameState& state, int originCityIdx, int playerFactionId,
                                    int targetCityIdx);

private:
    std::optional<Officer> m_officer;
    std::optional<OfficerState> m_state;
    bool m_rerouting = false;
    std::optional<Vec2> m_rerouteStart;
};

}  // namespace th
