// Retreat and defeat: beaten armies fall back through their own cities, the officers of a lost city move
// to their capital, and every retreat march ends in handleRetreatArrival.
#include "core/march_retreats.hpp"

#include "core/battle_march_controller.hpp"
#include "core/march_controller_state.hpp"
#include "models/game_state.hpp"
#include "services/path_finding_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

/// At this share of troops lost a beaten army falls back to its capital.
constexpr double capitalRetreatLossRatio = 0.7;

}  // namespace

// Returns the first city in the order of city->links that the faction holds; none for no faction,
// an unknown city or no such neighbour. A neighbour without a faction never matches.
std::optional<int> MarchRetreats::findAdjacentFriendlyCityIdx(std::optional<int> factionId, int cityIdx) const {
    const City* city = m_shared.findCity(cityIdx);
    if (!factionId || !city) return std::nullopt;
    for (int neighbour : city->links) {
        const CityState* state = m_shared.findCityState(neighbour);
        if (state && state->factionId == factionId) return neighbour;
    }
    return std::nullopt;
}

// Chooses a target in this order: the city he came from, if it differs from the battle city and is
// still his; the capital when the loss ratio is 0.7 or more; a friendly neighbour of the battle
// city. A loss of 0.75 with no previous city tries the capital first. No target or no retreat path
// means capture or escape.
void MarchRetreats::handleBattleDefeat(const Officer& officer, const OfficerState& officerState, int battleCityIdx,
                                       std::optional<int> previousCityIdx, double lossRatio) {
    // An earlier retreat of his loses its mark and marker, so that retreat's failure handler
    // returns without acting.
    if (m_shared.siegeRetreatOfficerIds.erase(officer.id) > 0) m_shared.takeMarkerOff(officer.id);

    const std::optional<int> faction = officerState.factionId;
    const CityState* battleState = m_shared.findCityState(battleCityIdx);
    // The holder of the battle city, if any, is the captor should he fail to get away.
    const std::optional<int> captor = battleState ? battleState->factionId : std::nullopt;
    auto captureOrEscape = [&] {
        m_shared.takeMarkerOff(officer.id);
        handleCapturedOrEscapedAfterFieldBattle(officer, officerState, captor);
    };

    std::optional<int> target;
    if (previousCityIdx && *previousCityIdx != battleCityIdx) {
        const CityState* previous = m_shared.findCityState(*previousCityIdx);
        if (previous && faction) {
            // A previous city that changed hands cuts the road: he is captured or escapes at once,
            // with no fallback to the capital.
            if (previous->factionId != faction) {
                logger().i("撤退路线被切断: 武将 " + std::to_string(officer.id) + " 来路城池 " +
                           std::to_string(*previousCityIdx) + " 已易主");
                captureOrEscape();
                return;
            }
            target = *previousCityIdx;
        }
    }
    // The threshold is inclusive: 0.7 tries the capital, 0.69 only the neighbours; a capital that
    // cannot be found also falls through to them.
    if (!target && lossRatio >= capitalRetreatLossRatio) target = m_shared.findCapitalCityIdx(faction);
    if (!target) target = findAdjacentFriendlyCityIdx(faction, battleCityIdx);
    if (!target) {
        captureOrEscape();
        return;
    }
    const City* targetCityPtr = m_shared.findCity(*target);
    // Unknown target city data ends the call before he is taken out of any city.
    if (!targetCityPtr) return;
    const City targetCity = *targetCityPtr;
    const int targetIdx = *target;

    // He leaves his city before the path check, so a failed check goes on to capture or escape.
    m_shared.cleanupOfficerFromCity(officer.id);
    // Without a finder or a faction the path check is skipped and the retreat goes ahead.
    if (const auto finder = m_shared.routeFinder(); finder && faction) {
        const auto route = finder->findRetreatPath(*faction, battleCityIdx, targetIdx);
        if (!route || route->empty()) {
            captureOrEscape();
            return;
        }
    }

    // The map starts the retreat from the city where the battle was lost.
    const OfficerState retreating =
        officerState.marchingTo(targetIdx, {}, MarchMission::retreat, OfficerState::PastRecords::clear)
            .copyWith({.cityIdx = battleCityIdx});
    // The mark ties the failure handler to this retreat; arrival erases it as well.
    m_shared.siegeRetreatOfficerIds.insert(officer.id);

    m_shared.startLeg(officer, retreating, targetIdx,
                      m_shared.guarded("撤退到达处理失败",
                                       [this, officer, officerState, targetIdx, targetCity, captor] {
                                           // Arrival clears the mark first, then handles arrival
                                           // with his state from before the defeat and the
                                           // battle's captor.
                                           m_shared.siegeRetreatOfficerIds.erase(officer.id);
                                           handleRetreatArrival(officer, officerState, targetIdx, targetCity, captor);
                                       }),
                      MarchOptions{.isRetreat = true}, "撤退启动结果处理失败",
                      [this, officer, officerState, targetIdx, targetCity, captor] {
                          // A later defeat of the same officer has replaced this retreat.
                          if (m_shared.siegeRetreatOfficerIds.erase(officer.id) == 0) return;
                          handleRetreatArrival(officer, officerState, targetIdx, targetCity, captor);
                      });
    // The stored state has no city, while the map was given the battle city as the start.
    m_shared.gameState->updateOfficerState(retreating.copyWith({.cityIdx = clear}));
}

