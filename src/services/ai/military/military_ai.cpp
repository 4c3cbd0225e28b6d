// The military turn: its pipeline with the gates between phases, and the four order writers through
// which most phases queue their marches.
#include "services/ai/military/military_ai.hpp"

#include "async/scope.hpp"
#include "models/game_state.hpp"

#include <stdexcept>
#include <string>

namespace th {

MilitaryAI::MilitaryAI(std::shared_ptr<GameState> gameState, AILogger& logger, PendingMarchQueue& pendingMarches)
    : m_gameState(std::move(gameState)), m_logger(logger), m_pendingMarches(pendingMarches) {}

MilitaryAI::~MilitaryAI() { *m_alive = false; }

async::Task<void> MilitaryAI::makeDecisions(Faction faction, AIDifficulty difficulty, int day) {
    // Handed straight on: an await of our own here would add a waiting point the turn does not have.
    return makeDecisionsV2(std::move(faction), difficulty, day);
}

async::Task<void> MilitaryAI::makeDecisionsV2(Faction faction, AIDifficulty /*difficulty*/, int day) {
    const async::AliveToken alive(m_alive);
    // The game state outlives this turn even if the game is torn down while it waits.
    const std::shared_ptr<GameState> keep = m_gameState;

    co_await processArmySupply(faction);
    if (!alive.alive()) co_return;
    if (demobilizeAllInPeacetime(faction)) co_return;
    rerouteArmiesBoundForLostCities(faction);

    SituationSnapshot snapshot = co_await buildSituationSnapshot(faction);
    if (!alive.alive()) co_return;

    const std::optional<int> bottleneck = evaluateBottleneckAttack(faction, snapshot);
    if (!bottleneck && day > 0 && evaluateCapitalRelocation(faction, snapshot, day)) {
        const auto moved = m_gameState->factions.find(faction.id);
        if (moved != m_gameState->factions.end()) {
            faction = moved->second;
            SituationSnapshot rebuilt = co_await buildSituationSnapshot(faction);
            if (!alive.alive()) co_return;
            snapshot = std::move(rebuilt);
        }
    }
    // From here to the end of the turn nothing waits: no other turn can interleave.

    const std::set<int> abandoned = evaluateStrategicRetreat(faction, snapshot);
    DefenseBudget budget = allocateDefenseBudget(faction, snapshot, abandoned);
    const std::set<int> relieved = scheduleReliefRotation(faction, snapshot, budget.defenseMap, abandoned);
    scheduleEmergencyReinforcement(faction, snapshot, budget.defenseMap, abandoned);

    const std::size_t queuedBefore = m_pendingMarches.size();
    evaluateOffensiveCompression(faction, snapshot, budget.defenseMap);
    const int sorties = static_cast<int>(m_pendingMarches.size() - queuedBefore);

    int effectiveBorder = static_cast<int>(snapshot.borderCities.size());
    for (int cityIdx : abandoned)
        if (snapshot.borderCities.contains(cityIdx)) --effectiveBorder;
    const bool defensive =
        effectiveBorder > 0 && snapshot.totalAvailableForDefense() - sorties < effectiveBorder;

    std::set<int> committed;
    const auto commit = [&committed](const std::vector<AttackPlan>& plans) {
        for (const AttackPlan& plan : plans)
            for (const AttackPlan::Participant& p : plan.participants) committed.insert(p.officerId);
    };
    if (!defensive && !budget.availableOfficers.empty()) {
        const std::vector<AttackPlan> plans =
            planCoordinatedAttacks(faction, snapshot, budget.availableOfficers, budget.defenseMap);
        executeAttackPlans(faction, plans);
        commit(plans);
    } else if (defensive && bottleneck) {
        const std::vector<AttackPlan> plans = planBottleneckAttack(faction, snapshot, *bottleneck, budget.defenseMap);
        if (!plans.empty()) {
            executeAttackPlans(faction, plans);
            commit(plans);
        }
    }
    if (!defensive) exploitEnemyWeakness(faction, snapshot, budget.availableOfficers, committed, budget.defenseMap);

    scheduleSupplyRotation(faction, snapshot, budget.defenseMap, relieved);
    deployResidualForces(faction, snapshot, budget.defenseMap, committed, abandoned);
}

// ---- Order writers ----

bool MilitaryAI::mayOrder(int officerId, const OfficerState& officerState) const {
    // One queued order per officer, whichever faction's turn queued it.
    if (m_pendingMarches.hasOrderFor(officerId)) return false;
    // A captive is standing under his captor's flag; he never leads that faction's army out.
    return officerState.employmentStatus == OfficerEmploymentStatus::employed;
}

namespace {

void requireArmy(const OfficerState& officerState, const char* writer) {
    if (!officerState.army)
        throw std::logic_error(std::string(writer) + ": officer " + std::to_string(officerState.officerId) +
                               " has no army");
}

}  // namespace

void MilitaryAI::orderRelocateToCity(const Faction& faction, int officerId, const Officer& /*officer*/,
                                     const OfficerState& officerState, int fromCityIdx, int targetCityIdx) {
    if (!mayOrder(officerId, officerState)) return;
    requireArmy(officerState, "orderRelocateToCity");
    if (!cityRecord(fromCityIdx) || !cityRecord(targetCityIdx))
        throw std::logic_error("orderRelocateToCity: unknown city " + std::to_string(fromCityIdx) + " or " +
                               std::to_string(targetCityIdx));
    if (!canFindMarchRoute(fromCityIdx, targetCityIdx, faction.id)) return;
    m_touchedCityIdxs.insert(fromCityIdx);
    m_pendingMarches.append({officerId, fromCityIdx, targetCityIdx, MarchMission::transfer});
}

void MilitaryAI::orderDeployFromCapital(const Faction& faction, int officerId, const Officer& /*officer*/,
                                        const OfficerState& officerState, int targetCityIdx) {
    if (!mayOrder(officerId, officerState)) return;
    requireArmy(officerState, "orderDeployFromCapital");
    if (!officerState.cityIdx || !cityRecord(*officerState.cityIdx) || !cityRecord(targetCityIdx))
        throw std::logic_error("orderDeployFromCapital: officer " + std::to_string(officerId) +
                               " stands in no known city or the target " + std::to_string(targetCityIdx) +
                               " is unknown");
    const int origin = *officerState.cityIdx;
    const MarchMission mission = ownerOf(targetCityIdx) == faction.id ? MarchMission::transfer : MarchMission::attack;
    m_touchedCityIdxs.insert(origin);
    m_pendingMarches.append({officerId, origin, targetCityIdx, mission});
}

void MilitaryAI::orderReturnToCapital(const Faction& /*faction*/, int officerId, const Officer& /*officer*/,
                                      const OfficerState& officerState, int fromCityIdx, int capitalCityIdx) {
    if (!mayOrder(officerId, officerState)) return;
    requireArmy(officerState, "orderReturnToCapital");
    if (!cityRecord(fromCityIdx) || !cityRecord(capitalCityIdx))
        throw std::logic_error("orderReturnToCapital: unknown city " + std::to_string(fromCityIdx) + " or " +
                               std::to_string(capitalCityIdx));
    m_touchedCityIdxs.insert(fromCityIdx);
    m_pendingMarches.append({officerId, fromCityIdx, capitalCityIdx, MarchMission::resupply});
}

void MilitaryAI::orderAttackFromCity(const Faction& /*faction*/, int officerId, const Officer& /*officer*/,
                                     const OfficerState& officerState, int fromCityIdx, int targetCityIdx) {
    if (!mayOrder(officerId, officerState)) return;
    requireArmy(officerState, "orderAttackFromCity");
    if (!cityRecord(fromCityIdx) || !cityRecord(targetCityIdx))
        throw std::logic_error("orderAttackFromCity: unknown city " + std::to_string(fromCityIdx) + " or " +
                               std::to_string(targetCityIdx));
    if (officerState.army->morale <= 180) return;
    m_touchedCityIdxs.insert(fromCityIdx);
    m_pendingMarches.append({officerId, fromCityIdx, targetCityIdx, MarchMission::attack});
}

// ---- Record look-ups ----

const Officer* MilitaryAI::officerRecord(int officerId) const {
    const auto it = m_gameState->officers.find(officerId);
    return it == m_gameState->officers.end() ? nullptr : &it->second;
}

const OfficerState* MilitaryAI::officerState(int officerId) const {
    const auto it = m_gameState->officerStates.find(officerId);
    return it == m_gameState->officerStates.end() ? nullptr : &it->second;
}

const City* MilitaryAI::cityRecord(int cityIdx) const {
    const auto it = m_gameState->cities.find(cityIdx);
    return it == m_gameState->cities.end() ? nullptr : &it->second;
}

const CityState* MilitaryAI::cityState(int cityIdx) const {
    const auto it = m_gameState->cityStates.find(cityIdx);
    return it == m_gameState->cityStates.end() ? nullptr : &it->second;
}

std::optional<int> MilitaryAI::ownerOf(int cityIdx) const {
    const CityState* cs = cityState(cityIdx);
    return cs ? cs->factionId : std::nullopt;
}

bool MilitaryAI::isAtWar(int a, int b) const {
    return m_gameState->isAtWar(a, b);
}

Faction MilitaryAI::currentFaction(const Faction& given) const {
    const auto it = m_gameState->factions.find(given.id);
    return it == m_gameState->factions.end() ? given : it->second;
}

double MilitaryAI::defensePowerIn(const Officer& officer, const std::optional<Army>& army, int cityIdx) const {
    const City* city = cityRecord(cityIdx);
    const CityState* cs = cityState(cityIdx);
    return OfficerEvaluationService::calculateActualSiegePower(
        officer, army, false, SiegeDefence{city, cs ? cs->troops : 0, cs ? cs->disasterRate : 0});
}

}  // namespace th
