// Relief rotation and emergency reinforcement: the defensive phases that change the defence assignment
// after the budget, replacing lone weak garrisons and topping up cities that face a stronger enemy.
#include "services/ai/military/relief_rotation.hpp"
#include "utils/contains.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <unordered_set>

namespace th {

// Serves the cities that need relief and are not abandoned, most urgent first. Each city's
// assignment is replaced by one new officer. Candidates are searched in order: free inland and
// frontline garrisons, then officers borrowed from other assigned cities, then standby officers
// armed at the capital. Returns the first officer of each relieved garrison.
std::set<int> ReliefRotation::scheduleReliefRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                                     DefenseMap& defenseMap, const std::set<int>& abandonedCities) {
    std::set<int> relieved;
    std::vector<std::pair<int, CityThreatInfo>> reliefCities;
    for (const auto& [idx, threat] : snapshot.cityThreats)
        if (threat.needsRelief() && !abandonedCities.contains(idx)) reliefCities.emplace_back(idx, threat);
    if (reliefCities.empty()) return relieved;
    // Stable, so cities of equal urgency keep their cityThreats order.
    std::stable_sort(reliefCities.begin(), reliefCities.end(),
                     [](const auto& a, const auto& b) { return a.second.reliefUrgency() > b.second.reliefUrgency(); });

    std::unordered_set<int> reserved;
    // Every officer already assigned somewhere is reserved, so no one gets two jobs; the set is
    // updated as reliefs are made.
    for (const auto& [idx, list] : defenseMap) reserved.insert(list.begin(), list.end());
    const auto& classes = snapshot.officerClassification;
    // A working copy passed through every deploy, disband and order call, so later reserve checks
    // see troops already spent.
    Faction working = m_world.currentFaction(faction);

    for (const auto& [city, threat] : reliefCities) {
        const std::vector<int> garrison = m_world.getEffectiveGarrison(city, defenseMap);
        if (garrison.empty()) continue;
        // The first officer of the effective garrison is the one recorded as relieved.
        const int trapped = garrison.front();
        // Only the faction's own armies on their way make a relief needless; an enemy's queued attack does not.
        const bool ownArmyComing =
            std::any_of(m_world.pendingMarches().positionsTargeting(city).begin(),
                        m_world.pendingMarches().positionsTargeting(city).end(), [&](std::size_t pos) {
                            const OfficerState* st = m_world.officerState(m_world.pendingMarches()[pos].officerId);
                            return st && st->factionId == faction.id;
                        });
        if (ownArmyComing || !m_world.officerState(trapped) || !m_world.officerRecord(trapped) ||
            !m_world.cityRecord(city) || !m_world.cityState(city))
            continue;

        std::vector<OfficerInfo> candidates;
        for (const OfficerInfo& info : classes.inlandGarrison)
            if (!reserved.contains(info.officerId) && info.officerId != trapped) candidates.push_back(info);
        // Frontline officers of the city being relieved are excluded; inland officers are not
        // filtered by city.
        for (const OfficerInfo& info : classes.frontlineGarrison)
            if (!reserved.contains(info.officerId) && info.officerId != trapped && info.cityIdx != city)
                candidates.push_back(info);

        const double urgency = threat.reliefUrgency();
        // Margin demanded of donor cities: urgency 0 gives 0.82, urgency 0.5 gives 0.685, and
        // urgency 1 or more gives 0.55.
        const double safety = std::clamp(0.82 - 0.27 * urgency, 0.55, 0.82);
        if (candidates.empty()) {
            std::vector<std::pair<int, double>> donors;  // city, danger ratio
            for (const auto& [idx, list] : defenseMap) {
                // Donors need at least two assigned officers; the least endangered ones are
                // offered first.
                if (idx == city || list.size() < 2) continue;
                const auto t = snapshot.cityThreats.find(idx);
                donors.emplace_back(idx, t == snapshot.cityThreats.end() ? 0.0 : t->second.dangerRatio());
            }
            std::stable_sort(donors.begin(), donors.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
            for (const auto& [donor, ratio] : donors) {
                const auto t = snapshot.cityThreats.find(donor);
                if (t == snapshot.cityThreats.end()) continue;
                const CityThreatInfo& donorThreat = t->second;
                // A donor with no enemy attack routes and some garrison may lend everyone; any
                // other must keep one officer.
                const std::size_t minimum = donorThreat.enemyAttackRoutes < 1 && donorThreat.garrisonCount != 0 ? 0 : 1;
                struct Borrowing {
                    double defPower;
                    int officerId;
                    int troops;
                };
                std::vector<Borrowing> records;
                for (int id : defenseMap.at(donor)) {
                    const Officer* officer = m_world.officerRecord(id);
                    const OfficerState* st = m_world.officerState(id);
                    if (officer && st && st->army)
                        records.push_back(
                            {m_world.defensePowerIn(*officer, st->army, donor), id, st->army->totalTroops()});
                }
                if (records.size() <= minimum) continue;
                // Candidates are later re-sorted by defence power with a stable sort, so this
                // troop order only decides among equal powers.
                std::stable_sort(records.begin(), records.end(),
                                 [](const Borrowing& a, const Borrowing& b) { return a.troops < b.troops; });
                double total = 0;
                for (const Borrowing& r : records) total += r.defPower;
                for (const Borrowing& r : records) {
                    if (r.troops < 3000) continue;
                    // An officer may go only if the rest of the donor's assignment still holds the
                    // safety share of its strongest attack. For example, a total of 2000, a lender
                    // of 600, an attack of 1500 and safety 0.82 give 1400 against 1230, so he may
                    // go.
                    if (donorThreat.maxEnemyAttackPower > 0 &&
                        total - r.defPower < donorThreat.maxEnemyAttackPower * safety)
                        continue;
                    // Only officers found in a classification list are offered, frontline first.
                    for (const auto* list : {&classes.frontlineGarrison, &classes.inlandGarrison}) {
                        const auto found = std::find_if(list->begin(), list->end(), [&](const OfficerInfo& i) {
                            return i.officerId == r.officerId;
                        });
                        if (found != list->end()) {
                            candidates.push_back(*found);
                            break;
                        }
                    }
                }
            }
        }

        const bool urgent = urgency >= 0.5;
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const OfficerInfo& a, const OfficerInfo& b) { return a.defensePower > b.defensePower; });
        // A candidate qualifies by meeting 82% of the strongest attack, or, when urgent, by simply
        // beating the current garrison. For example, with an attack of 1000 and a garrison of 300,
        // an urgent relief accepts 400.
        const double need = threat.maxEnemyAttackPower * 0.82;
        const double trappedDefence = std::max(threat.maxGarrisonDefensePower, 0.0);

        std::optional<int> chosen;
        for (const OfficerInfo& x : candidates) {
            // Troops below 3000 are refused even in an urgent relief: such an army would need relief itself.
            if (x.troops < 3000) continue;
            if (!(x.defensePower >= need || (urgent && x.defensePower > trappedDefence))) continue;
            if (!x.cityIdx) continue;
            const int origin = *x.cityIdx;
            const auto originThreat = snapshot.cityThreats.find(origin);
            // Leaving a border city must keep its minimum garrison. When that minimum is 1, the
            // rest must also hold the required share of that city's own attack.
            if (snapshot.borderCities.contains(origin) && originThreat != snapshot.cityThreats.end()) {
                const std::vector<int> list = m_world.getEffectiveGarrison(origin, defenseMap);
                const int minimum = originThreat->second.minimumGarrison();
                if (static_cast<int>(list.size()) - 1 < minimum) continue;
                if (minimum == 1) {
                    std::vector<int> others = list;
                    std::erase(others, x.officerId);
                    if (m_world.defensePowerOfList(others, origin) <
                        originThreat->second.maxEnemyAttackPower * (urgent ? safety : 0.82))
                        continue;
                }
            }
            if (!m_world.canFindMarchRoute(origin, city, faction.id)) continue;
            chosen = x.officerId;
            break;
        }

        // Standby officers are armed one at a time from working's reserves. The first with 3000
        // troops and enough defence in the target city is chosen. The loop stops when reserves
        // drop below 3000 or the capital has no route.
        if (!chosen && snapshot.capitalCityIdx) {
            const int capital = *snapshot.capitalCityIdx;
            for (const OfficerInfo& s : classes.standby) {
                if (reserved.contains(s.officerId)) continue;
                if (m_world.liveReserves(working) < 3000 || !m_world.canFindMarchRoute(capital, city, faction.id))
                    break;
                const std::optional<Faction> armed = m_world.deployOfficer(working, s.officerId);
                // An officer who cannot be armed is skipped.
                if (!armed) continue;
                working = *armed;
                const OfficerState* st = m_world.officerState(s.officerId);
                const Officer* officer = m_world.officerRecord(s.officerId);
                if (!st || !officer || !st->army) continue;
                if (st->army->totalTroops() >= 3000 && m_world.defensePowerIn(*officer, st->army, city) >= need) {
                    chosen = s.officerId;
                    break;
                }
                // Too weak for this relief: the army goes back into the reserves at once.
                m_world.disbandArmy(working, s.officerId, st->cityIdx.value_or(capital));
                working = m_world.currentFaction(working);
            }
        }
        if (!chosen) continue;

        // Copies, so the order call gets the record and state as they stood before the order.
        const OfficerState st = *m_world.officerState(*chosen);
        const Officer officer = *m_world.officerRecord(*chosen);
        // With no city, the origin falls back to the capital, then to the relieved city itself.
        const int origin = st.cityIdx.value_or(snapshot.capitalCityIdx.value_or(city));
        if (snapshot.capitalCityIdx && origin == *snapshot.capitalCityIdx)
            m_world.orderDeployFromCapital(working, *chosen, officer, st, city);
        else
            m_world.orderRelocateToCity(working, *chosen, officer, st, origin, city);
        // The relieved garrison leaves the reserved set and may be picked for a later city in this
        // loop.
        defenseMap.insert_or_assign(city, std::vector<int>{*chosen});
        reserved.insert(*chosen);
        reserved.erase(trapped);
        if (origin != city) {
            // With no entry of its own, the origin's live effective garrison is stored, minus the
            // chosen officer.
            std::vector<int> list = m_world.getEffectiveGarrison(origin, defenseMap);
            std::erase(list, *chosen);
            defenseMap.insert_or_assign(origin, std::move(list));
        }
        relieved.insert(trapped);
    }
    return relieved;
}

