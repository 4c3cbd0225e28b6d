// Arrival at cities and the continuation of marches: passing through or stopping at own cities,
// garrisoning, withdrawing from cities of factions not at war, the return of interceptions, and sieges.
#include "core/march_arrival.hpp"

#include <algorithm>

#include "core/battle_march_controller.hpp"
#include "core/march_controller_state.hpp"
#include "models/game_state.hpp"
#include "services/path_finding_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

constexpr int fullArmyTroops = 6000;

}  // namespace

void MarchArrival::handleMarchArrival(const Officer& officer, int cityIdx, std::optional<int> previousCityIdx,
                                      std::optional<std::vector<int>> remaining) {
    // Looks up the arrival city, its state and the officer's state, then picks one outcome. An
    // officer without an army stops at an own city, or at the own city nearest this one, or is
    // stranded. A city of a faction not at war is withdrawn from. An interception at a held city
    // returns home. Any other city not his own, unowned ones included, is besieged. At an own city
    // he passes through or stays. If a record is missing, the method logs and returns without
    // touching any state.
    const City* cityPtr = m_shared.findCity(cityIdx);
    const CityState* cityStatePtr = m_shared.findCityState(cityIdx);
    if (!cityPtr || !cityStatePtr) {
        logger().e("行军到达: 城池不存在 " + std::to_string(cityIdx) + " (武将 " + std::to_string(officer.id) + ")");
        return;
    }
    const OfficerState* statePtr = m_shared.findOfficerState(officer.id);
    if (!statePtr) {
        logger().e("行军到达: 武将状态不存在 " + std::to_string(officer.id));
        return;
    }
    // A late arrival of an officer captured or dispersed meanwhile must not rebuild his state.
    if (MarchControllerState::isOutOfService(*statePtr)) {
        logger().w("行军到达: 武将已不在任 " + std::to_string(officer.id));
        return;
    }
    // Copies: the operations below replace these records in the game state.
    const City city = *cityPtr;
    const CityState cityState = *cityStatePtr;
    const OfficerState officerState = *statePtr;
    const std::optional<int> faction = officerState.factionId;
    // Own only when the city has a faction and it equals the officer's. An unowned city is never
    // own, and an officer without a faction never owns a city.
    const bool ownCity = cityState.factionId && cityState.factionId == faction;

    if (!officerState.army) {
        if (ownCity) {
            arriveAtFriendlyCity(officer, officerState, cityIdx, city);
            return;
        }
        // The fallback city is searched from the arrival city's coordinates, not the officer's.
        // With no own city left, leaveStranded takes the officer.
        const auto nearest = m_shared.findNearestFriendlyCityIdxByPosition(faction, city.x, city.y);
        if (const City* nearestCity = nearest ? m_shared.findCity(*nearest) : nullptr) {
            const City copy = *nearestCity;
            arriveAtFriendlyCity(officer, officerState, *nearest, copy);
        } else {
            m_shared.leaveStranded(officerState);
        }
        return;
    }

    if (!ownCity) {
        // Only reached when both sides have a faction and they are at peace. The withdrawal goes
        // through the controller's defeat handling with the original previousCityIdx.
        if (cityState.factionId && faction && !m_shared.gameState->isAtWar(*faction, *cityState.factionId)) {
            m_shared.notifyIfPlayer(faction, officer.name + " 因双方未交战无法进入 " + city.nameSimp + "，已撤回",
                                    MessageType::warning);
            m_controller.handleBattleDefeat(officer, officerState, cityIdx, previousCityIdx, 0.0);
            return;
        }
        // Reached only at a held city whose faction is at war with the officer's. The recorded
        // march origin is used only while that city still exists. Otherwise the army heads for the
        // own city nearest its own position.
        if (cityState.factionId && officerState.mission == MarchMission::intercept) {
            auto origin = m_shared.marchOrigins.find(officer.id);
            if (origin != m_shared.marchOrigins.end() && m_shared.findCity(origin->second)) {
                returnFromIntercept(officer, officerState, cityIdx, origin->second);
            } else {
                sendOfficerToNearestCity(officer, officerState, *officerState.army);
            }
            return;
        }
        // A previous city equal to the besieged one is dropped, so the siege is never handed the
        // target itself as the city it came from.
        const std::optional<int> previous = previousCityIdx == cityIdx ? std::nullopt : previousCityIdx;
        m_controller.executeSiegeBattle(officer, officerState, cityIdx, city, cityState, previous,
                                        std::move(remaining));
        return;
    }

    // The route list starts with the city just reached: from {5, 8, 12} at city 5, the march goes
    // on to 8. A size of 1 or less means this is the last stop.
    if (remaining && remaining->size() > 1) {
        // A stop is forced only at the faction's capital with fewer than fullArmyTroops: 4500
        // troops stop there, while 6000 pass through.
        const bool refill =
            m_shared.findCapitalCityIdx(faction) == cityIdx && officerState.army->totalTroops() < fullArmyTroops;
        if (refill) {
            m_shared.notifyIfPlayer(faction, officer.name + " 途经" + city.nameSimp + "，兵力未满编，停留补给",
                                    MessageType::info);
        } else {
            // Passing through must not leave him listed in the city's garrison. The marker is
            // refreshed only when the list actually changed.
            if (std::find(cityState.officers.begin(), cityState.officers.end(), officer.id) !=
                cityState.officers.end()) {
                m_shared.gameState->removeOfficerFromCity(cityIdx, officer.id);
                m_shared.refreshCityMarker(cityIdx);
            }
            continueMarching(officer, officerState, cityIdx, *remaining);
            return;
        }
    }
    // Reached at the final city of the route, on a forced capital stop, or when no route was
    // given.
    arriveAtFriendlyCity(officer, officerState, cityIdx, city);
}

