// Bottleneck attack: the enemy city that several border cities face as their only enemy. Taking it pulls
// the front back by several cities at once, so a turn short of defenders concentrates on it.
#include "services/ai/military/bottleneck_attack.hpp"
#include "services/ai/military/attack_planner.hpp"
#include "utils/contains.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>

namespace th {

namespace {

// Reserve troops needed to raise one army: a reserve of 13000 gives 13000 / 6000 = 2 raisable
// armies.
constexpr int kFullArmy = 6000;
constexpr int kMinAttackTroops = 1500;
// The lowest feasibility, and the lowest estimated success rate, that a bottleneck target may
// have.
constexpr double kMinFeasibility = 0.7;

/// The standby officers of the snapshot that pass the filter, strongest first.
std::vector<const OfficerInfo*> strongestStandby(const SituationSnapshot& snapshot,
                                                 const std::function<bool(const OfficerInfo&)>& keep) {
    std::vector<const OfficerInfo*> out;
    for (const OfficerInfo& info : snapshot.officerClassification.standby)
        if (keep(info)) out.push_back(&info);
    // Strongest combatScore first, with equals kept in the snapshot's order; the returned pointers
    // point into the snapshot.
    std::stable_sort(out.begin(), out.end(),
                     [](const OfficerInfo* a, const OfficerInfo* b) { return a->combatScore > b->combatScore; });
    return out;
}

}  // namespace

// True when no linked city except exceptCityIdx is held by another faction at war, so the city
// faces the excepted one as its only war enemy.
bool BottleneckAttack::hasNoOtherWarNeighbour(const City& city, int exceptCityIdx,
                                              const SituationSnapshot& snapshot) const {
    return std::none_of(city.links.begin(), city.links.end(), [&](int link) {
        if (link == exceptCityIdx) return false;
        const std::optional<int> owner = m_world.ownerOf(link);
        return owner && *owner != snapshot.factionId && snapshot.warFactionIds.contains(*owner);
    });
}

// Scores each enemy city that borders at least two of the faction's border cities. freed counts
// those neighbours whose only war enemy is that city, and the reduction is freed less one: three
// border cities of which two are freed give 1. It then estimates the power that could strike the
// city. It keeps the target with the largest reduction, with ties going to the higher feasibility,
// provided feasibility reaches 0.7.
std::optional<int> BottleneckAttack::evaluateBottleneckAttack(const Faction& faction,
                                                              const SituationSnapshot& snapshot) {
    // A single border city can never make two neighbours of one target.
    if (snapshot.borderCities.size() < 2) return std::nullopt;
    const int raisable = snapshot.totalReserveTroops / kFullArmy;

    std::optional<int> bestTarget;
    int bestReduction = 0;
    double bestFeasibility = 0;
    for (const auto& [target, defence] : snapshot.enemyCityDefense) {
        const City* targetCity = m_world.cityRecord(target);
        if (!targetCity) continue;
        std::vector<int> around;
        for (int link : targetCity->links)
            if (snapshot.borderCities.contains(link)) around.push_back(link);
        if (around.size() < 2) continue;

        int freed = 0;
        for (int x : around) {
            const City* city = m_world.cityRecord(x);
            if (city && hasNoOtherWarNeighbour(*city, target, snapshot)) ++freed;
        }
        const int reduction = freed - 1;
        if (reduction < 1) continue;

        double power = 0;
        bool found = false;
        std::unordered_set<int> nearbyStandby;
        int standbyCount = 0;
        // Counts each standby officer once, whether he is met in a city's list or in the
        // snapshot's standby list. It marks that help was found, though he adds no power yet.
        const auto noteStandby = [&](int officerId) {
            if (!nearbyStandby.insert(officerId).second) return;
            ++standbyCount;
            found = true;
        };
        for (int x : around) {
            const CityState* cs = m_world.cityState(x);
            if (!cs) continue;
            for (int officerId : cs->officers) {
                const Officer* officer = m_world.officerRecord(officerId);
                const OfficerState* st = m_world.officerState(officerId);
                if (!officer || !st || st->factionId != faction.id || m_world.pendingMarches().hasOrderFor(officerId))
                    continue;
                // Garrisoned armies of at least kMinAttackTroops count with their real siege
                // power.
                if (st->isGarrisoned() && st->army->totalTroops() >= kMinAttackTroops) {
                    power += OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, true);
                    found = true;
                } else if (st->taskStatus == OfficerTaskStatus::standby &&
                           st->employmentStatus == OfficerEmploymentStatus::employed) {
                    // A captive on standby here can never be armed: he is no help against the city.
                    noteStandby(officerId);
                }
            }
            for (const OfficerInfo& info : snapshot.officerClassification.standby)
                if (info.cityIdx == x) noteStandby(info.officerId);
        }

        const auto addEstimate = [&](int officerId) {
            if (const Officer* officer = m_world.officerRecord(officerId))
                power += OfficerEvaluationService::estimateSiegePower(*officer);
        };
        // At most raisable nearby standby officers, strongest first, get an estimated power, since
        // they have no army yet. Only those in the snapshot's standby list can be picked, so one
        // found only in a city's list raises standbyCount but adds no power.
        if (standbyCount > 0 && raisable > 0) {
            const auto near =
                strongestStandby(snapshot, [&](const OfficerInfo& o) { return nearbyStandby.contains(o.officerId); });
            for (std::size_t i = 0; i < near.size() && i < static_cast<std::size_t>(raisable); ++i)
                addEstimate(near[i]->officerId);
        }

        // True when a march route exists from the given city to any border city around the target.
        const auto reachesFront = [&](int fromCityIdx) {
            return std::any_of(around.begin(), around.end(),
                               [&](int x) { return m_world.canFindMarchRoute(fromCityIdx, x, faction.id); });
        };
        // Inland garrisons add their recorded attackPower when they can reach that front.
        for (const OfficerInfo& inland : snapshot.officerClassification.inlandGarrison) {
            if (!inland.cityIdx || m_world.pendingMarches().hasOrderFor(inland.officerId)) continue;
            if (reachesFront(*inland.cityIdx)) power += inland.attackPower;
        }

        const int armedNearby = std::min(standbyCount, raisable);
        // Armies still to raise go to standby officers elsewhere: raisable 3 with one nearby
        // standby leaves 2 slots. An unreachable officer among the strongest still uses up his
        // slot.
        if (raisable - armedNearby >= 1) {
            const auto far =
                strongestStandby(snapshot, [&](const OfficerInfo& o) { return !nearbyStandby.contains(o.officerId); });
            for (std::size_t i = 0; i < far.size() && i < static_cast<std::size_t>(raisable - armedNearby); ++i) {
                if (!far[i]->cityIdx || !reachesFront(*far[i]->cityIdx)) continue;
                addEstimate(far[i]->officerId);
            }
        }

        // Standby officers with nothing raisable set found but give power 0, which the feasibility
        // test below then rejects.
        if (!found && power <= 0) continue;
        const double d = defence.effectiveDefensePower();
        // Feasibility is 82% of the power over the defence, with a defence of 0 or less taken as
        // 1: 5000 power against 4000 defence gives 1.025.
        const double feasibility = power * 0.82 / (d > 0 ? d : 1.0);
        if (feasibility < kMinFeasibility) continue;
        if (!bestTarget || reduction > bestReduction || (reduction == bestReduction && feasibility > bestFeasibility)) {
            bestTarget = target;
            bestReduction = reduction;
            bestFeasibility = feasibility;
        }
    }
    return bestTarget;
}

