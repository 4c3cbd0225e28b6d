// The controller itself: it builds its four parts over one shared state, binds the map, and hands each
// operation to the part that carries it out.
#include "core/battle_march_controller.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/march_arrival.hpp"
#include "core/march_battles.hpp"
#include "core/march_controller_state.hpp"
#include "core/march_orders.hpp"
#include "core/march_retreats.hpp"
#include "events/game_event_bus.hpp"
#include "models/game_state.hpp"
#include "services/battle_result.hpp"
#include "services/march_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

// The shared state is built first, then each part gets references to this controller and to that
// state. Members are initialized in declaration order, and m_shared is declared before the parts,
// so the reference is valid when each part is built. Destruction runs in reverse, so the parts go
// before the state they refer to.
BattleMarchController::BattleMarchController(std::shared_ptr<FactionAIManager> aiManager,
                                             std::shared_ptr<BattleSystem> battleSystem,
                                             std::shared_ptr<GameEventBus> eventBus,
                                             std::shared_ptr<GameState> gameState,
                                             std::shared_ptr<MarchService> marchService,
                                             std::shared_ptr<OfficerRecruitmentManager> officerArrivals,
                                             std::shared_ptr<GameTimeService> timeService, RandomSource random)
    : m_shared(std::make_unique<MarchControllerState>(
          std::move(aiManager), std::move(battleSystem), std::move(eventBus), std::move(gameState),
          std::move(marchService), std::move(officerArrivals), std::move(timeService), std::move(random))),
      m_orders(std::make_unique<MarchOrders>(*this, *m_shared)),
      m_arrival(std::make_unique<MarchArrival>(*this, *m_shared)),
      m_battles(std::make_unique<MarchBattles>(*this, *m_shared)),
      m_retreats(std::make_unique<MarchRetreats>(*this, *m_shared)) {}

// Defaulted here, where the part and state types are complete, because std::unique_ptr needs the
// full type at the point its destructor is generated.
BattleMarchController::~BattleMarchController() = default;

// The map is stored as a weak reference in the shared state that all four parts read.
void BattleMarchController::bindGame(const std::shared_ptr<MarchMapGame>& game) { m_shared->game = game; }

// lock() gives null once the map is gone. A non-null result keeps the map alive for as long as the
// caller holds it.
std::shared_ptr<MarchMapGame> BattleMarchController::game() const { return m_shared->game.lock(); }

// A reference into the shared state, so it shows the parts' later changes and is valid only while
// the controller lives.
const tsl::ordered_set<int>& BattleMarchController::siegeRetreatOfficerIds() const {
    return m_shared->siegeRetreatOfficerIds;
}

const tsl::ordered_map<int, int>& BattleMarchController::marchOrigins() const { return m_shared->marchOrigins; }

// Every draw through this reference advances the one generator that the parts also draw from, so
// extra draws here change the parts' later rolls.
RandomSource& BattleMarchController::random() { return m_shared->random; }

// ---- Orders ----

MarchSelectionResult BattleMarchController::prepareMarchSelection(const Officer& officer,
                                                                  const OfficerState& officerState) {
    // The public operations below do no work of their own. Each forwards to the part that owns it,
    // or to the shared state for lookups several parts need.
    return m_orders->prepareMarchSelection(officer, officerState);
}

void BattleMarchController::executeMarch(int targetCityIdx, MarchMission mission, const Officer& officer,
                                         const OfficerState& officerState, MarchSelectionDoneCallback done,
                                         std::optional<Vec2> startDisplayPosition) {
    // The callback is moved through, so the orders part is the one that calls it once the order is
    // under way.
    m_orders->executeMarch(targetCityIdx, mission, officer, officerState, std::move(done), startDisplayPosition);
}

MarchOrderCheck BattleMarchController::checkMarchFromCity(const Officer& officer, const OfficerState& officerState,
                                                          int originCityIdx, int targetCityIdx, MarchMission mission,
                                                          OrderSource source) const {
    return m_orders->checkMarchFromCity(officer, officerState, originCityIdx, targetCityIdx, mission, source);
}

