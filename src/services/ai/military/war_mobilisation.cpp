// War mobilisation: a faction at war with thin field forces arms officers at its capital, recalling civil
// officers and diplomats when nobody is on standby, and sends each new army to its least garrisoned border city.
#include "services/ai/military/war_mobilisation.hpp"

#include "models/game_state.hpp"

#include <algorithm>

namespace th {

// Each pass arms one officer at the capital and sends him to a border city until the count of
// expedition officers reaches twice the number of border cities. Any failed step ends the whole
// call, not just the pass: reserves under 3000, no capital, no officer recalled, a failed
// deployment, or an officer with nowhere to go.
void WarMobilisation::mobilizeForWar(const Faction& faction, std::vector<CityState> borderCities) {
    if (!m_world.game().isAtWarWithAnyFaction(faction.id)) return;
    // The list is taken by value, so refetching replaces only the local copy; the second empty
    // check covers a faction with no border cities at all.
    if (borderCities.empty()) borderCities = m_world.getBorderCities(faction.id);
    if (borderCities.empty()) return;
    // Only the indices are kept: the garrison lists are read live for every officer.
    std::vector<int> border;
    for (const CityState& cs : borderCities) border.push_back(cs.cityIdx);

    int expedition = m_world.countExpeditionOfficers(faction.id);
    // Example: 3 border cities need 6 expedition officers, so with 4 already out at most two
    // passes run. The count is read once and then only incremented for placed officers.
    while (expedition < 2 * static_cast<int>(border.size())) {
        // Checked before every pass, so reserves drained by earlier armies stop mobilisation
        // partway through the loop.
        if (m_world.liveReserves(faction) < 3000) return;

        std::optional<int> officerId;
        double best = 0;
        for (const auto& [id, st] : m_world.game().officerStates) {
            if (st.factionId != faction.id || st.taskStatus != OfficerTaskStatus::standby ||
                st.employmentStatus != OfficerEmploymentStatus::employed)
                continue;
            const Officer* officer = m_world.officerRecord(id);
            if (!officer) continue;
            const double score = m_world.calculateCombatScore(*officer);
            // The first eligible officer is taken whatever his score, so a score of 0 or less can
            // still be chosen; on a tie the earlier officer in officerStates order is kept.
            if (!officerId || score > best) {
                officerId = id;
                best = score;
            }
        }
        if (!officerId) {
            // Recalling needs a capital; without one the call ends even when civil officers or
            // diplomats exist.
            const std::optional<int> capital = m_world.findCapitalCityIdx(m_world.currentFaction(faction));
            if (!capital) return;
            std::vector<std::pair<int, double>> candidates;
            for (const auto& [id, st] : m_world.game().officerStates) {
                if (st.factionId != faction.id || st.employmentStatus != OfficerEmploymentStatus::employed ||
                    (st.taskStatus != OfficerTaskStatus::civilAffairs && st.taskStatus != OfficerTaskStatus::diplomacy))
                    continue;
                if (const Officer* officer = m_world.officerRecord(id))
                    candidates.emplace_back(id, m_world.calculateCombatScore(*officer));
            }
            // Stable sort by descending score, so officers with equal scores keep their
            // officerStates order.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            for (const auto& [id, score] : candidates) {
                const bool civil = m_world.officerState(id)->taskStatus == OfficerTaskStatus::civilAffairs;
                // The first recall that succeeds wins; a false return moves on to the next
                // candidate.
                if (civil ? recallFromCivilAffairsForWar(id, *capital) : recallFromDiplomacyForWar(id, *capital)) {
                    officerId = id;
                    break;
                }
            }
            if (!officerId) return;
        }

        // The faction is read again, so the deployment sees reserves as earlier passes left them.
        if (!m_world.deployOfficer(m_world.currentFaction(faction), *officerId)) return;
        const OfficerState* st = m_world.officerState(*officerId);
        const Officer* officer = m_world.officerRecord(*officerId);
        // Without a city after deployment there is no home to march from, so the call ends.
        if (!st || !officer || !st->cityIdx) return;
        const int home = *st->cityIdx;

        struct Ranked {
            int cityIdx;
            double defensePower;
            int garrisonCount;
        };
        std::vector<Ranked> ranked;
        for (int cityIdx : border) {
            const CityState* cs = m_world.cityState(cityIdx);
            if (!cs) continue;
            // Armies already marching toward the city count as garrison, so two passes in a row do
            // not both pick the same empty city.
            int count = static_cast<int>(m_world.pendingMarches().positionsTargeting(cityIdx).size());
            for (int id : cs->officers) {
                const OfficerState* g = m_world.officerState(id);
                // A garrisoned officer with a pending march order is about to leave, so he is not
                // counted.
                if (g && g->isGarrisoned() && !m_world.pendingMarches().hasOrderFor(id)) ++count;
            }
            ranked.push_back({cityIdx, m_world.calculateCityGarrisonDefensePower(cityIdx), count});
        }
        // Fewest garrisons first, then weakest defence. Example: counts 0, 1, 0 with powers 50,
        // 10, 80 rank as the 50 city, then the 80 city, then the count-1 city.
        std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            if (a.garrisonCount != b.garrisonCount) return a.garrisonCount < b.garrisonCount;
            return a.defensePower < b.defensePower;
        });

        bool placed = false;
        for (const Ranked& r : ranked) {
            // If his own city ranks before every reachable city he stays there; cities ranked
            // after it are never tried, even when reachable.
            if (r.cityIdx == home) {
                placed = true;  // he holds the capital where he was armed
                break;
            }
            if (!m_world.canFindMarchRoute(home, r.cityIdx, faction.id)) continue;
            // The order receives snapshots of the officer and his state as they are at this point.
            const Officer officerCopy = *officer;
            const OfficerState stateCopy = *st;
            m_world.orderDeployFromCapital(faction, *officerId, officerCopy, stateCopy, r.cityIdx);
            placed = true;
            break;
        }
        // Only a placed officer counts toward the target.
        if (placed) {
            ++expedition;
            continue;
        }

        // Nowhere to go: the army goes back into the reserves and he waits at the capital.
        const TroopTally usage = m_world.calculateTroopUsage(*st->army);
        const Faction current = m_world.currentFaction(faction);
        m_world.game().updateFaction(
            current.copyWith({.reserveCavalry = static_cast<int>(current.reserveCavalry + usage.cavalry),
                              .reserveArcher = static_cast<int>(current.reserveArcher + usage.archer),
                              .reserveSpearman = static_cast<int>(current.reserveSpearman + usage.spearman)}));
        // He returns to standby without an army and leaves the city's garrison list, and the call
        // ends without trying another officer.
        m_world.game().updateOfficerState(st->copyWith({.taskStatus = OfficerTaskStatus::standby, .army = clear}));
        m_world.game().removeOfficerFromCity(home, *officerId);
        return;
    }
}

