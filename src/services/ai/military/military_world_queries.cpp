// Queries that several phases of the military turn share. They read the live game state and the queue
// of march orders, and change nothing but the faction-adjacency cache.
#include "services/ai/military/military_world.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace th {

// An officer named by any queued order, of any faction or mission, is treated as already gone;
// every garrison count in this file that uses this check leaves him out.
bool MilitaryWorld::isGarrisonedOfficer(int officerId) const {
    const OfficerState* st = officerState(officerId);
    return st && st->isGarrisoned() && !m_pendingMarches.hasOrderFor(officerId);
}

// Looks at two sources: queued orders that target the city and armies already on the road to it.
// An officer with a queued order is judged only once, through the first loop. Officers of the same
// faction and officers with no faction never count as hostile, nor do factions at peace.
bool MilitaryWorld::isUnderEnemyAttack(int factionId, int cityIdx) const {
    const auto hostile = [&](const std::optional<int>& other) {
        return other && *other != factionId && isAtWar(*other, factionId);
    };
    for (std::size_t pos : m_pendingMarches.positionsTargeting(cityIdx)) {
        const OfficerState* st = officerState(m_pendingMarches[pos].officerId);
        if (st && hostile(st->factionId)) return true;
    }
    for (int officerId : armiesBoundFor(cityIdx)) {
        if (m_pendingMarches.hasOrderFor(officerId)) continue;  // judged by his order above
        if (hostile(officerState(officerId)->factionId)) return true;
    }
    return false;
}

// Without indexing, every officer state is scanned on each call. With indexing, a map from target
// city to officers on expedition is built once and each listed officer is re-checked against his
// live state.
std::vector<int> MilitaryWorld::armiesBoundFor(int cityIdx) const {
    const auto bound = [cityIdx](const OfficerState& st) {
        return st.taskStatus == OfficerTaskStatus::onExpedition && st.targetCityIdx == cityIdx;
    };
    std::vector<int> out;
    if (!m_indexed) {
        for (const auto& [officerId, st] : m_gameState->officerStates)
            if (bound(st)) out.push_back(officerId);
        return out;
    }
    // Built lazily on the first indexed call; dropIndexes discards it, so the next indexed call
    // rebuilds it from the live states.
    if (!m_boundFor) {
        m_boundFor.emplace();
        for (const auto& [officerId, st] : m_gameState->officerStates)
            if (st.taskStatus == OfficerTaskStatus::onExpedition && st.targetCityIdx)
                (*m_boundFor)[*st.targetCityIdx].push_back(officerId);
    }
    // Within a scope an officer only ever leaves the road (disbanded, recalled): the index is checked live.
    const auto listed = m_boundFor->find(cityIdx);
    // A city that no officer was bound for when the map was built gives an empty list.
    if (listed == m_boundFor->end()) return out;
    for (int officerId : listed->second) {
        const OfficerState* st = officerState(officerId);
        if (st && bound(*st)) out.push_back(officerId);
    }
    return out;
}

// Armies of every faction come back from armiesBoundFor; this keeps only the faction's own and
// stops at the first.
bool MilitaryWorld::hasOwnArmyBoundFor(int factionId, int cityIdx) const {
    for (int officerId : armiesBoundFor(cityIdx))
        if (officerState(officerId)->factionId == factionId) return true;
    return false;
}

// Turns indexing off and empties all three caches, so armiesBoundFor, canFindMarchRoute and
// bfsDistance compute live on every call. The faction-adjacency cache is not touched here.
void MilitaryWorld::dropIndexes() {
    m_indexed = false;
    m_boundFor.reset();
    m_distances.clear();
    m_routes.clear();
}

