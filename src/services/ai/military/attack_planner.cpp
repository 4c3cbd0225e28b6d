// Offensive planning and execution: coordinated attacks on enemy cities next to the faction's armies,
// the two launch-safety tests, and single-army strikes on the weakest enemy cities.
#include "services/ai/military/attack_planner.hpp"
#include "utils/contains.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace th {

namespace {

// One army that borders the target and passed the troop, morale and readiness tests; attackPower
// is its siege power in attack mode and orders the candidates strongest first.
struct AttackCandidate {
    double attackPower;
    int fromCityIdx;
    int officerId;
};

/// The morale an army needs to attack a city of defence d with attack power a.
int minimumMorale(double a, double d) {
    // Asks for less morale the more the attack power outweighs the defence, and a city with no
    // positive defence asks only 150. Example: a = 3000 against d = 2000 gives ratio 1.5 and 170,
    // while a = 1800 gives 0.9 and the full 200.
    if (d <= 0) return 150;
    const double ratio = a / d;
    if (ratio >= 2) return 150;
    if (ratio >= 1.5) return 170;
    if (ratio >= 1) return 185;
    return 200;
}

}  // namespace

// Goes through enemy cities in rising totalDefensePower. The stable sort keeps the snapshot's
// order among ties. For each city it gathers the armies in cities linked to it and adds them,
// strongest first, until the plan is strong enough. Weaker cities come first, so they get first
// call on the strongest armies. An officer in an accepted plan is never offered to a later one.
std::vector<AttackPlan> AttackPlanner::planCoordinatedAttacks(const Faction& faction, const SituationSnapshot& snapshot,
                                                              const std::vector<int>& availableOfficers,
                                                              const DefenseMap& defenseMap) {
    std::vector<const EnemyCityDefenseInfo*> targets;
    for (const auto& [cityIdx, info] : snapshot.enemyCityDefense) targets.push_back(&info);
    std::stable_sort(targets.begin(), targets.end(),
                     [](const auto* a, const auto* b) { return a->totalDefensePower < b->totalDefensePower; });

    std::vector<AttackPlan> plans;
    std::unordered_set<int> planned;
    for (const EnemyCityDefenseInfo* target : targets) {
        const int targetIdx = target->cityIdx;
        if (!m_world.cityRecord(targetIdx)) continue;
        // The sort key is totalDefensePower, but the plan and the morale test are measured against
        // effectiveDefensePower.
        const double defence = target->effectiveDefensePower();

        std::vector<AttackCandidate> candidates;
        for (int officerId : availableOfficers) {
            if (planned.contains(officerId)) continue;
            const Officer* officer = m_world.officerRecord(officerId);
            const OfficerState* st = m_world.officerState(officerId);
            if (!officer || !st || !st->cityIdx || !st->army) continue;
            if (m_world.pendingMarches().hasOrderFor(officerId)) continue;
            const int from = *st->cityIdx;
            const City* fromCity = m_world.cityRecord(from);
            if (!fromCity || !contains(fromCity->links, targetIdx)) continue;
            if (st->army->totalTroops() < 1500) continue;
            // A city that is itself under attack keeps all its armies.
            if (m_world.isUnderEnemyAttack(faction.id, from)) continue;
            const double power = OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, true);
            // Morale is judged by this army's power alone against the whole city's defence, not by
            // the plan's total.
            if (st->army->morale < minimumMorale(power, defence)) continue;
            candidates.push_back({power, from, officerId});
        }
        if (candidates.empty()) continue;
        std::stable_sort(candidates.begin(), candidates.end(), [](const AttackCandidate& a, const AttackCandidate& b) {
            return a.attackPower > b.attackPower;
        });

        AttackPlan plan{.targetCityIdx = targetIdx, .enemyDefensePower = defence};
        // For each origin city, holds the officers this plan has already drawn from it, so the
        // withdrawal and safety tests count only those who would stay. operator[] makes an empty
        // set for a new origin, and the map node keeps the reference below valid as the set grows.
        std::map<int, std::set<int>> withdrawnByOrigin;
        for (const AttackCandidate& c : candidates) {
            const std::set<int>& withdrawn = withdrawnByOrigin[c.fromCityIdx];
            if (!canWithdrawForAttack(c.officerId, c.fromCityIdx, snapshot, defenseMap, targetIdx, withdrawn)) continue;
            if (!isSafeToLaunchAttack(faction, c.fromCityIdx, *m_world.cityRecord(c.fromCityIdx), targetIdx,
                                      c.officerId, withdrawn))
                continue;
            plan.totalAttackPower += c.attackPower;
            plan.participants.push_back({c.fromCityIdx, c.officerId});
            withdrawnByOrigin[c.fromCityIdx].insert(c.officerId);
            // Stops once 82% of the combined power reaches the defence. Against defence 4100, the
            // plan needs a total of at least 5000.
            if (plan.totalAttackPower * 0.82 >= defence) break;
        }

        bool accept = plan.isViable();
        // A plan that falls short of isViable may still pass with an estimated success rate of at
        // least 0.7 and two or more armies, under the test below.
        if (!accept && plan.estimatedSuccessRate() >= 0.7 && plan.participants.size() >= 2) {
            // A near-match goes only if every city it draws from keeps someone at home.
            accept = std::all_of(plan.participants.begin(), plan.participants.end(), [&](const auto& p) {
                const CityState* cs = m_world.cityState(p.fromCityIdx);
                if (!m_world.cityRecord(p.fromCityIdx) || !cs) return false;
                if (!snapshot.borderCities.contains(p.fromCityIdx)) return true;
                // A border origin needs an officer listed in its city who is not leaving from that
                // city with this plan and whom isGarrisonedOfficer reports as garrisoned.
                return std::any_of(cs->officers.begin(), cs->officers.end(), [&](int stayer) {
                    const bool leaving = std::any_of(
                        plan.participants.begin(), plan.participants.end(),
                        [&](const auto& q) { return q.officerId == stayer && q.fromCityIdx == p.fromCityIdx; });
                    return !leaving && m_world.isGarrisonedOfficer(stayer);
                });
            });
        }
        // A rejected plan marks nobody, so its armies stay open to the next target.
        if (!accept) continue;
        for (const AttackPlan::Participant& p : plan.participants) planned.insert(p.officerId);
        plans.push_back(std::move(plan));
    }
    return plans;
}

