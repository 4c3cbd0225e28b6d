#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/scope.hpp"
#include "events/game_events.hpp"
#include "core/main_map_callbacks.hpp"
#include "core/march_map_world.hpp"
#include "core/march_orders.hpp"
#include "models/army.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/enums.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "utils/random.hpp"
#include "utils/vec2.hpp"

namespace th {

class BattleSystem;
class FactionAIManager;
class GameEventBus;
class GameState;
class GameTimeService;
class MarchService;
class OfficerRecruitmentManager;
class MarchArrival;
class MarchBattles;
class MarchControllerState;
class MarchRetreats;
struct BattleResult;

/// Carries out every march and battle of a running game: the player's orders, arrivals, retreats and
/// captures. One per game; the main map screen binds it to the map and installs the end-of-game callbacks.
/// Map operations raise std::logic_error("BattleMarchController: game is not bound") while no map is bound.
/// Its work is done by four parts over one shared state (MarchControllerState): MarchOrders, MarchArrival,
/// MarchBattles and MarchRetreats; every operation one part asks of another goes through this object.
class BattleMarchController {
public:
    BattleMarchController(std::shared_ptr<FactionAIManager> aiManager, std::shared_ptr<BattleSystem> battleSystem,
                          std::shared_ptr<GameEventBus> eventBus, std::shared_ptr<GameState> gameState,
                          std::shared_ptr<MarchService> marchService,
                          std::shared_ptr<OfficerRecruitmentManager> officerArrivals,
                          std::shared_ptr<GameTimeService> timeService, RandomSource random = RandomSource());
    virtual ~BattleMarchController();
    BattleMarchController(const BattleMarchController&) = delete;
    BattleMarchController& operator=(const BattleMarchController&) = delete;

    // ---- Binding ----

    /// Binds the map view. The controller does not keep the map alive: a map that is gone reads as unbound.
    void bindGame(const std::shared_ptr<MarchMapGame>& game);
    /// The bound map game, or null.
    std::shared_ptr<MarchMapGame> game() const;
    /// Called when the player's faction loses its last city; may stay unset.
    PlayerFactionDestroyedCallback onPlayerFactionDestroyed;
    /// Called when only the player's faction is left; may stay unset.
    VictoryCallback onVictory;

    // ---- Player march orders ----

    /// The cities the officer may be sent to, from his city or from where his army stands on the road.
    MarchSelectionResult prepareMarchSelection(const Officer& officer, const OfficerState& officerState);
    /// Carries out a march order: from the officer's city, or from `startDisplayPosition` for an army on
    /// the road. `done` ends the screen's target selection once the order is under way.
    void executeMarch(int targetCityIdx, MarchMission mission, const Officer& officer, const OfficerState& officerState,
                      MarchSelectionDoneCallback done, std::optional<Vec2> startDisplayPosition = std::nullopt);
    /// The check half of a march from a city: the player's order needs a road; the computer's request
    /// also an army, both cities and a target not at peace (MarchService::validateAIMarchRequest).
    MarchOrderCheck checkMarchFromCity(const Officer& officer, const OfficerState& officerState, int originCityIdx,
                                       int targetCityIdx, MarchMission mission, OrderSource source) const;
    /// The execute half: starts the first leg on the map and records the officer on the road (at once for
    /// the player, on the map's answer for the computer); a start the map refuses puts him back. Finishes
    /// with the map's answer.
    async::Task<MarchStartResult> executeMarchFromCity(MarchPlan plan, OrderSource source);
    /// The faction's capital city while the faction still owns it.
    std::optional<int> findCapitalCityIdx(std::optional<int> factionId) const;
    /// The faction's city nearest to a grid point (the first of equally near ones).
    std::optional<int> findNearestFriendlyCityIdxByPosition(std::optional<int> factionId, double x, double y) const;

    // ---- Arrival at cities and march continuation ----

    /// The officer's army reached `cityIdx`; `remaining`, when given, begins with that city.
    void handleMarchArrival(const Officer& officer, int cityIdx, std::optional<int> previousCityIdx,
                            std::optional<std::vector<int>> remaining);
    /// Starts the next leg of `remaining` (which begins with the current city).
    void continueMarching(const Officer& officer, const OfficerState& officerState, int currentCityIdx,
                          const std::vector<int>& remaining);
    /// Ends the march as a garrison of an own (or empty) city.
    void arriveAtFriendlyCity(const Officer& officer, const OfficerState& officerState, int cityIdx, const City& city);
    /// Sends the army as a retreat march to the faction's city nearest to it.
    void sendOfficerToNearestCity(const Officer& officer, const OfficerState& officerState, const Army& army);
    /// The city nearest to a grid point, of any owner.
    std::optional<int> findNearestCity(double x, double y) const;
    /// Takes the officer out of every city's officer list.
    void cleanupOfficerFromCity(int officerId);

    // ---- Retreat and defeat ----

