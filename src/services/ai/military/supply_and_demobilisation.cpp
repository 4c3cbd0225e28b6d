// The first two steps of a turn: refilling the capital's armies from the reserves, and a faction's
// peacetime behaviour (one empty city taken per turn when isolated, otherwise every army home and
// disbanded).
#include "services/ai/military/supply_and_demobilisation.hpp"

#include "models/game_state.hpp"
#include "utils/app_logger.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace th {

namespace {

// An army is full only when all six formations hold at least 1000. For example, one wing at 999
// makes it not full.
bool isFull(const Army& a) {
    return std::min({a.mainForce, a.vanguard, a.leftWing, a.rightWing, a.leftReserve, a.rightReserve}) >= 1000;
}

}  // namespace

// Completes without suspending. Only armies standing in the capital with no target and not full
// are refilled.
async::Task<void> SupplyAndDemobilisation::processArmySupply(Faction faction) {
    const std::optional<int> capital = m_world.findCapitalCityIdx(faction);
    if (!capital || !m_world.cityRecord(*capital)) return async::ready();

    std::vector<OfficerState> candidates;
    for (const OfficerState& st : m_world.game().getMarchingOfficersForFaction(faction.id)) {
        // Comparing the optional city to the capital is also true when the army has no city, so
        // such armies are skipped.
        if (st.cityIdx != capital || st.targetCityIdx) continue;
        if (!st.army) {
            // A broken record must not end this faction's turns for good: it is passed over.
            logger().w("军队补给: 武将 " + std::to_string(st.officerId) + " 出征于都城却没有军队，已跳过");
            continue;
        }
        if (!isFull(*st.army)) candidates.push_back(st);
    }
    // Armies with the highest loss rate are refilled first. Ties keep the order given by
    // getMarchingOfficersForFaction.
    std::stable_sort(candidates.begin(), candidates.end(), [this](const OfficerState& a, const OfficerState& b) {
        return m_world.supplyService().calculateLossRate(*a.army) > m_world.supplyService().calculateLossRate(*b.army);
    });

    // The live record: the turn's copy may predate other turns' changes to the reserves.
    Faction running = m_world.currentFaction(faction);
    // Each supplyArmy call gets the running faction, so the reserves shrink from one army to the
    // next. The sum is taken in long long so that three large counts cannot overflow int.
    // Refilling stops when the total reaches 0.
    for (const OfficerState& st : candidates) {
        if (static_cast<long long>(running.reserveCavalry) + running.reserveArcher + running.reserveSpearman < 1) break;
        const SupplyResult result = m_world.supplyService().supplyArmy(*st.army, running);
        // An army that received nothing leaves the running faction unchanged, and the next army
        // still tries.
        if (result.cavalrySupplied + result.archerSupplied + result.spearmanSupplied < 1) continue;
        running = result.faction;
        // The refilled army and the reduced reserves are written back for each army. This keeps
        // the game state in step even if a later call stops the loop.
        m_world.game().updateOfficerState(st.copyWith({.army = result.army}));
        m_world.game().updateFaction(running);
    }
    return async::ready();
}

