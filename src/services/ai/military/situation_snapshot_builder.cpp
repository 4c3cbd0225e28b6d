// The situation snapshot: one faction's military picture, built in six stretches with a yield between
// each so that other factions' turns can progress. Every stretch looks records up afresh.
#include "services/ai/military/situation_snapshot_builder.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <deque>

namespace th {

// The passes run in this order because each reads what earlier ones filled. War factions come
// before enemy marches, and marches before enemy-city reinforcement and own-city threats. Border
// cities come before officer classification, and reserves come last. If the token reports the
// planner gone after a yield, the snapshot is returned as far as it got.
async::Task<SituationSnapshot> buildSituationSnapshot(MilitaryWorld& world, async::AliveToken alive, Faction faction) {
    // The game state outlives this build even if the game is torn down while it waits.
    const std::shared_ptr<GameState> keep = world.gameShared();
    SituationSnapshot snap;
    snap.factionId = faction.id;
    // Lives in this frame: the world it refers to is checked through the token after every wait.
    SituationSnapshotBuilder builder(world, snap);

    builder.findCapitalAndEnemies(faction);
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;  // the planner is gone: the caller stops too

    builder.collectEnemyMarches();
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;

    builder.weighEnemyCities();
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;

    builder.assessOwnCities();
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;

    builder.classifyOfficers();
    co_await async::yieldNow();
    if (!alive.alive()) co_return snap;

    builder.countReserves(faction);
    co_return snap;
}

// An empty owner is never a war faction.
bool SituationSnapshotBuilder::isWarFaction(const std::optional<int>& owner) const {
    return owner && m_snap.warFactionIds.contains(*owner);
}

template <typename Fn>
void SituationSnapshotBuilder::forEachGarrison(const CityState& cs, Fn&& fn) const {
    // Calls fn only for garrisoned officers that have both a state and a record and belong to the
    // city's owner; a city with no owner yields nobody.
    for (int officerId : cs.officers) {
        const OfficerState* st = m_world.officerState(officerId);
        const Officer* officer = m_world.officerRecord(officerId);
        if (!st || !officer || !cs.factionId || st->factionId != cs.factionId || !st->isGarrisoned()) continue;
        fn(officerId, *officer, *st);
    }
}

void SituationSnapshotBuilder::findCapitalAndEnemies(const Faction& faction) {
    m_snap.capitalCityIdx = m_world.findCapitalCityIdx(faction);
    m_snap.warFactionIds = m_world.buildWarFactionIds(faction.id);
}

// Records each marching army of a faction at war with this one, with its attack siege power, for
// the threat and reinforcement passes.
void SituationSnapshotBuilder::collectEnemyMarches() {
    const int id = m_snap.factionId;
    for (const auto& [officerId, st] : m_world.game().officerStates) {
        if (!st.factionId || *st.factionId == id || !m_snap.warFactionIds.contains(*st.factionId)) continue;
        if (!st.isMarching() || !st.army) continue;
        const Officer* officer = m_world.officerRecord(officerId);
        if (!officer) continue;
        m_enemyMarches.push_back({officerId, *st.factionId, *st.targetCityIdx,
                                  OfficerEvaluationService::calculateActualSiegePower(*officer, st.army, true)});
    }
}

void SituationSnapshotBuilder::weighEnemyCities() {
    // Each war-enemy city with a City record gets its garrison count and the sum and maximum of
    // its garrisons' defence power in that city.
    for (const auto& [idx, cs] : m_world.game().cityStates) {
        if (!isWarFaction(cs.factionId) || !m_world.cityRecord(idx)) continue;
        EnemyCityDefenseInfo info{.cityIdx = idx, .factionId = *cs.factionId};
        forEachGarrison(cs, [&](int, const Officer& officer, const OfficerState& st) {
            const double power = m_world.defensePowerIn(officer, st.army, idx);
            ++info.garrisonCount;
            info.totalDefensePower += power;
            info.maxDefensePower = std::max(info.maxDefensePower, power);
        });
        m_snap.enemyCityDefense.insert_or_assign(idx, info);
    }
    // The owner's armies marching into its own city reinforce it.
    for (const EnemyMarchInfo& march : m_enemyMarches) {
        auto entry = m_snap.enemyCityDefense.find(march.targetCityIdx);
        // Only the owner's own marches reinforce a city; one enemy's army marching on another
        // enemy's city is skipped.
        if (entry == m_snap.enemyCityDefense.end() || entry->second.factionId != march.factionId) continue;
        const Officer* officer = m_world.officerRecord(march.officerId);
        const OfficerState* st = m_world.officerState(march.officerId);
        if (!officer || !st || !st->army) continue;
        entry.value().reinforcementPower += m_world.defensePowerIn(*officer, st->army, march.targetCityIdx);
    }
}

// Breadth-first search from the capital through own cities and through those empty cities that
// wouldEmptyCityContactNewFaction rejects; other factions' cities stop the search. With no capital
// the set is empty.
std::unordered_set<int> SituationSnapshotBuilder::citiesReachableFromCapital() {
    std::unordered_set<int> reachable;
    if (!m_snap.capitalCityIdx) return reachable;
    const int id = m_snap.factionId;
    const int capital = *m_snap.capitalCityIdx;
    reachable.insert(capital);
    std::unordered_set<int> visited{capital};
    std::deque<int> queue{capital};
    while (!queue.empty()) {
        const City* city = m_world.cityRecord(queue.front());
        queue.pop_front();
        if (!city) continue;
        for (int link : city->links) {
            // A link is marked visited even when it proves impassable, so it is tested only once
            // however many reachable neighbours it has.
            if (!visited.insert(link).second) continue;
            const std::optional<int> owner = m_world.ownerOf(link);
            // An unowned city compares unequal here and is settled by the empty-city test below.
            bool passable = owner == id;
            if (!owner) {
                const City* linked = m_world.cityRecord(link);
                passable = linked && !m_world.wouldEmptyCityContactNewFaction(id, *linked);
            }
            if (!passable) continue;
            reachable.insert(link);
            queue.push_back(link);
        }
    }
    return reachable;
}

// Threat is the strongest siege power among war-enemy neighbours' garrisons and enemy marches on
// those neighbours or on this city. Routes count garrisoned enemy neighbours plus one per distinct
// march destination, so a neighbour can count twice. Example: garrisoned neighbour A gives 1, a
// march into A gives 2, a march into this city gives 3, and a second march into A leaves 3.
void SituationSnapshotBuilder::weighThreatsTo(int cityIdx, const City& city, CityThreatInfo& info, bool& border) const {
    double threat = 0;
    int routes = 0;
    // Each war-enemy neighbour with a garrison is one route of attack.
    for (int link : city.links) {
        const CityState* linked = m_world.cityState(link);
        if (!linked || !isWarFaction(linked->factionId)) continue;
        // Any war-enemy neighbour makes this a border city, even one with no garrison and so no
        // route.
        border = true;
        bool garrisoned = false;
        forEachGarrison(*linked, [&](int, const Officer& officer, const OfficerState& st) {
            threat = std::max(threat, OfficerEvaluationService::calculateActualSiegePower(officer, st.army, true));
            garrisoned = true;
        });
        if (garrisoned) ++routes;
    }
    // Enemy armies on the road into a neighbouring enemy city or into this city: one route per destination.
    std::vector<int> targetsSeen;
    const auto seeTarget = [&targetsSeen, &routes](int target) {
        if (std::find(targetsSeen.begin(), targetsSeen.end(), target) != targetsSeen.end()) return;
        targetsSeen.push_back(target);
        ++routes;
    };
    for (const EnemyMarchInfo& march : m_enemyMarches) {
        if (std::find(city.links.begin(), city.links.end(), march.targetCityIdx) != city.links.end()) {
            const CityState* target = m_world.cityState(march.targetCityIdx);
            if (target && isWarFaction(target->factionId)) {
                threat = std::max(threat, march.siegePower);
                seeTarget(march.targetCityIdx);
            }
        }
        if (march.targetCityIdx == cityIdx) {
            threat = std::max(threat, march.siegePower);
            seeTarget(cityIdx);
            info.isUnderMarch = true;
        }
    }
    info.maxEnemyAttackPower = threat;
    info.enemyAttackRoutes = routes;
}

// Power ties keep the first army found, since only a strictly stronger one replaces it.
void SituationSnapshotBuilder::weighGarrisonOf(int cityIdx, const CityState& cs, CityThreatInfo& info) const {
    forEachGarrison(cs, [&](int officerId, const Officer& officer, const OfficerState& st) {
        info.defenderOfficerIds.push_back(officerId);
        ++info.garrisonCount;
        const double power = m_world.defensePowerIn(officer, st.army, cityIdx);
        if (power > info.maxGarrisonDefensePower) {
            info.maxGarrisonDefensePower = power;
            info.strongestGarrisonTroops = st.army->totalTroops();
        }
    });
}

void SituationSnapshotBuilder::assessOwnCities() {
    const std::unordered_set<int> reachable = citiesReachableFromCapital();
    // Without a capital no reachability is computed, so every own city counts as reachable.
    const bool everyCityReachable = !m_snap.capitalCityIdx;
    for (const auto& [idx, cs] : m_world.game().cityStates) {
        if (cs.factionId != m_snap.factionId) continue;
        const City* city = m_world.cityRecord(idx);
        if (!city) continue;
        CityThreatInfo info;
        bool border = false;
        weighThreatsTo(idx, *city, info, border);
        if (border) m_snap.borderCities.insert(idx);
        weighGarrisonOf(idx, cs, info);
        info.capitalReachable = everyCityReachable || reachable.contains(idx);
        m_snap.cityThreats.insert_or_assign(idx, std::move(info));
    }
}

// Standby, civil and diplomatic officers are sorted by task alone. An expedition officer with a
// target is marching. A garrisoned one is weak-capital when in the capital with under 3000 troops,
// else frontline in a border city, else inland. Other statuses, and expedition officers neither
// marching nor garrisoned, are left out.
void SituationSnapshotBuilder::classify(const OfficerState& st, const OfficerInfo& info) {
    OfficerClassification& classes = m_snap.officerClassification;
    switch (st.taskStatus) {
        case OfficerTaskStatus::standby: classes.standby.push_back(info); break;
        case OfficerTaskStatus::civilAffairs:
        case OfficerTaskStatus::diplomacy: classes.civilAndDiplomacy.push_back(info); break;
        case OfficerTaskStatus::onExpedition:
            if (st.targetCityIdx) {
                classes.marching.push_back(info);
            } else if (st.isGarrisoned()) {
                // Troops stay 0 for an officer without an army, so such an officer in the capital
                // counts as weak.
                if (st.cityIdx == m_snap.capitalCityIdx && info.troops < 3000)
                    classes.weakCapitalGarrison.push_back(info);
                else if (m_snap.borderCities.contains(*st.cityIdx))
                    classes.frontlineGarrison.push_back(info);
                else
                    classes.inlandGarrison.push_back(info);
            }
            break;
    }
}

void SituationSnapshotBuilder::classifyOfficers() {
    for (const auto& [officerId, st] : m_world.game().officerStates) {
        if (st.factionId != m_snap.factionId || st.employmentStatus != OfficerEmploymentStatus::employed) continue;
        const Officer* officer = m_world.officerRecord(officerId);
        if (!officer) continue;
        OfficerInfo info{.officerId = officerId,
                         .cityIdx = st.cityIdx,
                         .combatScore = MilitaryWorld::calculateCombatScore(*officer)};
        if (st.army) {
            info.attackPower = OfficerEvaluationService::calculateActualSiegePower(*officer, st.army, true);
            info.defensePower = OfficerEvaluationService::calculateActualSiegePower(*officer, st.army, false);
            info.troops = st.army->totalTroops();
        }
        classify(st, info);
    }
    std::vector<OfficerInfo>& standby = m_snap.officerClassification.standby;
    // Equal combat scores keep the officer-state map order.
    std::stable_sort(standby.begin(), standby.end(),
                     [](const OfficerInfo& a, const OfficerInfo& b) { return a.combatScore > b.combatScore; });
}

// Reserves come from currentFaction rather than from the faction passed in when the build began,
// summing the three reserve troop types.
void SituationSnapshotBuilder::countReserves(const Faction& faction) {
    const Faction current = m_world.currentFaction(faction);
    m_snap.totalReserveTroops = current.reserveCavalry + current.reserveArcher + current.reserveSpearman;
}

}  // namespace th
