// The player's march orders: the targets an officer may be sent to, a march from a city, and a new target
// for an army that is already on the road.
#include "core/march_orders.hpp"

#include <algorithm>

#include "core/battle_march_controller.hpp"
#include "core/march_controller_state.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "services/march_service.hpp"
#include "services/path_finding_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

// Only compared against another squared distance, never rooted, so the ordering matches true grid
// distance; cities at (0,0) and (3,4) give 25.
double squaredGridDistance(const City& a, const City& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Formats an officer for log lines as his name followed by his id in parentheses; a name with id 7
// gives "name(7)".
std::string describeOfficer(const Officer& officer) { return officer.name + "(" + std::to_string(officer.id) + ")"; }

}  // namespace

// Sets only the text; success stays false and every other field keeps its default, so callers must
// test success before reading originCity.
MarchSelectionResult MarchSelectionResult::refusal(std::string message) {
    MarchSelectionResult r;
    r.errorMessage = std::move(message);
    return r;
}

// An officer in a city is offered every other qualifying city that the route finder reaches from
// that city. An officer on the road is offered qualifying cities reachable from whichever end of
// his current leg lies nearer to each candidate. Every failure comes back as a refusal with a
// message rather than as an empty list.
MarchSelectionResult MarchOrders::prepareMarchSelection(const Officer& officer, const OfficerState& officerState) {
    const auto finder = m_shared.routeFinder();
    // Without a route finder no target can be checked, so the whole selection is refused.
    if (!finder) return MarchSelectionResult::refusal("路径查找服务未初始化");
    const GameState& state = *m_shared.gameState;
    // War checks and path searches below both use the faction that m_shared reports for this
    // officer's march.
    const int faction = m_shared.marchingFaction(officerState);

    // Own cities, empty cities, cities without a state and cities of factions at war qualify.
    auto qualifies = [&](int cityIdx) {
        const CityState* cityState = m_shared.findCityState(cityIdx);
        if (!cityState || !cityState->factionId || *cityState->factionId == faction) return true;
        // A city of a faction at peace with him is dropped here, before any path search is spent
        // on it.
        return state.isAtWar(faction, *cityState->factionId);
    };

    if (officerState.cityIdx) {
        const int from = *officerState.cityIdx;
        const City* origin = m_shared.findCity(from);
        if (!origin) return MarchSelectionResult::refusal("无法找到城池信息");
        MarchSelectionResult result;
        for (const auto& [idx, city] : state.cities) {
            // The origin itself is skipped, so this case never offers a march to where he stands.
            if (idx == from || !qualifies(idx)) continue;
            // Only whether a route exists matters here; the route is thrown away and planned again
            // when the order is executed.
            if (finder->findPath(faction, from, idx)) result.reachableCityIdxs.push_back(idx);
        }
        // An empty list becomes a refusal that names the origin, so no selection is shown with
        // nothing to choose.
        if (result.reachableCityIdxs.empty())
            return MarchSelectionResult::refusal(origin->nameSimp + " 无法到达任何其他城池");
        result.success = true;
        result.originCity = *origin;
        return result;
    }

    // Off a city he must be on expedition with a target; otherwise he is neither in a city nor on
    // the road.
    if (officerState.taskStatus != OfficerTaskStatus::onExpedition || !officerState.targetCityIdx)
        return MarchSelectionResult::refusal("武将不在任何城池，无法下达行军指示");
    // The live map marker, not the stored army, gives the current position and the two cities of
    // the leg being walked.
    const auto marker = m_shared.mapWorld().getArmyComponent(officer.id);
    if (!marker) return MarchSelectionResult::refusal("无法获取军队位置信息");
    const Vec2 position = marker->position();
    const std::optional<int> fromEnd = marker->fromCityIdx();
    const std::optional<int> toEnd = marker->targetCityIdx();
    if (!fromEnd || !toEnd) return MarchSelectionResult::refusal("无法确定当前行军段的城池");
    const City* fromCity = m_shared.findCity(*fromEnd);
    const City* toCity = m_shared.findCity(*toEnd);
    if (!fromCity || !toCity) return MarchSelectionResult::refusal("无法找到城池信息");

    // A tie goes to the city the leg started from.
    const bool toIsNearer = position.squaredDistanceTo(gridToWorld(toCity->x, toCity->y)) <
                            position.squaredDistanceTo(gridToWorld(fromCity->x, fromCity->y));
    // This nearer end becomes originCity and nearestSegmentCityIdx; it is judged by world
    // positions, while candidates below are routed by grid distances between cities.
    const City& nearer = toIsNearer ? *toCity : *fromCity;

    MarchSelectionResult result;
    for (const auto& [idx, city] : state.cities) {
        if (!qualifies(idx)) continue;
        // Each candidate is routed from the leg end nearer to it, ties going to the start end; a
        // candidate at squared distance 4 from toCity and 9 from fromCity is routed from toEnd.
        const bool viaTo = squaredGridDistance(*toCity, city) < squaredGridDistance(*fromCity, city);
        const int end = viaTo ? *toEnd : *fromEnd;
        // A candidate that is itself the chosen end is offered without a search, so the leg's own
        // ends can appear in this list, unlike the in-city case.
        if (end == idx || finder->findPath(faction, end, idx)) result.reachableCityIdxs.push_back(idx);
    }
    // Even on the road, an empty list is a refusal rather than a selection with nothing to pick.
    if (result.reachableCityIdxs.empty()) return MarchSelectionResult::refusal("当前位置无法到达任何城池");
    result.success = true;
    result.originCity = nearer;
    // These mid-march fields are set only on this path; the in-city result leaves them at their
    // defaults.
    result.isMidMarch = true;
    result.armyPosition = position;
    result.nearestSegmentCityIdx = nearer.idx;
    return result;
}

