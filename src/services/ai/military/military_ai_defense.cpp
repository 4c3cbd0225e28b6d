// The defence budget: which armies hold which border city this turn, topped up from other cities and,
// failing that, with a standby officer armed at the capital.
#include "services/ai/military/military_ai.hpp"
#include "utils/contains.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <unordered_set>

namespace th {

namespace {

// The threat is copied out of the snapshot, so kept can be sorted and cut without changing the
// snapshot.
struct ThreatEntry {
    int cityIdx;
    CityThreatInfo threat;
};

/// One assigned defender with his power at the city (the field names are the system's).
struct DefenderRecord {
    double defPower;
    int officerId;
};

}  // namespace

// The budget is built in three passes over border cities that are neither abandoned nor free of a
// threat entry. The assigned set keeps any officer from serving two cities. The working faction
// carries the reduced reserves forward after each arming.
DefenseBudget MilitaryAI::allocateDefenseBudget(const Faction& faction, const SituationSnapshot& snapshot,
                                                const std::set<int>& abandonedCities) {
    DefenseBudget result;
    DefenseMap& defenseMap = result.defenseMap;
    std::unordered_set<int> assigned;
    Faction working = faction;  // carried on through every arming

    // A border city with no threat entry in the snapshot is never in kept. Only the third pass can
    // still reach it.
    std::vector<ThreatEntry> kept;
    for (const auto& [cityIdx, threat] : snapshot.cityThreats)
        if (snapshot.borderCities.contains(cityIdx) && !abandonedCities.contains(cityIdx))
            kept.push_back({cityIdx, threat});

    // In a defensive posture, cities are ranked by strategic priority. Every city scores its
    // productivity divided by 100. When the capital's cityType is below 3, the capital adds 1000
    // and its linked cities add 500; otherwise the capital adds only 50. Example: a linked city
    // with productivity 2300 scores 23 + 500 = 523.
    const bool defensive = snapshot.isDefensivePosture();
    if (defensive) {
        const City* capitalCity = snapshot.capitalCityIdx ? cityRecord(*snapshot.capitalCityIdx) : nullptr;
        const auto strategicPriority = [&](int cityIdx) {
            const CityState* cs = cityState(cityIdx);
            int priority = cs ? cs->productivity / 100 : 0;
            if (capitalCity && capitalCity->cityType < 3) {
                if (cityIdx == *snapshot.capitalCityIdx)
                    priority += 1000;
                else if (contains(capitalCity->links, cityIdx))
                    priority += 500;
            } else if (cityIdx == snapshot.capitalCityIdx) {
                priority += 50;
            }
            return priority;
        };
        // Among equal priorities, cities with at least one enemy attack route come first, then the
        // higher danger ratio. The stable sort keeps the snapshot order for full ties.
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
            // Only as many cities are kept as there are armies available, but at least one.
            // Example: 3 armies and 5 cities keeps 3; 0 armies still keeps 1.
            const int k = std::clamp(snapshot.totalAvailableForDefense(), 1, static_cast<int>(kept.size()));
            kept.resize(static_cast<std::size_t>(k));
        }
    } else {
        // Outside the defensive posture every kept city stays, ordered by danger ratio only.
        std::stable_sort(kept.begin(), kept.end(), [](const ThreatEntry& a, const ThreatEntry& b) {
            return a.threat.dangerRatio() > b.threat.dangerRatio();
        });
    }