// Lets the officer go at once when his city is off the border, has no threat record or does not
// list him as a defender, and never when isUnderMarch is set. He may also go when the target is a
// neighbour and no other neighbour belongs to a faction at war. Otherwise at least one listed
// defender must remain besides him and those already withdrawn. When enemy attack routes exist,
// their power must also reach 82% of the strongest enemy attack, for example 4100 against 5000.
bool AttackPlanner::canWithdrawForAttack(int officerId, int fromCityIdx, const SituationSnapshot& snapshot,
                                         const DefenseMap& defenseMap, std::optional<int> targetCityIdx,
                                         const std::set<int>& alreadyWithdrawn) const {
    if (!snapshot.borderCities.contains(fromCityIdx)) return true;
    const auto threat = snapshot.cityThreats.find(fromCityIdx);
    if (threat == snapshot.cityThreats.end()) return true;
    const CityThreatInfo& r = threat->second;
    if (r.isUnderMarch) return false;
    const auto listed = defenseMap.find(fromCityIdx);
    if (listed == defenseMap.end() || !contains(listed->second, officerId)) return true;
    const std::vector<int>& defenders = listed->second;

    const City* fromCity = m_world.cityRecord(fromCityIdx);
    if (targetCityIdx && fromCity && contains(fromCity->links, *targetCityIdx)) {
        const bool otherHostile = std::any_of(fromCity->links.begin(), fromCity->links.end(), [&](int link) {
            if (link == *targetCityIdx) return false;
            const std::optional<int> owner = m_world.ownerOf(link);
            // Own cities, unowned ones and owners not in warFactionIds do not count as hostile.
            return owner && *owner != snapshot.factionId && snapshot.warFactionIds.contains(*owner);
        });
        if (!otherHostile) return true;  // the target is the city's only hostile neighbour
    }

    int remaining = 0;
    double power = 0;
    for (int id : defenders) {
        if (id == officerId || alreadyWithdrawn.contains(id)) continue;
        const Officer* officer = m_world.officerRecord(id);
        const OfficerState* st = m_world.officerState(id);
        // A defender without records neither counts as staying nor adds power.
        if (!officer || !st) continue;
        ++remaining;
        power += m_world.defensePowerIn(*officer, st->army, fromCityIdx);
    }
    if (r.enemyAttackRoutes > 0) return remaining > 0 && power >= r.maxEnemyAttackPower * 0.82;
    return remaining > 0;
}

