// The military turn: its pipeline with the gates between phases. The phases live in units of their own.
#include "services/ai/military/military_ai.hpp"

#include "async/scope.hpp"
#include "models/game_state.hpp"
#include "services/ai/military/offensive_compression.hpp"
#include "services/ai/military/situation_snapshot_builder.hpp"
#include "services/ai/military/supply_and_demobilisation.hpp"
#include "services/ai/military/capital_relocation_planner.hpp"
#include "services/ai/military/strategic_retreat.hpp"
#include "services/ai/military/defense_budget_planner.hpp"
#include "services/ai/military/relief_rotation.hpp"
#include "services/ai/military/bottleneck_attack.hpp"
#include "services/ai/military/attack_planner.hpp"
#include "services/ai/military/supply_rotation.hpp"
#include "services/ai/military/residual_deployment.hpp"
#include "services/ai/military/empty_city_expansion.hpp"
#include "services/ai/military/war_mobilisation.hpp"

namespace th {

// The world is built from the shared game state, moved in, and the march queue. Phases later reach
// that same queue through m_world.pendingMarches().
MilitaryAI::MilitaryAI(std::shared_ptr<GameState> gameState, AILogger& logger, PendingMarchQueue& pendingMarches)
    : m_logger(logger), m_world(std::move(gameState), pendingMarches) {}

// The flag lives in a shared_ptr, so tokens made from it can still read false after this planner
// is destroyed. A turn suspended at an await then stops at its next alive check instead of
// touching m_world.
MilitaryAI::~MilitaryAI() {
    *m_alive = false;
}

async::Task<void> MilitaryAI::makeDecisions(Faction faction, AIDifficulty difficulty, int day) {
    // Handed straight on: an await of our own here would add a waiting point the turn does not have.
    return makeDecisionsV2(std::move(faction), difficulty, day);
}

namespace {

/// Every participant of the plans, now bound for their targets.
void commitParticipants(const std::vector<AttackPlan>& plans, std::set<int>& committed) {
    // Inserting into a set means an officer who appears in several plans is recorded once. The set
    // is later handed to exploitEnemyWeakness and deployResidualForces, which receive the officers
    // already bound for an attack.
    for (const AttackPlan& plan : plans)
        for (const AttackPlan::Participant& p : plan.participants) committed.insert(p.officerId);
}

/// Whether the armies left, after the compression sorties, are fewer than the border cities still held.
bool isDefensiveAfterSorties(const SituationSnapshot& snapshot, const std::set<int>& abandoned, int sorties) {
    // Abandoned cities count against the border only when they are border cities; abandoned inland
    // cities fail the contains test and change nothing.
    int effectiveBorder = static_cast<int>(snapshot.borderCities.size());
    for (int cityIdx : abandoned)
        if (snapshot.borderCities.contains(cityIdx)) --effectiveBorder;
    // Example: 6 border cities with 2 abandoned leaves 4; 5 armies available minus 2 sorties
    // leaves 3, and 3 < 4 means defensive. A faction with no border city left is never defensive,
    // however few armies it has.
    return effectiveBorder > 0 && snapshot.totalAvailableForDefense() - sorties < effectiveBorder;
}

}  // namespace

// The faction is taken by value so the coroutine frame owns its own copy across every suspension.
// The difficulty is unnamed and unused.
async::Task<void> MilitaryAI::makeDecisionsV2(Faction faction, AIDifficulty /*difficulty*/, int day) {
    // The token is made once at entry and checked after each co_await below. Any await added later
    // needs the same check before m_world is used again.
    const async::AliveToken alive(m_alive);
    // The game state outlives this turn even if the game is torn down while it waits.
    const std::shared_ptr<GameState> keep = m_world.gameShared();

    // Army supply is the first of the awaited steps. The planner may be destroyed while it waits,
    // hence the check on the next line.
    co_await SupplyAndDemobilisation(m_world).processArmySupply(faction);
    if (!alive.alive()) co_return;
    // A true result from peacetime demobilisation ends the turn here, and no snapshot is built.
    // Each phase is a fresh temporary over m_world, so phases share state only through the world
    // and the values passed between them.
    if (SupplyAndDemobilisation(m_world).demobilizeAllInPeacetime(faction)) co_return;
    // Rerouting runs before the snapshot is built, so the snapshot is read after any orders it
    // queued.
    SupplyAndDemobilisation(m_world).rerouteArmiesBoundForLostCities(faction);

    // This is the second wait of the turn; the same alive rule applies after it.
    SituationSnapshot snapshot = co_await buildSituationSnapshot(faction);
    if (!alive.alive()) co_return;

    // The bottleneck is found once from the first snapshot and kept even if the snapshot is
    // rebuilt. Capital relocation is tried only when there is no bottleneck and day is above 0, so
    // day 0 never relocates.
    const std::optional<int> bottleneck = BottleneckAttack(m_world).evaluateBottleneckAttack(faction, snapshot);
    if (!bottleneck && day > 0 && CapitalRelocationPlanner(m_world).evaluateCapitalRelocation(faction, snapshot, day)) {
        // After a relocation, the faction copy held here is stale. It is re-read from the live
        // game state through keep. If the faction is no longer in the map, the old faction and
        // snapshot stay in use.
        const auto moved = keep->factions.find(faction.id);
        if (moved != keep->factions.end()) {
            faction = moved->second;
            // The rebuild goes into a separate variable. The old snapshot is replaced only once
            // the build has finished and the planner is known to be alive.
            SituationSnapshot rebuilt = co_await buildSituationSnapshot(faction);
            if (!alive.alive()) co_return;
            snapshot = std::move(rebuilt);
        }
    }
    // From here to the end of the turn nothing waits: no other turn can interleave.
    runSynchronousPhases(faction, snapshot, bottleneck);
}

// The phases pass working values down a fixed chain. Abandoned cities feed the budget, the relief,
// the defensive test and the residual step. The defence map from the budget is changed by relief
// and emergency reinforcement before the attack phases read it. Relieved officers go only to
// supply rotation. Committed officers go to weakness exploitation and residual deployment.
void MilitaryAI::runSynchronousPhases(const Faction& faction, const SituationSnapshot& snapshot,
                                      std::optional<int> bottleneck) {
    // Nothing waits from here on, so the queries may answer from indexes of the game state.
    const MilitaryWorld::IndexScope indexes(m_world);
    // The abandoned set is computed first because every later phase either skips those cities or
    // leaves them out of the border count.
    const std::set<int> abandoned = StrategicRetreat(m_world).evaluateStrategicRetreat(faction, snapshot);
    DefenseBudget budget = DefenseBudgetPlanner(m_world).allocateDefenseBudget(faction, snapshot, abandoned);
    ReliefRotation relief(m_world);
    // One ReliefRotation object serves both relief calls. The relieved set it returns is kept for
    // supply rotation near the end.
    const std::set<int> relieved = relief.scheduleReliefRotation(faction, snapshot, budget.defenseMap, abandoned);
    relief.scheduleEmergencyReinforcement(faction, snapshot, budget.defenseMap, abandoned);

    PendingMarchQueue& queue = m_world.pendingMarches();
    // Sorties are counted as the growth of the march queue across compression, not from the
    // function's return value. Example: 4 queued before and 7 after gives 3 sorties.
    const std::size_t queuedBefore = queue.size();
    runOffensiveCompression(m_world, faction, snapshot, budget.defenseMap);
    const int sorties = static_cast<int>(queue.size() - queuedBefore);
    const bool defensive = isDefensiveAfterSorties(snapshot, abandoned, sorties);

    AttackPlanner attacks(m_world);
    std::set<int> committed;
    // Coordinated attacks need a non-defensive posture and at least one available officer. In a
    // defensive posture, only a bottleneck found at the start of the turn can launch plans. When
    // the posture is not defensive but no officers are available, neither branch runs.
    if (!defensive && !budget.availableOfficers.empty()) {
        const std::vector<AttackPlan> plans =
            attacks.planCoordinatedAttacks(faction, snapshot, budget.availableOfficers, budget.defenseMap);
        attacks.executeAttackPlans(faction, plans);
        commitParticipants(plans, committed);
    } else if (defensive && bottleneck) {
        const std::vector<AttackPlan> plans =
            BottleneckAttack(m_world).planBottleneckAttack(faction, snapshot, *bottleneck, budget.defenseMap);
        if (!plans.empty()) {
            attacks.executeAttackPlans(faction, plans);
            commitParticipants(plans, committed);
        }
    }
    // Weakness exploitation runs in every non-defensive turn, even with no available officers. The
    // committed set stops it from reusing officers already in executed plans.
    if (!defensive)
        attacks.exploitEnemyWeakness(faction, snapshot, budget.availableOfficers, committed, budget.defenseMap);

    // Supply rotation and residual deployment come last, so they see the defence map after every
    // reassignment and march order made above.
    SupplyRotation(m_world).scheduleSupplyRotation(faction, snapshot, budget.defenseMap, relieved);
    ResidualDeployment(m_world).deployResidualForces(faction, snapshot, budget.defenseMap, committed, abandoned);
}

// The turn discards this return value and counts queue growth instead. This entry point exposes
// the compression result itself, and queues the same sorties as a turn would.
int MilitaryAI::evaluateOffensiveCompression(const Faction& faction, const SituationSnapshot& snapshot,
                                             const DefenseMap& defenseMap) {
    return runOffensiveCompression(m_world, faction, snapshot, defenseMap);
}

// The builder gets its own token over the same flag, together with the world and the faction moved
// in.
async::Task<SituationSnapshot> MilitaryAI::buildSituationSnapshot(Faction faction) {
    return th::buildSituationSnapshot(m_world, async::AliveToken(m_alive), std::move(faction));
}

// The check against the live game state happens in the world; this member only forwards the call.
bool MilitaryAI::onExpeditionFromStandby(const Army& army, int capitalCityIdx, const Faction& faction,
                                         const Officer& officer, const OfficerState& officerState) {
    return m_world.onExpeditionFromStandby(army, capitalCityIdx, faction, officer, officerState);
}

// These forwarders call m_world directly. Unlike runSynchronousPhases, none of them opens a
// MilitaryWorld::IndexScope, so queries made through them run without the turn's indexes.
bool MilitaryAI::isGarrisonedOfficer(int officerId) const {
    return m_world.isGarrisonedOfficer(officerId);
}

bool MilitaryAI::isUnderEnemyAttack(int factionId, int cityIdx) const {
    return m_world.isUnderEnemyAttack(factionId, cityIdx);
}

bool MilitaryAI::canFindMarchRoute(int fromCityIdx, int toCityIdx, int factionId) {
    return m_world.canFindMarchRoute(fromCityIdx, toCityIdx, factionId);
}

std::vector<CityState> MilitaryAI::getBorderCities(int factionId) const {
    return m_world.getBorderCities(factionId);
}

int MilitaryAI::bfsDistance(int fromCityIdx, int toCityIdx, int factionId) const {
    return m_world.bfsDistance(fromCityIdx, toCityIdx, factionId);
}

tsl::ordered_set<int> MilitaryAI::buildWarFactionIds(int factionId) const {
    return m_world.buildWarFactionIds(factionId);
}

long long MilitaryAI::calcFactionTotalTroops(int factionId) const {
    return m_world.calcFactionTotalTroops(factionId);
}

int MilitaryAI::countExpeditionOfficers(int factionId) const {
    return m_world.countExpeditionOfficers(factionId);
}

double MilitaryAI::calculateCityGarrisonDefensePower(int cityIdx) const {
    return m_world.calculateCityGarrisonDefensePower(cityIdx);
}

std::optional<int> MilitaryAI::findCapitalCityIdx(const Faction& faction) const {
    return m_world.findCapitalCityIdx(faction);
}

bool MilitaryAI::isIdleOnExpeditionOfficer(int officerId) const {
    return m_world.isIdleOnExpeditionOfficer(officerId);
}

bool MilitaryAI::isDangerousCity(int cityIdx, int factionId, int leavingOfficerId) const {
    return m_world.isDangerousCity(cityIdx, factionId, leavingOfficerId);
}

std::vector<int> MilitaryAI::getEffectiveGarrison(int cityIdx, const DefenseMap& defenseMap) const {
    return m_world.getEffectiveGarrison(cityIdx, defenseMap);
}

bool MilitaryAI::wouldEmptyCityContactNewFaction(int factionId, const City& emptyCity) {
    return m_world.wouldEmptyCityContactNewFaction(factionId, emptyCity);
}

bool MilitaryAI::computeFactionsAdjacent(int factionA, int factionB) const {
    return m_world.computeFactionsAdjacent(factionA, factionB);
}

// On success, the returned faction is the updated copy after arming. Callers that arm several
// officers carry it forward, as allocateDefenseBudget does with its working faction.
std::optional<Faction> MilitaryAI::deployOfficer(const Faction& faction, int officerId) {
    return m_world.deployOfficer(faction, officerId);
}

void MilitaryAI::orderRelocateToCity(const Faction& faction, int officerId, const Officer& officer,
                                     const OfficerState& officerState, int fromCityIdx, int targetCityIdx) {
    return m_world.orderRelocateToCity(faction, officerId, officer, officerState, fromCityIdx, targetCityIdx);
}

void MilitaryAI::orderDeployFromCapital(const Faction& faction, int officerId, const Officer& officer,
                                        const OfficerState& officerState, int targetCityIdx) {
    return m_world.orderDeployFromCapital(faction, officerId, officer, officerState, targetCityIdx);
}

void MilitaryAI::orderReturnToCapital(const Faction& faction, int officerId, const Officer& officer,
                                      const OfficerState& officerState, int fromCityIdx, int capitalCityIdx) {
    return m_world.orderReturnToCapital(faction, officerId, officer, officerState, fromCityIdx, capitalCityIdx);
}

void MilitaryAI::orderAttackFromCity(const Faction& faction, int officerId, const Officer& officer,
                                     const OfficerState& officerState, int fromCityIdx, int targetCityIdx) {
    return m_world.orderAttackFromCity(faction, officerId, officer, officerState, fromCityIdx, targetCityIdx);
}

// This returns the task without awaiting it, so no waiting point is added here; the caller awaits
// it.
async::Task<void> MilitaryAI::processArmySupply(Faction faction) {
    return SupplyAndDemobilisation(m_world).processArmySupply(faction);
}

bool MilitaryAI::demobilizeAllInPeacetime(const Faction& faction) {
    return SupplyAndDemobilisation(m_world).demobilizeAllInPeacetime(faction);
}

void MilitaryAI::rerouteArmiesBoundForLostCities(const Faction& faction) {
    return SupplyAndDemobilisation(m_world).rerouteArmiesBoundForLostCities(faction);
}

std::optional<int> MilitaryAI::nearestReachableOwnCity(int factionId, int fromCityIdx) {
    return SupplyAndDemobilisation(m_world).nearestReachableOwnCity(factionId, fromCityIdx);
}

bool MilitaryAI::isAdjacentToAnyOtherFaction(int factionId) {
    return SupplyAndDemobilisation(m_world).isAdjacentToAnyOtherFaction(factionId);
}

bool MilitaryAI::deployToAdjacentEmptyCity(const Faction& faction) {
    return SupplyAndDemobilisation(m_world).deployToAdjacentEmptyCity(faction);
}

std::vector<std::pair<int, double>> MilitaryAI::findReachableEmptyCities(const Faction& faction) {
    return SupplyAndDemobilisation(m_world).findReachableEmptyCities(faction);
}

bool MilitaryAI::wouldContactStrongerFaction(int factionId, const City& city) {
    return SupplyAndDemobilisation(m_world).wouldContactStrongerFaction(factionId, city);
}

bool MilitaryAI::armAndDeployStandbyOfficer(const Faction& faction,
                                            const std::vector<std::pair<int, double>>& candidates) {
    return SupplyAndDemobilisation(m_world).armAndDeployStandbyOfficer(faction, candidates);
}

// Called on its own, this skips the turn's gate, which relocates only when no bottleneck exists
// and day is above 0.
bool MilitaryAI::evaluateCapitalRelocation(const Faction& faction, const SituationSnapshot& snapshot, int day) {
    return CapitalRelocationPlanner(m_world).evaluateCapitalRelocation(faction, snapshot, day);
}

bool MilitaryAI::relocateFromBadCapital(const Faction& faction, const std::vector<int>& ownCities, int capitalIdx,
                                        int day) {
    return CapitalRelocationPlanner(m_world).relocateFromBadCapital(faction, ownCities, capitalIdx, day);
}

double MilitaryAI::calculateLogisticsScore(int cityIdx, const tsl::ordered_map<int, double>& threatWeights,
                                           int factionId) {
    return CapitalRelocationPlanner(m_world).calculateLogisticsScore(cityIdx, threatWeights, factionId);
}

// Each forwarder from here on builds a new phase object per call, so no phase state survives
// between two calls.
std::set<int> MilitaryAI::evaluateStrategicRetreat(const Faction& faction, const SituationSnapshot& snapshot) {
    return StrategicRetreat(m_world).evaluateStrategicRetreat(faction, snapshot);
}

DefenseBudget MilitaryAI::allocateDefenseBudget(const Faction& faction, const SituationSnapshot& snapshot,
                                                const std::set<int>& abandonedCities) {
    return DefenseBudgetPlanner(m_world).allocateDefenseBudget(faction, snapshot, abandonedCities);
}

std::set<int> MilitaryAI::scheduleReliefRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                                 DefenseMap& defenseMap, const std::set<int>& abandonedCities) {
    return ReliefRotation(m_world).scheduleReliefRotation(faction, snapshot, defenseMap, abandonedCities);
}

