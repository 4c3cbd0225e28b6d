#pragma once

#include <optional>
#include <string>
#include <vector>

#include "async/task.hpp"
#include "core/main_map_callbacks.hpp"
#include "core/march_map_world.hpp"
#include "models/city.hpp"
#include "models/enums.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "utils/vec2.hpp"

namespace th {

class BattleMarchController;
class MarchControllerState;
class PathFindingService;

/// The answer to "where may this officer be sent?": the cities to offer, or why there are none.
struct MarchSelectionResult {
    bool success = false;
    std::string errorMessage;                  ///< the refusal text; empty on success
    std::optional<City> originCity;            ///< the city the selection is shown from
    std::vector<int> reachableCityIdxs;        ///< in the order of the game state's city map
    bool isMidMarch = false;                   ///< the officer is on the road
    std::optional<Vec2> armyPosition;          ///< the army marker's map position (mid-march only)
    std::optional<int> nearestSegmentCityIdx;  ///< the end of the army's road leg nearer to it (mid-march only)

    /// A refusal with its text.
    static MarchSelectionResult refusal(std::string message);
};

/// Who gave a march order. The player's march is recorded at once and forgets the officer's past
/// captivity; the computer's is recorded when the map has taken it and keeps the rest of his state.
enum class OrderSource { player, computer };

/// A march order from a city that passed its check: everything its execution needs.
struct MarchPlan {
    Officer officer;
    OfficerState before;  ///< his state when the order was checked; the map starts him from its city
    int originCityIdx = 0;
    int targetCityIdx = 0;
    MarchMission mission = MarchMission::none;
    std::vector<int> remaining;  ///< the route without the origin; begins with the first leg's end
};

/// The check half of a march order: a plan, or why the order cannot be carried out.
struct MarchOrderCheck {
    std::optional<MarchPlan> plan;
    std::string refusal;  ///< empty when a plan was made
};

/// The march orders of the player and of the computer: the targets an officer may be sent to, a march
/// from a city (one check half and one execute half for both), a new target for an army on the road, and
/// the computer's queued requests. Part of BattleMarchController, over its shared state.
class MarchOrders {
public:
    MarchOrders(BattleMarchController& controller, MarchControllerState& shared)
        : m_controller(controller), m_shared(shared) {}

    MarchSelectionResult prepareMarchSelection(const Officer& officer, const OfficerState& officerState);
    void executeMarch(int targetCityIdx, MarchMission mission, const Officer& officer, const OfficerState& officerState,
                      MarchSelectionDoneCallback done, std::optional<Vec2> startDisplayPosition);
    MarchOrderCheck checkMarchFromCity(const Officer& officer, const OfficerState& officerState, int originCityIdx,
                                       int targetCityIdx, MarchMission mission, OrderSource source) const;
    async::Task<MarchStartResult> executeMarchFromCity(MarchPlan plan, OrderSource source);
    async::Task<void> processAIMarchRequests();

private:
    /// Takes the officer out of the city his march began in and stores him on the road.
    void recordMarchFromCity(const OfficerState& marching, int originCityIdx);
    /// Gives an army on the road a new target, planned from the better end of its current leg.
    void executeMarchFromPosition(int factionId, int targetCityIdx, const Officer& officer,
                                  const OfficerState& officerState, const MarchSelectionDoneCallback& done,
                                  PathFindingService& finder, Vec2 position);
    /// Stores and starts a march that begins where the army stands on the road.
    void startMarchToCity(const Officer& officer, const OfficerState& officerState, int startCityIdx, Vec2 position,
                          int nextCityIdx, std::optional<int> finalTargetCityIdx = std::nullopt,
                          std::optional<std::vector<int>> remainingPath = std::nullopt);
    /// A computer retreat request: the army on the road turns toward the new target.
    void processRedirectRequest(int targetCityIdx, MarchMission mission, const Officer& officer,
                                const OfficerState& officerState, PathFindingService& finder);

    BattleMarchController& m_controller;
    MarchControllerState& m_shared;
};

}  // namespace th