void MarchArrival::returnFromIntercept(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                       int originCityIdx) {
    // Builds a homeward leg from the interception city back to the origin with mission none. The
    // leg starts as a retreat and is not a first segment. Its arrival callback looks the origin up
    // again, so a city gone by then ends nothing. A refused start is handed to
    // recoverFailedMarchStart.
    m_shared.cleanupOfficerFromCity(officer.id);
    const OfficerState homeward = officerState.copyWith({
        .taskStatus = OfficerTaskStatus::onExpedition,
        .cityIdx = cityIdx,
        .targetCityIdx = originCityIdx,
        .marchPath = std::vector<int>{},
        .mission = MarchMission::none,
    });
    m_shared.startLeg(
        officer, homeward, originCityIdx,
        m_shared.guarded("拦截返回到达处理失败",
                         [this, officer, homeward, originCityIdx] {
                             if (const City* origin = m_shared.findCity(originCityIdx)) {
                                 const City copy = *origin;
                                 m_controller.handleRetreatArrival(officer, homeward, originCityIdx, copy);
                             }
                         }),
        MarchOptions{.isFirstSegment = false, .isRetreat = true, .startCityIdx = cityIdx}, "拦截返回启动结果处理失败",
        [this, officerId = officer.id, cityIdx, originCityIdx] {
            m_shared.recoverFailedMarchStart(officerId, cityIdx, originCityIdx);
        });
    // The stored state drops the city index after the leg has started with it set, so the officer
    // counts as on the road.
    m_shared.gameState->updateOfficerState(homeward.copyWith({.cityIdx = clear}));
    // Dereferences the origin directly; the only caller checks that this city exists.
    m_shared.notifyIfPlayer(
        officerState.factionId,
        officer.name + " 拦截任务完成，未遭遇敌军，返回 " + m_shared.findCity(originCityIdx)->nameSimp,
        MessageType::info);
}

