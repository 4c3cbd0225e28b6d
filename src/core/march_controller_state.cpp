// The state the parts of the battle and march controller share, and the small steps they all take.
#include "core/march_controller_state.hpp"

#include <algorithm>
#include <stdexcept>

#include "events/game_event_bus.hpp"
#include "models/game_state.hpp"
#include "services/march_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

MarchControllerState::MarchControllerState(std::shared_ptr<FactionAIManager> aiManager_,
                                           std::shared_ptr<BattleSystem> battleSystem_,
                                           std::shared_ptr<GameEventBus> eventBus_,
                                           std::shared_ptr<GameState> gameState_,
                                           std::shared_ptr<MarchService> marchService_,
                                           std::shared_ptr<OfficerRecruitmentManager> officerArrivals_,
                                           std::shared_ptr<GameTimeService> timeService_, RandomSource random_)
    : aiManager(std::move(aiManager_)),
      battleSystem(std::move(battleSystem_)),
      eventBus(std::move(eventBus_)),
      gameState(std::move(gameState_)),
      marchService(std::move(marchService_)),
      officerArrivals(std::move(officerArrivals_)),
      timeService(std::move(timeService_)),
      random(std::move(random_)) {}

// Flips the shared flag instead of freeing it. The wrappers made by guarded keep a token built
// from the same pointer, so a continuation that runs after destruction sees the controller gone
// and returns without touching it.
MarchControllerState::~MarchControllerState() { *alive = false; }

// Each call locks the weak game afresh, so a map released since the last call is reported as
// unbound rather than used. Every helper that goes through here (routeFinder, refreshCityMarker,
// takeMarkerOff, startLeg) throws the same std::logic_error while nothing is bound.
MarchMapWorld& MarchControllerState::mapWorld() const {
    auto bound = game.lock();
    if (!bound) throw std::logic_error("BattleMarchController: game is not bound");
    auto world = bound->mapWorld();
    if (!world) throw std::logic_error("BattleMarchController: map world is not loaded");
    // The map game owns its world for as long as it lives, and the game outlives this call.
    return *world;
}

// Throws like mapWorld when no map is bound; a null result only means a bound world whose roads
// have not loaded.
std::shared_ptr<PathFindingService> MarchControllerState::routeFinder() const {
    return mapWorld().pathFindingService();
}

// mapWorld() is reached only when the city has a state, so an unknown index returns quietly even
// while no map is bound.
void MarchControllerState::refreshCityMarker(int cityIdx) {
    if (const CityState* state = findCityState(cityIdx)) {
        const CityState copy = *state;
        mapWorld().updateCityState(copy);
    }
}

// removeFromScene only hides the marker; unlike removeArmyComponent it leaves the world's index
// entry in place until the officer's next march.
void MarchControllerState::takeMarkerOff(int officerId) {
    if (auto marker = mapWorld().getArmyComponent(officerId)) marker->removeFromScene();
}

// Example: a state with no factionId while the player's selectedFactionId is 3 marches for faction
// 3.
int MarchControllerState::marchingFaction(const OfficerState& officerState) const {
    return officerState.factionId.value_or(gameState->selectedFactionId);
}

// A missing faction never counts as the player's, even though marchingFaction would treat it as
// the player's.
bool MarchControllerState::isPlayerFaction(std::optional<int> factionId) const {
    return factionId && *factionId == gameState->selectedFactionId;
}

// With no event bus the message is dropped silently; this is the only shown step that tolerates a
// null service.
void MarchControllerState::notify(std::string text, MessageType type) {
    if (eventBus) eventBus->fire(PlayerMessageEvent(std::move(text), type));
}

void MarchControllerState::notifyIfPlayer(std::optional<int> factionId, std::string text, MessageType type) {
    if (isPlayerFaction(factionId)) notify(std::move(text), type);
}

// Each finder returns a pointer into one of gameState's maps, or null for an unknown index. The
// pointer is only good until that map changes, which is why placeAfterFailedStart copies the state
// before replacing it.
const City* MarchControllerState::findCity(int cityIdx) const {
    auto it = gameState->cities.find(cityIdx);
    return it == gameState->cities.end() ? nullptr : &it->second;
}