async::Task<MarchStartResult> BattleMarchController::executeMarchFromCity(MarchPlan plan, OrderSource source) {
    // The part's task is returned as is, so awaiting this awaits the orders part's own work and
    // its MarchStartResult.
    return m_orders->executeMarchFromCity(std::move(plan), source);
}

async::Task<void> BattleMarchController::processAIMarchRequests() { return m_orders->processAIMarchRequests(); }

std::optional<int> BattleMarchController::findCapitalCityIdx(std::optional<int> factionId) const {
    // Capital and nearest-city lookups live on the shared state, so every part uses the same
    // search.
    return m_shared->findCapitalCityIdx(factionId);
}

std::optional<int> BattleMarchController::findNearestFriendlyCityIdxByPosition(std::optional<int> factionId, double x,
                                                                               double y) const {
    return m_shared->findNearestFriendlyCityIdxByPosition(factionId, x, y);
}

// ---- Arrival ----

void BattleMarchController::handleMarchArrival(const Officer& officer, int cityIdx, std::optional<int> previousCityIdx,
                                               std::optional<std::vector<int>> remaining) {
    // The remaining route is moved, not copied, into the arrival part.
    m_arrival->handleMarchArrival(officer, cityIdx, previousCityIdx, std::move(remaining));
}

void BattleMarchController::continueMarching(const Officer& officer, const OfficerState& officerState,
                                             int currentCityIdx, const std::vector<int>& remaining) {
    m_arrival->continueMarching(officer, officerState, currentCityIdx, remaining);
}

void BattleMarchController::arriveAtFriendlyCity(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                                 const City& city) {
    m_arrival->arriveAtFriendlyCity(officer, officerState, cityIdx, city);
}

void BattleMarchController::sendOfficerToNearestCity(const Officer& officer, const OfficerState& officerState,
                                                     const Army& army) {
    m_arrival->sendOfficerToNearestCity(officer, officerState, army);
}

std::optional<int> BattleMarchController::findNearestCity(double x, double y) const {
    return m_shared->findNearestCity(x, y);
}

void BattleMarchController::cleanupOfficerFromCity(int officerId) { m_shared->cleanupOfficerFromCity(officerId); }

// ---- Retreats ----

void BattleMarchController::handleBattleDefeat(const Officer& officer, const OfficerState& officerState,
                                               int battleCityIdx, std::optional<int> previousCityIdx,
                                               double lossRatio) {
    m_retreats->handleBattleDefeat(officer, officerState, battleCityIdx, previousCityIdx, lossRatio);
}

void BattleMarchController::retreatDefeatedOfficerWithAnimation(const Officer& officer,
                                                                const OfficerState& officerState, int lostCityIdx,
                                                                std::optional<int> captorFactionId, double lossRatio) {
    m_retreats->retreatDefeatedOfficerWithAnimation(officer, officerState, lostCityIdx, captorFactionId, lossRatio);
}

std::optional<int> BattleMarchController::findAdjacentFriendlyCityIdx(std::optional<int> factionId, int cityIdx) const {
    // Unlike the other lookups, this one is answered by the retreats part.
    return m_retreats->findAdjacentFriendlyCityIdx(factionId, cityIdx);
}

void BattleMarchController::handleRetreatArrival(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                                 const City& city, std::optional<int> captorFactionIdIfFailed) {
    // The captor faction given here is the one that takes the officer if the retreat fails.
    m_retreats->handleRetreatArrival(officer, officerState, cityIdx, city, captorFactionIdIfFailed);
}

void BattleMarchController::handleCivilOfficerRetreatToCapital(const Officer& officer, const OfficerState& officerState,
                                                               int lostCityIdx) {
    m_retreats->handleCivilOfficerRetreatToCapital(officer, officerState, lostCityIdx);
}

void BattleMarchController::handleStandbyOfficerRelocateToCapital(const Officer& officer,
                                                                  const OfficerState& officerState, int lostCityIdx) {
    m_retreats->handleStandbyOfficerRelocateToCapital(officer, officerState, lostCityIdx);
}