// The same city is always reachable, and a missing record at either end is never reachable. The
// faction is part of the key because which cities can be passed depends on who holds them. A
// cached answer stays until dropIndexes, even if ownership changes in between.
bool MilitaryWorld::canFindMarchRoute(int fromCityIdx, int toCityIdx, int factionId) {
    if (fromCityIdx == toCityIdx) return true;
    if (!cityRecord(fromCityIdx) || !cityRecord(toCityIdx)) return false;
    if (!m_indexed) return searchMarchRoute(fromCityIdx, toCityIdx, factionId);
    // The same question asked again meets the same cached adjacencies, so it gets the same answer.
    const std::tuple<int, int, int> key{fromCityIdx, toCityIdx, factionId};
    if (const auto known = m_routes.find(key); known != m_routes.end()) return known->second;
    const bool found = searchMarchRoute(fromCityIdx, toCityIdx, factionId);
    m_routes.emplace(key, found);
    return found;
}

// Breadth-first search over city links. Intermediate cities are passable when the faction owns
// them, or when they are empty and entering them would not bring contact with a new faction.
// Cities held by others block the path. Not const, because the contact test fills the
// faction-adjacency cache.
bool MilitaryWorld::searchMarchRoute(int fromCityIdx, int toCityIdx, int factionId) {
    std::unordered_set<int> visited{fromCityIdx};
    std::deque<int> queue{fromCityIdx};
    while (!queue.empty()) {
        const City* city = cityRecord(queue.front());
        queue.pop_front();
        if (!city) continue;
        for (int link : city->links) {
            if (visited.contains(link)) continue;
            // Checked before passability, so a target held by anyone, an enemy included, is
            // reached as soon as a passable city links to it. For example, from A through empty B
            // to C: C is found while B's links are scanned.
            if (link == toCityIdx) return true;
            const std::optional<int> owner = ownerOf(link);
            bool passable = owner == factionId;
            if (!owner) {
                const City* linked = cityRecord(link);
                passable = linked && !wouldEmptyCityContactNewFaction(factionId, *linked);
            }
            if (!passable) continue;  // not marked: another way may still reach it
            visited.insert(link);
            queue.push_back(link);
        }
    }
    return false;
}

// Returns copies of the faction's city states that link to a city held by a faction it is at war
// with, in cityStates order. With no wars the result is empty and no city is scanned.
std::vector<CityState> MilitaryWorld::getBorderCities(int factionId) const {
    std::vector<CityState> out;
    const tsl::ordered_set<int> war = buildWarFactionIds(factionId);
    if (war.empty()) return out;
    for (const auto& [idx, cs] : m_gameState->cityStates) {
        if (cs.factionId != factionId) continue;
        const City* city = cityRecord(idx);
        if (!city) continue;
        const bool border = std::any_of(city->links.begin(), city->links.end(), [&](int link) {
            const std::optional<int> owner = ownerOf(link);
            return owner && war.contains(*owner);
        });
        if (border) out.push_back(cs);
    }
    return out;
}

// Counts links on the shortest path through own and empty cities: 0 for the same city and -1 if
// the target is never seen. The cache key leaves out the target, so all targets from one city
// share a single search.
int MilitaryWorld::bfsDistance(int fromCityIdx, int toCityIdx, int factionId) const {
    if (fromCityIdx == toCityIdx) return 0;
    const auto distanceIn = [toCityIdx](const std::unordered_map<int, int>& distances) {
        const auto found = distances.find(toCityIdx);
        return found == distances.end() ? -1 : found->second;
    };
    if (!m_indexed) return distanceIn(distancesFrom(fromCityIdx, factionId));
    // try_emplace puts in an empty map on first use; fresh marks that case, and only then is the
    // search run.
    auto [entry, fresh] = m_distances.try_emplace({fromCityIdx, factionId});
    if (fresh) entry->second = distancesFrom(fromCityIdx, factionId);
    return distanceIn(entry->second);
}