// With startDisplayPosition the order redirects an army on the road; without it the order is a
// march from his current city. done is called when the order is accepted or cancelled as a
// same-city order, and never on a failure that is only logged.
void MarchOrders::executeMarch(int targetCityIdx, MarchMission mission, const Officer& officer,
                               const OfficerState& officerState, MarchSelectionDoneCallback done,
                               std::optional<Vec2> startDisplayPosition) {
    const auto finder = m_shared.routeFinder();
    if (!finder) {
        logger().e("行军指令无法执行: 路径查找服务未初始化 (武将 " + describeOfficer(officer) + ")");
        return;
    }
    GameState& state = *m_shared.gameState;
    const int faction = m_shared.marchingFaction(officerState);

    if (startDisplayPosition) {
        // The mission is stored before rerouting, so the stored state and the one handed on agree.
        const OfficerState withMission = officerState.copyWith({.mission = mission});
        state.updateOfficerState(withMission);
        executeMarchFromPosition(faction, targetCityIdx, officer, withMission, done, *finder, *startDisplayPosition);
        return;
    }
    // A march from a city needs a city; an officer on the road sent without a start position is
    // only logged.
    if (!officerState.cityIdx) {
        logger().e("行军指令无法执行: 武将不在城池中 (武将 " + describeOfficer(officer) + ")");
        return;
    }
    const int origin = *officerState.cityIdx;
    // Choosing the origin itself closes the selection through done and cancels; only the selected
    // faction sees the notice.
    if (targetCityIdx == origin) {
        if (done) done();
        if (faction == state.selectedFactionId)
            m_shared.notify("目的城市与出发城市相同，已取消部署", MessageType::info);
        return;
    }
    // Player orders share the computer's check, but OrderSource::player takes the route straight
    // from the finder.
    const MarchOrderCheck check =
        checkMarchFromCity(officer, officerState, origin, targetCityIdx, mission, OrderSource::player);
    if (!check.plan) {
        logger().e("行军指令无法执行: " + check.refusal + " (武将 " + describeOfficer(officer) + ")");
        return;
    }
    // done runs before the march task is detached, so the selection closes without waiting for the
    // map; the task's result is not awaited here.
    if (done) done();
    async::detach(executeMarchFromCity(*check.plan, OrderSource::player));
}