// Returns false at war or without a capital. Otherwise it returns true whether or not anything was
// ordered. An isolated faction that queues one expansion march ends here, so its armies are not
// sent home this turn.
bool SupplyAndDemobilisation::demobilizeAllInPeacetime(const Faction& faction) {
    if (m_world.game().isAtWarWithAnyFaction(faction.id)) return false;
    const std::optional<int> capitalIdx = m_world.findCapitalCityIdx(faction);
    if (!capitalIdx) return false;
    const int capital = *capitalIdx;
    if (!isAdjacentToAnyOtherFaction(faction.id) && deployToAdjacentEmptyCity(faction)) return true;

    // Ids are gathered first, and the live state is re-read for each one, because earlier
    // iterations act on the game state.
    std::vector<int> ids;
    for (const auto& [officerId, st] : m_world.game().officerStates)
        if (st.factionId == faction.id && st.army) ids.push_back(officerId);
    for (int officerId : ids) {
        const OfficerState* live = m_world.officerState(officerId);
        const Officer* officer = m_world.officerRecord(officerId);
        if (!live || !officer || !live->army || m_world.pendingMarches().hasOrderFor(officerId)) continue;
        const OfficerState st = *live;
        if (st.taskStatus != OfficerTaskStatus::onExpedition) continue;
        // Armies on the road are left alone when they have no target, head for the capital or are
        // already retreating. Only those heading into another faction's city are turned back to
        // the capital.
        if (st.targetCityIdx || !st.cityIdx) {
            if (!st.targetCityIdx || *st.targetCityIdx == capital || st.mission == MarchMission::retreat) continue;
            const std::optional<int> owner = m_world.ownerOf(*st.targetCityIdx);
            if (!owner || *owner == faction.id) continue;  // into an empty or own city: the march goes on
            if (st.employmentStatus != OfficerEmploymentStatus::employed) continue;
            // The retreat starts from the first city of the march path, or from the target itself
            // when there is no path.
            const int from = st.marchPath && !st.marchPath->empty() ? st.marchPath->front() : *st.targetCityIdx;
            m_world.pendingMarches().append({officerId, from, capital, MarchMission::retreat});
        } else if (*st.cityIdx == capital) {
            m_world.disbandArmy(faction, officerId, capital);
        } else if (m_world.cityRecord(*st.cityIdx) && m_world.cityRecord(capital) &&
                   m_world.canFindMarchRoute(*st.cityIdx, capital, faction.id)) {
            const Officer officerCopy = *officer;
            m_world.orderReturnToCapital(faction, officerId, officerCopy, st, *st.cityIdx, capital);
        }
    }
    return true;
}

// Does nothing in peacetime. Only the listed missions with a queued-order-free, employed officer
// on expedition are considered.
void SupplyAndDemobilisation::rerouteArmiesBoundForLostCities(const Faction& faction) {
    if (!m_world.game().isAtWarWithAnyFaction(faction.id)) return;
    std::vector<int> ids;
    for (const auto& [officerId, st] : m_world.game().officerStates)
        if (st.factionId == faction.id && st.army && st.targetCityIdx) ids.push_back(officerId);
    for (int officerId : ids) {
        const OfficerState* live = m_world.officerState(officerId);
        if (!live || !live->army || !live->targetCityIdx || !m_world.officerRecord(officerId)) continue;
        if (live->taskStatus != OfficerTaskStatus::onExpedition) continue;
        if (live->employmentStatus != OfficerEmploymentStatus::employed) continue;
        if (m_world.pendingMarches().hasOrderFor(officerId)) continue;
        // Attacks and intercepts are meant for other factions' cities; only a march home can have lost its end.
        const MarchMission mission = live->mission;
        if (mission != MarchMission::transfer && mission != MarchMission::resupply &&
            mission != MarchMission::retreat && mission != MarchMission::retire)
            continue;
        const int target = *live->targetCityIdx;
        const std::optional<int> owner = m_world.ownerOf(target);
        // A target that is empty or still own needs no change.
        if (!owner || *owner == faction.id) continue;
        const int from = live->marchPath && !live->marchPath->empty() ? live->marchPath->front() : target;
        // When no own city is reachable, the army keeps its current march.
        const std::optional<int> home = nearestReachableOwnCity(faction.id, from);
        if (!home) continue;
        m_world.pendingMarches().append({officerId, from, *home, MarchMission::retreat});
    }
}