// Builds at most one plan against the chosen city. Candidates are garrisoned armies of at least
// kMinAttackTroops in own linked cities that are not under attack and have no march order. Each
// must face the target as its only war enemy or pass canWithdrawForAttack. When the capital
// borders the target and live reserves reach 3000, standby officers are armed and listed as
// leaving from the capital.
std::vector<AttackPlan> BottleneckAttack::planBottleneckAttack(const Faction& faction,
                                                               const SituationSnapshot& snapshot, int bottleneckCityIdx,
                                                               const DefenseMap& defenseMap) {
    const int target = bottleneckCityIdx;
    const City* targetCity = m_world.cityRecord(target);
    const auto defenceRecord = snapshot.enemyCityDefense.find(target);
    if (!targetCity || defenceRecord == snapshot.enemyCityDefense.end()) return {};
    const double defence = defenceRecord->second.effectiveDefensePower();

    struct Candidate {
        double attackPower;
        int fromCityIdx;
        int officerId;
    };
    std::vector<Candidate> candidates;
    // Copied: arming below replaces city records.
    const std::vector<int> targetLinks = targetCity->links;
    for (int x : targetLinks) {
        const CityState* cs = m_world.cityState(x);
        if (!cs || cs->factionId != faction.id) continue;
        const std::vector<int> listed = cs->officers;
        for (int officerId : listed) {
            const Officer* officer = m_world.officerRecord(officerId);
            const OfficerState* st = m_world.officerState(officerId);
            if (!officer || !st || st->factionId != faction.id || !st->isGarrisoned() ||
                st->army->totalTroops() < kMinAttackTroops || m_world.pendingMarches().hasOrderFor(officerId))
                continue;
            const City* from = m_world.cityRecord(x);
            // A temporary AttackPlanner on the same world supplies the shared withdrawal test.
            const bool mayLeave =
                (from && hasNoOtherWarNeighbour(*from, target, snapshot)) ||
                AttackPlanner(m_world).canWithdrawForAttack(officerId, x, snapshot, defenseMap, target);
            if (!mayLeave || m_world.isUnderEnemyAttack(faction.id, x)) continue;
            candidates.push_back(
                {OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, true), x, officerId});
        }
    }

    const std::optional<int> capital = snapshot.capitalCityIdx;
    const City* capitalCity = capital ? m_world.cityRecord(*capital) : nullptr;
    if (capitalCity && contains(capitalCity->links, target) && m_world.liveReserves(faction) >= 3000) {
        const auto standby = strongestStandby(snapshot, [](const OfficerInfo&) { return true; });
        for (const OfficerInfo* info : standby) {
            // The faction is looked up again on every pass because arming draws on its reserves;
            // arming stops once they fall below 3000.
            const auto held = m_world.game().factions.find(faction.id);
            if (held == m_world.game().factions.end() || m_world.liveReserves(held->second) < 3000) break;
            const std::optional<Faction> armed = m_world.deployOfficer(held->second, info->officerId);
            const Officer* officer = m_world.officerRecord(info->officerId);
            const OfficerState* st = m_world.officerState(info->officerId);
            // A failed deployment or an officer still without an army is skipped, and the next one
            // is tried.
            if (!armed || !officer || !st || !st->army) continue;
            candidates.push_back({OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, true),
                                  *capital, info->officerId});
        }
    }
    if (candidates.empty()) return {};
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.attackPower > b.attackPower; });

    AttackPlan plan{.targetCityIdx = target, .enemyDefensePower = defence};
    std::map<int, std::set<int>> withdrawnByOrigin;
    for (const Candidate& c : candidates) {
        // A copy of this origin's withdrawn set, taken before this officer is added.
        const std::set<int> withdrawn = withdrawnByOrigin[c.fromCityIdx];
        const City* from = m_world.cityRecord(c.fromCityIdx);
        // Origins whose only war enemy is the target skip both the withdrawal test and the
        // launch-safety test.
        if (!(from && hasNoOtherWarNeighbour(*from, target, snapshot))) {
            if (!AttackPlanner(m_world).canWithdrawForAttack(c.officerId, c.fromCityIdx, snapshot, defenseMap, target,
                                                             withdrawn))
                continue;
            // The safety test runs only when the origin's record exists.
            if (from && !AttackPlanner(m_world).isSafeToLaunchAttack(faction, c.fromCityIdx, *from, target, c.officerId,
                                                                     withdrawn))
                continue;
        }
        plan.totalAttackPower += c.attackPower;
        plan.participants.push_back({c.fromCityIdx, c.officerId});
        withdrawnByOrigin[c.fromCityIdx].insert(c.officerId);
        if (plan.totalAttackPower * 0.82 >= defence) break;
    }
    // A plan short of isViable is still returned when its estimated success rate is at least 0.7.
    if (plan.estimatedSuccessRate() < kMinFeasibility) return {};
    return {plan};
}

}  // namespace th
