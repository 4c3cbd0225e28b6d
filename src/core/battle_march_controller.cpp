// The controller itself: construction, binding to the map, notices and the helpers every area shares.
#include "core/battle_march_controller.hpp"

#include <algorithm>
#include <stdexcept>

#include "events/game_event_bus.hpp"
#include "models/game_state.hpp"
#include "services/march_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

MarchSelectionResult MarchSelectionResult::refusal(std::string message) {
    MarchSelectionResult r;
    r.errorMessage = std::move(message);
    return r;
}

BattleMarchController::BattleMarchController(std::shared_ptr<FactionAIManager> aiManager,
                                             std::shared_ptr<BattleSystem> battleSystem,
                                             std::shared_ptr<GameEventBus> eventBus,
                                             std::shared_ptr<GameState> gameState,
                                             std::shared_ptr<MarchService> marchService,
                                             std::shared_ptr<OfficerRecruitmentManager> officerArrivals,
                                             std::shared_ptr<GameTimeService> timeService, RandomSource random)
    : m_aiManager(std::move(aiManager)),
      m_battleSystem(std::move(battleSystem)),
      m_eventBus(std::move(eventBus)),
      m_gameState(std::move(gameState)),
      m_marchService(std::move(marchService)),
      m_officerArrivals(std::move(officerArrivals)),
      m_timeService(std::move(timeService)),
      m_random(std::move(random)) {}

BattleMarchController::~BattleMarchController() { *m_alive = false; }

void BattleMarchController::bindGame(const std::shared_ptr<MarchMapGame>& game) { m_game = game; }

MarchMapWorld& BattleMarchController::mapWorld() const {
    auto game = m_game.lock();
    if (!game) throw std::logic_error("BattleMarchController: game is not bound");
    auto world = game->mapWorld();
    if (!world) throw std::logic_error("BattleMarchController: map world is not loaded");
    // The map game owns its world for as long as it lives, and the game outlives this call.
    return *world;
}

std::shared_ptr<PathFindingService> BattleMarchController::routeFinder() const { return mapWorld().pathFindingService(); }

void BattleMarchController::refreshCityMarker(int cityIdx) {
    if (const CityState* state = findCityState(cityIdx)) {
        const CityState copy = *state;
        mapWorld().updateCityState(copy);
    }
}

void BattleMarchController::takeMarkerOff(int officerId) {
    if (auto marker = mapWorld().getArmyComponent(officerId)) marker->removeFromScene();
}

int BattleMarchController::marchingFaction(const OfficerState& officerState) const {
    return officerState.factionId.value_or(m_gameState->selectedFactionId);
}

bool BattleMarchController::isPlayerFaction(std::optional<int> factionId) const {
    return factionId && *factionId == m_gameState->selectedFactionId;
}

void BattleMarchController::notify(std::string text, MessageType type) {
    if (m_eventBus) m_eventBus->fire(PlayerMessageEvent(std::move(text), type));
}

void BattleMarchController::notifyIfPlayer(std::optional<int> factionId, std::string text, MessageType type) {
    if (isPlayerFaction(factionId)) notify(std::move(text), type);
}

const City* BattleMarchController::findCity(int cityIdx) const {
    auto it = m_gameState->cities.find(cityIdx);
    return it == m_gameState->cities.end() ? nullptr : &it->second;
}

const CityState* BattleMarchController::findCityState(int cityIdx) const {
    auto it = m_gameState->cityStates.find(cityIdx);
    return it == m_gameState->cityStates.end() ? nullptr : &it->second;
}

const Officer* BattleMarchController::findOfficer(int officerId) const {
    auto it = m_gameState->officers.find(officerId);
    return it == m_gameState->officers.end() ? nullptr : &it->second;
}

const OfficerState* BattleMarchController::findOfficerState(int officerId) const {
    auto it = m_gameState->officerStates.find(officerId);
    return it == m_gameState->officerStates.end() ? nullptr : &it->second;
}

std::function<void()> BattleMarchController::guarded(std::string what, std::function<void()> fn) const {
    return [alive = async::AliveToken(m_alive), what = std::move(what), fn = std::move(fn)] {
        if (!alive.alive()) return;
        try {
            fn();
        } catch (...) {
            logger().e(what, std::current_exception());
        }
    };
}

void BattleMarchController::whenStarted(async::Task<MarchStartResult> start, std::string what,
                                        std::function<void(MarchStartResult)> onResult) {
    start.onDone(guarded(std::move(what), [start, onResult = std::move(onResult)] {
        MarchStartResult result = MarchStartResult::failed;
        if (auto error = start.error()) {
            logger().e("行军启动出错", error);
        } else {
            result = start.result();
        }
        onResult(result);
    }));
}

void BattleMarchController::cleanupOfficerFromCity(int officerId) { m_marchService->cleanupOfficerFromCity(officerId); }

