// The computer opponent's march requests: its military planner queues them with the faction AI manager,
// and they are carried out here one after another. A retreat request turns an army on the road toward a
// new target; every other request is checked and started from its origin city.
#include <algorithm>
#include <functional>
#include <vector>

#include "core/battle_march_controller.hpp"
#include "core/march_controller_state.hpp"
#include "core/march_orders.hpp"
#include "models/game_state.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/march_service.hpp"
#include "services/path_finding_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

async::Task<void> MarchOrders::processAIMarchRequests() {
    if (!m_shared.aiManager || m_shared.aiManager->pendingMarches.empty()) co_return;
    // Requests queued while these are handled wait for the next call.
    const std::vector<PendingMarch> requests = m_shared.aiManager->pendingMarches.drain();

    std::vector<int> origins;
    for (const PendingMarch& request : requests)
        if (std::find(origins.begin(), origins.end(), request.fromCityIdx) == origins.end())
            origins.push_back(request.fromCityIdx);
    for (int cityIdx : origins) m_shared.refreshCityMarker(cityIdx);

    const async::AliveToken alive(m_shared.alive);
    GameState& state = *m_shared.gameState;
    for (const PendingMarch& request : requests) {
        try {
            const Officer* officerPtr = m_shared.findOfficer(request.officerId);
            const OfficerState* statePtr = m_shared.findOfficerState(request.officerId);
            if (!officerPtr || !statePtr) {
                logger().w("AI行军请求: 武将不存在 " + std::to_string(request.officerId));
                continue;
            }
            const Officer officer = *officerPtr;
            const OfficerState before = *statePtr;
            const auto finder = m_shared.routeFinder();
            if (!finder) {
                logger().w("AI行军请求: 路径查找服务未初始化 (武将 " + officer.name + ")");
                continue;
            }
            if (request.mission == MarchMission::retreat) {
                processRedirectRequest(request.targetCityIdx, request.mission, officer, before, *finder);
                continue;
            }
            // A request made for an officer who has since left the origin (or the faction) would start a
            // march from nowhere and put him back into a city his army has left.
            if (MarchControllerState::isOutOfService(before) || before.cityIdx != request.fromCityIdx) {
                logger().w("AI行军请求已过时: 武将 " + officer.name + " 不在出发城池 " +
                           std::to_string(request.fromCityIdx));
                continue;
            }

            const int origin = request.fromCityIdx;
            const MarchOrderCheck check = checkMarchFromCity(officer, before, origin, request.targetCityIdx,
                                                             request.mission, OrderSource::computer);
            if (!check.plan) {
                logger().i("AI行军请求被拒绝: " + officer.name + " " + check.refusal);
                state.updateOfficerState(before.copyWith({
                    .taskStatus = before.army ? OfficerTaskStatus::onExpedition : OfficerTaskStatus::standby,
                    .cityIdx = origin,
                    .targetCityIdx = clear,
                    .marchPath = std::vector<int>{},
                    .mission = MarchMission::none,
                }));
                m_shared.refreshCityMarker(origin);
                continue;
            }
            // Each request waits for the map's answer to the one before it.
            async::Task<MarchStartResult> started = executeMarchFromCity(*check.plan, OrderSource::computer);
            co_await started;
            if (!alive.alive()) co_return;
        } catch (...) {
            logger().e("处理AI行军请求失败: 武将 " + std::to_string(request.officerId), std::current_exception());
        }
    }
}

void MarchOrders::processRedirectRequest(int targetCityIdx, MarchMission mission, const Officer& officer,
                                         const OfficerState& officerState, PathFindingService& finder) {
    if (officerState.taskStatus != OfficerTaskStatus::onExpedition || !officerState.targetCityIdx) {
        logger().w("AI撤退请求被忽略: 武将 " + officer.name + " 不在行军途中");
        return;
    }
    const auto marker = m_shared.mapWorld().getArmyComponent(officer.id);
    if (!marker) {
        logger().w("AI撤退请求被忽略: 武将 " + officer.name + " 没有军队标记");
        return;
    }
    const Vec2 position = marker->position();
    const OfficerState redirected = officerState.copyWith({.mission = mission});
    m_shared.gameState->updateOfficerState(redirected);
    executeMarchFromPosition(
        m_shared.marchingFaction(officerState), targetCityIdx, officer, redirected, [] {}, finder, position);
}

}  // namespace th