void MarchArrival::continueMarching(const Officer& officer, const OfficerState& officerState, int currentCityIdx,
                                    const std::vector<int>& remaining) {
    // Needs the current city plus at least one more. A list of one logs an error and leaves the
    // officer as he is.
    if (remaining.size() <= 1) {
        logger().e("继续行军: 剩余路线不足 (武将 " + std::to_string(officer.id) + ")");
        return;
    }
    m_shared.cleanupOfficerFromCity(officer.id);
    const int next = remaining[1];
    const std::vector<int> rest(remaining.begin() + 1, remaining.end());

    // Keeps target and mission, narrows the path to the rest of the route and clears past records.
    // The rest keeps next as its first element for the following arrival.
    const OfficerState marching = officerState.marchingTo(officerState.targetCityIdx, rest, officerState.mission,
                                                          OfficerState::PastRecords::clear);
    m_shared.gameState->updateOfficerState(marching);
    m_shared.refreshCityMarker(currentCityIdx);

    MarchMapWorld& world = m_shared.mapWorld();
    auto onArrived = m_shared.guarded("行军到达处理失败", [this, officer, next, currentCityIdx, rest] {
        handleMarchArrival(officer, next, currentCityIdx, rest);
    });
    // Final when next is the route's last city: rest {8} arriving from 5.
    const bool isFinal = rest.size() == 1;
    if (!world.getArmyComponent(officer.id)) {
        // Without a marker the leg starts afresh from this city, and a refused start is repaired here.
        m_shared.startLeg(
            officer, marching, next, std::move(onArrived),
            MarchOptions{.isFinalDestination = isFinal, .isFirstSegment = false, .startCityIdx = currentCityIdx},
            "继续行军启动结果处理失败",
            [this, officerId = officer.id, currentCityIdx, target = marching.targetCityIdx] {
                m_shared.recoverFailedMarchStart(officerId, currentCityIdx, target);
            });
        return;
    }
    // The alive token drops the callback once the shared state behind m_shared is gone. The
    // callback compares the current state against the marching state built here.
    auto onPathFailed = [this, officer, marching, alive = async::AliveToken(m_shared.alive)](int failedCityIdx) {
        if (!alive.alive()) return;
        // Only the march that lost its road is ended here; a state that moved on is left alone.
        const OfficerState* current = m_shared.findOfficerState(officer.id);
        if (!current || MarchControllerState::isOutOfService(*current) ||
            !MarchControllerState::sameStanding(*current, marching)) {
            logger().w("继续行军路径失败，武将状态已变化: " + std::to_string(officer.id));
            return;
        }
        handleContinuePathFailure(officer, marching, failedCityIdx);
    };
    // Moves the existing marker on without awaiting; arrival and path failure come back through
    // the two callbacks.
    async::detach(world.continueArmyMarch(officer, marching, currentCityIdx, next, std::move(onArrived), isFinal,
                                          std::move(onPathFailed)));
}

void MarchArrival::handleContinuePathFailure(const Officer& officer, const OfficerState& officerState,
                                             int failedCityIdx) {
    // Stops in the failed city when it is still his faction's, though only if its record exists.
    // Otherwise he goes to the own city nearest it, searched from (0, 0) when the city record is
    // missing, or is left stranded.
    const CityState* failedState = m_shared.findCityState(failedCityIdx);
    const City* failedCity = m_shared.findCity(failedCityIdx);
    if (failedState && failedState->factionId && failedState->factionId == officerState.factionId) {
        if (failedCity) {
            const City copy = *failedCity;
            arriveAtFriendlyCity(officer, officerState, failedCityIdx, copy);
        }
        return;
    }
    const auto nearest = m_shared.findNearestFriendlyCityIdxByPosition(
        officerState.factionId, failedCity ? failedCity->x : 0, failedCity ? failedCity->y : 0);
    if (const City* nearestCity = nearest ? m_shared.findCity(*nearest) : nullptr) {
        const City copy = *nearestCity;
        arriveAtFriendlyCity(officer, officerState, *nearest, copy);
    } else {
        m_shared.leaveStranded(officerState);
    }
}

void MarchArrival::arriveAtFriendlyCity(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                        const City& city) {
    // The march ends here: a marker still standing at a city on the way (a stop at the capital) goes too.
    m_shared.mapWorld().removeArmyComponent(officer.id);
    m_shared.cleanupOfficerFromCity(officer.id);
    const CityState* cityState = m_shared.findCityState(cityIdx);
    // The city changed hands after the march was set. The search excludes this same city, so the
    // recursion cannot land here twice. Cities without a faction still pass as arrival points.
    if (cityState && cityState->factionId && cityState->factionId != officerState.factionId) {
        logger().e("到达城池失败: 城池 " + std::to_string(cityIdx) + " 已不属于武将 " + std::to_string(officer.id) +
                   " 的势力");
        const auto nearest = m_shared.findNearestFriendlyCityIdxByPosition(officerState.factionId, city.x, city.y);
        const City* nearestCity = nearest && *nearest != cityIdx ? m_shared.findCity(*nearest) : nullptr;
        if (nearestCity) {
            const City copy = *nearestCity;
            arriveAtFriendlyCity(officer, officerState, *nearest, copy);
        } else {
            m_shared.leaveStranded(officerState);
        }
        return;
    }

    std::optional<Army> army = officerState.army;
    // The army's map position is moved to the city, so later nearest-city searches start from
    // here.
    if (army) army = army->copyWith({.x = city.x, .y = city.y});
    // The state is replaced before the city list is updated and the marker refreshed, so the
    // marker shows the new garrison.
    m_shared.gameState->updateOfficerState(officerState.garrisonedIn(cityIdx, army, OfficerState::PastRecords::clear));
    m_shared.gameState->addOfficerToCity(cityIdx, officer.id);
    m_shared.refreshCityMarker(cityIdx);
    m_shared.notifyIfPlayer(officerState.factionId, officer.name + " 已到达 " + city.nameSimp, MessageType::success);
}