// Makes a plan whose remaining route leaves out the origin; a route [3, 8, 5] gives remaining [8,
// 5]. Computer orders are validated by the march service, player orders only need a route.
MarchOrderCheck MarchOrders::checkMarchFromCity(const Officer& officer, const OfficerState& officerState,
                                                int originCityIdx, int targetCityIdx, MarchMission mission,
                                                OrderSource source) const {
    const auto finder = m_shared.routeFinder();
    if (!finder) return {.refusal = "路径查找服务未初始化"};
    std::vector<int> route;
    if (source == OrderSource::computer) {
        // The adapter takes (from, to, faction) and passes them to findPath, which wants the
        // faction first.
        const auto findRoute = [finder](int from, int to, int factionId) {
            return finder->findPath(factionId, from, to);
        };
        MarchRequestResult request = m_shared.marchService->validateAIMarchRequest(findRoute, originCityIdx, officer,
                                                                                   officerState, targetCityIdx);
        // The service's reason is passed through unchanged as the refusal text.
        if (!request.canStart) return {.refusal = request.reason};
        route = std::move(request.route);
    } else {
        auto found = finder->findPath(m_shared.marchingFaction(officerState), originCityIdx, targetCityIdx);
        // A one-city route would leave remaining empty, and the execute half reads its first
        // element, so fewer than two cities is a refusal.
        if (!found || found->size() < 2)
            return {.refusal = "找不到路线 " + std::to_string(originCityIdx) + " -> " + std::to_string(targetCityIdx)};
        route = std::move(*found);
    }
    return {.plan = MarchPlan{.officer = officer,
                              .before = officerState,
                              .originCityIdx = originCityIdx,
                              .targetCityIdx = targetCityIdx,
                              .mission = mission,
                              .remaining = std::vector<int>(route.begin() + 1, route.end())}};
}

// Starts the first leg toward remaining.front(). A player's march is recorded before the map
// answers and undone if the start fails; a computer's march is recorded only after a successful
// start, and only if his standing did not change meanwhile.
async::Task<MarchStartResult> MarchOrders::executeMarchFromCity(MarchPlan plan, OrderSource source) {
    const Officer officer = plan.officer;
    const int origin = plan.originCityIdx;
    const int target = plan.targetCityIdx;
    const std::vector<int> remaining = plan.remaining;
    const int next = remaining.front();
    // The origin is kept per officer, replacing any earlier entry for him.
    m_shared.marchOrigins.insert_or_assign(officer.id, origin);

    // On reaching the first leg's end, the controller gets that city, the origin and the whole
    // remaining route; the lambda holds copies, not references into the plan.
    std::function<void()> onArrived = m_shared.guarded("行军到达处理失败", [this, officer, next, origin, remaining] {
        m_controller.handleMarchArrival(officer, next, origin, remaining);
    });
    // A leg the map queues and that fails at its turn puts him back as an immediate failure does.
    MarchOptions options{.isFinalDestination = remaining.size() == 1};
    options.onQueuedStartFailed =
        m_shared.guarded("行军排队启动失败处理失败", [this, officerId = officer.id, origin, target] {
            m_shared.recoverFailedMarchStart(officerId, origin, target);
        });
    // The map takes the start city from the state as it was before the order.
    async::Task<MarchStartResult> start =
        m_shared.mapWorld().startMarch(officer, plan.before, next, std::move(onArrived), std::move(options));
    // The player's officer leaves the origin in the game state right after the map is asked,
    // without waiting for its answer; his past captivity records are cleared.
    if (source == OrderSource::player)
        recordMarchFromCity(plan.before.marchingTo(target, remaining, plan.mission, OfficerState::PastRecords::clear),
                            origin);

    // Taken before the first suspension; after the await, shared state is not touched once its
    // alive flag has gone.
    const async::AliveToken alive(m_shared.alive);
    MarchStartResult result = MarchStartResult::failed;
    try {
        // If the start task throws, the error is logged and result keeps its initial failed value.
        result = co_await start;
    } catch (...) {
        logger().e("行军启动出错", std::current_exception());
    }
    if (!alive.alive()) co_return result;
    try {
        if (source == OrderSource::player) {
            // A failed player start undoes the early record; a successful one needs nothing more.
            if (result == MarchStartResult::failed) m_shared.recoverFailedMarchStart(officer.id, origin, target);
            co_return result;
        }
        // The day clock ran while the map answered: whatever happened to him meanwhile stands.
        const OfficerState* now = m_shared.findOfficerState(officer.id);
        // A missing officer, or one whose standing differs from plan.before, is not recorded.
        if (!now || !MarchControllerState::sameStanding(*now, plan.before)) {
            logger().w("AI行军请求: 武将 " + officer.name + " 的状态在出发前已变化，不再更新");
            // If he went out of service but the map did start the march, his army marker is
            // removed.
            if (now && MarchControllerState::isOutOfService(*now) && result != MarchStartResult::failed)
                m_shared.mapWorld().removeArmyComponent(officer.id);
            co_return result;
        }
        if (result == MarchStartResult::failed) {
            logger().w("AI行军启动失败，武将留在原地: " + officer.name);
            // A failed computer start goes to placeAfterFailedStart with his current state and the
            // origin; nothing is recorded.
            m_shared.placeAfterFailedStart(*now, origin);
            co_return result;
        }
        // Recorded from the current state rather than plan.before, keeping his past records.
        recordMarchFromCity(now->marchingTo(target, remaining, plan.mission, OfficerState::PastRecords::keep), origin);
    } catch (...) {
        logger().e("行军启动结果处理失败: 武将 " + officer.name, std::current_exception());
    }
    co_return result;
}