// Breadth-first search, so the own city found has the fewest links from the start. Ties go to the
// city reached first in link order. For example: from enemy city A to empty safe city B to own
// city C gives C. A start city with no record gives none, and an own start city gives itself.
std::optional<int> SupplyAndDemobilisation::nearestReachableOwnCity(int factionId, int fromCityIdx) {
    if (!m_world.cityRecord(fromCityIdx)) return std::nullopt;
    if (m_world.ownerOf(fromCityIdx) == factionId) return fromCityIdx;
    std::unordered_set<int> visited{fromCityIdx};
    std::deque<int> queue{fromCityIdx};
    while (!queue.empty()) {
        const City* city = m_world.cityRecord(queue.front());
        queue.pop_front();
        if (!city) continue;
        for (int link : city->links) {
            // The visited set stops revisits. Cities of other factions are marked visited but
            // never queued, so the search never passes through them.
            if (!visited.insert(link).second) continue;
            const City* linked = m_world.cityRecord(link);
            if (!linked) continue;
            const std::optional<int> owner = m_world.ownerOf(link);
            if (owner == factionId) return link;
            // Crossed on the way as canFindMarchRoute would: empty cities that touch no new faction.
            if (!owner && !m_world.wouldEmptyCityContactNewFaction(factionId, *linked)) queue.push_back(link);
        }
    }
    return std::nullopt;
}

// Cities without a record are skipped. True as soon as one link belongs to a different faction.
bool SupplyAndDemobilisation::isAdjacentToAnyOtherFaction(int factionId) const {
    for (int idx : m_world.game().getCityIndicesForFaction(factionId)) {
        const City* city = m_world.cityRecord(idx);
        if (!city) continue;
        for (int link : city->links) {
            const std::optional<int> owner = m_world.ownerOf(link);
            if (owner && *owner != factionId) return true;
        }
    }
    return false;
}

// Walks the city states and keeps those with no faction that link to an own city. Each is scored
// by evaluateEmptyCityValue, in the city states' iteration order.
std::vector<std::pair<int, double>> SupplyAndDemobilisation::findReachableEmptyCities(const Faction& faction) const {
    std::vector<std::pair<int, double>> out;
    for (const auto& [idx, cs] : m_world.game().cityStates) {
        if (cs.factionId) continue;
        const City* city = m_world.cityRecord(idx);
        if (!city) continue;
        const bool nextToUs = std::any_of(city->links.begin(), city->links.end(),
                                          [&](int link) { return m_world.ownerOf(link) == faction.id; });
        if (nextToUs) out.emplace_back(idx, m_world.evaluateEmptyCityValue(*city));
    }
    return out;
}

// False when the faction is unknown. Neighbours of unknown factions are ignored. For example, with
// own troops at 10000, a neighbour at 15001 counts as stronger, while one at 15000 does not.
bool SupplyAndDemobilisation::wouldContactStrongerFaction(int factionId, const City& city) const {
    if (!m_world.game().factions.contains(factionId)) return false;
    const double strength = static_cast<double>(m_world.calcFactionTotalTroops(factionId));
    for (int link : city.links) {
        const std::optional<int> owner = m_world.ownerOf(link);
        if (!owner || *owner == factionId || !m_world.game().factions.contains(*owner)) continue;
        if (static_cast<double>(m_world.calcFactionTotalTroops(*owner)) > strength * 1.5) return true;
    }
    return false;
}

namespace {

/// Whether an officer of the faction is already on his way to the city.
bool ownArmyHeadingFor(const GameState& state, int factionId, int cityIdx) {
    // True when an own officer on expedition targets the city, whether or not the march has
    // started.
    for (const auto& [id, st] : state.officerStates)
        if (st.factionId == factionId && st.taskStatus == OfficerTaskStatus::onExpedition &&
            st.targetCityIdx == cityIdx)
            return true;
    return false;
}

}  // namespace

