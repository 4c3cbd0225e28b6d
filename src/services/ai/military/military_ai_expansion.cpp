// Taking empty cities in wartime: along a thin front, next to a weaker neighbour at peace, and, with thin
// reserves, the most valuable empty city that opens no new border.
#include "services/ai/military/military_ai.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace th {

namespace {

// Minimum troops an army needs before its officer is taken from a neighbouring city. Both the
// neighbour search in tryDeployOfficerToEmptyCity and usableArmy in expandToSafeEmptyCities use
// it.
constexpr int kMinMarchTroops = 1500;

// True when an officer of this faction is already on expedition with this city as target. Callers
// check it together with pending orders, so the same empty city is never ordered twice.
bool ownArmyBoundFor(const GameState& state, int factionId, int cityIdx) {
    return std::any_of(state.officerStates.begin(), state.officerStates.end(), [&](const auto& entry) {
        const OfficerState& st = entry.second;
        return st.factionId == factionId && st.taskStatus == OfficerTaskStatus::onExpedition &&
               st.targetCityIdx == cityIdx;
    });
}

}  // namespace

// Returns true only once a march order has been issued. It first looks for a garrisoned officer in
// an own city linked to the target. If there is none, and the capital holds at least 3000 live
// reserves, it arms a standby officer there. Both searches pick the lowest combat score, so
// stronger officers are left in place.
bool MilitaryAI::tryDeployOfficerToEmptyCity(const Faction& faction, const tsl::ordered_set<int>& ownCityIdxs,
                                             const City& emptyCity, int emptyCityIdx) {
    // An empty city already targeted by a pending order or by an own army gets no second order.
    if (m_pendingMarches.hasOrderTargeting(emptyCityIdx) || ownArmyBoundFor(*m_gameState, faction.id, emptyCityIdx))
        return false;

    // The weakest army next to the city that its own city can spare.
    std::optional<int> chosen;
    // origin and weakest only mean something once chosen is set. The first eligible officer always
    // sets all three, because !chosen is true for it.
    int origin = 0;
    double weakest = 0;
    for (int link : emptyCity.links) {
        if (!ownCityIdxs.contains(link)) continue;
        const CityState* cs = cityState(link);
        if (!cs) continue;
        for (int officerId : cs->officers) {
            const OfficerState* st = officerState(officerId);
            const Officer* officer = officerRecord(officerId);
            // Only the faction's own free officers: a captive listed in the city never marches for it.
            if (!st || !officer || st->factionId != faction.id ||
                st->employmentStatus != OfficerEmploymentStatus::employed || !isIdleOnExpeditionOfficer(officerId) ||
                m_pendingMarches.hasOrderFor(officerId) || !st->army || st->army->totalTroops() < kMinMarchTroops)
                continue;
            // Lowest score wins. On a tie the first officer found is kept, in link order and then
            // garrison-list order.
            const double score = calculateCombatScore(*officer);
            if (!chosen || score < weakest) {
                chosen = officerId;
                origin = link;
                weakest = score;
            }
        }
    }

    // The capital is looked up even when a neighbour was found, because it decides which order is
    // issued at the end.
    const std::optional<int> capital = findCapitalCityIdx(faction);
    if (!chosen) {
        if (!capital || liveReserves(faction) < 3000) return false;
        std::optional<int> standby;
        // weakest is still 0 here because no neighbour was chosen. The !standby test lets the
        // first employed standby officer take the slot anyway.
        for (const auto& [officerId, st] : m_gameState->officerStates) {
            // Only employed officers: arming a captive would fail and keep a free officer idle.
            if (st.factionId != faction.id || st.taskStatus != OfficerTaskStatus::standby || st.army ||
                st.employmentStatus != OfficerEmploymentStatus::employed || m_pendingMarches.hasOrderFor(officerId))
                continue;
            const Officer* officer = officerRecord(officerId);
            if (!officer) continue;
            const double score = calculateCombatScore(*officer);
            if (!standby || score < weakest) {
                standby = officerId;
                weakest = score;
            }
        }
        // When arming fails, nothing is ordered and the fallback gives up.
        if (!standby || !deployOfficer(currentFaction(faction), *standby)) return false;
        chosen = standby;
        origin = *capital;
    }

    // Read again: arming replaced his records.
    const Officer* officer = officerRecord(*chosen);
    const OfficerState* st = officerState(*chosen);
    // The route is checked from the origin actually used, which is the capital in the fallback
    // case.
    if (!officer || !st || !canFindMarchRoute(origin, emptyCityIdx, faction.id)) return false;
    // The order receives value copies rather than pointers into records that arming or ordering
    // may replace.
    const Officer officerCopy = *officer;
    const OfficerState stateCopy = *st;
    // Any origin equal to the capital goes through orderDeployFromCapital. This includes an
    // officer found by the neighbour search when the capital itself borders the empty city.
    if (capital && origin == *capital)
        orderDeployFromCapital(faction, *chosen, officerCopy, stateCopy, emptyCityIdx);
    else
        orderRelocateToCity(faction, *chosen, officerCopy, stateCopy, origin, emptyCityIdx);
    return true;
}

