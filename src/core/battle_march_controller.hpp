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
class PathFindingService;
struct BattleResult;

/// The answer to "where may this officer be sent?": the cities to offer, or why there are none.
struct MarchSelectionResult {
    bool success = false;
    std::string errorMessage;           ///< the refusal text; empty on success
    std::optional<City> originCity;     ///< the city the selection is shown from
    std::vector<int> reachableCityIdxs;  ///< in the order of the game state's city map
    bool isMidMarch = false;            ///< the officer is on the road
    std::optional<Vec2> armyPosition;   ///< the army marker's map position (mid-march only)
    std::optional<int> nearestSegmentCityIdx;  ///< the end of the army's road leg nearer to it (mid-march only)

    /// A refusal with its text.
    static MarchSelectionResult refusal(std::string message);
};

/// Carries out every march and battle of a running game: the player's orders, arrivals, retreats and
/// captures. One per game; the main map screen binds it to the map and installs the end-of-game callbacks.
/// Map operations raise std::logic_error("BattleMarchController: game is not bound") while no map is bound.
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
    std::shared_ptr<MarchMapGame> game() const { return m_game.lock(); }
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

    // ---- Sieges (battle_march_controller_siege.cpp, battle_march_controller_retreat_siege.cpp) ----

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
    const tsl::ordered_set<int>& siegeRetreatOfficerIds() const { return m_siegeRetreatOfficerIds; }
    /// The city where each officer's last march from a city began.
    const tsl::ordered_map<int, int>& marchOrigins() const { return m_marchOrigins; }
    /// The controller's generator (the capture-or-escape roll draws from it).
    RandomSource& random() { return m_random; }

