// The last phase of a military turn: idle inland garrisons move to the border cities that need them most,
// then the faction mobilises and expands with what is left.
#include "services/ai/military/residual_deployment.hpp"
#include "services/ai/military/empty_city_expansion.hpp"
#include "services/ai/military/war_mobilisation.hpp"

#include "models/game_state.hpp"

#include <algorithm>
#include <limits>

namespace th {

// Each eligible officer goes to the first destination in priority order that is not his own city,
// is not well held and can be reached by march. He then joins committedOfficerIds, so later phases
// pass him over. An officer with no such destination stays where he is. Mobilisation and expansion
// follow, whatever was moved.
void ResidualDeployment::deployResidualForces(const Faction& faction, const SituationSnapshot& snapshot,
                                              const DefenseMap& defenseMap, std::set<int>& committedOfficerIds,
                                              const std::set<int>& abandonedCities) {
    const auto threatOf = [&snapshot](int cityIdx) -> const CityThreatInfo* {
        const auto it = snapshot.cityThreats.find(cityIdx);
        return it == snapshot.cityThreats.end() ? nullptr : &it->second;
    };
    // A city in the defence map is counted by its assigned officers, even when that list is empty,
    // so the budget's assignment overrides the snapshot's garrison count. Unlisted cities fall
    // back to the snapshot, and a city without threat info counts 0.
    const auto defenderCount = [&](int cityIdx) {
        if (const auto listed = defenseMap.find(cityIdx); listed != defenseMap.end())
            return static_cast<int>(listed->second.size());
        const CityThreatInfo* threat = threatOf(cityIdx);
        return threat ? threat->garrisonCount : 0;
    };

    struct Destination {
        int cityIdx;
        bool threatened;
        bool underDefended;
        // Total defence power of the weakest neighbouring enemy city. It stays infinity when no
        // neighbour is an enemy city, so such cities sort after those that have one.
        double weakestAdjacentEnemy;
        int defenders;
    };
    std::vector<Destination> destinations;
    for (int cityIdx : snapshot.borderCities) {
        if (abandonedCities.contains(cityIdx)) continue;
        const CityThreatInfo* threat = threatOf(cityIdx);
        Destination d{cityIdx, threat && threat->enemyAttackRoutes > 0,
                      threat && threat->maxGarrisonDefensePower < 0.82 * threat->maxEnemyAttackPower,
                      std::numeric_limits<double>::infinity(), defenderCount(cityIdx)};
        if (const City* city = m_world.cityRecord(cityIdx))
            for (int link : city->links)
                if (const auto enemy = snapshot.enemyCityDefense.find(link); enemy != snapshot.enemyCityDefense.end())
                    d.weakestAdjacentEnemy = std::min(d.weakestAdjacentEnemy, enemy->second.totalDefensePower);
        destinations.push_back(d);
    }
    // Threatened cities come before unthreatened ones, then under-defended ones, then the one with
    // the weaker enemy neighbour, then the one with fewer defenders. Full ties keep border-city
    // order. Example: of two threatened, under-defended cities beside enemy cities of 900 and 1200
    // power, the 900 one comes first.
    std::stable_sort(destinations.begin(), destinations.end(), [](const Destination& a, const Destination& b) {
        if (a.threatened != b.threatened) return a.threatened;
        if (a.underDefended != b.underDefended) return a.underDefended;
        if (a.weakestAdjacentEnemy != b.weakestAdjacentEnemy) return a.weakestAdjacentEnemy < b.weakestAdjacentEnemy;
        return a.defenders < b.defenders;
    });

    // Whether the destination has all it needs already (the snapshot's view: not updated between officers).
    const auto wellHeld = [&](int cityIdx) {
        const CityThreatInfo* threat = threatOf(cityIdx);
        if (!threat) return false;
        const int n = defenderCount(cityIdx);
        double power = threat->maxGarrisonDefensePower;
        if (const auto listed = defenseMap.find(cityIdx); listed != defenseMap.end())
            power = m_world.defensePowerOfList(listed->second, cityIdx);
        // Power 800 against a threat of 1000 falls short, since 800 < 820.
        const bool sufficient =
            n >= 1 && (threat->enemyAttackRoutes == 0 || power >= 0.82 * threat->maxEnemyAttackPower);
        const City* city = m_world.cityRecord(cityIdx);
        const bool touchesEnemy = city && std::any_of(city->links.begin(), city->links.end(), [&](int link) {
                                      return snapshot.enemyCityDefense.contains(link);
                                  });
        // A city next to an enemy city needs a second defender to count as well held.
        return sufficient && (!touchesEnemy || n >= 2);
    };

    // Ids are gathered first and each state is looked up afresh below, so the loop does not walk
    // the officer-state map while orders are given.
    std::vector<int> ids;
    for (const auto& [officerId, st] : m_world.game().officerStates)
        if (st.factionId == faction.id) ids.push_back(officerId);
    for (int officerId : ids) {
        if (committedOfficerIds.contains(officerId) || m_world.pendingMarches().hasOrderFor(officerId)) continue;
        const OfficerState* st = m_world.officerState(officerId);
        // A captive is never sent anywhere by his captor.
        if (!st || st->factionId != faction.id || !st->isGarrisoned() ||
            st->employmentStatus != OfficerEmploymentStatus::employed)
            continue;
        const int from = *st->cityIdx;
        // Only inland garrisons move; border garrisons stay where they are.
        if (snapshot.borderCities.contains(from)) continue;
        // An officer in the capital moves only with an army of 3000 troops or more.
        if (from == snapshot.capitalCityIdx && st->army->totalTroops() < 3000) continue;
        if (!m_world.isIdleOnExpeditionOfficer(officerId) || !m_world.officerRecord(officerId)) continue;
        for (const Destination& d : destinations) {
            if (d.cityIdx == from || wellHeld(d.cityIdx)) continue;
            if (!m_world.canFindMarchRoute(from, d.cityIdx, faction.id)) continue;
            // Copies: the writer must not read through pointers into maps that may change.
            const Officer officerCopy = *m_world.officerRecord(officerId);
            const OfficerState stateCopy = *st;
            m_world.orderRelocateToCity(faction, officerId, officerCopy, stateCopy, from, d.cityIdx);
            committedOfficerIds.insert(officerId);
            // Each officer takes one destination; the next officer searches again from the top of
            // the list.
            break;
        }
    }

    const long long reserves = m_world.liveReserves(faction);
    if (reserves >= 3000) {
        std::vector<CityState> border;
        for (const CityState& cs : m_world.getBorderCities(faction.id))
            if (!abandonedCities.contains(cs.cityIdx)) border.push_back(cs);
        // Mobilises only while expedition officers number fewer than two per live border city:
        // with 3 such cities, 5 officers mobilise (5 < 6) and 6 would not.
        if (!border.empty() && m_world.countExpeditionOfficers(faction.id) < 2 * static_cast<int>(border.size()))
            WarMobilisation(m_world).mobilizeForWar(m_world.currentFaction(faction), std::move(border));
    }

    // The stored city count is the chapter's opening figure: the live one decides how thin the reserves are.
    const int cities = m_world.game().getCityCountForFaction(faction.id);
    // Example: 4 cities and 20000 reserves give 20000 < 24000, so expandToSafeEmptyCities runs; a
    // faction with no cities always runs it.
    if (cities < 1 || reserves < static_cast<long long>(cities) * 6000)
        EmptyCityExpansion(m_world).expandToSafeEmptyCities(m_world.currentFaction(faction), snapshot,
                                                            committedOfficerIds);
    // Border expansion with empty cities runs on every call, whatever the reserves.
    EmptyCityExpansion(m_world).expandBorderWithEmptyCities(m_world.currentFaction(faction));
}

}  // namespace th