// Candidates are sorted by value, highest first, and stably. For each free, safe city the mover is
// the idle expedition officer with at least 1500 troops and the highest combat score, drawn from
// own neighbouring cities. Only the first city with a mover gets a march.
bool SupplyAndDemobilisation::deployToAdjacentEmptyCity(const Faction& faction) {
    std::vector<std::pair<int, double>> candidates = findReachableEmptyCities(faction);
    if (candidates.empty()) return false;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    for (const auto& [target, score] : candidates) {
        const City* city = m_world.cityRecord(target);
        // Any faction's queued order keeps a second army out of the same empty city.
        if (!city || m_world.pendingMarches().hasOrderTargeting(target) ||
            ownArmyHeadingFor(m_world.game(), faction.id, target) || wouldContactStrongerFaction(faction.id, *city))
            continue;
        std::optional<int> mover;
        int moverCity = 0;
        // Best starts at -1, so any officer scoring above -1 can be chosen.
        double best = -1;
        for (int link : city->links) {
            const CityState* cs = m_world.cityState(link);
            if (!cs || cs->factionId != faction.id) continue;
            for (int officerId : cs->officers) {
                const OfficerState* st = m_world.officerState(officerId);
                const Officer* officer = m_world.officerRecord(officerId);
                if (!st || !officer || !st->army || !m_world.isIdleOnExpeditionOfficer(officerId) ||
                    m_world.pendingMarches().hasOrderFor(officerId) || st->army->totalTroops() < 1500)
                    continue;
                const double score = m_world.calculateCombatScore(*officer);
                if (score > best) {
                    best = score;
                    mover = officerId;
                    moverCity = link;
                }
            }
        }
        if (!mover) continue;
        const Officer officerCopy = *m_world.officerRecord(*mover);
        const OfficerState stateCopy = *m_world.officerState(*mover);
        m_world.orderRelocateToCity(faction, *mover, officerCopy, stateCopy, moverCity, target);
        return true;
    }
    // The fallback gets the full sorted list, including cities skipped above for lacking a mover.
    return armAndDeployStandbyOfficer(faction, candidates);
}

// Needs a capital and at least 1500 troops in the live reserves. The target is the highest-valued
// candidate that is free, safe and reachable from the capital. The officer is the employed,
// unarmed standby officer with the best combat score.
bool SupplyAndDemobilisation::armAndDeployStandbyOfficer(const Faction& faction,
                                                         const std::vector<std::pair<int, double>>& candidates) {
    const std::optional<int> capital = m_world.findCapitalCityIdx(faction);
    if (!capital) return false;
    const Faction current = m_world.currentFaction(faction);
    if (static_cast<long long>(current.reserveCavalry) + current.reserveArcher + current.reserveSpearman < 1500)
        return false;

    std::optional<int> target;
    for (const auto& [idx, score] : candidates) {
        const City* city = m_world.cityRecord(idx);
        if (m_world.pendingMarches().hasOrderTargeting(idx) || ownArmyHeadingFor(m_world.game(), faction.id, idx) ||
            !city || wouldContactStrongerFaction(faction.id, *city) ||
            !m_world.canFindMarchRoute(*capital, idx, faction.id))
            continue;
        target = idx;
        break;
    }
    if (!target) return false;

    // Only employed officers: a captive waiting on standby would only make the arming fail.
    std::optional<int> chosen;
    double best = -1;
    for (const auto& [officerId, st] : m_world.game().officerStates) {
        if (st.factionId != faction.id || st.taskStatus != OfficerTaskStatus::standby || st.army ||
            st.employmentStatus != OfficerEmploymentStatus::employed || m_world.pendingMarches().hasOrderFor(officerId))
            continue;
        const Officer* officer = m_world.officerRecord(officerId);
        if (!officer) continue;
        const double score = m_world.calculateCombatScore(*officer);
        if (score > best) {
            best = score;
            chosen = officerId;
        }
    }
    if (!chosen) return false;
    // deployOfficer gives back the faction after arming, or nothing on failure. The march order is
    // given that returned faction, not the earlier copy.
    const std::optional<Faction> armed = m_world.deployOfficer(current, *chosen);
    if (!armed) return false;
    const Officer officerCopy = *m_world.officerRecord(*chosen);
    const OfficerState stateCopy = *m_world.officerState(*chosen);
    m_world.orderDeployFromCapital(*armed, *chosen, officerCopy, stateCopy, *target);
    return true;
}

}  // namespace th
