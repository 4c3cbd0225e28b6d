// The defence budget: which armies hold which border city this turn, topped up from other cities and,
// failing that, with a standby officer armed at the capital.
#include "services/ai/military/defense_budget_planner.hpp"
#include "utils/contains.hpp"

#include "models/game_state.hpp"

#include <algorithm>

namespace th {

namespace {

/// One assigned defender with his power at the city (the field names are the system's).
struct DefenderRecord {
    // The officer's defence at the city being sorted, from defensePowerIn.
    double defPower;
    int officerId;
};

/// The share of the strongest enemy attack a defence must reach to hold.
double defenceNeededAgainst(const CityThreatInfo& threat) {
    // Example: a strongest enemy attack of 10000 needs 8200 defence.
    return threat.maxEnemyAttackPower * 0.82;
}

}  // namespace

// Resets the per-call working state, then runs three passes in order. Every kept city first keeps
// its own defenders, and only then is any city topped up, so m_assigned already holds all kept
// defenders before others are drawn away. Last, border cities with no garrison get one army. The
// stored snapshot pointer is only valid during this call.
DefenseBudget DefenseBudgetPlanner::allocateDefenseBudget(const Faction& faction, const SituationSnapshot& snapshot,
                                                          const std::set<int>& abandonedCities) {
    m_snapshot = &snapshot;
    m_factionId = faction.id;
    // A working copy of the faction; each arming replaces it, so later reserve checks see money
    // already spent.
    m_working = faction;
    m_defenseMap.clear();
    m_assigned.clear();

    const std::vector<ThreatEntry> kept = rankBorderCities(abandonedCities);
    for (const ThreatEntry& entry : kept) keepOwnDefenders(entry);
    for (const ThreatEntry& entry : kept) topUpFromOtherCities(entry);
    // Only border cities left out of the ranking (cut in a defensive posture), with a threat entry
    // and a garrison count of zero, reach this pass.
    for (int cityIdx : snapshot.borderCities) {
        if (abandonedCities.contains(cityIdx) || m_defenseMap.contains(cityIdx)) continue;
        const auto threat = snapshot.cityThreats.find(cityIdx);
        if (threat == snapshot.cityThreats.end() || threat->second.garrisonCount != 0) continue;
        garrisonEmptyBorderCity(cityIdx);
    }

    DefenseBudget result;
    const OfficerClassification& classes = snapshot.officerClassification;
    // Every frontline and inland garrison officer from the snapshot is listed, whether or not a
    // pass assigned him.
    for (const OfficerInfo& info : classes.frontlineGarrison) result.availableOfficers.push_back(info.officerId);
    for (const OfficerInfo& info : classes.inlandGarrison) result.availableOfficers.push_back(info.officerId);
    // The member is cleared after the move so the next call starts from a known empty map.
    result.defenseMap = std::move(m_defenseMap);
    m_defenseMap.clear();
    return result;
}

std::vector<DefenseBudgetPlanner::ThreatEntry> DefenseBudgetPlanner::rankBorderCities(
    const std::set<int>& abandonedCities) const {
    const SituationSnapshot& snapshot = *m_snapshot;
    std::vector<ThreatEntry> kept;
    for (const auto& [cityIdx, threat] : snapshot.cityThreats)
        if (snapshot.borderCities.contains(cityIdx) && !abandonedCities.contains(cityIdx))
            kept.push_back({cityIdx, threat});

    // Outside a defensive posture every kept city stays, most dangerous first. The stable sort
    // keeps the cityThreats order for ties.
    if (!snapshot.isDefensivePosture()) {
        std::stable_sort(kept.begin(), kept.end(), [](const ThreatEntry& a, const ThreatEntry& b) {
            return a.threat.dangerRatio() > b.threat.dangerRatio();
        });
        return kept;
    }
    // In a defensive posture: strategic priority first, then cities with enemy attack routes ahead
    // of those without, then danger ratio.
    std::stable_sort(kept.begin(), kept.end(), [&](const ThreatEntry& a, const ThreatEntry& b) {
        const int pa = strategicPriority(a.cityIdx);
        const int pb = strategicPriority(b.cityIdx);
        if (pa != pb) return pa > pb;
        const bool ra = a.threat.enemyAttackRoutes > 0;
        const bool rb = b.threat.enemyAttackRoutes > 0;
        if (ra != rb) return ra;
        return a.threat.dangerRatio() > b.threat.dangerRatio();
    });
    // With no kept entry there is nothing to cut (and no range to clamp into).
    if (!kept.empty()) {
        // Example: with 4 ranked cities, 0 available armies keeps 1, 2 keeps the top 2, and 10
        // keeps all 4.
        const int k = std::clamp(snapshot.totalAvailableForDefense(), 1, static_cast<int>(kept.size()));
        kept.resize(static_cast<std::size_t>(k));
    }
    return kept;
}

// The base is productivity / 100 with integer division, so 2550 gives 25. A proper capital adds
// 1000 and each of its linked cities adds 500. A bad capital adds only 50 to itself and nothing to
// its neighbours.
int DefenseBudgetPlanner::strategicPriority(int cityIdx) const {
    const std::optional<int> capital = m_snapshot->capitalCityIdx;
    const City* capitalCity = capital ? m_world.cityRecord(*capital) : nullptr;
    const CityState* cs = m_world.cityState(cityIdx);
    int priority = cs ? cs->productivity / 100 : 0;
    // A proper capital and its neighbours come first; a battlefield or pass capital only a little ahead.
    if (capitalCity && capitalCity->cityType < 3) {
        if (cityIdx == *capital)
            priority += 1000;
        else if (contains(capitalCity->links, cityIdx))
            priority += 500;
    } else if (cityIdx == capital) {
        priority += 50;
    }
    return priority;
}

// Strongest first, stopping once the sum reaches the need. Example: powers 5000, 3000 and 2000
// against a need of 7000 keep the first two (8000). If the need is never reached, all are kept;
// with a need of 0 only the strongest is kept. The city is listed even when it has no defenders.
void DefenseBudgetPlanner::keepOwnDefenders(const ThreatEntry& entry) {
    const int cityIdx = entry.cityIdx;
    const double need = defenceNeededAgainst(entry.threat);
    std::vector<DefenderRecord> records;
    for (int officerId : entry.threat.defenderOfficerIds) {
        const Officer* officer = m_world.officerRecord(officerId);
        const OfficerState* st = m_world.officerState(officerId);
        if (!officer || !st) continue;
        records.push_back({m_world.defensePowerIn(*officer, st->army, cityIdx), officerId});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const DefenderRecord& a, const DefenderRecord& b) { return a.defPower > b.defPower; });
    std::vector<int> keptIds;
    double sum = 0;
    for (const DefenderRecord& r : records) {
        keptIds.push_back(r.officerId);
        sum += r.defPower;
        if (sum >= need) break;
    }
    for (int id : keptIds) m_assigned.insert(id);
    m_defenseMap.insert_or_assign(cityIdx, std::move(keptIds));
}

