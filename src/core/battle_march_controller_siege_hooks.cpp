// Interim bodies of the two siege operations until the siege rules are wired in. They keep the officer in a
// consistent state: an army that reaches a city to besiege turns back as if refused entry, and a retreating
// army whose target fell is captured or escapes.
#include "core/battle_march_controller.hpp"
#include "utils/app_logger.hpp"

namespace th {

void BattleMarchController::executeSiegeBattle(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                               const City& /*city*/, const CityState& /*cityState*/,
                                               std::optional<int> previousCityIdx,
                                               std::optional<std::vector<int>> /*remaining*/) {
    logger().e("攻城战尚未接入，军队撤回: 武将 " + std::to_string(officer.id) + " 城池 " + std::to_string(cityIdx));
    handleBattleDefeat(officer, officerState, cityIdx, previousCityIdx, 0.0);
}

void BattleMarchController::executeRetreatSiegeBattle(const Officer& officer, const OfficerState& officerState,
                                                      int cityIdx, const City& /*city*/, const CityState& cityState,
                                                      std::optional<int> captorFactionIdIfFailed) {
    logger().e("撤退攻城战尚未接入: 武将 " + std::to_string(officer.id) + " 城池 " + std::to_string(cityIdx));
    handleCapturedOrEscapedAfterFieldBattle(officer, officerState,
                                            captorFactionIdIfFailed ? captorFactionIdIfFailed : cityState.factionId);
}

}  // namespace th
