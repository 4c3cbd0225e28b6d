#pragma once

#include <optional>

#include "models/city.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"

namespace th {

class BattleMarchController;
class MarchControllerState;

/// Beaten armies and the officers of a lost city: retreats through own cities, the end of every retreat
/// march, the move of civil and standby officers to their capital, and capture or escape of an officer who
/// cannot get away. Part of BattleMarchController, over its shared state.
class MarchRetreats {
public:
    MarchRetreats(BattleMarchController& controller, MarchControllerState& shared)
        : m_controller(controller), m_shared(shared) {}

    void handleBattleDefeat(const Officer& officer, const OfficerState& officerState, int battleCityIdx,
                            std::optional<int> previousCityIdx, double lossRatio);
    void retreatDefeatedOfficerWithAnimation(const Officer& officer, const OfficerState& officerState, int lostCityIdx,
                                             std::optional<int> captorFactionId, double lossRatio);
    std::optional<int> findAdjacentFriendlyCityIdx(std::optional<int> factionId, int cityIdx) const;
    void handleRetreatArrival(const Officer& officer, const OfficerState& officerState, int cityIdx, const City& city,
                              std::optional<int> captorFactionIdIfFailed);
    void handleCivilOfficerRetreatToCapital(const Officer& officer, const OfficerState& officerState, int lostCityIdx);
    void handleStandbyOfficerRelocateToCapital(const Officer& officer, const OfficerState& officerState,
                                               int lostCityIdx);
    void handleCapturedOrEscapedAfterFieldBattle(const Officer& officer, const OfficerState& officerState,
                                                 std::optional<int> captorFactionId);

private:
    BattleMarchController& m_controller;
    MarchControllerState& m_shared;
};

}  // namespace th