void MilitaryAI::scheduleEmergencyReinforcement(const Faction& faction, const SituationSnapshot& snapshot,
                                                DefenseMap& defenseMap, const std::set<int>& abandonedCities) {
    return ReliefRotation(m_world).scheduleEmergencyReinforcement(faction, snapshot, defenseMap, abandonedCities);
}

std::optional<int> MilitaryAI::evaluateBottleneckAttack(const Faction& faction, const SituationSnapshot& snapshot) {
    return BottleneckAttack(m_world).evaluateBottleneckAttack(faction, snapshot);
}

std::vector<AttackPlan> MilitaryAI::planBottleneckAttack(const Faction& faction, const SituationSnapshot& snapshot,
                                                         int bottleneckCityIdx, const DefenseMap& defenseMap) {
    return BottleneckAttack(m_world).planBottleneckAttack(faction, snapshot, bottleneckCityIdx, defenseMap);
}

std::vector<AttackPlan> MilitaryAI::planCoordinatedAttacks(const Faction& faction, const SituationSnapshot& snapshot,
                                                           const std::vector<int>& availableOfficers,
                                                           const DefenseMap& defenseMap) {
    return AttackPlanner(m_world).planCoordinatedAttacks(faction, snapshot, availableOfficers, defenseMap);
}