void DefenseBudgetPlanner::topUpFromOtherCities(const ThreatEntry& entry) {
    const int cityIdx = entry.cityIdx;
    const double need = defenceNeededAgainst(entry.threat);
    const int minimum = entry.threat.minimumGarrison();
    // This first check uses the power formula's defaults. The checks below use the full defence
    // power at the city.
    if (isHeld(cityIdx, need, minimum, true)) return;

    const OfficerClassification& classes = m_snapshot->officerClassification;
    // Unassigned inland officers come first, then unassigned frontline officers not already listed
    // here. The stable sort by defensePower merges both groups.
    std::vector<OfficerInfo> candidates;
    for (const OfficerInfo& info : classes.inlandGarrison)
        if (!m_assigned.contains(info.officerId)) candidates.push_back(info);
    const std::vector<int> ownList = m_world.getEffectiveGarrison(cityIdx, m_defenseMap);
    for (const OfficerInfo& info : classes.frontlineGarrison)
        if (!m_assigned.contains(info.officerId) && !contains(ownList, info.officerId)) candidates.push_back(info);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const OfficerInfo& a, const OfficerInfo& b) { return a.defensePower > b.defensePower; });

    for (const OfficerInfo& candidate : candidates) {
        if (isHeld(cityIdx, need, minimum, false)) break;
        if (!candidate.cityIdx) continue;
        const int origin = *candidate.cityIdx;
        if (!canSpareFrom(origin, candidate.officerId)) continue;
        if (!m_world.canFindMarchRoute(origin, cityIdx, m_factionId)) continue;
        const Officer* officer = m_world.officerRecord(candidate.officerId);
        const OfficerState* st = m_world.officerState(candidate.officerId);
        if (!officer || !st) continue;
        assign(cityIdx, candidate.officerId);
        // An officer already in the city is listed without a move order. Otherwise he is ordered
        // over and removed from the donor city's list, which is first filled from the effective
        // garrison if it was not listed yet.
        if (origin == cityIdx) continue;
        const Officer officerCopy = *officer;
        const OfficerState stateCopy = *st;
        m_world.orderRelocateToCity(m_working, candidate.officerId, officerCopy, stateCopy, origin, cityIdx);
        std::vector<int> donorList = m_world.getEffectiveGarrison(origin, m_defenseMap);
        std::erase(donorList, candidate.officerId);
        m_defenseMap.insert_or_assign(origin, std::move(donorList));
    }

    if (isHeld(cityIdx, need, minimum, false)) return;
    // A standby officer is armed only when the city still falls short after every candidate.
    armStandbyFor(cityIdx, need, minimum, true);
}

