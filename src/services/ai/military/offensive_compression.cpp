/*
 * Shortens a defending faction's front by attacking enemy cities that no officer holds. For each
 * such city, relievedCities finds the faction's border cities for which it is the only war-enemy
 * neighbour. When there are at least two and a route exists, the strongest free garrison among
 * them is queued to attack. Each queued attack adds the relieved count minus one to the reduction,
 * and the loop stops once the available defenders cover the shortened border. Officers already
 * named by any queued order are passed over, so those queued here, or earlier in the turn, are
 * never picked twice.
 */
#include "services/ai/military/offensive_compression.hpp"

#include <algorithm>
#include <vector>

#include "models/game_state.hpp"
#include "services/ai/military/military_world.hpp"
#include "services/officer_evaluation_service.hpp"

namespace th {

namespace {

/// Own border cities whose only war enemy neighbour is `enemyCityIdx`, in link order.
std::vector<int> relievedCities(const GameState& state, const Faction& faction, const SituationSnapshot& snapshot,
                                int enemyCityIdx) {
    std::vector<int> relieved;
    const auto enemy = state.cities.find(enemyCityIdx);
    // An enemy city index with no city record yields no relieved cities.
    if (enemy == state.cities.end()) return relieved;
    for (const int linkIdx : enemy->second.links) {
        if (!snapshot.borderCities.contains(linkIdx)) continue;
        const auto city = state.cities.find(linkIdx);
        if (city == state.cities.end()) continue;
        // Only neighbours held by a faction at war with this one are counted; empty, own and
        // peaceful neighbours are ignored. For example, a border city next to enemy cities E and F
        // has hostile 2 and is not relieved by taking E.
        int hostile = 0;
        bool onlyThisOne = true;
        for (const int n : city->second.links) {
            const auto ns = state.cityStates.find(n);
            if (ns == state.cityStates.end() || !ns->second.factionId) continue;
            const int owner = *ns->second.factionId;
            if (owner == faction.id || !state.isAtWar(faction.id, owner)) continue;
            ++hostile;
            if (n != enemyCityIdx) onlyThisOne = false;
        }
        if (hostile == 1 && onlyThisOne) relieved.push_back(linkIdx);
    }
    return relieved;
}

}  // namespace

int runOffensiveCompression(MilitaryWorld& world, const Faction& faction, const SituationSnapshot& snapshot,
                            const DefenseMap& defenseMap) {
    const GameState& state = world.game();
    PendingMarchQueue& pendingMarches = world.pendingMarches();
    // Outside the defensive posture nothing is queued and the reduction is 0.
    if (!snapshot.isDefensivePosture()) return 0;
    const int available = snapshot.totalAvailableForDefense();
    const int border = static_cast<int>(snapshot.borderCities.size());

    std::vector<int> undefended;
    for (const auto& [idx, cs] : state.cityStates)
        if (cs.factionId && *cs.factionId != faction.id && state.isAtWar(faction.id, *cs.factionId) &&
            cs.officers.empty())
            undefended.push_back(idx);

    int reduction = 0;
    for (const int enemyIdx : undefended) {
        // Stops once the available defenders cover what is left of the front. With available 3 and
        // border 6: a first capture relieving three cities adds 2 (6-2=4, still short), and a
        // second relieving two adds 1 (6-3=3), so the loop ends.
        if (available >= border - reduction) break;
        if (!state.cities.contains(enemyIdx)) continue;
        const std::vector<int> relieved = relievedCities(state, faction, snapshot, enemyIdx);
        // A single relieved city would add nothing, since the gain is the relieved count minus
        // one.
        if (relieved.size() < 2) continue;
        // A first route check from the first relieved city, made before any officer is weighed.
        if (!world.canFindMarchRoute(relieved.front(), enemyIdx, faction.id)) continue;

        std::optional<int> winner;
        int winnerCity = 0;
        double best = -1;
        for (const int cityIdx : relieved) {
            const auto cs = state.cityStates.find(cityIdx);
            if (cs == state.cityStates.end()) continue;
            const auto assigned = defenseMap.find(cityIdx);
            const std::vector<int> kept = assigned != defenseMap.end() ? assigned->second : std::vector<int>{};
            // Officers kept in the city's defence assignment stay put; if the assignment keeps as
            // many as the city holds, none is free there.
            if (kept.size() >= cs->second.officers.size()) continue;
            for (const int officerId : cs->second.officers) {
                if (std::find(kept.begin(), kept.end(), officerId) != kept.end()) continue;
                if (pendingMarches.hasOrderFor(officerId)) continue;
                const auto st = state.officerStates.find(officerId);
                const auto officer = state.officers.find(officerId);
                if (st == state.officerStates.end() || officer == state.officers.end()) continue;
                // Only a free garrison leaves: a captive never fights for his captor.
                if (st->second.employmentStatus != OfficerEmploymentStatus::employed ||
                    st->second.factionId != faction.id || !st->second.isGarrisoned())
                    continue;
                const double power =
                    OfficerEvaluationService::calculateActualSiegePower(officer->second, st->second.army, true);
                // Strictly greater, so among equal powers the first one found wins, in
                // relieved-city order and then in the city's officer order.
                if (power > best) {
                    best = power;
                    winner = officerId;
                    winnerCity = *st->second.cityIdx;
                }
            }
        }
        // The route is checked again from the winner's own city, because the first check only
        // covered the first relieved city.
        if (!winner || !world.canFindMarchRoute(winnerCity, enemyIdx, faction.id)) continue;
        world.touchedCityIdxs().insert(winnerCity);
        pendingMarches.append(PendingMarch{.officerId = *winner,
                                           .fromCityIdx = winnerCity,
                                           .targetCityIdx = enemyIdx,
                                           .mission = MarchMission::attack});
        // Net gain of the capture: for example three relieved cities add 2.
        reduction += static_cast<int>(relieved.size()) - 1;
    }
    return reduction;
}

}  // namespace th
