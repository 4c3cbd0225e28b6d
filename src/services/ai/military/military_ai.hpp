#pragma once

#include "async/task.hpp"
#include "models/ai_logger.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "services/ai/ai_planners.hpp"
#include "services/ai/military/military_world.hpp"
#include "services/ai/military/pending_march_queue.hpp"
#include "services/ai/military/situation_snapshot.hpp"

#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// The computer opponent's military planner: one instance for every faction of a running game. A turn
/// reads the game state into a situation snapshot and runs the phases in a fixed order, handing each
/// the working values it needs (the snapshot, the abandoned cities, the defence assignment, the relieved
/// and the committed officers); the phases are units of their own over the planner's MilitaryWorld and
/// act by queuing march orders. The only direct changes are arming, disbanding and recalling officers
/// and moving capitals.
///
/// A turn is synchronous apart from its army supply step and the yields of the snapshot build. The
/// members after the turn hand one call on to the unit that owns it (the tests drive phases through them).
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
    std::set<int>& touchedCityIdxs() override { return m_world.touchedCityIdxs(); }
    MilitaryWorld& world() { return m_world; }

    /// The faction's military picture; yields five times, changes nothing.
    async::Task<SituationSnapshot> buildSituationSnapshot(Faction faction);
    /// Commits the army to a standby officer at the capital and pays it from the reserves. The input is
    /// checked against the live game state; false (and nothing stored) when any of it does not hold.
    bool onExpeditionFromStandby(const Army& army, int capitalCityIdx, const Faction& faction, const Officer& officer,
                                 const OfficerState& officerState) override;

    // ---- Handed on to the world and the phases ----

    bool isGarrisonedOfficer(int officerId) const;
    bool isUnderEnemyAttack(int factionId, int cityIdx) const;
    bool canFindMarchRoute(int fromCityIdx, int toCityIdx, int factionId);
    std::vector<CityState> getBorderCities(int factionId) const;
    int bfsDistance(int fromCityIdx, int toCityIdx, int factionId) const;
    tsl::ordered_set<int> buildWarFactionIds(int factionId) const;
    long long calcFactionTotalTroops(int factionId) const;
    int countExpeditionOfficers(int factionId) const;
    double calculateCityGarrisonDefensePower(int cityIdx) const;
    std::optional<int> findCapitalCityIdx(const Faction& faction) const;
    bool isIdleOnExpeditionOfficer(int officerId) const;
    bool isDangerousCity(int cityIdx, int factionId, int leavingOfficerId) const;
    std::vector<int> getEffectiveGarrison(int cityIdx, const DefenseMap& defenseMap) const;
    bool wouldEmptyCityContactNewFaction(int factionId, const City& emptyCity);
    bool computeFactionsAdjacent(int factionA, int factionB) const;
    std::optional<Faction> deployOfficer(const Faction& faction, int officerId);
    void orderRelocateToCity(const Faction& faction, int officerId, const Officer& officer,
                             const OfficerState& officerState, int fromCityIdx, int targetCityIdx);
    void orderDeployFromCapital(const Faction& faction, int officerId, const Officer& officer,
                                const OfficerState& officerState, int targetCityIdx);
    void orderReturnToCapital(const Faction& faction, int officerId, const Officer& officer,
                              const OfficerState& officerState, int fromCityIdx, int capitalCityIdx);
    void orderAttackFromCity(const Faction& faction, int officerId, const Officer& officer,
                             const OfficerState& officerState, int fromCityIdx, int targetCityIdx);
    async::Task<void> processArmySupply(Faction faction);
    bool demobilizeAllInPeacetime(const Faction& faction);
    void rerouteArmiesBoundForLostCities(const Faction& faction);
    std::optional<int> nearestReachableOwnCity(int factionId, int fromCityIdx);
    bool isAdjacentToAnyOtherFaction(int factionId);
    bool deployToAdjacentEmptyCity(const Faction& faction);
    std::vector<std::pair<int, double>> findReachableEmptyCities(const Faction& faction);
    bool wouldContactStrongerFaction(int factionId, const City& city);
    bool armAndDeployStandbyOfficer(const Faction& faction, const std::vector<std::pair<int, double>>& candidates);
    bool evaluateCapitalRelocation(const Faction& faction, const SituationSnapshot& snapshot, int day);
    bool relocateFromBadCapital(const Faction& faction, const std::vector<int>& ownCities, int capitalIdx, int day);
    double calculateLogisticsScore(int cityIdx, const tsl::ordered_map<int, double>& threatWeights, int factionId);
    std::set<int> evaluateStrategicRetreat(const Faction& faction, const SituationSnapshot& snapshot);
    DefenseBudget allocateDefenseBudget(const Faction& faction, const SituationSnapshot& snapshot,
                                        const std::set<int>& abandonedCities);
    std::set<int> scheduleReliefRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                         DefenseMap& defenseMap, const std::set<int>& abandonedCities);
    void scheduleEmergencyReinforcement(const Faction& faction, const SituationSnapshot& snapshot,
                                        DefenseMap& defenseMap, const std::set<int>& abandonedCities);
    std::optional<int> evaluateBottleneckAttack(const Faction& faction, const SituationSnapshot& snapshot);
    std::vector<AttackPlan> planBottleneckAttack(const Faction& faction, const SituationSnapshot& snapshot,
                                                 int bottleneckCityIdx, const DefenseMap& defenseMap);
    std::vector<AttackPlan> planCoordinatedAttacks(const Faction& faction, const SituationSnapshot& snapshot,
                                                   const std::vector<int>& availableOfficers,
                                                   const DefenseMap& defenseMap);
    bool canWithdrawForAttack(int officerId, int fromCityIdx, const SituationSnapshot& snapshot,
                              const DefenseMap& defenseMap, std::optional<int> targetCityIdx,
                              const std::set<int>& alreadyWithdrawn = {});
    bool isSafeToLaunchAttack(const Faction& faction, int fromCityIdx, const City& fromCity, int targetCityIdx,
                              int officerId, const std::set<int>& alreadyWithdrawn = {});
    void executeAttackPlans(const Faction& faction, const std::vector<AttackPlan>& plans);
    void exploitEnemyWeakness(const Faction& faction, const SituationSnapshot& snapshot,
                              const std::vector<int>& availableOfficers, std::set<int>& committedOfficerIds,
                              const DefenseMap& defenseMap);
    void scheduleSupplyRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                const DefenseMap& defenseMap, const std::set<int>& relievedOfficerIds);
    void consolidateCapitalTroops(const Faction& faction);
    void deployResidualForces(const Faction& faction, const SituationSnapshot& snapshot, const DefenseMap& defenseMap,
                              std::set<int>& committedOfficerIds, const std::set<int>& abandonedCities);
    void expandBorderWithEmptyCities(const Faction& faction);
    bool tryDeployOfficerToEmptyCity(const Faction& faction, const tsl::ordered_set<int>& ownCityIdxs,
                                     const City& emptyCity, int emptyCityIdx);
    void expandToSafeEmptyCities(const Faction& faction, const SituationSnapshot& snapshot,
                                 std::set<int>& committedOfficerIds);
    void mobilizeForWar(const Faction& faction, std::vector<CityState> borderCities);
    bool recallFromCivilAffairsForWar(int officerId, int capitalCityIdx);
    bool recallFromDiplomacyForWar(int officerId, int capitalCityIdx);

    /// Net border cities that the queued sorties take off the front.
    int evaluateOffensiveCompression(const Faction& faction, const SituationSnapshot& snapshot,
                                     const DefenseMap& defenseMap);

private:
    /// The phases after the snapshot, from the strategic retreat to the residual forces; nothing waits.
    void runSynchronousPhases(const Faction& faction, const SituationSnapshot& snapshot,
                              std::optional<int> bottleneck);

    AILogger& m_logger;
    MilitaryWorld m_world;
    // Lets a turn suspended at an await find the planner gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
