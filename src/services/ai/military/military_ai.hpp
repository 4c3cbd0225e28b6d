#pragma once

#include "async/task.hpp"
#include "models/ai_logger.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "services/ai/ai_planners.hpp"
#include "services/ai/military/pending_march_queue.hpp"
#include "services/ai/military/situation_snapshot.hpp"
#include "services/army_supply_service.hpp"
#include "services/officer_evaluation_service.hpp"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

class GameState;
struct CityState;
struct City;

/// The computer opponent's military planner: one instance for every faction of a running game. A turn
/// reads the game state into a situation snapshot and acts by queuing march orders; the only direct
/// changes it makes are arming, disbanding and recalling officers and moving capitals.
///
/// A turn is synchronous apart from its army supply step and the yields of the snapshot build; between
/// those points nothing else runs, so the queries below may read the live game state freely. No record
/// reference or map iterator is held across an await.
class MilitaryAI : public MilitaryPlanner {
public:
    /// The queue is the manager's; it must outlive the planner.
    MilitaryAI(std::shared_ptr<GameState> gameState, AILogger& logger, PendingMarchQueue& pendingMarches);
    ~MilitaryAI() override;
    MilitaryAI(const MilitaryAI&) = delete;
    MilitaryAI& operator=(const MilitaryAI&) = delete;

    /// One military turn of the faction (the manager's entry point). The difficulty changes nothing.
    async::Task<void> makeDecisions(Faction faction, AIDifficulty difficulty, int day) override;
    /// The turn pipeline itself.
    async::Task<void> makeDecisionsV2(Faction faction, AIDifficulty difficulty, int day);

    /// Cities whose garrison or officers a turn changed; the manager reads and clears it.
    std::set<int>& touchedCityIdxs() override { return m_touchedCityIdxs; }

    // ---- Situation snapshot ----

    /// The faction's military picture; yields five times, changes nothing.
    async::Task<SituationSnapshot> buildSituationSnapshot(Faction faction);

    // ---- Shared queries (read the live game state and the queue; only the adjacency cache changes) ----

    /// Garrisoned (on expedition in a city with an army, no target) and not queued.
    bool isGarrisonedOfficer(int officerId) const;
    /// Whether an army of a war enemy is ordered or marching to the city; a queued officer is judged by
    /// his order alone.
    bool isUnderEnemyAttack(int factionId, int cityIdx) const;
    /// Whether the faction's army can reach the target through own cities and empty cities that would not
    /// bring it into contact with a new faction.
    bool canFindMarchRoute(int fromCityIdx, int toCityIdx, int factionId);
    /// The faction's cities with a link to a war enemy's city; none while at war with nobody.
    std::vector<CityState> getBorderCities(int factionId) const;
    /// Road links from one city to another through own and empty cities; -1 when unreachable.
    int bfsDistance(int fromCityIdx, int toCityIdx, int factionId) const;
    /// Every other faction at war with this one, in faction-map order.
    tsl::ordered_set<int> buildWarFactionIds(int factionId) const;
    /// Reserves plus the troops of every army of the faction.
    long long calcFactionTotalTroops(int factionId) const;
    /// Mean of the officer's estimated field and siege power.
    static double calculateCombatScore(const Officer& officer);
    int countExpeditionOfficers(int factionId) const;
    /// Defence the city can count on without its bonus: its unqueued garrisons plus the owner's armies
    /// ordered into it.
    double calculateCityGarrisonDefensePower(int cityIdx) const;
    /// The capital by name, else the city with most standby officers, else the best non-pass city.
    std::optional<int> findCapitalCityIdx(const Faction& faction) const;
    /// Garrisoned, unqueued, and his city would not be in danger without him.
    bool isIdleOnExpeditionOfficer(int officerId) const;
    /// Would the own city be in danger if the officer left it?
    bool isDangerousCity(int cityIdx, int factionId, int leavingOfficerId) const;
    /// The city's defenseMap list, else its unqueued garrisoned armies (any faction).
    std::vector<int> getEffectiveGarrison(int cityIdx, const DefenseMap& defenseMap) const;
    /// Worth of an empty city for occupation.
    static double evaluateEmptyCityValue(const City& city);
    /// Whether occupying the empty city would bring the faction next to a faction at peace that it does
    /// not border yet.
    bool wouldEmptyCityContactNewFaction(int factionId, const City& emptyCity);
    /// Whether some city of a links to a city of b.
    bool computeFactionsAdjacent(int factionA, int factionB) const;

    // ---- Arming standby officers ----