std::unordered_map<int, int> MilitaryWorld::distancesFrom(int fromCityIdx, int factionId) const {
    // Breadth first through own and empty cities. Every city is measured when first seen from one of them,
    // whoever holds it; only own and empty ones are passed through.
    std::unordered_map<int, int> distances;
    std::unordered_set<int> visited{fromCityIdx};
    std::vector<int> frontier{fromCityIdx};
    int level = 0;
    while (!frontier.empty()) {
        std::vector<int> next;
        for (int idx : frontier) {
            const City* city = cityRecord(idx);
            if (!city) continue;
            for (int link : city->links) {
                if (visited.contains(link)) continue;
                // The target city's level is frontier level plus one, starting from 0 at the
                // origin. Cities held by others are never marked visited, so they can be seen
                // again from a deeper level; try_emplace keeps the first and smallest distance.
                // For example, an enemy city linked to own cities at levels 0 and 1 stays at 1.
                distances.try_emplace(link, level + 1);
                const std::optional<int> owner = ownerOf(link);
                if (!owner || *owner == factionId) {
                    visited.insert(link);
                    next.push_back(link);
                }
            }
        }
        ++level;
        frontier = std::move(next);
    }
    return distances;
}

// Lists every other faction at war with this one, in the order of the factions map; the faction
// itself is always left out.
tsl::ordered_set<int> MilitaryWorld::buildWarFactionIds(int factionId) const {
    tsl::ordered_set<int> out;
    for (const auto& [other, faction] : m_gameState->factions)
        if (other != factionId && isAtWar(factionId, other)) out.insert(other);
    return out;
}

// Adds the three reserve pools to the troops of every army the faction's officers lead. Casting
// the first term makes the whole sum long long. An unknown faction gives 0.
long long MilitaryWorld::calcFactionTotalTroops(int factionId) const {
    const auto it = m_gameState->factions.find(factionId);
    if (it == m_gameState->factions.end()) return 0;
    long long total =
        static_cast<long long>(it->second.reserveCavalry) + it->second.reserveArcher + it->second.reserveSpearman;
    for (const auto& [officerId, st] : m_gameState->officerStates)
        if (st.factionId == factionId && st.army) total += st.army->totalTroops();
    return total;
}

// The plain mean of the field and siege estimates.
double MilitaryWorld::calculateCombatScore(const Officer& officer) {
    return (OfficerEvaluationService::estimateFieldPower(officer) +
            OfficerEvaluationService::estimateSiegePower(officer)) /
           2.0;
}

// Counts officers both on the road and stationed away, since both carry the onExpedition status.
int MilitaryWorld::countExpeditionOfficers(int factionId) const {
    int n = 0;
    for (const auto& [officerId, st] : m_gameState->officerStates)
        if (st.factionId == factionId && st.taskStatus == OfficerTaskStatus::onExpedition) ++n;
    return n;
}

// Sums the siege power of garrisoned officers in the city who have no queued order, then adds
// queued armies of the city's owner that target it. A city with no state gives 0. An officer who
// is queued for his own city is skipped in the first loop but counted in the second.
double MilitaryWorld::calculateCityGarrisonDefensePower(int cityIdx) const {
    const CityState* cs = cityState(cityIdx);
    if (!cs) return 0;
    double sum = 0;
    for (int officerId : cs->officers) {
        const OfficerState* st = officerState(officerId);
        const Officer* officer = officerRecord(officerId);
        if (!st || !officer || !st->isGarrisoned() || m_pendingMarches.hasOrderFor(officerId)) continue;
        sum += OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, false);
    }
    // Only the owner's own armies on their way in defend the city: an enemy's queued attack is no garrison.
    for (std::size_t pos : m_pendingMarches.positionsTargeting(cityIdx)) {
        const int officerId = m_pendingMarches[pos].officerId;
        const OfficerState* st = officerState(officerId);
        const Officer* officer = officerRecord(officerId);
        // An ownerless city gets nothing from queued armies.
        if (!st || !officer || !st->army || !cs->factionId || st->factionId != cs->factionId) continue;
        sum += OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, false);
    }
    return sum;
}