// Walks the war factions in set order and returns after the first order issued, so each call
// places at most one march. An enemy faced by two or more own cities is skipped entirely.
// Otherwise the first pass takes empty cities touching both that enemy and an own city. Only at
// war with a single faction, a second pass takes empty cities next to a weaker or equal neighbour
// at peace, the most valuable first.
void MilitaryAI::expandBorderWithEmptyCities(const Faction& faction) {
    const tsl::ordered_set<int> war = buildWarFactionIds(faction.id);
    if (war.empty()) return;
    // own is read once. That is enough because the function stops at the first successful order.
    const tsl::ordered_set<int> own = m_gameState->getCityIndicesForFaction(faction.id);
    const auto linksTo = [](const City& city, auto&& pred) {
        return std::any_of(city.links.begin(), city.links.end(), pred);
    };
    const auto ownedBy = [this](int cityIdx, int factionId) { return ownerOf(cityIdx) == factionId; };

    // Copied: an order may be followed by arming, which replaces city records.
    std::vector<int> emptyCities;
    // The index list is gathered once. Each pass re-reads the record and checks the owner again
    // before using it.
    for (const auto& [idx, cs] : m_gameState->cityStates)
        if (!cs.factionId && cityRecord(idx)) emptyCities.push_back(idx);

    for (int enemy : war) {
        // Counts own cities with at least one link owned by this enemy. For example, two own
        // cities touching it give facing = 2, and the enemy is skipped, weak-neighbour pass
        // included.
        int facing = 0;
        for (int idx : own) {
            const City* city = cityRecord(idx);
            if (city && linksTo(*city, [&](int link) { return ownedBy(link, enemy); })) ++facing;
        }
        if (facing >= 2) continue;

        for (int idx : emptyCities) {
            const City* city = cityRecord(idx);
            if (!city || ownerOf(idx)) continue;
            // The empty city must touch the enemy, and also an own city, so that a neighbouring
            // officer can be found.
            if (!linksTo(*city, [&](int link) { return ownedBy(link, enemy); }) ||
                !linksTo(*city, [&](int link) { return own.contains(link); }))
                continue;
            // Passed as a copy because arming an officer inside the call replaces city records.
            const City copy = *city;
            if (tryDeployOfficerToEmptyCity(faction, own, copy, idx)) return;
        }
        // With two or more wars the weak-neighbour pass is skipped; war is never empty here.
        if (war.size() >= 2) continue;

        // strength is computed once. A neighbour counts as weak when its total troops are at most
        // this figure, so equal strength qualifies.
        const long long strength = calcFactionTotalTroops(faction.id);
        std::vector<std::pair<int, double>> candidates;
        for (int idx : emptyCities) {
            const City* city = cityRecord(idx);
            if (!city || ownerOf(idx)) continue;
            if (!linksTo(*city, [&](int link) { return own.contains(link); })) continue;
            const bool weakNeighbour = linksTo(*city, [&](int link) {
                // Unowned links, the faction's own cities and war factions never make a city a
                // weak-neighbour candidate.
                const std::optional<int> owner = ownerOf(link);
                return owner && *owner != faction.id && !war.contains(*owner) &&
                       calcFactionTotalTroops(*owner) <= strength;
            });
            if (weakNeighbour) candidates.emplace_back(idx, evaluateEmptyCityValue(*city));
        }
        // Highest value first. stable_sort keeps equal values in the order of emptyCities, which
        // follows cityStates iteration.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [idx, value] : candidates) {
            const City* city = cityRecord(idx);
            if (!city) continue;
            const City copy = *city;
            if (tryDeployOfficerToEmptyCity(faction, own, copy, idx)) return;
        }
    }
}

