// Supply rotation: worn armies outside the capital march home to be refilled when their city can spare
// them; with empty reserves the capital's weakest army is dismissed so that the others can be refilled.
#include "services/ai/military/supply_rotation.hpp"

#include "models/game_state.hpp"
#include "utils/app_logger.hpp"

#include <algorithm>

namespace th {

// Armies outside the capital with fewer than 3000 troops are ordered home. Garrisons must first
// show that their city can spare them. Consolidation in the capital runs afterwards on every call.
void SupplyRotation::scheduleSupplyRotation(const Faction& faction, const SituationSnapshot& snapshot,
                                            const DefenseMap& /*defenseMap*/, const std::set<int>& relievedOfficerIds) {
    if (!snapshot.capitalCityIdx) return;
    const int capital = *snapshot.capitalCityIdx;

    // Ids are gathered first, and each state is re-read live, because earlier orders act on the
    // game state.
    std::vector<int> ids;
    for (const auto& [officerId, st] : m_world.game().officerStates)
        if (st.factionId == faction.id && st.army && st.cityIdx && *st.cityIdx != capital) ids.push_back(officerId);

    for (int officerId : ids) {
        const OfficerState* live = m_world.officerState(officerId);
        const Officer* officer = m_world.officerRecord(officerId);
        if (!live || !officer || !live->army || !live->cityIdx || m_world.pendingMarches().hasOrderFor(officerId))
            continue;
        const OfficerState st = *live;
        const int city = *st.cityIdx;
        const int troops = st.army->totalTroops();
        if (troops >= 3000) continue;

        // Only garrisoned armies are weighed. An army on expedition in a city goes straight to the
        // reachability check.
        if (st.isGarrisoned()) {
            const CityState* cs = m_world.cityState(city);
            if (!cs) {
                // A stray record must not end the faction's turns for good: this army is passed over.
                logger().w("补给轮换: 城池 " + std::to_string(city) + " 没有城池状态，武将 " +
                           std::to_string(officerId) + " 已跳过");
                continue;
            }
            // The other own garrisons listed in the city, each counted once.
            std::vector<int> others;
            for (int id : cs->officers) {
                const OfficerState* other = m_world.officerState(id);
                if (id != officerId && other && other->factionId == faction.id && other->isGarrisoned() &&
                    other->cityIdx == city && std::find(others.begin(), others.end(), id) == others.end())
                    others.push_back(id);
            }
            // Own armies already marching to this city. They count toward the largest army but not
            // toward the defence.
            std::vector<int> incoming;
            for (const auto& [id, other] : m_world.game().officerStates)
                if (other.factionId == faction.id && other.taskStatus == OfficerTaskStatus::onExpedition &&
                    other.targetCityIdx == city)
                    incoming.push_back(id);

            double defence = 0;
            // allWeak can only hold when other or incoming armies exist. Any other garrison of
            // 3000 or more clears it.
            bool allWeak = !others.empty() || !incoming.empty();
            int largest = 0;
            for (int id : others) {
                const OfficerState* other = m_world.officerState(id);
                const Officer* otherOfficer = m_world.officerRecord(id);
                largest = std::max(largest, other->army->totalTroops());
                if (!otherOfficer) continue;
                // Only officers with a record add defence. The largest army counts every other
                // garrison.
                defence += m_world.defensePowerIn(*otherOfficer, other->army, city);
                if (other->army->totalTroops() >= 3000) allWeak = false;
            }
            for (int id : incoming) {
                const OfficerState* other = m_world.officerState(id);
                if (other->army && std::find(others.begin(), others.end(), id) == others.end())
                    largest = std::max(largest, other->army->totalTroops());
            }
            const auto threat = snapshot.cityThreats.find(city);
            // The city is safe only with another garrison present and either no threat entry or
            // defence at 82% of the strongest attack or more. For example, with an attack of
            // 10000, a defence of 8200 is safe and 8100 is not.
            const bool safe = !others.empty() && (threat == snapshot.cityThreats.end() ||
                                                  defence >= 0.82 * threat->second.maxEnemyAttackPower);
            // In an unsafe city, an army that is not relieved stays when it has under 1000 troops.
            // It may leave only when its share is small. For example, 1500 troops beside a largest
            // army of 2800 leaves, because 1500 < 1680.
            if (!safe && !relievedOfficerIds.contains(officerId)) {
                if (troops < 1000) continue;
                const double own = m_world.defensePowerIn(*officer, st.army, city);
                const bool mayLeave = (defence > 0 && own < 0.4 * defence) || (largest > 0 && troops < 0.6 * largest) ||
                                      (allWeak && troops <= largest);
                if (!mayLeave) continue;
            }
        }

        const auto threat = snapshot.cityThreats.find(city);
        // A city the snapshot marks as cut off from the capital keeps its army.
        if (threat != snapshot.cityThreats.end() && !threat->second.capitalReachable) continue;
        if (!m_world.cityRecord(city) || !m_world.cityRecord(capital)) continue;
        const Officer officerCopy = *officer;
        m_world.orderReturnToCapital(faction, officerId, officerCopy, st, city, capital);
    }
    consolidateCapitalTroops(faction);
}

// Acts only when the live reserves total 0. It needs at least two capital garrisons, none of them
// with 6000 troops or more. Officers without a record cannot be chosen. The garrison with the
// lowest siege power is disbanded, and on ties the first listed.
void SupplyRotation::consolidateCapitalTroops(const Faction& faction) {
    const Faction current = m_world.currentFaction(faction);
    if (static_cast<long long>(current.reserveCavalry) + current.reserveArcher + current.reserveSpearman >= 1) return;
    const std::optional<int> capital = m_world.findCapitalCityIdx(current);
    if (!capital) return;
    const CityState* cs = m_world.cityState(*capital);
    if (!cs) return;

    std::vector<int> garrison;
    for (int id : cs->officers) {
        const OfficerState* st = m_world.officerState(id);
        if (st && st->factionId == faction.id && m_world.isGarrisonedOfficer(id)) garrison.push_back(id);
    }
    if (garrison.size() <= 1) return;
    for (int id : garrison)
        if (m_world.officerState(id)->army->totalTroops() >= 6000) return;

    std::optional<int> weakest;
    double lowest = 0;
    for (int id : garrison) {
        const Officer* officer = m_world.officerRecord(id);
        if (!officer) continue;
        const double power =
            OfficerEvaluationService::calculateActualSiegePower(*officer, m_world.officerState(id)->army, false);
        if (!weakest || power < lowest) {
            weakest = id;
            lowest = power;
        }
    }
    if (weakest) m_world.disbandArmy(faction, *weakest, *capital);
}

}  // namespace th