// One update sets standby and the capital; copyWith keeps every other field of his state.
bool WarMobilisation::recallFromCivilAffairsForWar(int officerId, int capitalCityIdx) {
    const OfficerState* st = m_world.officerState(officerId);
    if (!st || !m_world.officerRecord(officerId)) return false;
    m_world.game().updateOfficerState(
        st->copyWith({.taskStatus = OfficerTaskStatus::standby, .cityIdx = capitalCityIdx}));
    return true;
}

// A diplomat with a posting is released through cancelDiplomatAssignment rather than by editing
// his state; one without a posting is set to standby directly. In both cases his city is then set
// to the capital.
bool WarMobilisation::recallFromDiplomacyForWar(int officerId, int capitalCityIdx) {
    const OfficerState* st = m_world.officerState(officerId);
    if (!st || !m_world.officerRecord(officerId)) return false;
    if (const std::optional<DiplomatAssignment> posting = m_world.game().getDiplomatAssignmentByOfficer(officerId))
        m_world.game().cancelDiplomatAssignment(posting->id);
    else
        m_world.game().updateOfficerState(
            st->copyWith({.taskStatus = OfficerTaskStatus::standby, .cityIdx = capitalCityIdx}));
    // The posting's own return may have chosen another city (its faction's stored capital).
    const OfficerState* now = m_world.officerState(officerId);
    // Writes only when the city differs.
    if (now && now->cityIdx != capitalCityIdx)
        m_world.game().updateOfficerState(now->copyWith({.cityIdx = capitalCityIdx}));
    return true;
}

}  // namespace th