    /// An attacker beaten at (or refused entry to) `battleCityIdx` falls back to an own city, or is
    /// captured or escapes when he cannot.
    void handleBattleDefeat(const Officer& officer, const OfficerState& officerState, int battleCityIdx,
                            std::optional<int> previousCityIdx, double lossRatio);
    /// An army stationed in a city that was just taken falls back to an own city.
    void retreatDefeatedOfficerWithAnimation(const Officer& officer, const OfficerState& officerState, int lostCityIdx,
                                             std::optional<int> captorFactionId, double lossRatio);
    /// The first of the city's neighbours (in `links` order) that the faction owns.
    std::optional<int> findAdjacentFriendlyCityIdx(std::optional<int> factionId, int cityIdx) const;
    /// The end of every retreat march: join the garrison, attack the lost target, or be captured.
    void handleRetreatArrival(const Officer& officer, const OfficerState& officerState, int cityIdx, const City& city,
                              std::optional<int> captorFactionIdIfFailed = std::nullopt);
    /// A civil officer or diplomat of a lost city goes to his faction's capital, on standby.
    void handleCivilOfficerRetreatToCapital(const Officer& officer, const OfficerState& officerState, int lostCityIdx);
    /// A standby officer of a lost city moves to his faction's capital.
    void handleStandbyOfficerRelocateToCapital(const Officer& officer, const OfficerState& officerState,
                                               int lostCityIdx);

    // ---- Capture and escape ----

    /// A beaten officer who cannot get away: captured by `captorFactionId`, or escapes to return later.
    void handleCapturedOrEscapedAfterFieldBattle(const Officer& officer, const OfficerState& officerState,
                                                 std::optional<int> captorFactionId);

    // ---- Sieges (virtual: a test may record them instead of fighting) ----

    /// An army reached a city it fights for: no owner, or an owner at war with it.
    virtual void executeSiegeBattle(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                    const City& city, const CityState& cityState, std::optional<int> previousCityIdx,
                                    std::optional<std::vector<int>> remaining);
    /// A retreating army found its target city lost and attacks it.
    virtual void executeRetreatSiegeBattle(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                           const City& city, const CityState& cityState,
                                           std::optional<int> captorFactionIdIfFailed);

    // ---- Sieges, field battles, faction destruction, computer march requests ----

    /// Writes one siege's outcome into the game state: both armies' losses, the city's damage and new
    /// owner, the fate of the officers who were in it, and the attacker's occupation, onward march,
    /// retreat or capture. `defenderState` is none when the city's placeholder defended.
    void applyBattleResult(const Officer& attacker, const OfficerState& attackerState, const BattleResult& result,
                           const Officer& defender, const std::optional<OfficerState>& defenderState,
                           std::optional<int> previousCityIdx, std::optional<std::vector<int>> remaining,
                           const City& city, int cityIdx, const CityState& cityState);
    /// Wipes out a faction that lost its last city (relations, officers, record, AI switch, diplomats) and
    /// reports the end of the game through the two callbacks when it came.
    void handleFactionDestruction(const Faction& faction, const Officer& conqueror,
                                  std::optional<int> conquerorFactionId);
    /// Two hostile armies met on the road; the first marker's army attacks. Game time stands still only
    /// while the battle is fought, whatever happens in it.
    void handleFieldBattle(const std::shared_ptr<ArmyMarkerView>& attackerMarker,
                           const std::shared_ptr<ArmyMarkerView>& defenderMarker);
    /// Resolves one field battle at `encounter` (map pixels) and sends both armies on their way.
    void executeFieldBattle(const Officer& officerA, const OfficerState& stateA, const Officer& officerB,
                            const OfficerState& stateB, const ArmyMarkerView& markerA, const ArmyMarkerView& markerB,
                            Vec2 encounter);
    /// The winner of a field battle marches on; an interception with nobody left to stop turns home.
    void continueAfterFieldBattle(const Officer& officer, const OfficerState& stateBefore, const Army& army,
                                  const ArmyMarkerView& marker, int defeatedOfficerId, Vec2 startPosition);
    /// The loser of a field battle falls back to `retreatCityIdx`, its leg counted from `startCityIdx`.
    void marchAfterFieldBattleToCity(const Officer& officer, const OfficerState& stateBefore, const Army& army,
                                     int retreatCityIdx, int startCityIdx, Vec2 startPosition);
    /// The siege effect at a city, with the battle sound when the city is on screen.
    void playBattleEffect(const City& city);
    /// Carries out the computer opponent's queued march requests in order (the queue is emptied first);
    /// finishes when every request has been handled.
    async::Task<void> processAIMarchRequests();

    // ---- Read-only views ----

    /// Officers whose retreat after a lost siege is on the road.
    const tsl::ordered_set<int>& siegeRetreatOfficerIds() const;
    /// The city where each officer's last march from a city began.
    const tsl::ordered_map<int, int>& marchOrigins() const;
    /// The controller's generator (the capture-or-escape roll draws from it).
    RandomSource& random();

private:
    // The controller is one object to its callers; its work is done by four parts over one shared state.
    std::unique_ptr<MarchControllerState> m_shared;
    std::unique_ptr<MarchOrders> m_orders;
    std::unique_ptr<MarchArrival> m_arrival;
    std::unique_ptr<MarchBattles> m_battles;
    std::unique_ptr<MarchRetreats> m_retreats;
};

}  // namespace th