// Searches outward from every own city and collects empty cities that would bring no new faction
// into contact and are not yet targeted. It tries them most valuable first and issues at most one
// order per call. Each officer ordered is added to committedOfficerIds, which the caller shares
// across calls, so an officer is never picked twice.
void MilitaryAI::expandToSafeEmptyCities(const Faction& faction, const SituationSnapshot& snapshot,
                                         std::set<int>& committedOfficerIds) {
    const tsl::ordered_set<int> own = m_gameState->getCityIndicesForFaction(faction.id);
    // Seeding seen with own cities means each city is examined at most once, even an empty one
    // linked from several own cities.
    std::unordered_set<int> seen(own.begin(), own.end());
    std::deque<int> queue(own.begin(), own.end());
    std::vector<std::pair<int, double>> candidates;
    while (!queue.empty()) {
        const City* city = cityRecord(queue.front());
        queue.pop_front();
        if (!city) continue;
        for (int link : city->links) {
            if (!seen.insert(link).second) continue;
            const std::optional<int> owner = ownerOf(link);
            if (owner == faction.id) {
                queue.push_back(link);
                continue;
            }
            // Cities of other factions end the search along that link.
            if (owner) continue;
            const City* empty = cityRecord(link);
            // Rejected empty cities are not queued, so the search never passes through them.
            // Accepted ones are queued, so chains of safe empty cities are followed deeper.
            if (!empty || wouldEmptyCityContactNewFaction(faction.id, *empty) ||
                m_pendingMarches.hasOrderTargeting(link) || ownArmyBoundFor(*m_gameState, faction.id, link))
                continue;
            candidates.emplace_back(link, evaluateEmptyCityValue(*empty));
            queue.push_back(link);
        }
    }
    if (candidates.empty()) return;
    // Highest value first; ties keep discovery order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    const auto usableArmy = [](const OfficerState& st) { return st.army && st.army->totalTroops() >= kMinMarchTroops; };
    // For each target it first tries arming a standby officer at the capital, then a garrisoned
    // officer in an interior city. When neither works it moves to the next target.
    for (const auto& [target, value] : candidates) {
        const std::optional<int> capital = snapshot.capitalCityIdx;
        // The capital path needs a capital, at least 3000 live reserves and a route from the
        // capital to this target.
        if (capital && liveReserves(faction) >= 3000 && canFindMarchRoute(*capital, target, faction.id)) {
            std::optional<int> standby;
            double weakest = 0;
            // Takes the weakest standby officer without an army who is employed, uncommitted and
            // not yet ordered.
            for (const auto& [officerId, st] : m_gameState->officerStates) {
                // Only employed officers: arming a captive would fail.
                if (st.factionId != faction.id || st.taskStatus != OfficerTaskStatus::standby || st.army ||
                    st.employmentStatus != OfficerEmploymentStatus::employed ||
                    committedOfficerIds.contains(officerId) || m_pendingMarches.hasOrderFor(officerId))
                    continue;
                const Officer* officer = officerRecord(officerId);
                if (!officer) continue;
                const double score = calculateCombatScore(*officer);
                if (!standby || score < weakest) {
                    standby = officerId;
                    weakest = score;
                }
            }
            // If arming fails or the records are missing afterwards, control falls through to the
            // garrison search for the same target.
            if (standby && deployOfficer(currentFaction(faction), *standby)) {
                const Officer* officer = officerRecord(*standby);
                const OfficerState* st = officerState(*standby);
                if (officer && st) {
                    const Officer officerCopy = *officer;
                    const OfficerState stateCopy = *st;
                    orderDeployFromCapital(faction, *standby, officerCopy, stateCopy, target);
                    committedOfficerIds.insert(*standby);
                    return;
                }
            }
        }

        // Garrison path: candidates come only from own cities that are not on the border and have
        // a route to the target.
        std::optional<int> chosen;
        int origin = 0;
        bool chosenWellManned = false;
        double chosenScore = 0;
        for (int cityIdx : own) {
            // Front-line garrisons are never pulled away for expansion.
            if (snapshot.borderCities.contains(cityIdx)) continue;
            const CityState* cs = cityState(cityIdx);
            if (!cs || !canFindMarchRoute(cityIdx, target, faction.id)) continue;
            // eligible holds the employed, garrisoned, uncommitted own officers without a pending
            // order, whatever their army size.
            std::vector<int> eligible;
            for (int officerId : cs->officers) {
                const OfficerState* st = officerState(officerId);
                if (!st || committedOfficerIds.contains(officerId) || m_pendingMarches.hasOrderFor(officerId) ||
                    !st->isGarrisoned() || st->factionId != faction.id ||
                    st->employmentStatus != OfficerEmploymentStatus::employed)
                    continue;
                eligible.push_back(officerId);
            }
            // A city with at least two eligible officers counts as well manned.
            const bool wellManned = eligible.size() >= 2;
            for (int officerId : eligible) {
                const OfficerState* st = officerState(officerId);
                const Officer* officer = officerRecord(officerId);
                if (!officer || !usableArmy(*st)) continue;
                // An officer who is not idle can still go, but only from a well-manned city where
                // another eligible officer keeps a usable army. Example: A is busy and B is idle
                // with 1600 troops, so A may leave; if B held 1000 troops, A would be skipped.
                if (!isIdleOnExpeditionOfficer(officerId)) {
                    const bool anotherHolds = wellManned && std::any_of(eligible.begin(), eligible.end(), [&](int other) {
                                                  return other != officerId && usableArmy(*officerState(other));
                                              });
                    if (!anotherHolds) continue;
                }
                const double score = calculateCombatScore(*officer);
                // Any officer from a well-manned city beats one from a thin city; within the same
                // kind, the lower score wins. Example: score 40 in a thin city loses to score 60
                // in a well-manned one.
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
        // No officer can reach this target, so the next candidate is tried.
        if (!chosen) continue;
        const Officer officerCopy = *officerRecord(*chosen);
        const OfficerState stateCopy = *officerState(*chosen);
        orderRelocateToCity(faction, *chosen, officerCopy, stateCopy, origin, target);
        committedOfficerIds.insert(*chosen);
        return;
    }
}

}  // namespace th