    /// Arms a standby officer at the capital from the reserves; the faction's new record, or none when
    /// nothing changed.
    std::optional<Faction> deployOfficer(const Faction& faction, int officerId);
    /// Commits the army to a standby officer at the capital and pays it from the reserves. The input is
    /// checked against the live game state; false (and nothing stored) when any of it does not hold.
    bool onExpeditionFromStandby(const Army& army, int capitalCityIdx, const Faction& faction, const Officer& officer,
                                 const OfficerState& officerState) override;
    /// The army's troops per type.
    static TroopTally calculateTroopUsage(const Army& army);

    // ---- Defence ----

    /// Which armies hold which border city; queues the transfers and arms standby officers as needed.
    DefenseBudget allocateDefenseBudget(const Faction& faction, const SituationSnapshot& snapshot,
                                        const std::set<int>& abandonedCities);

    // ---- Attacks ----

    /// Enemy cities, weakest first, that the armies next to them can take together.
    std::vector<AttackPlan> planCoordinatedAttacks(const Faction& faction, const SituationSnapshot& snapshot,
                                                   const std::vector<int>& availableOfficers,
                                                   const DefenseMap& defenseMap);
    /// Whether the officer may leave his city's defence to attack.
    bool canWithdrawForAttack(int officerId, int fromCityIdx, const SituationSnapshot& snapshot,
                              const DefenseMap& defenseMap, std::optional<int> targetCityIdx,
                              const std::set<int>& alreadyWithdrawn = {}) const;
    /// Whether his city stays strong enough against its hostile neighbours without him.
    bool isSafeToLaunchAttack(const Faction& faction, int fromCityIdx, const City& fromCity, int targetCityIdx,
                              int officerId, const std::set<int>& alreadyWithdrawn = {}) const;
    /// Queues an attack order for every participant of every plan.
    void executeAttackPlans(const Faction& faction, const std::vector<AttackPlan>& plans);
    /// Sends single armies against the weakest enemy cities one army can take, up to three marches away.
    void exploitEnemyWeakness(const Faction& faction, const SituationSnapshot& snapshot,
                              const std::vector<int>& availableOfficers, std::set<int>& committedOfficerIds,
                              const DefenseMap& defenseMap);

    // ---- Order writers (nothing when the officer is already queued or not employed) ----

    void orderRelocateToCity(const Faction& faction, int officerId, const Officer& officer,
                             const OfficerState& officerState, int fromCityIdx, int targetCityIdx);
    void orderDeployFromCapital(const Faction& faction, int officerId, const Officer& officer,
                                const OfficerState& officerState, int targetCityIdx);
    void orderReturnToCapital(const Faction& faction, int officerId, const Officer& officer,
                              const OfficerState& officerState, int fromCityIdx, int capitalCityIdx);
    void orderAttackFromCity(const Faction& faction, int officerId, const Officer& officer,
                             const OfficerState& officerState, int fromCityIdx, int targetCityIdx);

    // ---- Phases of the turn ----

