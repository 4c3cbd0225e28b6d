// Strategic retreat: with fewer armies than border cities, redundant border cities (every foreign
// neighbour also touches another own city) are given up, least valuable first, and their armies leave.
#include "services/ai/military/strategic_retreat.hpp"

#include "models/game_state.hpp"

#include <algorithm>

namespace th {

// Returns the border cities given up this turn and queues transfer marches for the idle armies in
// them. Nothing is given up when the snapshot has no capital or is not in a defensive posture.
std::set<int> StrategicRetreat::evaluateStrategicRetreat(const Faction& faction, const SituationSnapshot& snapshot) {
    std::set<int> abandoned;
    if (!snapshot.capitalCityIdx || !snapshot.isDefensivePosture()) return abandoned;
    const int available = snapshot.totalAvailableForDefense();
    const int border = static_cast<int>(snapshot.borderCities.size());

    // Cities where the snapshot classified at least one frontline or inland garrison officer.
    // Guarded border cities cost more to give up, and they are never chosen as fallback
    // destinations.
    tsl::ordered_set<int> guarded;
    for (const auto* list :
         {&snapshot.officerClassification.frontlineGarrison, &snapshot.officerClassification.inlandGarrison})
        for (const OfficerInfo& info : *list)
            if (info.cityIdx) guarded.insert(*info.cityIdx);
    // Border cities with no classified garrison, kept in the order of snapshot.borderCities. They
    // serve as fallback destinations for armies that leave a city.
    std::vector<int> unguardedBorder;
    for (int idx : snapshot.borderCities)
        if (!guarded.contains(idx)) unguardedBorder.push_back(idx);

    const auto isOwn = [&](int idx) { return m_world.ownerOf(idx) == faction.id; };
    const auto isForeign = [&](int idx) {
        const std::optional<int> owner = m_world.ownerOf(idx);
        return owner && *owner != faction.id;
    };
    // Every foreign neighbour of the city also touches another own city that is not given up.
    const auto redundant = [&](int cityIdx, const std::set<int>& givenUp) {
        const City* city = m_world.cityRecord(cityIdx);
        if (!city) return false;
        for (int link : city->links) {
            if (!isForeign(link)) continue;
            const City* foreign = m_world.cityRecord(link);
            if (!foreign) return false;
            const bool covered = std::any_of(foreign->links.begin(), foreign->links.end(),
                                             [&](int x) { return x != cityIdx && !givenUp.contains(x) && isOwn(x); });
            if (!covered) return false;
        }
        return true;
    };

    struct Candidate {
        int cityIdx;
        int priority;
    };
    std::vector<Candidate> candidates;
    // Border cities that the threat info marks as cut off from the capital are never given up.
    // Priority is 0 for an unguarded city and productivity+1 for a guarded one, so a guarded city
    // of productivity 5 scores 6 and goes after every unguarded city.
    for (int idx : snapshot.borderCities) {
        const auto threat = snapshot.cityThreats.find(idx);
        if (threat != snapshot.cityThreats.end() && !threat->second.capitalReachable) continue;
        if (!redundant(idx, {})) continue;
        const CityState* cs = m_world.cityState(idx);
        candidates.push_back({idx, guarded.contains(idx) ? (cs ? cs->productivity : 0) + 1 : 0});
    }
    // The sort is stable, so cities of equal priority keep their border order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.priority < b.priority; });

    for (const Candidate& c : candidates) {
        // Giving up stops once the available armies cover the remaining border cities. For
        // example, with 2 available and 5 border cities, cities are given up until 3 are
        // abandoned.
        if (available >= border - static_cast<int>(abandoned.size())) break;
        // Redundancy is checked again against the cities already given up, because giving up a
        // neighbour can leave a foreign city without cover.
        if (!redundant(c.cityIdx, abandoned)) continue;
        // The record exists here, because redundant() returned false for a missing one.
        const City* city = m_world.cityRecord(c.cityIdx);
        // The destination is the first own, unguarded neighbour. Failing that, it is the first
        // other unguarded border city, and failing that, the capital.
        std::optional<int> target;
        for (int link : city->links)
            if (isOwn(link) && !guarded.contains(link) && link != c.cityIdx) {
                target = link;
                break;
            }
        if (!target)
            for (int idx : unguardedBorder)
                if (idx != c.cityIdx) {
                    target = idx;
                    break;
                }
        if (!target) target = snapshot.capitalCityIdx;

        // Armies leaving the city are own expeditions stationed there with an army and no target.
        std::vector<int> leaving;
        for (const auto& [officerId, st] : m_world.game().officerStates)
            if (st.factionId == faction.id && st.taskStatus == OfficerTaskStatus::onExpedition &&
                st.cityIdx == c.cityIdx && st.army && !st.targetCityIdx)
                leaving.push_back(officerId);
        for (int officerId : leaving) {
            // Officers that already have an order, have no record or are not employed stay where
            // they are.
            if (m_world.pendingMarches().hasOrderFor(officerId) || !m_world.officerRecord(officerId)) continue;
            if (m_world.officerState(officerId)->employmentStatus != OfficerEmploymentStatus::employed) continue;
            m_world.touchedCityIdxs().insert(c.cityIdx);
            m_world.pendingMarches().append({officerId, c.cityIdx, *target, MarchMission::transfer});
        }
        // The city counts as given up even when no army leaves it.
        abandoned.insert(c.cityIdx);
    }
    return abandoned;
}

}  // namespace th