    // The summed defence of the officers listed for the city; cityOnly leaves the disaster rate and the
    // city's troops at the power formula's defaults.
    const auto budgetPower = [&](int cityIdx, bool cityOnly) {
        // A city not in the map scores 0, and officers whose records are missing add nothing.
        double sum = 0;
        const auto entry = defenseMap.find(cityIdx);
        if (entry == defenseMap.end()) return sum;
        const City* city = cityRecord(cityIdx);
        for (int officerId : entry->second) {
            const Officer* officer = officerRecord(officerId);
            const OfficerState* st = officerState(officerId);
            if (!officer || !st) continue;
            sum += cityOnly ? OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, false,
                                                                                   SiegeDefence{.city = city})
                            : defensePowerIn(*officer, st->army, cityIdx);
        }
        return sum;
    };
    // When the power test passes for a city missing from the map (for example when need is 0),
    // defenseMap[cityIdx] inserts an empty list for it.
    const auto held = [&](int cityIdx, double need, int minimum, bool cityOnly) {
        return budgetPower(cityIdx, cityOnly) >= need &&
               static_cast<int>(defenseMap[cityIdx].size()) >= minimum;
    };

    // Arms the first qualifying standby officer at the capital and sends him to the city; true on success.
    const auto armStandbyFor = [&](int cityIdx, double need, int minimum, bool powerTest) {
        // Some failures end the whole search at once: no capital, summed reserves under 3000, or
        // no route. Only a failed arming or a missing record moves on to the next candidate.
        // Example: reserves of 1000, 1000 and 999 sum to 2999, so nobody is armed.
        if (!snapshot.capitalCityIdx) return false;
        const int capital = *snapshot.capitalCityIdx;
        for (const OfficerInfo& candidate : snapshot.officerClassification.standby) {
            if (assigned.contains(candidate.officerId)) continue;
            if (powerTest && held(cityIdx, need, minimum, false)) return false;
            const Faction current = currentFaction(working);
            if (static_cast<long long>(current.reserveCavalry) + current.reserveArcher + current.reserveSpearman < 3000)
                return false;
            if (!canFindMarchRoute(capital, cityIdx, faction.id)) return false;
            const std::optional<Faction> armed = deployOfficer(working, candidate.officerId);
            if (!armed) continue;
            // Later reserve checks read this updated faction, so each arming lowers what the next
            // one sees.
            working = *armed;
            const Officer* officer = officerRecord(candidate.officerId);
            const OfficerState* st = officerState(candidate.officerId);
            if (!officer || !st) continue;
            defenseMap[cityIdx].push_back(candidate.officerId);
            assigned.insert(candidate.officerId);
            const Officer officerCopy = *officer;
            const OfficerState stateCopy = *st;
            orderDeployFromCapital(working, candidate.officerId, officerCopy, stateCopy, cityIdx);
            return true;
        }
        return false;
    };

    // First pass: the fewest of the city's own strongest armies that match the enemy.
    for (const auto& [cityIdx, threat] : kept) {
        // The need is 82% of the strongest enemy attack: an enemy of 1000 needs 820.
        const double need = threat.maxEnemyAttackPower * 0.82;
        std::vector<DefenderRecord> records;
        for (int officerId : threat.defenderOfficerIds) {
            const Officer* officer = officerRecord(officerId);
            const OfficerState* st = officerState(officerId);
            if (!officer || !st) continue;
            records.push_back({defensePowerIn(*officer, st->army, cityIdx), officerId});
        }
        std::stable_sort(records.begin(), records.end(),
                         [](const DefenderRecord& a, const DefenderRecord& b) { return a.defPower > b.defPower; });
        std::vector<int> keptIds;
        double sum = 0;
        // The city's own defenders are taken strongest first until the need is met. Example:
        // powers 500, 400 and 300 with a need of 820 stop after 900, leaving the 300 free. If all
        // of them fall short, all are kept.
        for (const DefenderRecord& r : records) {
            keptIds.push_back(r.officerId);
            sum += r.defPower;
            if (sum >= need) break;
        }
        for (int id : keptIds) assigned.insert(id);
        defenseMap.insert_or_assign(cityIdx, std::move(keptIds));
    }

    // Second pass: top up from inland cities, then from other border cities that can spare an army.
    const auto& classes = snapshot.officerClassification;
    for (const auto& [cityIdx, threat] : kept) {
        const double need = threat.maxEnemyAttackPower * 0.82;
        const int minimum = threat.minimumGarrison();
        // The skip test here uses siege power with only the city set. The checks inside the loop
        // below use the full defence power instead.
        if (held(cityIdx, need, minimum, true)) continue;

        std::vector<OfficerInfo> candidates;
        for (const OfficerInfo& info : classes.inlandGarrison)
            if (!assigned.contains(info.officerId)) candidates.push_back(info);
        // Frontline officers already listed for this city are left out, so the city never draws on
        // itself.
        const std::vector<int> ownList = getEffectiveGarrison(cityIdx, defenseMap);
        for (const OfficerInfo& info : classes.frontlineGarrison)
            if (!assigned.contains(info.officerId) && !contains(ownList, info.officerId)) candidates.push_back(info);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const OfficerInfo& a, const OfficerInfo& b) { return a.defensePower > b.defensePower; });

        for (const OfficerInfo& candidate : candidates) {
            if (held(cityIdx, need, minimum, false)) break;
            if (!candidate.cityIdx) continue;
            const int origin = *candidate.cityIdx;
            const auto originThreat = snapshot.cityThreats.find(origin);
            // Only a donor that is a border city with a threat entry is protected. Inland donors
            // give freely.
            const bool guardedDonor =
                snapshot.borderCities.contains(origin) && originThreat != snapshot.cityThreats.end();
            if (guardedDonor) {
                const std::vector<int> donorList = getEffectiveGarrison(origin, defenseMap);
                const CityThreatInfo& donor = originThreat->second;
                const int donorMinimum = donor.minimumGarrison();
                // The donor must keep its minimum after losing one. Example: 2 listed with a
                // minimum of 2 leaves 1 < 2, so this candidate is skipped.
                if (static_cast<int>(donorList.size()) - 1 < donorMinimum) continue;
                // With a minimum of 1 and an enemy present, the donor's remaining power must still
                // reach 82% of that enemy.
                if (donorMinimum == 1 && donor.maxEnemyAttackPower > 0) {
                    double remaining = 0;
                    for (int id : donorList) {
                        if (id == candidate.officerId) continue;
                        const Officer* officer = officerRecord(id);
                        const OfficerState* st = officerState(id);
                        if (officer && st) remaining += defensePowerIn(*officer, st->army, origin);
                    }
                    if (remaining < donor.maxEnemyAttackPower * 0.82) continue;
                }
            }
            if (!canFindMarchRoute(origin, cityIdx, faction.id)) continue;
            const Officer* officer = officerRecord(candidate.officerId);
            const OfficerState* st = officerState(candidate.officerId);
            if (!officer || !st) continue;
            defenseMap[cityIdx].push_back(candidate.officerId);
            assigned.insert(candidate.officerId);
            // An officer already in this city is assigned without a march, and no donor list
            // changes.
            if (origin == cityIdx) continue;
            const Officer officerCopy = *officer;
            const OfficerState stateCopy = *st;
            orderRelocateToCity(working, candidate.officerId, officerCopy, stateCopy, origin, cityIdx);
            // The donor's list is rewritten without the officer who left, so later checks on that
            // city see the loss.
            std::vector<int> donorList = getEffectiveGarrison(origin, defenseMap);
            std::erase(donorList, candidate.officerId);
            defenseMap.insert_or_assign(origin, std::move(donorList));
        }

        if (held(cityIdx, need, minimum, false)) continue;
        // Arming a standby officer is the last resort, and it stops as soon as the city is held.
        armStandbyFor(cityIdx, need, minimum, true);
    }

    // Third pass: border cities left with no garrison at all get one army if one can be found.
    for (int cityIdx : snapshot.borderCities) {
        if (abandonedCities.contains(cityIdx) || defenseMap.contains(cityIdx)) continue;
        const auto threat = snapshot.cityThreats.find(cityIdx);
        if (threat == snapshot.cityThreats.end() || threat->second.garrisonCount != 0) continue;
        // The empty entry is inserted first, so the city stays in the map even if no army is
        // found.
        defenseMap.insert_or_assign(cityIdx, std::vector<int>{});

        std::vector<OfficerInfo> inland;
        for (const OfficerInfo& info : classes.inlandGarrison)
            if (!assigned.contains(info.officerId)) inland.push_back(info);
        // Inland officers are tried by combat score, highest first, and only the first one with a
        // route is sent.
        std::stable_sort(inland.begin(), inland.end(),
                         [](const OfficerInfo& a, const OfficerInfo& b) { return a.combatScore > b.combatScore; });
        bool sent = false;
        for (const OfficerInfo& candidate : inland) {
            if (!candidate.cityIdx || !canFindMarchRoute(*candidate.cityIdx, cityIdx, faction.id)) continue;
            const Officer* officer = officerRecord(candidate.officerId);
            const OfficerState* st = officerState(candidate.officerId);
            if (!officer || !st) continue;
            defenseMap[cityIdx].push_back(candidate.officerId);
            assigned.insert(candidate.officerId);
            const Officer officerCopy = *officer;
            const OfficerState stateCopy = *st;
            orderRelocateToCity(working, candidate.officerId, officerCopy, stateCopy, *candidate.cityIdx, cityIdx);
            sent = true;
            break;
        }
        // The fallback arms a standby officer with a need of 0 and no power test.
        if (!sent) armStandbyFor(cityIdx, 0, 0, false);
    }

    // Every frontline and inland garrison officer is listed here, including those assigned above.
    // Standby officers are not listed.
    for (const OfficerInfo& info : classes.frontlineGarrison) result.availableOfficers.push_back(info.officerId);
    for (const OfficerInfo& info : classes.inlandGarrison) result.availableOfficers.push_back(info.officerId);
    return result;
}

}  // namespace th
