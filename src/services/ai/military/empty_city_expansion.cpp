// Taking empty cities in wartime: along a thin front, next to a weaker neighbour at peace, and, with thin
// reserves, the most valuable empty city that opens no new border.
#include "services/ai/military/empty_city_expansion.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace th {

namespace {

// The smallest army, in total troops, that is sent to an empty city.
constexpr int kMinMarchTroops = 1500;

}  // namespace

// Skips a city that a pending march or one of the faction's own armies already targets. It first
// picks, among the faction's employed, idle officers with a 1500-troop army in own cities linked
// to the target, the one with the lowest combat score. Failing that, it arms the weakest free
// standby at the capital when reserves reach 3000. Returns true once an order is issued.
bool EmptyCityExpansion::tryDeployOfficerToEmptyCity(const Faction& faction, const tsl::ordered_set<int>& ownCityIdxs,
                                                     const City& emptyCity, int emptyCityIdx) {
    if (m_world.pendingMarches().hasOrderTargeting(emptyCityIdx) ||
        m_world.hasOwnArmyBoundFor(faction.id, emptyCityIdx))
        return false;

    // The weakest army next to the city that its own city can spare.
    std::optional<int> chosen;
    int origin = 0;
    double weakest = 0;
    for (int link : emptyCity.links) {
        if (!ownCityIdxs.contains(link)) continue;
        const CityState* cs = m_world.cityState(link);
        if (!cs) continue;
        for (int officerId : cs->officers) {
            const OfficerState* st = m_world.officerState(officerId);
            const Officer* officer = m_world.officerRecord(officerId);
            // Only the faction's own free officers: a captive listed in the city never marches for it.
            if (!st || !officer || st->factionId != faction.id ||
                st->employmentStatus != OfficerEmploymentStatus::employed ||
                !m_world.isIdleOnExpeditionOfficer(officerId) || m_world.pendingMarches().hasOrderFor(officerId) ||
                !st->army || st->army->totalTroops() < kMinMarchTroops)
                continue;
            const double score = m_world.calculateCombatScore(*officer);
            // The strict comparison keeps the first officer found on a tie, in link order and then
            // in the city's officer order.
            if (!chosen || score < weakest) {
                chosen = officerId;
                origin = link;
                weakest = score;
            }
        }
    }

    const std::optional<int> capital = m_world.findCapitalCityIdx(faction);
    if (!chosen) {
        if (!capital || m_world.liveReserves(faction) < 3000) return false;
        const std::optional<int> standby = weakestFreeStandby(faction.id, {});
        // The standby is armed against the faction as it stands now, not the caller's possibly
        // stale copy.
        if (!standby || !m_world.deployOfficer(m_world.currentFaction(faction), *standby)) return false;
        chosen = standby;
        origin = *capital;
    }

    // Read again: arming replaced his records.
    const Officer* officer = m_world.officerRecord(*chosen);
    const OfficerState* st = m_world.officerState(*chosen);
    if (!officer || !st || !m_world.canFindMarchRoute(origin, emptyCityIdx, faction.id)) return false;
    const Officer officerCopy = *officer;
    const OfficerState stateCopy = *st;
    // When the army starts at the capital, whether as the armed standby or as an officer in a
    // linked capital, the order is a deployment from the capital.
    if (capital && origin == *capital)
        m_world.orderDeployFromCapital(faction, *chosen, officerCopy, stateCopy, emptyCityIdx);
    else
        m_world.orderRelocateToCity(faction, *chosen, officerCopy, stateCopy, origin, emptyCityIdx);
    return true;
}