private:
    // ---- Helpers shared by every area of the controller ----

    /// The bound map world; throws the state error while none is bound.
    MarchMapWorld& mapWorld() const;
    /// The map world's route finder, or null while the roads are not loaded.
    std::shared_ptr<PathFindingService> routeFinder() const;
    /// Refreshes the city's marker when the city has a state.
    void refreshCityMarker(int cityIdx);
    /// Takes the officer's army marker off the map, when he has one.
    void takeMarkerOff(int officerId);

    /// The faction a march belongs to: the state's, else the player's.
    int marchingFaction(const OfficerState& officerState) const;
    bool isPlayerFaction(std::optional<int> factionId) const;
    /// Posts a player message.
    void notify(std::string text, MessageType type);
    /// Posts a player message when `factionId` is the player's faction.
    void notifyIfPlayer(std::optional<int> factionId, std::string text, MessageType type);

    const City* findCity(int cityIdx) const;
    const CityState* findCityState(int cityIdx) const;
    const Officer* findOfficer(int officerId) const;
    const OfficerState* findOfficerState(int officerId) const;

    /// Wraps a continuation so that it does nothing once the controller is gone and logs its failure.
    std::function<void()> guarded(std::string what, std::function<void()> fn) const;
    /// Runs `onResult` with a march start's answer when it arrives (never inside the caller's step).
    void whenStarted(async::Task<MarchStartResult> start, std::string what,
                     std::function<void(MarchStartResult)> onResult);
    /// Starts a leg on the map. `onFailed` runs when the leg cannot start: when the answer is `failed`, or
    /// later when a queued leg fails at its turn; it never runs inside the caller's step.
    void startLeg(const Officer& officer, const OfficerState& officerState, int targetCityIdx,
                  std::function<void()> onArrived, MarchOptions options, const std::string& what,
                  std::function<void()> onFailed);
    /// The march the officer was sent on could not start on the map: unless he is out of service or his
    /// state moved on meanwhile (it no longer shows that march on the road), he is placed back
    /// (placeAfterFailedStart).
    void recoverFailedMarchStart(int officerId, int originCityIdx, std::optional<int> expectedTargetCityIdx);
    /// An officer whose march could not start goes back into `originCityIdx` when it is still his
    /// faction's (or has no owner), else to his faction's city nearest to it, else stands on standby
    /// without a city; his army rejoins the garrison list of the city he is placed in.
    void placeAfterFailedStart(const OfficerState& current, int originCityIdx);

    std::shared_ptr<FactionAIManager> m_aiManager;
    std::shared_ptr<BattleSystem> m_battleSystem;
    std::shared_ptr<GameEventBus> m_eventBus;
    std::shared_ptr<GameState> m_gameState;
    std::shared_ptr<MarchService> m_marchService;
    std::shared_ptr<OfficerRecruitmentManager> m_officerArrivals;
    std::shared_ptr<GameTimeService> m_timeService;
    std::weak_ptr<MarchMapGame> m_game;
    RandomSource m_random;
    tsl::ordered_set<int> m_siegeRetreatOfficerIds;
    tsl::ordered_map<int, int> m_marchOrigins;
    // Continuations (march answers, arrivals) check it, so none runs against a controller that is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // ---- Player orders ----
    /// Gives an army on the road a new target, planned from the better end of its current leg.
    void executeMarchFromPosition(int factionId, int targetCityIdx, const Officer& officer,
                                  const OfficerState& officerState, const MarchSelectionDoneCallback& done,
                                  PathFindingService& finder, Vec2 position);
    /// Stores and starts a march that begins where the army stands on the road.
    void startMarchToCity(const Officer& officer, const OfficerState& officerState, int startCityIdx, Vec2 position,
                          int nextCityIdx, std::optional<int> finalTargetCityIdx = std::nullopt,
                          std::optional<std::vector<int>> remainingPath = std::nullopt);
    // ---- Arrival ----
    /// Sends an interception that met nobody back to the city where its march began.
    void returnFromIntercept(const Officer& officer, const OfficerState& officerState, int cityIdx, int originCityIdx);
    /// Ends a march whose next leg has no road line: in that city, the nearest own city, or nowhere.
    void handleContinuePathFailure(const Officer& officer, const OfficerState& officerState, int failedCityIdx);
    /// Puts the army into the city at once, without a march.
    void directPlaceOfficerInCity(const Officer& officer, const OfficerState& officerState, const Army& army,
                                  int cityIdx);
    /// Stores the state with no city, task standby, no target, an empty route and mission none.
    void leaveStranded(const OfficerState& officerState);

    // ---- Sieges, field battles, faction destruction, computer march requests ----

    /// Holds a pause reason on the day clock until released or destroyed, so that every way out of a
    /// battle gives game time back.
    class PauseHold {
    public:
        PauseHold(std::shared_ptr<GameTimeService> clock, std::string reason);
        ~PauseHold();
        PauseHold(const PauseHold&) = delete;
        PauseHold& operator=(const PauseHold&) = delete;
        /// Releases the reason now; later calls do nothing.
        void release();

    private:
        std::shared_ptr<GameTimeService> m_clock;
        std::string m_reason;
        bool m_held = false;
    };
    /// Who defends a besieged city: a garrison officer with his state, or a placeholder without one.
    struct SiegeDefender {
        Officer officer;
        std::optional<OfficerState> state;
    };
    /// The garrison officer with the highest defending power (the earlier one on a tie), else the city's
    /// placeholder. `allowEmptyArmy` lets an army of 0 troops defend.
    SiegeDefender chooseSiegeDefender(const City& city, const CityState& cityState, bool allowEmptyArmy) const;
    /// The conqueror of a city marches on along `remaining` shortly after, unless his state moved on.
    void marchOnAfterCapture(const Officer& officer, const OfficerState& storedState, const City& city, int cityIdx,
                             std::vector<int> remaining);
    /// A captive freed by the destruction of his captor rejoins his own faction, on standby at its capital.
    void liberate(const OfficerState& captive, int factionId);
    /// Whether an enemy army at war with the faction marches toward `originCityIdx` on the road between it
    /// and the route's last city.
    bool detectEnemiesOnPath(const std::vector<int>& route, std::optional<int> factionId, int excludedOfficerId,
                             std::optional<int> originCityIdx) const;
    /// The own city a field battle's loser falls back to: where its leg began, else the nearest.
    std::optional<int> resolveFieldBattleRetreatCityIdx(const OfficerState& loserState,
                                                        const ArmyMarkerView& loserMarker, Vec2 encounter) const;
    bool isCityFriendlyToFaction(int cityIdx, std::optional<int> factionId) const;
    /// Whether a map point is on screen (left and top edges included, right and bottom ones not).
    bool isPositionInViewport(Vec2 position) const;
    /// A computer retreat request: the army on the road turns toward the new target.
    void processRedirectRequest(int targetCityIdx, MarchMission mission, const Officer& officer,
                                const OfficerState& officerState, PathFindingService& finder);
    /// The army after a battle: the side's losses spread over its formations, morale moved within 0..200.
    static Army armyAfterBattle(const Army& army, const BattleResult& result, bool attackerSide,
                                const std::string& officerName);
    /// The city after a siege: the defender's losses and the damage taken, each kept in its range.
    static CityState cityAfterSiege(const CityState& cityState, const BattleResult& result);
    /// Free, captured, pending or dead: no march or battle may act for him any more.
    static bool isOutOfService(const OfficerState& officerState);
    /// Whether two states put the officer in the same place, service, task and march.
    static bool sameStanding(const OfficerState& a, const OfficerState& b);
};

}  // namespace th