void BattleMarchController::handleCapturedOrEscapedAfterFieldBattle(const Officer& officer,
                                                                    const OfficerState& officerState,
                                                                    std::optional<int> captorFactionId) {
    m_retreats->handleCapturedOrEscapedAfterFieldBattle(officer, officerState, captorFactionId);
}

// ---- Battles ----

void BattleMarchController::executeSiegeBattle(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                               const City& city, const CityState& cityState,
                                               std::optional<int> previousCityIdx,
                                               std::optional<std::vector<int>> remaining) {
    // This is the default behaviour of a virtual method. Parts ask for sieges through this
    // controller, so a subclass that overrides it also intercepts every siege the parts start.
    m_battles->executeSiegeBattle(officer, officerState, cityIdx, city, cityState, previousCityIdx,
                                  std::move(remaining));
}

void BattleMarchController::executeRetreatSiegeBattle(const Officer& officer, const OfficerState& officerState,
                                                      int cityIdx, const City& city, const CityState& cityState,
                                                      std::optional<int> captorFactionIdIfFailed) {
    // Same for the retreat siege: an override replaces the battles part's work for every
    // retreating army that reaches a lost city.
    m_battles->executeRetreatSiegeBattle(officer, officerState, cityIdx, city, cityState, captorFactionIdIfFailed);
}

void BattleMarchController::applyBattleResult(const Officer& attacker, const OfficerState& attackerState,
                                              const BattleResult& result, const Officer& defender,
                                              const std::optional<OfficerState>& defenderState,
                                              std::optional<int> previousCityIdx,
                                              std::optional<std::vector<int>> remaining, const City& city, int cityIdx,
                                              const CityState& cityState) {
    // Every argument except the moved route goes to the battles part unchanged; a missing
    // defenderState means the city's placeholder defended.
    m_battles->applyBattleResult(attacker, attackerState, result, defender, defenderState, previousCityIdx,
                                 std::move(remaining), city, cityIdx, cityState);
}

void BattleMarchController::handleFactionDestruction(const Faction& faction, const Officer& conqueror,
                                                     std::optional<int> conquerorFactionId) {
    // The end-of-game callbacks onPlayerFactionDestroyed and onVictory are members of this
    // controller, and the battles part reaches them through its reference to it.
    m_battles->handleFactionDestruction(faction, conqueror, conquerorFactionId);
}

void BattleMarchController::handleFieldBattle(const std::shared_ptr<ArmyMarkerView>& attackerMarker,
                                              const std::shared_ptr<ArmyMarkerView>& defenderMarker) {
    // The markers are passed as shared pointers, so the battles part can keep them past this call.
    m_battles->handleFieldBattle(attackerMarker, defenderMarker);
}

void BattleMarchController::executeFieldBattle(const Officer& officerA, const OfficerState& stateA,
                                               const Officer& officerB, const OfficerState& stateB,
                                               const ArmyMarkerView& markerA, const ArmyMarkerView& markerB,
                                               Vec2 encounter) {
    m_battles->executeFieldBattle(officerA, stateA, officerB, stateB, markerA, markerB, encounter);
}

void BattleMarchController::continueAfterFieldBattle(const Officer& officer, const OfficerState& stateBefore,
                                                     const Army& army, const ArmyMarkerView& marker,
                                                     int defeatedOfficerId, Vec2 startPosition) {
    m_battles->continueAfterFieldBattle(officer, stateBefore, army, marker, defeatedOfficerId, startPosition);
}

void BattleMarchController::marchAfterFieldBattleToCity(const Officer& officer, const OfficerState& stateBefore,
                                                        const Army& army, int retreatCityIdx, int startCityIdx,
                                                        Vec2 startPosition) {
    m_battles->marchAfterFieldBattleToCity(officer, stateBefore, army, retreatCityIdx, startCityIdx, startPosition);
}

// The effect is forwarded to the battles part; the battle sound plays only when the city is on
// screen.
void BattleMarchController::playBattleEffect(const City& city) { m_battles->playBattleEffect(city); }

}  // namespace th