// Selects non-abandoned cities that are under march or need reinforcement and whose assigned
// defence is below 82% of their strongest attack, most dangerous first. Each one is topped up in
// turn from strong inland garrisons, then the weakest spare stationed army of each donor city,
// then standby officers armed at the capital.
void ReliefRotation::scheduleEmergencyReinforcement(const Faction& faction, const SituationSnapshot& snapshot,
                                                    DefenseMap& defenseMap, const std::set<int>& abandonedCities) {
    // Recomputed on every use, so each send is counted at once; a city with no entry counts 0.
    const auto assigned = [&](int cityIdx) {
        const auto it = defenseMap.find(cityIdx);
        return it == defenseMap.end() ? 0.0 : m_world.defensePowerOfList(it->second, cityIdx);
    };
    std::vector<std::pair<int, CityThreatInfo>> selected;
    for (const auto& [idx, threat] : snapshot.cityThreats) {
        if (!threat.isUnderMarch && !threat.needsReinforcement()) continue;
        if (abandonedCities.contains(idx)) continue;
        if (assigned(idx) < threat.maxEnemyAttackPower * 0.82) selected.emplace_back(idx, threat);
    }
    if (selected.empty()) return;
    std::stable_sort(selected.begin(), selected.end(),
                     [](const auto& a, const auto& b) { return a.second.dangerRatio() > b.second.dangerRatio(); });

    std::unordered_set<int> dispatched;
    Faction working = m_world.currentFaction(faction);
    const auto& classes = snapshot.officerClassification;
    // A stationed army of the faction, on expedition in a city without a target.
    const auto stationed = [&](const OfficerState* st) {
        return st && st->factionId == faction.id && st->taskStatus == OfficerTaskStatus::onExpedition && st->cityIdx &&
               st->army && !st->targetCityIdx;
    };
    // Adds the officer to the target's assignment only; the donor loop removes him from his source
    // itself.
    const auto send = [&](int officerId, int from, int to) {
        defenseMap[to].push_back(officerId);
        dispatched.insert(officerId);
        const Officer officer = *m_world.officerRecord(officerId);
        const OfficerState st = *m_world.officerState(officerId);
        m_world.orderRelocateToCity(working, officerId, officer, st, from, to);
    };

    for (const auto& [city, threat] : selected) {
        const City* cityRec = m_world.cityRecord(city);
        if (!cityRec) continue;
        // Only the faction's own armies ordered in count as coming defence; an enemy's queued attack does not.
        double incoming = 0;
        // Incoming only decides whether the city is served at all; the loops below compare the
        // assignment alone with need.
        for (std::size_t pos : m_world.pendingMarches().positionsTargeting(city)) {
            const int id = m_world.pendingMarches()[pos].officerId;
            const Officer* officer = m_world.officerRecord(id);
            const OfficerState* st = m_world.officerState(id);
            if (!officer || !st || st->factionId != faction.id) continue;
            incoming += OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, false,
                                                                            SiegeDefence{.city = cityRec});
        }
        const double need = threat.maxEnemyAttackPower * 0.82;
        if (assigned(city) + incoming >= need) continue;

        // Rebuilt for each city from the dispatched officers and every assignment.
        std::unordered_set<int> reserved(dispatched.begin(), dispatched.end());
        for (const auto& [idx, list] : defenseMap) reserved.insert(list.begin(), list.end());

        std::vector<OfficerInfo> interior;
        for (const OfficerInfo& info : classes.inlandGarrison)
            if (!reserved.contains(info.officerId) && info.troops >= 3000) interior.push_back(info);
        std::stable_sort(interior.begin(), interior.end(),
                         [](const OfficerInfo& a, const OfficerInfo& b) { return a.defensePower > b.defensePower; });
        for (const OfficerInfo& info : interior) {
            if (assigned(city) >= need) break;
            if (!info.cityIdx || !m_world.canFindMarchRoute(*info.cityIdx, city, faction.id) ||
                !m_world.officerRecord(info.officerId) || !m_world.officerState(info.officerId))
                continue;
            send(info.officerId, *info.cityIdx, city);
        }

        if (assigned(city) < need) {
            struct DonorPick {
                double defPower;
                int fromCityIdx;
                int officerId;
            };
            std::vector<DonorPick> picks;
            for (const auto& [donor, cs] : m_world.game().cityStates) {
                if (cs.factionId != faction.id || donor == city || abandonedCities.contains(donor)) continue;
                const auto t = snapshot.cityThreats.find(donor);
                // 0 when the donor has no attack routes and some garrison; otherwise one officer
                // must stay.
                const std::size_t minimum =
                    t != snapshot.cityThreats.end() && t->second.enemyAttackRoutes == 0 && t->second.garrisonCount > 0
                        ? 0
                        : 1;
                std::size_t eligible = 0;
                for (int id : cs.officers) {
                    const OfficerState* st = m_world.officerState(id);
                    if (!dispatched.contains(id) && stationed(st) && st->army->totalTroops() >= 3000) ++eligible;
                }
                // Donors with no more eligible armies than they must keep are skipped.
                if (eligible <= minimum) continue;

                std::vector<int> pool;
                // The donor's assignment plus its stationed armies that are not yet in it.
                if (const auto entry = defenseMap.find(donor); entry != defenseMap.end()) pool = entry->second;
                for (int id : cs.officers)
                    if (!dispatched.contains(id) && stationed(m_world.officerState(id)) && !contains(pool, id))
                        pool.push_back(id);
                if (pool.size() <= minimum) continue;

                std::optional<DonorPick> pick;
                for (int id : pool) {
                    const OfficerState* st = m_world.officerState(id);
                    const Officer* officer = m_world.officerRecord(id);
                    if (dispatched.contains(id) || !officer || !stationed(st) || st->army->totalTroops() < 3000)
                        continue;
                    const double power = m_world.defensePowerIn(*officer, st->army, donor);
                    // The weakest eligible army is picked; at most one per donor.
                    if (!pick || power < pick->defPower) pick = DonorPick{power, donor, id};
                }
                if (!pick) continue;
                if (t != snapshot.cityThreats.end() && t->second.maxEnemyAttackPower > 0) {
                    std::vector<int> others = pool;
                    std::erase(others, pick->officerId);
                    if (others.size() < minimum) continue;
                    // A threatened donor must keep 82% of its strongest attack times 0.6 when the
                    // target is under march, or 0.8 otherwise. For example, with an attack of 1000
                    // it must keep 492 or 656.
                    const double keep = t->second.maxEnemyAttackPower * 0.82 * (threat.isUnderMarch ? 0.6 : 0.8);
                    if (m_world.defensePowerOfList(others, donor) < keep) continue;
                }
                picks.push_back(*pick);
            }
            // Picks are tried strongest first until the need is met.
            std::stable_sort(picks.begin(), picks.end(),
                             [](const DonorPick& a, const DonorPick& b) { return a.defPower > b.defPower; });
            for (const DonorPick& p : picks) {
                if (assigned(city) >= need) break;
                if (!m_world.canFindMarchRoute(p.fromCityIdx, city, faction.id) ||
                    !m_world.officerRecord(p.officerId) || !m_world.officerState(p.officerId))
                    continue;
                if (auto entry = defenseMap.find(p.fromCityIdx); entry != defenseMap.end())
                    std::erase(entry.value(), p.officerId);
                send(p.officerId, p.fromCityIdx, city);
            }
        }

        // Unlike relief rotation, every standby officer armed here is sent, whatever his power,
        // until the assignment meets the need.
        if (assigned(city) < need && snapshot.capitalCityIdx) {
            const int capital = *snapshot.capitalCityIdx;
            for (const OfficerInfo& s : classes.standby) {
                if (assigned(city) >= need) break;
                if (reserved.contains(s.officerId) || dispatched.contains(s.officerId)) continue;
                if (m_world.liveReserves(working) < 3000 || !m_world.canFindMarchRoute(capital, city, faction.id))
                    break;
                const std::optional<Faction> armed = m_world.deployOfficer(working, s.officerId);
                if (!armed) continue;
                working = *armed;
                const Officer* officer = m_world.officerRecord(s.officerId);
                const OfficerState* st = m_world.officerState(s.officerId);
                if (!officer || !st || !st->army) continue;
                defenseMap[city].push_back(s.officerId);
                dispatched.insert(s.officerId);
                const Officer officerCopy = *officer;
                const OfficerState stateCopy = *st;
                m_world.orderDeployFromCapital(working, s.officerId, officerCopy, stateCopy, city);
            }
        }
    }
}

}  // namespace th