// Runs only while at war. For each war enemy that faces at most one own city, it first tries empty
// cities linked to both that enemy and own territory. With a single war enemy it then tries empty
// cities next to own territory and to a peaceful neighbour no stronger than the faction, most
// valuable first. The first order issued ends the call.
void EmptyCityExpansion::expandBorderWithEmptyCities(const Faction& faction) {
    const tsl::ordered_set<int> war = m_world.buildWarFactionIds(faction.id);
    if (war.empty()) return;
    const tsl::ordered_set<int> own = m_world.game().getCityIndicesForFaction(faction.id);
    const auto linksTo = [](const City& city, auto&& pred) {
        return std::any_of(city.links.begin(), city.links.end(), pred);
    };
    const auto ownedBy = [this](int cityIdx, int factionId) { return m_world.ownerOf(cityIdx) == factionId; };

    // Copied: an order may be followed by arming, which replaces city records.
    std::vector<int> emptyCities;
    // An empty city is one whose state has no faction.
    for (const auto& [idx, cs] : m_world.game().cityStates)
        if (!cs.factionId && m_world.cityRecord(idx)) emptyCities.push_back(idx);

    for (int enemy : war) {
        int facing = 0;
        for (int idx : own) {
            const City* city = m_world.cityRecord(idx);
            if (city && linksTo(*city, [&](int link) { return ownedBy(link, enemy); })) ++facing;
        }
        // Example: own cities bordering this enemy counted as 2 or more means the front is not
        // thin, and this enemy is skipped, including the peace-neighbour step.
        if (facing >= 2) continue;

        for (int idx : emptyCities) {
            const City* city = m_world.cityRecord(idx);
            // Ownership is read live, not from the list gathered above.
            if (!city || m_world.ownerOf(idx)) continue;
            if (!linksTo(*city, [&](int link) { return ownedBy(link, enemy); }) ||
                !linksTo(*city, [&](int link) { return own.contains(link); }))
                continue;
            const City copy = *city;
            if (tryDeployOfficerToEmptyCity(faction, own, copy, idx)) return;
        }
        // With two or more war enemies, the peace-neighbour step is never tried.
        if (war.size() >= 2) continue;

        const long long strength = m_world.calcFactionTotalTroops(faction.id);
        std::vector<std::pair<int, double>> candidates;
        for (int idx : emptyCities) {
            const City* city = m_world.cityRecord(idx);
            if (!city || m_world.ownerOf(idx)) continue;
            if (!linksTo(*city, [&](int link) { return own.contains(link); })) continue;
            // Example: with own troops at 20000, a peaceful neighbour at 18000 qualifies and one
            // at 25000 does not.
            const bool weakNeighbour = linksTo(*city, [&](int link) {
                const std::optional<int> owner = m_world.ownerOf(link);
                return owner && *owner != faction.id && !war.contains(*owner) &&
                       m_world.calcFactionTotalTroops(*owner) <= strength;
            });
            if (weakNeighbour) candidates.emplace_back(idx, m_world.evaluateEmptyCityValue(*city));
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [idx, value] : candidates) {
            const City* city = m_world.cityRecord(idx);
            if (!city) continue;
            const City copy = *city;
            if (tryDeployOfficerToEmptyCity(faction, own, copy, idx)) return;
        }
    }
}