// The default empty set means no other officer is treated as already withdrawn.
bool MilitaryAI::canWithdrawForAttack(int officerId, int fromCityIdx, const SituationSnapshot& snapshot,
                                      const DefenseMap& defenseMap, std::optional<int> targetCityIdx,
                                      const std::set<int>& alreadyWithdrawn) {
    return AttackPlanner(m_world).canWithdrawForAttack(officerId, fromCityIdx, snapshot, defenseMap, targetCityIdx,
                                                       alreadyWithdrawn);
}

bool MilitaryAI::isSafeToLaunchAttack(const Faction& faction, int fromCityIdx, const City& fromCity, int targetCityIdx,
                                      int officerId, const std::set<int>& alreadyWithdrawn) {
    return AttackPlanner(m_world).isSafeToLaunchAttack(faction, fromCityIdx, fromCity, targetCityIdx, officerId,
                                                       alreadyWithdrawn);
}

void MilitaryAI::executeAttackPlans(const Faction& faction, const std::vector<AttackPlan>& plans) {
    return AttackPlanner(m_world).executeAttackPlans(faction, plans);
}

void MilitaryAI::exploitEnemyWeakness(const Faction& faction, const SituationSnapshot& snapshot,
                                      const std::vector<int>& availableOfficers, std::set<int>& committedOfficerIds,
                                      const DefenseMap& defenseMap) {
    return AttackPlanner(m_world).exploitEnemyWeakness(faction, snapshot, availableOfficers, committedOfficerIds,
                                                       defenseMap);
}