// Three fallbacks. The first is the city whose nameSimp matches the capital name. The second is
// the owned city holding the most standby officers of the faction. The third is the owned city
// with the best type and production score.
std::optional<int> MilitaryWorld::findCapitalCityIdx(const Faction& faction) const {
    if (!faction.capital.empty())
        for (const auto& [idx, city] : m_gameState->cities)
            if (city.nameSimp == faction.capital) return idx;

    std::map<int, int> standbyCount;  // ordered by city index, so the first of equal counts is the smallest
    for (const auto& [officerId, st] : m_gameState->officerStates) {
        if (st.factionId != faction.id || st.taskStatus != OfficerTaskStatus::standby || !st.cityIdx) continue;
        if (ownerOf(*st.cityIdx) == faction.id) ++standbyCount[*st.cityIdx];
    }
    if (!standbyCount.empty()) {
        // Strictly greater keeps the first, and so the smallest, index among equal counts.
        auto best = standbyCount.begin();
        for (auto it = standbyCount.begin(); it != standbyCount.end(); ++it)
            if (it->second > best->second) best = it;
        return best->first;
    }

    // Scores by type times 1,000,000, then productionMax, minus idx times 0.001 as a tie-break.
    // For example, two type-2 cities with productionMax 500 at idx 3 and 7 score 2000499.997 and
    // 2000499.993, so idx 3 wins. Types 3 and 4 are never chosen, and with no eligible city the
    // result is empty.
    std::optional<int> best;
    double bestScore = 0;
    for (const auto& [idx, cs] : m_gameState->cityStates) {
        if (cs.factionId != faction.id) continue;
        const City* city = cityRecord(idx);
        if (!city || city->cityType == 3 || city->cityType == 4) continue;
        const double score = city->cityType * 1'000'000.0 + city->productionMax - idx * 0.001;
        if (!best || score > bestScore) {
            best = idx;
            bestScore = score;
        }
    }
    return best;
}

// True for a garrisoned officer with no queued order, a faction and a city, whose city would not
// be in danger without him.
bool MilitaryWorld::isIdleOnExpeditionOfficer(int officerId) const {
    const OfficerState* st = officerState(officerId);
    if (!st || !isGarrisonedOfficer(officerId) || !st->factionId || !st->cityIdx) return false;
    return !isDangerousCity(*st->cityIdx, *st->factionId, officerId);
}

// False unless the faction holds the city. A city with 8 or more other unqueued garrisoned
// officers is never dangerous. Otherwise the threat is the strongest single siege power among war
// enemies in linked cities. The city is dangerous if it has no defender at all, or if its best
// single defender is below 82% of that threat. For example, with a threat of 1000, a defender at
// 800 is below 820, so the city is dangerous.
bool MilitaryWorld::isDangerousCity(int cityIdx, int factionId, int leavingOfficerId) const {
    const City* city = cityRecord(cityIdx);
    const CityState* cs = cityState(cityIdx);
    if (!city || !cs || cs->factionId != factionId) return false;

    int remaining = 0;
    for (int officerId : cs->officers)
        if (officerId != leavingOfficerId && isGarrisonedOfficer(officerId)) ++remaining;
    if (remaining >= 8) return false;

    double threat = 0;
    bool threatened = false;
    for (int link : city->links) {
        const CityState* linked = cityState(link);
        if (!linked || !linked->factionId || *linked->factionId == factionId || !isAtWar(factionId, *linked->factionId))
            continue;
        const int enemy = *linked->factionId;
        for (int officerId : linked->officers) {
            const OfficerState* st = officerState(officerId);
            const Officer* officer = officerRecord(officerId);
            if (!st || !officer || st->factionId != enemy || !st->isGarrisoned()) continue;
            threat = std::max(threat, OfficerEvaluationService::calculateActualSiegePower(*officer, st->army, true));
            threatened = true;
        }
        // Armies of the linked city's owner that are on the road to that linked city also count as
        // threat.
        for (int officerId : armiesBoundFor(link)) {
            const OfficerState& st = *officerState(officerId);
            if (st.factionId != enemy || !st.army) continue;
            const Officer* officer = officerRecord(officerId);
            if (!officer) continue;
            threat = std::max(threat, OfficerEvaluationService::calculateActualSiegePower(*officer, st.army, true));
            threatened = true;
        }
    }
    if (!threatened) return false;

    double best = 0;
    bool defended = false;
    for (int officerId : cs->officers) {
        if (officerId == leavingOfficerId) continue;
        const OfficerState* st = officerState(officerId);
        const Officer* officer = officerRecord(officerId);
        if (!st || !officer || st->factionId != factionId || !st->isGarrisoned() ||
            m_pendingMarches.hasOrderFor(officerId))
            continue;
        best = std::max(best, defensePowerIn(*officer, st->army, cityIdx));
        defended = true;
    }
    if (!defended) return true;
    return best < 0.82 * threat;
}

