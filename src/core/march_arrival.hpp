#pragma once

#include <optional>
#include <vector>

#include "models/army.hpp"
#include "models/city.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"

namespace th {

class BattleMarchController;
class MarchControllerState;

/// Armies reaching cities: passing through or stopping at own cities, garrisoning, withdrawing from cities
/// of factions not at war, the return of interceptions, the start of sieges, and the next leg of a march.
/// Part of BattleMarchController, over its shared state.
class MarchArrival {
public:
    MarchArrival(BattleMarchController& controller, MarchControllerState& shared)
        : m_controller(controller), m_shared(shared) {}

    void handleMarchArrival(const Officer& officer, int cityIdx, std::optional<int> previousCityIdx,
                            std::optional<std::vector<int>> remaining);
    void continueMarching(const Officer& officer, const OfficerState& officerState, int currentCityIdx,
                          const std::vector<int>& remaining);
    void arriveAtFriendlyCity(const Officer& officer, const OfficerState& officerState, int cityIdx, const City& city);
    void sendOfficerToNearestCity(const Officer& officer, const OfficerState& officerState, const Army& army);

private:
    /// Sends an interception that met nobody back to the city where its march began.
    void returnFromIntercept(const Officer& officer, const OfficerState& officerState, int cityIdx, int originCityIdx);
    /// Ends a march whose next leg has no road line: in that city, the nearest own city, or nowhere.
    void handleContinuePathFailure(const Officer& officer, const OfficerState& officerState, int failedCityIdx);
    /// Puts the army into the city at once, without a march.
    void directPlaceOfficerInCity(const Officer& officer, const OfficerState& officerState, const Army& army,
                                  int cityIdx);

    BattleMarchController& m_controller;
    MarchControllerState& m_shared;
};

}  // namespace th