std::optional<int> BattleMarchController::findNearestFriendlyCityIdxByPosition(std::optional<int> factionId, double x,
                                                                               double y) const {
    return m_marchService->findNearestFriendlyCity(factionId, x, y);
}

std::optional<int> BattleMarchController::findCapitalCityIdx(std::optional<int> factionId) const {
    if (!factionId) return std::nullopt;
    auto faction = m_gameState->factions.find(*factionId);
    if (faction == m_gameState->factions.end() || faction->second.capital.empty()) return std::nullopt;
    for (const auto& [idx, city] : m_gameState->cities) {
        if (city.nameSimp != faction->second.capital) continue;
        const CityState* state = findCityState(idx);
        if (state && state->factionId == factionId) return idx;
    }
    return std::nullopt;
}

std::optional<int> BattleMarchController::findNearestCity(double x, double y) const {
    std::optional<int> best;
    double bestDistance = 0;
    for (const auto& [idx, city] : m_gameState->cities) {
        const double dx = city.x - x;
        const double dy = city.y - y;
        const double distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = idx;
            bestDistance = distance;
        }
    }
    return best;
}

void BattleMarchController::leaveStranded(const OfficerState& officerState) {
    m_gameState->updateOfficerState(officerState.copyWith({
        .taskStatus = OfficerTaskStatus::standby,
        .cityIdx = clear,
        .targetCityIdx = clear,
        .marchPath = std::vector<int>{},
        .mission = MarchMission::none,
    }));
}

void BattleMarchController::startLeg(const Officer& officer, const OfficerState& officerState, int targetCityIdx,
                                    std::function<void()> onArrived, MarchOptions options, const std::string& what,
                                    std::function<void()> onFailed) {
    options.onQueuedStartFailed = guarded(what, onFailed);
    auto start = mapWorld().startMarch(officer, officerState, targetCityIdx, std::move(onArrived), std::move(options));
    whenStarted(std::move(start), what, [onFailed = std::move(onFailed)](MarchStartResult r) {
        if (r == MarchStartResult::failed) onFailed();
    });
}

void BattleMarchController::recoverFailedMarchStart(int officerId, int originCityIdx,
                                                    std::optional<int> expectedTargetCityIdx) {
    const OfficerState* current = findOfficerState(officerId);
    // Only the march that failed is undone: a state that moved on meanwhile belongs to someone else now,
    // and an officer out of service (his faction destroyed, captured) has no army to bring back.
    if (!current || isOutOfService(*current) || current->taskStatus != OfficerTaskStatus::onExpedition ||
        current->cityIdx || current->targetCityIdx != expectedTargetCityIdx) {
        logger().w("行军启动失败，武将状态已变化，不再恢复: 武将 " + std::to_string(officerId));
        return;
    }
    placeAfterFailedStart(*current, originCityIdx);
}

void BattleMarchController::placeAfterFailedStart(const OfficerState& current, int originCityIdx) {
    GameState& state = *m_gameState;
    const OfficerState officerState = current;  // a copy: the game state's record is replaced below
    const int officerId = officerState.officerId;
    const bool hasArmy = officerState.army.has_value();
    const OfficerTaskStatus task = hasArmy ? OfficerTaskStatus::onExpedition : OfficerTaskStatus::standby;
    logger().w("行军启动失败，武将返回: 武将 " + std::to_string(officerId) + " 出发城池 " +
               std::to_string(originCityIdx));

    const CityState* origin = findCityState(originCityIdx);
    const bool originLost = !origin || (origin->factionId && origin->factionId != officerState.factionId);
    if (originLost) {
        const City* originCity = findCity(originCityIdx);
        const std::optional<int> nearest =
            originCity ? findNearestFriendlyCityIdxByPosition(officerState.factionId, originCity->x, originCity->y)
                       : std::nullopt;
        if (!nearest) {
            leaveStranded(officerState);
            return;
        }
        state.updateOfficerState(officerState.copyWith({
            .taskStatus = task,
            .cityIdx = *nearest,
            .targetCityIdx = clear,
            .marchPath = std::vector<int>{},
            .mission = MarchMission::none,
        }));
        if (hasArmy) state.addOfficerToCity(*nearest, officerId);
        refreshCityMarker(*nearest);
        return;
    }

    state.updateOfficerState(officerState.copyWith({
        .taskStatus = task,
        .cityIdx = originCityIdx,
        .targetCityIdx = clear,
        .marchPath = std::vector<int>{},
        .mission = MarchMission::none,
    }));
    if (hasArmy) {
        const CityState& listed = state.cityStates.at(originCityIdx);
        if (std::find(listed.officers.begin(), listed.officers.end(), officerId) == listed.officers.end()) {
            CityState copy = listed;
            copy.officers.push_back(officerId);
            state.updateCityState(copy);
        }
    }
    refreshCityMarker(originCityIdx);
}

}  // namespace th