void MarchArrival::sendOfficerToNearestCity(const Officer& officer, const OfficerState& officerState,
                                            const Army& army) {
    // An officer without a faction is left untouched. So is one with no own city to reach, after a
    // warning.
    if (!officerState.factionId) return;
    const int faction = *officerState.factionId;
    const auto target = m_shared.findNearestFriendlyCityIdxByPosition(faction, army.x, army.y);
    if (!target) {
        logger().w("找不到最近的己方城池: 武将 " + std::to_string(officer.id));
        return;
    }
    m_shared.cleanupOfficerFromCity(officer.id);
    // The retreat starts from the city nearest the army, whoever owns it, and needs a route
    // finder. Without either, or with an empty route, the army is placed directly in the target.
    const auto nearest = m_shared.findNearestCity(army.x, army.y);
    const auto finder = m_shared.routeFinder();
    if (nearest && finder) {
        const auto route = finder->findRetreatPath(faction, *nearest, *target);
        if (route && !route->empty()) {
            const OfficerState retreating = officerState.copyWith({
                .taskStatus = OfficerTaskStatus::onExpedition,
                .army = army,
                .cityIdx = *nearest,
                .targetCityIdx = *target,
                .marchPath = std::vector<int>{},
                .mission = MarchMission::retreat,
            });
            const int targetIdx = *target;
            // The on-road state is stored only after startLeg. The failure callback matches
            // against this stored state, so a retreat already replaced by another order is not
            // undone.
            const OfficerState onRoad = retreating.copyWith({.cityIdx = clear});
            m_shared.startLeg(officer, retreating, targetIdx,
                              m_shared.guarded("撤退到达处理失败",
                                               [this, officer, retreating, targetIdx] {
                                                   const City copy = *m_shared.findCity(targetIdx);
                                                   m_controller.handleRetreatArrival(officer, retreating, targetIdx,
                                                                                     copy);
                                               }),
                              MarchOptions{.isFirstSegment = false, .isRetreat = true, .startCityIdx = *nearest},
                              "撤退启动结果处理失败", [this, officer, officerState, army, targetIdx, onRoad] {
                                  // Only the retreat that failed is finished here; a state that moved on is left alone.
                                  const OfficerState* current = m_shared.findOfficerState(officer.id);
                                  if (!current || !MarchControllerState::sameStanding(*current, onRoad)) return;
                                  // A failed start places the army directly, with the state and
                                  // army from before the retreat.
                                  directPlaceOfficerInCity(officer, officerState, army, targetIdx);
                              });
            m_shared.gameState->updateOfficerState(onRoad);
            return;
        }
        logger().w("找不到撤退路线: 武将 " + std::to_string(officer.id) + " " + std::to_string(*nearest) + " -> " +
                   std::to_string(*target));
    }
    directPlaceOfficerInCity(officer, officerState, army, *target);
}

void MarchArrival::directPlaceOfficerInCity(const Officer& officer, const OfficerState& officerState, const Army& army,
                                            int cityIdx) {
    // An officer whose state is gone or out of service is not placed.
    if (const OfficerState* now = m_shared.findOfficerState(officer.id);
        !now || MarchControllerState::isOutOfService(*now))
        return;
    m_shared.takeMarkerOff(officer.id);
    m_shared.cleanupOfficerFromCity(officer.id);
    // Placed without a march: no route at all.
    m_shared.gameState->updateOfficerState(
        officerState.garrisonedIn(cityIdx, army, OfficerState::PastRecords::keep, OfficerState::NoRoute::none));
    m_shared.gameState->addOfficerToCity(cityIdx, officer.id);
    m_shared.refreshCityMarker(cityIdx);
}

}  // namespace th