// Removes him from the origin's officer list and redraws that city's marker before storing the
// road state.
void MarchOrders::recordMarchFromCity(const OfficerState& marching, int originCityIdx) {
    m_shared.gameState->removeOfficerFromCity(originCityIdx, marching.officerId);
    m_shared.refreshCityMarker(originCityIdx);
    m_shared.gameState->updateOfficerState(marching);
}

// Routes both ends of the current leg to the target and plans from the one with the shorter route
// by city count. A missing route counts as unreachable, and when exactly one end is friendly the
// hostile end is ruled out.
void MarchOrders::executeMarchFromPosition(int factionId, int targetCityIdx, const Officer& officer,
                                           const OfficerState& officerState, const MarchSelectionDoneCallback& done,
                                           PathFindingService& finder, Vec2 position) {
    const auto marker = m_shared.mapWorld().getArmyComponent(officer.id);
    const std::optional<int> fromEnd = marker ? marker->fromCityIdx() : std::nullopt;
    const std::optional<int> toEnd = marker ? marker->targetCityIdx() : std::nullopt;
    if (!marker || !fromEnd || !toEnd || !m_shared.findCity(*fromEnd) || !m_shared.findCity(*toEnd) ||
        !m_shared.findCity(targetCityIdx)) {
        logger().e("改变行军路径失败: 军队或城池信息缺失 (武将 " + describeOfficer(officer) + ")");
        return;
    }

    const auto fromRoute = finder.findPath(factionId, *fromEnd, targetCityIdx);
    const auto toRoute = finder.findPath(factionId, *toEnd, targetCityIdx);
    // A count above any real route, standing for a missing one.
    constexpr std::size_t unreachable = 9999;
    std::size_t fromCount = fromRoute ? fromRoute->size() : unreachable;
    std::size_t toCount = toRoute ? toRoute->size() : unreachable;

    auto isFriendly = [&](int cityIdx) {
        const CityState* cityState = m_shared.findCityState(cityIdx);
        return !cityState || !cityState->factionId || *cityState->factionId == factionId;
    };
    const bool fromFriendly = isFriendly(*fromEnd);
    const bool toFriendly = isFriendly(*toEnd);
    // A leg that began in an enemy city turns back only when nothing can be planned from its own end.
    if (!fromFriendly && toFriendly) fromCount = unreachable;
    // When both ends are friendly or both hostile, route length alone decides; counts 3 from the
    // start end and 5 from the far end pick the start end.
    if (fromFriendly && !toFriendly) toCount = unreachable;

    // Ties, including both unreachable, go to the start end of the leg.
    const bool chooseTo = toCount < fromCount;
    const int chosen = chooseTo ? *toEnd : *fromEnd;
    // The end not chosen is given as the start city, so the new leg runs from the army's position
    // toward the chosen end.
    const int other = chooseTo ? *fromEnd : *toEnd;
    const auto& chosenRoute = chooseTo ? toRoute : fromRoute;

    if (targetCityIdx != *fromEnd && targetCityIdx != *toEnd) {
        // The chosen route may be missing or empty; the order then fails with a warning to the
        // player.
        if (!chosenRoute || chosenRoute->empty()) {
            m_shared.notifyIfPlayer(officerState.factionId, "无法找到到达目标的路径", MessageType::warning);
            return;
        }
        if (done) done();
        startMarchToCity(officer, officerState, other, position, chosen, targetCityIdx, *chosenRoute);
        return;
    }
    if (done) done();
    // When the target is a leg end, the army heads straight there and the opposite end is the
    // start; on a leg from 3 to 8 with target 3, start is 8 and the army turns back.
    const int start = targetCityIdx == *fromEnd ? *toEnd : *fromEnd;
    startMarchToCity(officer, officerState, start, position, targetCityIdx);
}