void MilitaryAI::scheduleSupplyRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                        const DefenseMap& defenseMap, const std::set<int>& relievedOfficerIds) {
    return SupplyRotation(m_world).scheduleSupplyRotation(faction, snapshot, defenseMap, relievedOfficerIds);
}

void MilitaryAI::consolidateCapitalTroops(const Faction& faction) {
    return SupplyRotation(m_world).consolidateCapitalTroops(faction);
}

void MilitaryAI::deployResidualForces(const Faction& faction, const SituationSnapshot& snapshot,
                                      const DefenseMap& defenseMap, std::set<int>& committedOfficerIds,
                                      const std::set<int>& abandonedCities) {
    return ResidualDeployment(m_world).deployResidualForces(faction, snapshot, defenseMap, committedOfficerIds,
                                                            abandonedCities);
}

// These empty-city and war-mobilisation entry points are not among the phases runSynchronousPhases
// calls.
void MilitaryAI::expandBorderWithEmptyCities(const Faction& faction) {
    return EmptyCityExpansion(m_world).expandBorderWithEmptyCities(faction);
}

bool MilitaryAI::tryDeployOfficerToEmptyCity(const Faction& faction, const tsl::ordered_set<int>& ownCityIdxs,
                                             const City& emptyCity, int emptyCityIdx) {
    return EmptyCityExpansion(m_world).tryDeployOfficerToEmptyCity(faction, ownCityIdxs, emptyCity, emptyCityIdx);
}

void MilitaryAI::expandToSafeEmptyCities(const Faction& faction, const SituationSnapshot& snapshot,
                                         std::set<int>& committedOfficerIds) {
    return EmptyCityExpansion(m_world).expandToSafeEmptyCities(faction, snapshot, committedOfficerIds);
}

// The border cities are taken by value and passed on as an lvalue.
void MilitaryAI::mobilizeForWar(const Faction& faction, std::vector<CityState> borderCities) {
    return WarMobilisation(m_world).mobilizeForWar(faction, borderCities);
}

bool MilitaryAI::recallFromCivilAffairsForWar(int officerId, int capitalCityIdx) {
    return WarMobilisation(m_world).recallFromCivilAffairsForWar(officerId, capitalCityIdx);
}

bool MilitaryAI::recallFromDiplomacyForWar(int officerId, int capitalCityIdx) {
    return WarMobilisation(m_world).recallFromDiplomacyForWar(officerId, capitalCityIdx);
}

}  // namespace th
