// War mobilisation: a faction at war with thin field forces arms officers at its capital, recalling civil
// officers and diplomats when nobody is on standby, and sends each new army to its least garrisoned border city.
#include "services/ai/military/military_ai.hpp"

#include "models/game_state.hpp"

#include <algorithm>

namespace th {

// Takes the border list by value and falls back to getBorderCities when it is empty. Each pass
// arms one officer, until expedition officers reach twice the number of border cities. Example: 3
// border cities and 4 on expedition allow up to 2 more. It stops early when live reserves fall
// below 3000, no officer can be found, arming fails, or an army has nowhere to go.
void MilitaryAI::mobilizeForWar(const Faction& faction, std::vector<CityState> borderCities) {
    if (!m_gameState->isAtWarWithAnyFaction(faction.id)) return;
    if (borderCities.empty()) borderCities = getBorderCities(faction.id);
    if (borderCities.empty()) return;
    // Only the indices are kept: the garrison lists are read live for every officer.
    std::vector<int> border;
    for (const CityState& cs : borderCities) border.push_back(cs.cityIdx);

    // Counted once, then raised for each placed army instead of being recounted.
    int expedition = countExpeditionOfficers(faction.id);
    while (expedition < 2 * static_cast<int>(border.size())) {
        if (liveReserves(faction) < 3000) return;

        // Unlike expansion, mobilisation takes the strongest standby officer, the highest combat
        // score.
        std::optional<int> officerId;
        double best = 0;
        for (const auto& [id, st] : m_gameState->officerStates) {
            if (st.factionId != faction.id || st.taskStatus != OfficerTaskStatus::standby ||
                st.employmentStatus != OfficerEmploymentStatus::employed)
                continue;
            const Officer* officer = officerRecord(id);
            if (!officer) continue;
            const double score = calculateCombatScore(*officer);
            if (!officerId || score > best) {
                officerId = id;
                best = score;
            }
        }
        // With nobody on standby, employed civil and diplomatic officers are tried strongest
        // first. The first recall that succeeds supplies the officer for this pass.
        if (!officerId) {
            const std::optional<int> capital = findCapitalCityIdx(currentFaction(faction));
            if (!capital) return;
            std::vector<std::pair<int, double>> candidates;
            for (const auto& [id, st] : m_gameState->officerStates) {
                if (st.factionId != faction.id || st.employmentStatus != OfficerEmploymentStatus::employed ||
                    (st.taskStatus != OfficerTaskStatus::civilAffairs && st.taskStatus != OfficerTaskStatus::diplomacy))
                    continue;
                if (const Officer* officer = officerRecord(id)) candidates.emplace_back(id, calculateCombatScore(*officer));
            }
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            for (const auto& [id, score] : candidates) {
                // The task status picks which recall is used.
                const bool civil = officerState(id)->taskStatus == OfficerTaskStatus::civilAffairs;
                if (civil ? recallFromCivilAffairsForWar(id, *capital) : recallFromDiplomacyForWar(id, *capital)) {
                    officerId = id;
                    break;
                }
            }
            if (!officerId) return;
        }

        if (!deployOfficer(currentFaction(faction), *officerId)) return;
        const OfficerState* st = officerState(*officerId);
        const Officer* officer = officerRecord(*officerId);
        // home is where the officer stands after arming, which the orders below treat as the
        // capital.
        if (!st || !officer || !st->cityIdx) return;
        const int home = *st->cityIdx;

        struct Ranked {
            int cityIdx;
            double defensePower;
            int garrisonCount;
        };
        std::vector<Ranked> ranked;
        for (int cityIdx : border) {
            const CityState* cs = cityState(cityIdx);
            if (!cs) continue;
            // The count is pending marches heading to the city plus listed garrison officers
            // without a pending order. Officers about to leave therefore no longer count.
            int count = static_cast<int>(m_pendingMarches.positionsTargeting(cityIdx).size());
            for (int id : cs->officers) {
                const OfficerState* g = officerState(id);
                if (g && g->isGarrisoned() && !m_pendingMarches.hasOrderFor(id)) ++count;
            }
            ranked.push_back({cityIdx, calculateCityGarrisonDefensePower(cityIdx), count});
        }
        // Fewest defenders first, then weaker defence. Example: C (0, 900), B (1, 300), A (1, 500)
        // gives C, B, A.
        std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            if (a.garrisonCount != b.garrisonCount) return a.garrisonCount < b.garrisonCount;
            return a.defensePower < b.defensePower;
        });

        bool placed = false;
        for (const Ranked& r : ranked) {
            // Reaching home in the ranking means every city ranked before it was unreachable. He
            // then stays where he was armed, and that counts as placed.
            if (r.cityIdx == home) {
                placed = true;  // he holds the capital where he was armed
                break;
            }
            if (!canFindMarchRoute(home, r.cityIdx, faction.id)) continue;
            const Officer officerCopy = *officer;
            const OfficerState stateCopy = *st;
            orderDeployFromCapital(faction, *officerId, officerCopy, stateCopy, r.cityIdx);
            placed = true;
            break;
        }
        // Each placed army counts toward the target, which is what ends the loop.
        if (placed) {
            ++expedition;
            continue;
        }

        // Nowhere to go: the army goes back into the reserves and he waits at the capital.
        const TroopTally usage = calculateTroopUsage(*st->army);
        const Faction current = currentFaction(faction);
        m_gameState->updateFaction(
            current.copyWith({.reserveCavalry = static_cast<int>(current.reserveCavalry + usage.cavalry),
                              .reserveArcher = static_cast<int>(current.reserveArcher + usage.archer),
                              .reserveSpearman = static_cast<int>(current.reserveSpearman + usage.spearman)}));
        m_gameState->updateOfficerState(st->copyWith({.taskStatus = OfficerTaskStatus::standby, .army = clear}));
        m_gameState->removeOfficerFromCity(home, *officerId);
        return;
    }
}

// Fails only when the officer's state or record is missing; otherwise he becomes standby at the
// given capital.
bool MilitaryAI::recallFromCivilAffairsForWar(int officerId, int capitalCityIdx) {
    const OfficerState* st = officerState(officerId);
    if (!st || !officerRecord(officerId)) return false;
    m_gameState->updateOfficerState(st->copyWith({.taskStatus = OfficerTaskStatus::standby, .cityIdx = capitalCityIdx}));
    return true;
}

// With a posting, only the cancellation changes the task status; the code afterwards corrects just
// cityIdx. Without one, he is set to standby at the capital directly. Either way the result is
// true once his state and record exist.
bool MilitaryAI::recallFromDiplomacyForWar(int officerId, int capitalCityIdx) {
    const OfficerState* st = officerState(officerId);
    if (!st || !officerRecord(officerId)) return false;
    if (const std::optional<DiplomatAssignment> posting = m_gameState->getDiplomatAssignmentByOfficer(officerId))
        m_gameState->cancelDiplomatAssignment(posting->id);
    else
        m_gameState->updateOfficerState(st->copyWith({.taskStatus = OfficerTaskStatus::standby, .cityIdx = capitalCityIdx}));
    // The posting's own return may have chosen another city (its faction's stored capital).
    const OfficerState* now = officerState(officerId);
    if (now && now->cityIdx != capitalCityIdx) m_gameState->updateOfficerState(now->copyWith({.cityIdx = capitalCityIdx}));
    return true;
}

}  // namespace th