const CityState* MarchControllerState::findCityState(int cityIdx) const {
    auto it = gameState->cityStates.find(cityIdx);
    return it == gameState->cityStates.end() ? nullptr : &it->second;
}

const Officer* MarchControllerState::findOfficer(int officerId) const {
    auto it = gameState->officers.find(officerId);
    return it == gameState->officers.end() ? nullptr : &it->second;
}

const OfficerState* MarchControllerState::findOfficerState(int officerId) const {
    auto it = gameState->officerStates.find(officerId);
    return it == gameState->officerStates.end() ? nullptr : &it->second;
}

// The liveness check comes before fn, and any exception fn throws is caught and logged under
// `what` instead of propagating. So a failing continuation never reaches whoever runs it.
std::function<void()> MarchControllerState::guarded(std::string what, std::function<void()> fn) const {
    return [token = async::AliveToken(alive), what = std::move(what), fn = std::move(fn)] {
        if (!token.alive()) return;
        try {
            fn();
        } catch (...) {
            logger().e(what, std::current_exception());
        }
    };
}

// The callback is itself guarded, so onResult is skipped entirely once the controller is gone.
// Otherwise it runs exactly once per finished task.
void MarchControllerState::whenStarted(async::Task<MarchStartResult> start, std::string what,
                                       std::function<void(MarchStartResult)> onResult) {
    start.onDone(guarded(std::move(what), [start, onResult = std::move(onResult)] {
        // Starts as failed so that a task ending in an error reports failed to onResult, after the
        // error is logged.
        MarchStartResult result = MarchStartResult::failed;
        if (auto error = start.error()) {
            logger().e("行军启动出错", error);
        } else {
            result = start.result();
        }
        onResult(result);
    }));
}

void MarchControllerState::cleanupOfficerFromCity(int officerId) { marchService->cleanupOfficerFromCity(officerId); }

std::optional<int> MarchControllerState::findNearestFriendlyCityIdxByPosition(std::optional<int> factionId, double x,
                                                                              double y) const {
    return marchService->findNearestFriendlyCity(factionId, x, y);
}

// Matches the faction's capital by the city's nameSimp and returns the first city, in the cities
// map's order, that carries that name and is currently owned by the faction. A faction with an
// empty capital name, or whose capital has fallen, gets none.
std::optional<int> MarchControllerState::findCapitalCityIdx(std::optional<int> factionId) const {
    if (!factionId) return std::nullopt;
    auto faction = gameState->factions.find(*factionId);
    if (faction == gameState->factions.end() || faction->second.capital.empty()) return std::nullopt;
    for (const auto& [idx, city] : gameState->cities) {
        if (city.nameSimp != faction->second.capital) continue;
        const CityState* state = findCityState(idx);
        if (state && state->factionId == factionId) return idx;
    }
    return std::nullopt;
}