// Same fallbacks without a previous city: the capital at 0.7 or more lost, else a neighbour of the
// lost city; no target means capture or escape.
void MarchRetreats::retreatDefeatedOfficerWithAnimation(const Officer& officer, const OfficerState& officerState,
                                                        int lostCityIdx, std::optional<int> captorFactionId,
                                                        double lossRatio) {
    const std::optional<int> faction = officerState.factionId;
    std::optional<int> target;
    if (lossRatio >= capitalRetreatLossRatio) target = m_shared.findCapitalCityIdx(faction);
    if (!target) target = findAdjacentFriendlyCityIdx(faction, lostCityIdx);
    const City* targetCityPtr = target ? m_shared.findCity(*target) : nullptr;
    if (!targetCityPtr) {
        m_shared.takeMarkerOff(officer.id);
        handleCapturedOrEscapedAfterFieldBattle(officer, officerState, captorFactionId);
        return;
    }
    const City targetCity = *targetCityPtr;
    const int targetIdx = *target;
    m_shared.cleanupOfficerFromCity(officer.id);

    // Without an army there is no march: he waits in the friendly city nearest the target's grid
    // position, or in none if nothing is found.
    if (!officerState.army) {
        const auto nearest = m_shared.findNearestFriendlyCityIdxByPosition(faction, targetCity.x, targetCity.y);
        m_shared.gameState->updateOfficerState(officerState.copyWith({
            .taskStatus = OfficerTaskStatus::standby,
            .cityIdx = nearest,
            .targetCityIdx = clear,
            .marchPath = std::vector<int>{},
            .mission = MarchMission::none,
        }));
        if (nearest) m_shared.refreshCityMarker(*nearest);
        return;
    }

    if (const auto finder = m_shared.routeFinder(); finder && faction) {
        const auto route = finder->findRetreatPath(*faction, lostCityIdx, targetIdx);
        if (!route || route->empty()) {
            m_shared.takeMarkerOff(officer.id);
            handleCapturedOrEscapedAfterFieldBattle(officer, officerState, captorFactionId);
            return;
        }
    }

    // onRoad is stored, forMap gives the map the lost city as the start, and arrived garrisons him
    // at the target with his army moved to its coordinates; arrival is handled with arrived.
    const OfficerState onRoad =
        officerState.marchingTo(targetIdx, {}, MarchMission::retreat, OfficerState::PastRecords::keep);
    const OfficerState forMap = onRoad.copyWith({.cityIdx = lostCityIdx});
    const OfficerState arrived =
        officerState.garrisonedIn(targetIdx, officerState.army->copyWith({.x = targetCity.x, .y = targetCity.y}),
                                  OfficerState::PastRecords::keep);
    auto arrive = [this, officer, arrived, targetIdx, targetCity, captorFactionId] {
        handleRetreatArrival(officer, arrived, targetIdx, targetCity, captorFactionId);
    };
    m_shared.startLeg(officer, forMap, targetIdx, m_shared.guarded("撤退到达处理失败", arrive),
                      MarchOptions{.isRetreat = true}, "撤退启动结果处理失败",
                      [this, officerId = officer.id, onRoad, arrive] {
                          // Only the retreat that failed ends at its target at once; a state that moved on is left
                          // alone.
                          const OfficerState* current = m_shared.findOfficerState(officerId);
                          if (!current || !MarchControllerState::sameStanding(*current, onRoad)) return;
                          // A failed start whose state still matches onRoad is treated as an
                          // immediate arrival at the target.
                          arrive();
                      });
    m_shared.gameState->updateOfficerState(onRoad);
}