// Searches breadth-first from own cities through own territory and through usable empty cities, so
// chains of empty cities further out are found. Cities of other factions, and empty cities that
// are rejected, are not searched past. Candidates are tried best value first, and one order at
// most is issued per call. The chosen officer is added to committedOfficerIds so later calls skip
// him.
void EmptyCityExpansion::expandToSafeEmptyCities(const Faction& faction, const SituationSnapshot& snapshot,
                                                 std::set<int>& committedOfficerIds) {
    const tsl::ordered_set<int> own = m_world.game().getCityIndicesForFaction(faction.id);
    std::unordered_set<int> seen(own.begin(), own.end());
    std::deque<int> queue(own.begin(), own.end());
    std::vector<std::pair<int, double>> candidates;
    while (!queue.empty()) {
        const City* city = m_world.cityRecord(queue.front());
        queue.pop_front();
        if (!city) continue;
        for (int link : city->links) {
            // Own cities are seeded as seen, so each city is looked at once.
            if (!seen.insert(link).second) continue;
            const std::optional<int> owner = m_world.ownerOf(link);
            if (owner == faction.id) {
                queue.push_back(link);
                continue;
            }
            if (owner) continue;
            const City* empty = m_world.cityRecord(link);
            // An empty city is skipped if it would touch a faction not yet met, or if a march or
            // own army already targets it.
            if (!empty || m_world.wouldEmptyCityContactNewFaction(faction.id, *empty) ||
                m_world.pendingMarches().hasOrderTargeting(link) || m_world.hasOwnArmyBoundFor(faction.id, link))
                continue;
            candidates.emplace_back(link, m_world.evaluateEmptyCityValue(*empty));
            queue.push_back(link);
        }
    }
    if (candidates.empty()) return;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    const auto usableArmy = [](const OfficerState& st) { return st.army && st.army->totalTroops() >= kMinMarchTroops; };
    for (const auto& [target, value] : candidates) {
        // For each target, arming a standby at the capital is tried first. If that fails, or his
        // records are missing, the same target falls through to the garrison search below.
        const std::optional<int> capital = snapshot.capitalCityIdx;
        if (capital && m_world.liveReserves(faction) >= 3000 &&
            m_world.canFindMarchRoute(*capital, target, faction.id)) {
            const std::optional<int> standby = weakestFreeStandby(faction.id, committedOfficerIds);
            if (standby && m_world.deployOfficer(m_world.currentFaction(faction), *standby)) {
                const Officer* officer = m_world.officerRecord(*standby);
                const OfficerState* st = m_world.officerState(*standby);
                if (officer && st) {
                    const Officer officerCopy = *officer;
                    const OfficerState stateCopy = *st;
                    m_world.orderDeployFromCapital(faction, *standby, officerCopy, stateCopy, target);
                    committedOfficerIds.insert(*standby);
                    return;
                }
            }
        }

        std::optional<int> chosen;
        int origin = 0;
        bool chosenWellManned = false;
        double chosenScore = 0;
        for (int cityIdx : own) {
            // Border cities never give up an officer here.
            if (snapshot.borderCities.contains(cityIdx)) continue;
            const CityState* cs = m_world.cityState(cityIdx);
            if (!cs || !m_world.canFindMarchRoute(cityIdx, target, faction.id)) continue;
            std::vector<int> eligible;
            for (int officerId : cs->officers) {
                const OfficerState* st = m_world.officerState(officerId);
                if (!st || committedOfficerIds.contains(officerId) || m_world.pendingMarches().hasOrderFor(officerId) ||
                    !st->isGarrisoned() || st->factionId != faction.id ||
                    st->employmentStatus != OfficerEmploymentStatus::employed)
                    continue;
                eligible.push_back(officerId);
            }
            // A city with at least two eligible officers counts as well manned.
            const bool wellManned = eligible.size() >= 2;
            for (int officerId : eligible) {
                const OfficerState* st = m_world.officerState(officerId);
                const Officer* officer = m_world.officerRecord(officerId);
                if (!officer || !usableArmy(*st)) continue;
                // An officer who is not idle on expedition may go only from a well-manned city
                // where another eligible officer has a usable army.
                if (!m_world.isIdleOnExpeditionOfficer(officerId)) {
                    const bool anotherHolds =
                        wellManned && std::any_of(eligible.begin(), eligible.end(), [&](int other) {
                            return other != officerId && usableArmy(*m_world.officerState(other));
                        });
                    if (!anotherHolds) continue;
                }
                const double score = m_world.calculateCombatScore(*officer);
                // A well-manned city wins over one that is not. Within the same kind, the lower
                // combat score wins. Example: an officer scoring 40 alone in his city loses to one
                // scoring 80 in a two-officer city.
                const bool better = !chosen || (wellManned && !chosenWellManned) ||
                                    (wellManned == chosenWellManned && score < chosenScore);
                if (better) {
                    chosen = officerId;
                    origin = cityIdx;
                    chosenWellManned = wellManned;
                    chosenScore = score;
                }
            }
        }
        // With no officer found, the next most valuable target is tried.
        if (!chosen) continue;
        const Officer officerCopy = *m_world.officerRecord(*chosen);
        const OfficerState stateCopy = *m_world.officerState(*chosen);
        m_world.orderRelocateToCity(faction, *chosen, officerCopy, stateCopy, origin, target);
        committedOfficerIds.insert(*chosen);
        return;
    }
}

// Picks the employed standby officer with no army, not excluded and with no pending order, who has
// the lowest combat score. On a tie, the first in officerStates iteration order wins.
std::optional<int> EmptyCityExpansion::weakestFreeStandby(int factionId, const std::set<int>& excluded) const {
    std::optional<int> standby;
    double weakest = 0;
    for (const auto& [officerId, st] : m_world.game().officerStates) {
        if (st.factionId != factionId || st.taskStatus != OfficerTaskStatus::standby || st.army ||
            st.employmentStatus != OfficerEmploymentStatus::employed || excluded.contains(officerId) ||
            m_world.pendingMarches().hasOrderFor(officerId))
            continue;
        const Officer* officer = m_world.officerRecord(officerId);
        if (!officer) continue;
        const double score = m_world.calculateCombatScore(*officer);
        if (!standby || score < weakest) {
            standby = officerId;
            weakest = score;
        }
    }
    return standby;
}

}  // namespace th
