// The situation snapshot: one faction's military picture, built in six stretches with a yield between
// each so that other factions' turns can progress. Every stretch looks records up afresh.
#include "services/ai/military/military_ai.hpp"

#include "async/scope.hpp"
#include "models/game_state.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace th {

// The faction is taken by value and the game state is held through a local shared_ptr, so both
// outlive each suspension. After every yield the alive token is checked, and a partial snapshot is
// returned if the planner is gone. Enemy marches are kept as value copies, and officer and city
// records are looked up again after each yield.
async::Task<SituationSnapshot> MilitaryAI::buildSituationSnapshot(Faction faction) {
    const async::AliveToken alive(m_alive);
    const std::shared_ptr<GameState> state = m_gameState;
    const int id = faction.id;
    SituationSnapshot snap;
    snap.factionId = id;

    snap.capitalCityIdx = findCapitalCityIdx(faction);
    snap.warFactionIds = buildWarFactionIds(id);
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;  // the planner is gone: the caller stops too

    // An unowned city is never a war city.
    const auto isWarFaction = [&snap](const std::optional<int>& owner) {
        return owner && snap.warFactionIds.contains(*owner);
    };
    // A garrison army of the city: listed there, of the owner, on expedition in the city without a target.
    const auto forEachGarrison = [this](const CityState& cs, auto&& fn) {
        for (int officerId : cs.officers) {
            const OfficerState* st = officerState(officerId);
            const Officer* officer = officerRecord(officerId);
            if (!st || !officer || !cs.factionId || st->factionId != cs.factionId || !st->isGarrisoned()) continue;
            fn(officerId, *officer, *st);
        }
    };

    std::vector<EnemyMarchInfo> enemyMarches;
    for (const auto& [officerId, st] : state->officerStates) {
        // Only armed, marching officers of war factions are recorded. The power passed with true
        // is the same value used as attack power in the classification below.
        if (!st.factionId || *st.factionId == id || !snap.warFactionIds.contains(*st.factionId)) continue;
        if (!st.isMarching() || !st.army) continue;
        const Officer* officer = officerRecord(officerId);
        if (!officer) continue;
        enemyMarches.push_back({officerId, *st.factionId, *st.targetCityIdx,
                                OfficerEvaluationService::calculateActualSiegePower(*officer, st.army, true)});
    }
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;  // the planner is gone: the caller stops too

    // Each war-faction city gets its garrison count plus the total and strongest defence power of
    // its garrisons.
    for (const auto& [idx, cs] : state->cityStates) {
        if (!isWarFaction(cs.factionId) || !cityRecord(idx)) continue;
        EnemyCityDefenseInfo info{.cityIdx = idx, .factionId = *cs.factionId};
        forEachGarrison(cs, [&](int, const Officer& officer, const OfficerState& st) {
            const double power = defensePowerIn(officer, st.army, idx);
            ++info.garrisonCount;
            info.totalDefensePower += power;
            info.maxDefensePower = std::max(info.maxDefensePower, power);
        });
        snap.enemyCityDefense.insert_or_assign(idx, info);
    }
    for (const EnemyMarchInfo& march : enemyMarches) {
        auto entry = snap.enemyCityDefense.find(march.targetCityIdx);
        // Only marches by a city's owner toward its own city add reinforcement. Marches on cities
        // of another faction are left for the threat pass.
        if (entry == snap.enemyCityDefense.end() || entry->second.factionId != march.factionId) continue;
        const Officer* officer = officerRecord(march.officerId);
        const OfficerState* st = officerState(march.officerId);
        if (!officer || !st || !st->army) continue;
        entry.value().reinforcementPower += defensePowerIn(*officer, st->army, march.targetCityIdx);
    }
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;  // the planner is gone: the caller stops too

    // Cities the capital can reach through own and safe empty cities.
    std::unordered_set<int> reachable;
    // With no capital, every own city is reported as reachable.
    const bool everyCityReachable = !snap.capitalCityIdx;
    // Breadth-first search from the capital through own cities and through empty cities that would
    // bring no new faction into contact. Such empty cities are themselves added to reachable.
    if (snap.capitalCityIdx) {
        const int capital = *snap.capitalCityIdx;
        reachable.insert(capital);
        std::unordered_set<int> visited{capital};
        std::deque<int> queue{capital};
        while (!queue.empty()) {
            const City* city = cityRecord(queue.front());
            queue.pop_front();
            if (!city) continue;
            for (int link : city->links) {
                if (!visited.insert(link).second) continue;
                const std::optional<int> owner = ownerOf(link);
                bool passable = owner == id;
                if (!owner) {
                    const City* linked = cityRecord(link);
                    passable = linked && !wouldEmptyCityContactNewFaction(id, *linked);
                }
                if (!passable) continue;
                reachable.insert(link);
                queue.push_back(link);
            }
        }
    }

    for (const auto& [idx, cs] : state->cityStates) {
        if (cs.factionId != id) continue;
        const City* city = cityRecord(idx);
        if (!city) continue;
        CityThreatInfo info;
        double threat = 0;
        int routes = 0;
        bool border = false;
        // A link to any war-faction city makes this a border city. Each linked war city with at
        // least one garrison adds one route, and its strongest garrison siege power can raise
        // threat.
        for (int link : city->links) {
            const CityState* linked = cityState(link);
            if (!linked || !isWarFaction(linked->factionId)) continue;
            border = true;
            bool garrisoned = false;
            forEachGarrison(*linked, [&](int, const Officer& officer, const OfficerState& st) {
                threat = std::max(threat, OfficerEvaluationService::calculateActualSiegePower(officer, st.army, true));
                garrisoned = true;
            });
            if (garrisoned) ++routes;
        }
        std::vector<int> targetsSeen;
        // Deduplicates only among march targets. Example: three marches toward one adjacent war
        // city add one route here. If that city also has a garrison, the garrison loop above has
        // already counted it once more.
        const auto seeTarget = [&targetsSeen, &routes](int target) {
            if (std::find(targetsSeen.begin(), targetsSeen.end(), target) != targetsSeen.end()) return;
            targetsSeen.push_back(target);
            ++routes;
        };
        for (const EnemyMarchInfo& march : enemyMarches) {
            // Marches toward an adjacent war-faction city are that faction's own reinforcements,
            // and they count as threat to this city.
            if (std::find(city->links.begin(), city->links.end(), march.targetCityIdx) != city->links.end()) {
                const CityState* target = cityState(march.targetCityIdx);
                if (target && isWarFaction(target->factionId)) {
                    threat = std::max(threat, march.siegePower);
                    seeTarget(march.targetCityIdx);
                }
            }
            // A march aimed at this city sets isUnderMarch and counts this city as a route once.
            if (march.targetCityIdx == idx) {
                threat = std::max(threat, march.siegePower);
                seeTarget(idx);
                info.isUnderMarch = true;
            }
        }
        if (border) snap.borderCities.insert(idx);
        forEachGarrison(cs, [&](int officerId, const Officer& officer, const OfficerState& st) {
            info.defenderOfficerIds.push_back(officerId);
            ++info.garrisonCount;
            const double power = defensePowerIn(officer, st.army, idx);
            // strongestGarrisonTroops comes from the garrison with the highest defence power, not
            // from the largest army.
            if (power > info.maxGarrisonDefensePower) {
                info.maxGarrisonDefensePower = power;
                info.strongestGarrisonTroops = st.army->totalTroops();
            }
        });
        info.maxEnemyAttackPower = threat;
        info.enemyAttackRoutes = routes;
        info.capitalReachable = everyCityReachable || reachable.contains(idx);
        snap.cityThreats.insert_or_assign(idx, std::move(info));
    }
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;  // the planner is gone: the caller stops too

    OfficerClassification& classes = snap.officerClassification;
    // Only employed officers of this faction are classified. Officers on expedition with a target
    // count as marching. Garrisoned ones without a target are split by city. An officer on
    // expedition who is neither marching nor garrisoned joins no list, and any other status has no
    // case.
    for (const auto& [officerId, st] : state->officerStates) {
        if (st.factionId != id || st.employmentStatus != OfficerEmploymentStatus::employed) continue;
        const Officer* officer = officerRecord(officerId);
        if (!officer) continue;
        OfficerInfo info{.officerId = officerId, .cityIdx = st.cityIdx, .combatScore = calculateCombatScore(*officer)};
        if (st.army) {
            info.attackPower = OfficerEvaluationService::calculateActualSiegePower(*officer, st.army, true);
            info.defensePower = OfficerEvaluationService::calculateActualSiegePower(*officer, st.army, false);
            info.troops = st.army->totalTroops();
        }
        switch (st.taskStatus) {
            case OfficerTaskStatus::standby:
                classes.standby.push_back(info);
                break;
            case OfficerTaskStatus::civilAffairs:
            case OfficerTaskStatus::diplomacy:
                classes.civilAndDiplomacy.push_back(info);
                break;
            case OfficerTaskStatus::onExpedition:
                if (st.targetCityIdx) {
                    classes.marching.push_back(info);
                } else if (st.isGarrisoned()) {
                    // Example: a capital garrison of 2500 troops is weak; with 3000 troops it goes
                    // to frontline if the capital is a border city, otherwise to inland.
                    if (st.cityIdx == snap.capitalCityIdx && info.troops < 3000)
                        classes.weakCapitalGarrison.push_back(info);
                    else if (snap.borderCities.contains(*st.cityIdx))
                        classes.frontlineGarrison.push_back(info);
                    else
                        classes.inlandGarrison.push_back(info);
                }
                break;
        }
    }
    // Only standby is sorted, strongest first; the other lists keep officerStates iteration order.
    std::stable_sort(classes.standby.begin(), classes.standby.end(),
                     [](const OfficerInfo& a, const OfficerInfo& b) { return a.combatScore > b.combatScore; });
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;  // the planner is gone: the caller stops too

    // The reserve total is read through currentFaction at the end, not from the copy taken before
    // the first yield.
    const Faction current = currentFaction(faction);
    snap.totalReserveTroops = current.reserveCavalry + current.reserveArcher + current.reserveSpearman;
    co_return snap;
}

}  // namespace th