// Tests the origin against each neighbour other than the target that is held by a faction at war
// with this one. For such a neighbour it fails when any foreign army is bound for the origin. When
// that neighbour holds officers or its owner sends an army to it, it also fails if no one stays at
// the origin or if the stayers' combined defence is below 82% of the strongest single enemy army
// garrisoned there.
bool AttackPlanner::isSafeToLaunchAttack(const Faction& faction, int fromCityIdx, const City& fromCity,
                                         int targetCityIdx, int officerId,
                                         const std::set<int>& alreadyWithdrawn) const {
    if (m_world.isUnderEnemyAttack(faction.id, fromCityIdx)) return false;
    for (int neighbour : fromCity.links) {
        if (neighbour == targetCityIdx) continue;
        const CityState* ns = m_world.cityState(neighbour);
        if (!ns || !ns->factionId || *ns->factionId == faction.id) continue;
        const int enemy = *ns->factionId;
        if (!m_world.isAtWar(faction.id, enemy)) continue;

        // Any foreign army on its way to the city from which the attack would leave forbids it.
        for (int id : m_world.armiesBoundFor(fromCityIdx)) {
            const std::optional<int>& owner = m_world.officerState(id)->factionId;
            if (owner && *owner != faction.id) return false;
        }
        // An empty neighbour still counts when its owner is sending an army of its own to it.
        const bool enemyOnTheWay = m_world.hasOwnArmyBoundFor(enemy, neighbour);
        if (ns->officers.empty() && !enemyOnTheWay) continue;

        const CityState* from = m_world.cityState(fromCityIdx);
        if (!from) return false;
        double enemyPower = 0;
        for (int id : ns->officers) {
            const OfficerState* st = m_world.officerState(id);
            const Officer* officer = m_world.officerRecord(id);
            if (!st || !officer || st->factionId != enemy || !st->isGarrisoned()) continue;
            // Only the single strongest garrisoned enemy army is taken, not the sum of the
            // garrison.
            enemyPower =
                std::max(enemyPower, OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, true));
        }

        int stayers = 0;
        double defence = 0;
        for (int id : from->officers) {
            if (id == officerId || alreadyWithdrawn.contains(id)) continue;
            const OfficerState* st = m_world.officerState(id);
            const Officer* officer = m_world.officerRecord(id);
            // Stayers must lead an army and be garrisoned; the departing officer and those already
            // withdrawn are left out.
            if (!st || !officer || !st->army || !m_world.isGarrisonedOfficer(id)) continue;
            ++stayers;
            // Stayers are measured in defence mode, with the origin city, its troops and its
            // disaster rate as context.
            defence += OfficerEvaluationService::calculateActualSiegePower(
                *officer, st->army, false, SiegeDefence{&fromCity, from->troops, from->disasterRate});
        }
        if (stayers == 0) return false;
        if (defence < enemyPower * 0.82) return false;
    }
    return true;
}

// A plan whose target record is gone is dropped whole; a participant without records is skipped
// while the rest of his plan still gets its orders.
void AttackPlanner::executeAttackPlans(const Faction& faction, const std::vector<AttackPlan>& plans) {
    for (const AttackPlan& plan : plans) {
        if (!m_world.cityRecord(plan.targetCityIdx)) continue;
        for (const AttackPlan::Participant& p : plan.participants) {
            const Officer* officer = m_world.officerRecord(p.officerId);
            const OfficerState* st = m_world.officerState(p.officerId);
            if (!officer || !st) continue;
            m_world.orderAttackFromCity(faction, p.officerId, *officer, *st, p.fromCityIdx, plan.targetCityIdx);
        }
    }
}

// Goes through enemy cities from the lowest effectiveDefensePower up. For each one it sends the
// first officer, in availableOfficers order rather than by strength, who passes every test and can
// take the city alone. committedOfficerIds is shared with the caller: officers already in it are
// skipped and each one sent is added.
void AttackPlanner::exploitEnemyWeakness(const Faction& faction, const SituationSnapshot& snapshot,
                                         const std::vector<int>& availableOfficers, std::set<int>& committedOfficerIds,
                                         const DefenseMap& defenseMap) {
    std::vector<const EnemyCityDefenseInfo*> targets;
    for (const auto& [cityIdx, info] : snapshot.enemyCityDefense) targets.push_back(&info);
    std::stable_sort(targets.begin(), targets.end(), [](const auto* a, const auto* b) {
        return a->effectiveDefensePower() < b->effectiveDefensePower();
    });

    for (const EnemyCityDefenseInfo* target : targets) {
        const int targetIdx = target->cityIdx;
        if (!m_world.cityRecord(targetIdx)) continue;
        const double defence = target->effectiveDefensePower();
        for (int officerId : availableOfficers) {
            if (committedOfficerIds.contains(officerId)) continue;
            const OfficerState* st = m_world.officerState(officerId);
            const Officer* officer = m_world.officerRecord(officerId);
            if (!st || !officer || !st->cityIdx || !st->army) continue;
            // A fixed morale floor of 170 stands in for the sliding minimum used by coordinated
            // attacks.
            if (st->army->totalTroops() < 1500 || st->army->morale < 170) continue;
            if (m_world.pendingMarches().hasOrderFor(officerId)) continue;
            const int from = *st->cityIdx;
            if (!canWithdrawForAttack(officerId, from, snapshot, defenseMap, targetIdx)) continue;
            const City* fromCity = m_world.cityRecord(from);
            if (!fromCity) continue;
            // A target that is not a direct neighbour is still allowed when bfsDistance for this
            // faction lies between 1 and 3; any other result skips the officer.
            if (!contains(fromCity->links, targetIdx)) {
                const int distance = m_world.bfsDistance(from, targetIdx, faction.id);
                if (distance < 1 || distance > 3) continue;
            }
            if (!isSafeToLaunchAttack(faction, from, *fromCity, targetIdx, officerId)) continue;
            // The army alone must bring 82% of its power up to the defence, the same margin the
            // coordinated plans use.
            if (OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, true) * 0.82 < defence)
                continue;
            // Copies: the writer may be the last to look at these records before they are replaced.
            const Officer officerCopy = *officer;
            const OfficerState stateCopy = *st;
            m_world.orderAttackFromCity(faction, officerId, officerCopy, stateCopy, from, targetIdx);
            committedOfficerIds.insert(officerId);
            // One army per target; the next target starts over with the officers still
            // uncommitted.
            break;
        }
    }
}

}  // namespace th