// A city present in defenseMap returns that list as it stands, even when it is empty. Otherwise it
// takes every garrisoned officer of any faction located there who has no queued order.
std::vector<int> MilitaryWorld::getEffectiveGarrison(int cityIdx, const DefenseMap& defenseMap) const {
    if (const auto it = defenseMap.find(cityIdx); it != defenseMap.end()) return it->second;
    std::vector<int> out;
    for (const auto& [officerId, st] : m_gameState->officerStates)
        if (st.cityIdx == cityIdx && st.isGarrisoned() && !m_pendingMarches.hasOrderFor(officerId))
            out.push_back(officerId);
    return out;
}

// Types 0 to 4 take their base from the table, and any other type takes 60. For example, type 2
// with productionMax 3000 and troopsMax 10000 gives 140 + 30 + 50 = 220.
double MilitaryWorld::evaluateEmptyCityValue(const City& city) {
    static constexpr double bases[] = {90, 110, 140, 60, 100};
    const double base = city.cityType >= 0 && city.cityType < 5 ? bases[city.cityType] : 60;
    return base + city.productionMax / 100.0 + city.troopsMax / 200.0;
}

// True when the empty city links to a city of a faction this one is neither at war with nor
// already adjacent to; own and empty neighbours are ignored. The war set is built at most once per
// call.
bool MilitaryWorld::wouldEmptyCityContactNewFaction(int factionId, const City& emptyCity) {
    std::optional<tsl::ordered_set<int>> war;  // built only when a foreign neighbour is met
    for (int link : emptyCity.links) {
        const std::optional<int> owner = ownerOf(link);
        if (!owner || *owner == factionId) continue;
        if (!war) war = buildWarFactionIds(factionId);
        if (war->contains(*owner)) continue;
        // The key puts the smaller id first, so (A,B) and (B,A) share one entry. Entries persist
        // across calls and reflect ownership when they were first computed.
        const std::pair<int, int> key{std::min(factionId, *owner), std::max(factionId, *owner)};
        auto cached = m_factionAdjacencyCache.find(key);
        if (cached == m_factionAdjacencyCache.end())
            cached = m_factionAdjacencyCache.emplace(key, computeFactionsAdjacent(factionId, *owner)).first;
        if (!cached->second) return true;
    }
    return false;
}

// True when any city of A lists a city of B among its links; only the links on A's side are read.
bool MilitaryWorld::computeFactionsAdjacent(int factionA, int factionB) const {
    std::unordered_set<int> citiesOfB;
    std::vector<int> citiesOfA;
    for (const auto& [idx, cs] : m_gameState->cityStates) {
        if (cs.factionId == factionA) citiesOfA.push_back(idx);
        if (cs.factionId == factionB) citiesOfB.insert(idx);
    }
    for (int idx : citiesOfA) {
        const City* city = cityRecord(idx);
        if (!city) continue;
        for (int link : city->links)
            if (citiesOfB.contains(link)) return true;
    }
    return false;
}

}  // namespace th