// Compares squared distances, which ranks cities the same as true distance without a square root.
// Ties keep the earlier city because the test is strict. Example: from (0,0), cities at (3,4) and
// (5,0) both score 25, so the first one listed wins. No cities gives none.
std::optional<int> MarchControllerState::findNearestCity(double x, double y) const {
    std::optional<int> best;
    double bestDistance = 0;
    for (const auto& [idx, city] : gameState->cities) {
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

// Only the listed fields change. The army, faction and employment status are carried over from the
// given state.
void MarchControllerState::leaveStranded(const OfficerState& officerState) {
    gameState->updateOfficerState(officerState.copyWith({
        .taskStatus = OfficerTaskStatus::standby,
        .cityIdx = clear,
        .targetCityIdx = clear,
        .marchPath = std::vector<int>{},
        .mission = MarchMission::none,
    }));
}

void MarchControllerState::startLeg(const Officer& officer, const OfficerState& officerState, int targetCityIdx,
                                    std::function<void()> onArrived, MarchOptions options, const std::string& what,
                                    std::function<void()> onFailed) {
    // This copies onFailed before it is moved into the whenStarted callback below. Reordering the
    // two would leave the queued-failure path holding an empty function.
    options.onQueuedStartFailed = guarded(what, onFailed);
    auto start = mapWorld().startMarch(officer, officerState, targetCityIdx, std::move(onArrived), std::move(options));
    // Only failed triggers onFailed; started and queued do nothing here, and a queued leg that
    // later fails reports through onQueuedStartFailed instead.
    whenStarted(std::move(start), what, [onFailed = std::move(onFailed)](MarchStartResult r) {
        if (r == MarchStartResult::failed) onFailed();
    });
}

void MarchControllerState::recoverFailedMarchStart(int officerId, int originCityIdx,
                                                   std::optional<int> expectedTargetCityIdx) {
    const OfficerState* current = findOfficerState(officerId);
    // Only the march that failed is undone: a state that moved on meanwhile belongs to someone else now,
    // and an officer out of service (his faction destroyed, captured) has no army to bring back.
    if (!current || isOutOfService(*current) || current->taskStatus != OfficerTaskStatus::onExpedition ||
        current->cityIdx || current->targetCityIdx != expectedTargetCityIdx) {
        logger().w("行军启动失败，武将状态已变化，不再恢复: 武将 " + std::to_string(officerId));
        return;
    }
    // Reaching here means the stored state still shows the failed march: on expedition, in no
    // city, heading for expectedTargetCityIdx.
    placeAfterFailedStart(*current, originCityIdx);
}

void MarchControllerState::placeAfterFailedStart(const OfficerState& current, int originCityIdx) {
    GameState& state = *gameState;
    const OfficerState officerState = current;  // a copy: the game state's record is replaced below
    const int officerId = officerState.officerId;
    const bool hasArmy = officerState.army.has_value();
    // An officer with an army keeps the expedition status while placed in a city; one without an
    // army returns to standby.
    const OfficerTaskStatus task = hasArmy ? OfficerTaskStatus::onExpedition : OfficerTaskStatus::standby;
    logger().w("行军启动失败，武将返回: 武将 " + std::to_string(officerId) + " 出发城池 " +
               std::to_string(originCityIdx));

    const CityState* origin = findCityState(originCityIdx);
    // A city with no owner still counts as his. Example: origin owned by faction 2, officer of
    // faction 1, so the origin is lost. An officer with no faction also loses any owned origin.
    const bool originLost = !origin || (origin->factionId && origin->factionId != officerState.factionId);
    if (originLost) {
        const City* originCity = findCity(originCityIdx);
        // With no City record there is no position to search from, so the officer ends up
        // stranded.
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
        // Only an officer with an army is listed in the city's officers.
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
        // Looked up again instead of reusing origin, since updateOfficerState ran in between. at()
        // cannot miss here because a lost or missing origin returned above.
        const CityState& listed = state.cityStates.at(originCityIdx);
        // Adds the officer only when he is absent, so running recovery twice never lists him
        // twice.
        if (std::find(listed.officers.begin(), listed.officers.end(), officerId) == listed.officers.end()) {
            CityState copy = listed;
            copy.officers.push_back(officerId);
            state.updateCityState(copy);
        }
    }
    refreshCityMarker(originCityIdx);
}

// Any employment status other than these four counts as in service.
bool MarchControllerState::isOutOfService(const OfficerState& officerState) {
    // A free officer serves nobody: his faction may be gone, and no march of his may bring him back.
    return officerState.employmentStatus == OfficerEmploymentStatus::free ||
           officerState.employmentStatus == OfficerEmploymentStatus::captured ||
           officerState.employmentStatus == OfficerEmploymentStatus::pending ||
           officerState.employmentStatus == OfficerEmploymentStatus::dead;
}

// Army and any other fields are not compared, so two states that differ only in troops count as
// the same standing.
bool MarchControllerState::sameStanding(const OfficerState& a, const OfficerState& b) {
    return a.factionId == b.factionId && a.employmentStatus == b.employmentStatus && a.taskStatus == b.taskStatus &&
           a.cityIdx == b.cityIdx && a.targetCityIdx == b.targetCityIdx && a.marchPath == b.marchPath &&
           a.mission == b.mission;
}

}  // namespace th