    /// Refills the capital's garrison armies from the reserves.
    async::Task<void> processArmySupply(Faction faction);
    /// The faction's peacetime behaviour; true ends the turn (at war with nobody and a capital found).
    bool demobilizeAllInPeacetime(const Faction& faction);
    /// At war: armies on the road home (transfer, resupply, retreat, retire) whose destination another
    /// faction now holds turn toward the faction's nearest reachable own city instead of besieging it.
    void rerouteArmiesBoundForLostCities(const Faction& faction);
    /// The faction's own city nearest to `fromCityIdx` (itself when own) by links, over the cities a march
    /// route may cross; none when none is reachable.
    std::optional<int> nearestReachableOwnCity(int factionId, int fromCityIdx);
    /// An enemy city whose capture would open the front, or none.
    std::optional<int> evaluateBottleneckAttack(const Faction& faction, const SituationSnapshot& snapshot);
    std::vector<AttackPlan> planBottleneckAttack(const Faction& faction, const SituationSnapshot& snapshot,
                                                 int bottleneckCityIdx, const DefenseMap& defenseMap);
    /// True when the capital was moved.
    bool evaluateCapitalRelocation(const Faction& faction, const SituationSnapshot& snapshot, int day);
    /// Border cities given up this turn.
    std::set<int> evaluateStrategicRetreat(const Faction& faction, const SituationSnapshot& snapshot);
    /// Officers relieved this turn.
    std::set<int> scheduleReliefRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                         DefenseMap& defenseMap, const std::set<int>& abandonedCities);
    void scheduleEmergencyReinforcement(const Faction& faction, const SituationSnapshot& snapshot,
                                        DefenseMap& defenseMap, const std::set<int>& abandonedCities);
    /// Net border cities that the queued sorties take off the front.
    int evaluateOffensiveCompression(const Faction& faction, const SituationSnapshot& snapshot,
                                     const DefenseMap& defenseMap);
    void scheduleSupplyRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                const DefenseMap& defenseMap, const std::set<int>& relievedOfficerIds);
    void deployResidualForces(const Faction& faction, const SituationSnapshot& snapshot, const DefenseMap& defenseMap,
                              std::set<int>& committedOfficerIds, const std::set<int>& abandonedCities);

    // ---- Helpers of the phases (public for their tests) ----

    /// Whether some city of the faction links to a city of another faction.
    bool isAdjacentToAnyOtherFaction(int factionId) const;
    /// Peacetime expansion into one adjacent empty city; true when a march was ordered.
    bool deployToAdjacentEmptyCity(const Faction& faction);
    /// Empty cities next to the faction with their worth, in city-state order.
    std::vector<std::pair<int, double>> findReachableEmptyCities(const Faction& faction) const;
    /// Whether the city borders a faction more than 1.5 times as strong.
    bool wouldContactStrongerFaction(int factionId, const City& city) const;
    bool armAndDeployStandbyOfficer(const Faction& faction, const std::vector<std::pair<int, double>>& candidates);
    /// With empty reserves, dismisses the capital's weakest garrison army into them.
    void consolidateCapitalTroops(const Faction& faction);
    /// Moves a capital off a battlefield or pass to the most productive proper city.
    bool relocateFromBadCapital(const Faction& faction, const std::vector<int>& ownCities, int capitalIdx, int day);
    /// Threat-weighted distance from the city to the threatened border; lower is better.
    double calculateLogisticsScore(int cityIdx, const tsl::ordered_map<int, double>& threatWeights, int factionId) const;

    // ---- Expansion into empty cities at war ----

    /// Takes at most one empty city along a thin front, or next to a weaker neighbour at peace.
    void expandBorderWithEmptyCities(const Faction& faction);
    /// Sends the weakest spare army (or arms a standby officer) into the empty city; true when ordered.
    bool tryDeployOfficerToEmptyCity(const Faction& faction, const tsl::ordered_set<int>& ownCityIdxs,
                                     const City& emptyCity, int emptyCityIdx);
    /// One army to the most valuable empty city reachable without meeting a new faction.
    void expandToSafeEmptyCities(const Faction& faction, const SituationSnapshot& snapshot,
                                 std::set<int>& committedOfficerIds);

    // ---- War mobilisation ----

    /// Arms officers at the capital and sends them to the least garrisoned border cities until the field
    /// holds two armies per border city; an empty list means the faction's current border cities.
    void mobilizeForWar(const Faction& faction, std::vector<CityState> borderCities);
    /// A civil officer back on standby at the capital; false without his records.
    bool recallFromCivilAffairsForWar(int officerId, int capitalCityIdx);
    /// A diplomat's posting cancelled and he on standby at the capital; false without his records.
    bool recallFromDiplomacyForWar(int officerId, int capitalCityIdx);

private:
    const Officer* officerRecord(int officerId) const;
    const OfficerState* officerState(int officerId) const;
    const City* cityRecord(int cityIdx) const;
    const CityState* cityState(int cityIdx) const;
    std::optional<int> ownerOf(int cityIdx) const;
    bool isAtWar(int a, int b) const;
    /// The faction's record as the game state holds it now, else the given one.
    Faction currentFaction(const Faction& given) const;
    /// Whether the writers may queue this officer at all.
    bool mayOrder(int officerId, const OfficerState& officerState) const;
    /// Disbands the army into the faction's current reserves; the officer waits in `cityIdx` on standby.
    void disbandArmy(const Faction& faction, int officerId, int cityIdx);
    /// Whether the city's only war-enemy neighbour (if any) is `exceptCityIdx`.
    bool hasNoOtherWarNeighbour(const City& city, int exceptCityIdx, const SituationSnapshot& snapshot) const;
    /// Reserve troops of the faction's record as the game state holds it now.
    long long liveReserves(const Faction& faction) const;
    /// Sum of the defence powers in the city of the listed officers with records.
    double defensePowerOfList(const std::vector<int>& officerIds, int cityIdx) const;
    /// Defence power of an army in the city, with the city's bonus, disaster rate and troops.
    double defensePowerIn(const Officer& officer, const std::optional<Army>& army, int cityIdx) const;

    std::shared_ptr<GameState> m_gameState;
    AILogger& m_logger;
    PendingMarchQueue& m_pendingMarches;
    ArmySupplyService m_supplyService;
    std::set<int> m_touchedCityIdxs;
    std::map<std::pair<int, int>, bool> m_factionAdjacencyCache;
    std::map<int, int> m_lastCapitalRelocationDay;
    // Lets a turn suspended at an await find the planner gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