// The donor must keep its minimum garrison after losing one. Example: 3 listed with a minimum of 2
// leaves 2, so it may give; with a minimum of 3 it refuses. With a minimum of 1 and a real enemy,
// the others' summed defence must still reach 82% of that enemy's attack.
bool DefenseBudgetPlanner::canSpareFrom(int originCityIdx, int officerId) const {
    const SituationSnapshot& snapshot = *m_snapshot;
    const auto originThreat = snapshot.cityThreats.find(originCityIdx);
    // Inland cities (and border cities the snapshot has no threat for) always spare an army.
    if (!snapshot.borderCities.contains(originCityIdx) || originThreat == snapshot.cityThreats.end()) return true;
    const std::vector<int> donorList = m_world.getEffectiveGarrison(originCityIdx, m_defenseMap);
    const CityThreatInfo& donor = originThreat->second;
    const int donorMinimum = donor.minimumGarrison();
    if (static_cast<int>(donorList.size()) - 1 < donorMinimum) return false;
    if (donorMinimum != 1 || donor.maxEnemyAttackPower <= 0) return true;
    double remaining = 0;
    for (int id : donorList) {
        if (id == officerId) continue;
        const Officer* officer = m_world.officerRecord(id);
        const OfficerState* st = m_world.officerState(id);
        if (officer && st) remaining += m_world.defensePowerIn(*officer, st->army, originCityIdx);
    }
    return remaining >= defenceNeededAgainst(donor);
}

// The city is listed empty first, so it counts as handled even when no one comes. The unassigned
// inland officer with the highest combat score and a march route is sent, and only one. Failing
// that, a standby is armed with no power test.
void DefenseBudgetPlanner::garrisonEmptyBorderCity(int cityIdx) {
    m_defenseMap.insert_or_assign(cityIdx, std::vector<int>{});
    std::vector<OfficerInfo> inland;
    for (const OfficerInfo& info : m_snapshot->officerClassification.inlandGarrison)
        if (!m_assigned.contains(info.officerId)) inland.push_back(info);
    std::stable_sort(inland.begin(), inland.end(),
                     [](const OfficerInfo& a, const OfficerInfo& b) { return a.combatScore > b.combatScore; });
    for (const OfficerInfo& candidate : inland) {
        if (!candidate.cityIdx || !m_world.canFindMarchRoute(*candidate.cityIdx, cityIdx, m_factionId)) continue;
        const Officer* officer = m_world.officerRecord(candidate.officerId);
        const OfficerState* st = m_world.officerState(candidate.officerId);
        if (!officer || !st) continue;
        assign(cityIdx, candidate.officerId);
        const Officer officerCopy = *officer;
        const OfficerState stateCopy = *st;
        m_world.orderRelocateToCity(m_working, candidate.officerId, officerCopy, stateCopy, *candidate.cityIdx,
                                    cityIdx);
        return;
    }
    armStandbyFor(cityIdx, 0, 0, false);
}

// Sums the power of the officers listed for the city, skipping any without records. A city not in
// the map gives 0.
double DefenseBudgetPlanner::listedDefence(int cityIdx, bool cityOnly) const {
    double sum = 0;
    const auto entry = m_defenseMap.find(cityIdx);
    if (entry == m_defenseMap.end()) return sum;
    const City* city = m_world.cityRecord(cityIdx);
    for (int officerId : entry->second) {
        const Officer* officer = m_world.officerRecord(officerId);
        const OfficerState* st = m_world.officerState(officerId);
        if (!officer || !st) continue;
        sum += cityOnly ? OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, false,
                                                                              SiegeDefence{.city = city})
                        : m_world.defensePowerIn(*officer, st->army, cityIdx);
    }
    return sum;
}

bool DefenseBudgetPlanner::isHeld(int cityIdx, double need, int minimum, bool cityOnly) {
    // Reading the count lists the city (with no one) when it was not listed yet.
    return listedDefence(cityIdx, cityOnly) >= need && static_cast<int>(m_defenseMap[cityIdx].size()) >= minimum;
}

// Stops altogether when the city already holds (with powerTest), when live reserves are under
// 3000, or when the capital has no march route to the city. A failed arming only moves on to the
// next standby. His records are read after arming, since arming replaces them.
bool DefenseBudgetPlanner::armStandbyFor(int cityIdx, double need, int minimum, bool powerTest) {
    if (!m_snapshot->capitalCityIdx) return false;
    const int capital = *m_snapshot->capitalCityIdx;
    for (const OfficerInfo& candidate : m_snapshot->officerClassification.standby) {
        if (m_assigned.contains(candidate.officerId)) continue;
        if (powerTest && isHeld(cityIdx, need, minimum, false)) return false;
        if (m_world.liveReserves(m_working) < 3000) return false;
        if (!m_world.canFindMarchRoute(capital, cityIdx, m_factionId)) return false;
        const std::optional<Faction> armed = m_world.deployOfficer(m_working, candidate.officerId);
        if (!armed) continue;
        m_working = *armed;
        const Officer* officer = m_world.officerRecord(candidate.officerId);
        const OfficerState* st = m_world.officerState(candidate.officerId);
        if (!officer || !st) continue;
        assign(cityIdx, candidate.officerId);
        const Officer officerCopy = *officer;
        const OfficerState stateCopy = *st;
        m_world.orderDeployFromCapital(m_working, candidate.officerId, officerCopy, stateCopy, cityIdx);
        return true;
    }
    return false;
}

void DefenseBudgetPlanner::assign(int cityIdx, int officerId) {
    m_defenseMap[cityIdx].push_back(officerId);
    m_assigned.insert(officerId);
}

}  // namespace th