// A live officer at a city with no state or one of his own joins it. At a hostile city, and any
// city with a state but no faction counts as one here, he fights a siege if his current state has
// an army, and is otherwise captured or escapes.
void MarchRetreats::handleRetreatArrival(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                         const City& city, std::optional<int> captorFactionIdIfFailed) {
    // A stale answer must neither re-roll a captive nor place him in a garrison.
    if (const OfficerState* now = m_shared.findOfficerState(officer.id);
        !now || MarchControllerState::isOutOfService(*now)) {
        logger().w("撤退到达: 武将已不在任 " + std::to_string(officer.id));
        return;
    }
    const CityState* cityStatePtr = m_shared.findCityState(cityIdx);
    if (!cityStatePtr || (cityStatePtr->factionId && cityStatePtr->factionId == officerState.factionId)) {
        // A city without a state has nobody to fight: the army is placed there.
        m_controller.arriveAtFriendlyCity(officer, officerState, cityIdx, city);
        return;
    }
    const CityState cityState = *cityStatePtr;
    // His current state is read again because the stored one may differ from the state handed in.
    const OfficerState* current = m_shared.findOfficerState(officer.id);
    if (current && current->army) {
        // The army is moved onto the city before the siege battle, and that state is saved first.
        const OfficerState atCity = current->copyWith({
            .army = current->army->copyWith({.x = city.x, .y = city.y}),
            .cityIdx = cityIdx,
        });
        m_shared.gameState->updateOfficerState(atCity);
        m_controller.executeRetreatSiegeBattle(officer, atCity, cityIdx, city, cityState, captorFactionIdIfFailed);
        return;
    }
    // With no army left, the captor from the original battle decides his fate.
    handleCapturedOrEscapedAfterFieldBattle(officer, officerState, captorFactionIdIfFailed);
}

void MarchRetreats::handleCivilOfficerRetreatToCapital(const Officer& officer, const OfficerState& officerState,
                                                       int lostCityIdx) {
    if (!officerState.factionId) return;
    // The first label applies only to civilAffairs; every other status gets the second.
    const std::string kind = officerState.taskStatus == OfficerTaskStatus::civilAffairs ? "内政" : "外交";
    const City* lostCity = m_shared.findCity(lostCityIdx);
    const std::string lostName = lostCity ? lostCity->nameSimp : "";
    const auto capital = m_shared.findCapitalCityIdx(officerState.factionId);
    // With no capital he is left standby with no army and no city.
    if (!capital) {
        m_shared.gameState->updateOfficerState(officerState.copyWith({
            .taskStatus = OfficerTaskStatus::standby,
            .army = clear,
            .cityIdx = clear,
            .targetCityIdx = clear,
            .marchPath = std::vector<int>{},
        }));
        m_shared.notifyIfPlayer(officerState.factionId, lostName + "被攻破，" + officer.name + kind + "任务结束",
                                MessageType::warning);
        return;
    }
    const City* capitalCity = m_shared.findCity(*capital);
    // Without data for the capital city nothing is changed and no notice is shown.
    if (!capitalCity) return;
    m_shared.gameState->updateOfficerState(officerState.copyWith({
        .taskStatus = OfficerTaskStatus::standby,
        .army = clear,
        .cityIdx = *capital,
        .targetCityIdx = clear,
        .marchPath = std::vector<int>{},
    }));
    m_shared.notifyIfPlayer(officerState.factionId,
                            lostName + "被攻破，" + officer.name + kind + "任务结束，已撤回" + capitalCity->nameSimp,
                            MessageType::warning);
    m_shared.refreshCityMarker(*capital);
}

// Only his location changes; his task status and army are kept as they are.
void MarchRetreats::handleStandbyOfficerRelocateToCapital(const Officer& officer, const OfficerState& officerState,
                                                          int lostCityIdx) {
    if (!officerState.factionId) return;
    const City* lostCity = m_shared.findCity(lostCityIdx);
    const std::string lostName = lostCity ? lostCity->nameSimp : "";
    const auto capital = m_shared.findCapitalCityIdx(officerState.factionId);
    // With no capital he is left with no city at all, and the player is told there is nowhere to
    // go.
    if (!capital) {
        m_shared.gameState->updateOfficerState(officerState.copyWith({
            .cityIdx = clear,
            .targetCityIdx = clear,
            .marchPath = std::vector<int>{},
        }));
        m_shared.notifyIfPlayer(officerState.factionId, officer.name + " 所在城池" + lostName + "被攻破，暂无城池可归",
                                MessageType::warning);
        return;
    }
    const City* capitalCity = m_shared.findCity(*capital);
    if (!capitalCity) return;
    m_shared.gameState->updateOfficerState(officerState.copyWith({
        .cityIdx = *capital,
        .targetCityIdx = clear,
        .marchPath = std::vector<int>{},
    }));
    m_shared.notifyIfPlayer(officerState.factionId,
                            officer.name + " 所在城池" + lostName + "被攻破，已迁移至" + capitalCity->nameSimp,
                            MessageType::warning);
    m_shared.refreshCityMarker(*capital);
}

}  // namespace th