// Defaults make the next city the final target and the only remaining stop.
void MarchOrders::startMarchToCity(const Officer& officer, const OfficerState& officerState, int startCityIdx,
                                   Vec2 position, int nextCityIdx, std::optional<int> finalTargetCityIdx,
                                   std::optional<std::vector<int>> remainingPath) {
    if (!m_shared.findCity(nextCityIdx)) {
        logger().e("改变行军路径失败: 城池不存在 " + std::to_string(nextCityIdx));
        return;
    }
    const int finalTarget = finalTargetCityIdx.value_or(nextCityIdx);
    const std::vector<int> remaining = remainingPath.value_or(std::vector<int>{nextCityIdx});

    std::optional<Army> army = officerState.army;
    if (army) {
        // The stored army gets the rounded grid point of its world position, so its saved
        // coordinates match where it stands on the road.
        const GridPoint grid = worldToGridRounded(position);
        army = army->copyWith({.x = grid.x, .y = grid.y});
    }
    const OfficerState marching = officerState.copyWith({
        .taskStatus = OfficerTaskStatus::onExpedition,
        .army = army,
        .cityIdx = clear,
        .targetCityIdx = finalTarget,
        .marchPath = remaining,
    });
    // The road state is stored before the leg starts; a failed start is undone with the leg's
    // start city and final target.
    m_shared.gameState->updateOfficerState(marching);

    m_shared.startLeg(officer, marching, nextCityIdx,
                      m_shared.guarded("行军到达处理失败",
                                       [this, officer, nextCityIdx, startCityIdx, remaining] {
                                           m_controller.handleMarchArrival(officer, nextCityIdx, startCityIdx,
                                                                           remaining);
                                       }),
                      MarchOptions{.isFinalDestination = remaining.size() == 1,
                                   .isFirstSegment = false,
                                   .startCityIdx = startCityIdx,
                                   .startDisplayPosition = position},
                      "行军启动结果处理失败", [this, officerId = officer.id, startCityIdx, finalTarget] {
                          m_shared.recoverFailedMarchStart(officerId, startCityIdx, finalTarget);
                      });
    // The notice follows the leg request whether or not the map goes on to start it.
    m_shared.notifyIfPlayer(officerState.factionId, officer.name + " 改变行军路径", MessageType::info);
}

}  // namespace th
