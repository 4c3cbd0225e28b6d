// Posting one diplomat per turn to court a middle neighbour or calm a threatening one.
#include "services/ai/diplomacy_ai.hpp"

#include "models/game_state.hpp"

#include <algorithm>

namespace th {

namespace {

// A faction whose funds are below this posts no diplomat this turn; the check runs before any
// candidate is gathered.
constexpr int minFunds = 500;
// A neighbour that got this faction's diplomat fewer than 60 days ago is skipped. The day is
// stored in dispatchMemory under the war-request key of the ordered pair.
constexpr int redispatchDays = 60;

}  // namespace

// For example, 7 employed officers allow 2 posts, and both 12 and 20 allow 3; with fewer than 3
// employed the limit is 0, so no diplomat is ever posted.
int DiplomacyAI::diplomatLimit(int employedOfficers) { return std::min(employedOfficers / 3, 3); }

void DiplomacyAI::manageDiplomatAssignments(const Faction& faction, const std::vector<FactionRanking>& rankings,
                                            const AIPersonalityConfig& personality, int day) {
    GameState& state = *m_gameState;
    int employed = 0;
    int posted = 0;
    for (const auto& [id, officer] : state.officerStates) {
        if (officer.factionId != faction.id) continue;
        if (officer.employmentStatus == OfficerEmploymentStatus::employed) ++employed;
        if (officer.taskStatus == OfficerTaskStatus::diplomacy) ++posted;
    }
    // Both counts cover only officers of this faction. An officer already on diplomacy counts
    // toward `posted` whether or not he is employed.
    if (posted >= diplomatLimit(employed) || faction.funds < minFunds) return;

    struct Candidate {
        int officerId;
        int intelligence;
    };
    std::vector<Candidate> candidates;
    for (const auto& [id, officer] : state.officerStates) {
        // A captive stands by under his captor's flag; he is nobody's envoy.
        if (officer.factionId != faction.id || officer.taskStatus != OfficerTaskStatus::standby ||
            officer.employmentStatus != OfficerEmploymentStatus::employed)
            continue;
        const auto record = state.officers.find(id);
        if (record == state.officers.end()) continue;
        const Officer& o = record->second;
        // Envoys have to be thinkers and not fighters: intelligence of at least 50, with force and
        // command both under 70. The stable sort below keeps officerStates order among equal
        // intelligence.
        if (o.intelligence >= 50 && o.force < 70 && o.command < 70) candidates.push_back({id, o.intelligence});
    }
    if (candidates.empty()) return;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.intelligence > b.intelligence; });

    struct Target {
        int factionId;
        bool courting;
        int relation;
    };
    std::vector<Target> targets;
    // A threat-tier neighbour is calmed only while the relation is below 40 (diplomacy-leaning
    // personality) or below 30 (otherwise). A diplomacy-tier neighbour is courted below 60. Any
    // other tier is never a target.
    const int defenceLimit = personality.diplomacyBias > 0 ? 40 : 30;
    for (const FactionRanking& ranking : rankings) {
        const int other = ranking.faction.id;
        const int relation = state.getFactionRelationValue(faction.id, other);
        if (state.isAtWar(faction.id, other) || state.hasDiplomatTo(faction.id, other)) continue;
        const auto last = dispatchMemory.find(makeWarRequestKey(faction.id, other));
        if (last != dispatchMemory.end() && day - last->second < redispatchDays) continue;
        if (ranking.tier == FactionTier::threat && relation < defenceLimit)
            targets.push_back({other, false, relation});
        else if (ranking.tier == FactionTier::diplomacy && relation < 60)
            targets.push_back({other, true, relation});
    }
    if (targets.empty()) return;
    // Courting comes before defence, and within each group the worst relation comes first. For
    // example, courting at 10, courting at 50 and a threat at -20 are taken in exactly that order.
    std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
        if (a.courting != b.courting) return a.courting;
        return a.relation < b.relation;
    });

    const Target& chosen = targets.front();
    const int envoy = candidates.front().officerId;
    // The day is stored only when the game state accepts the posting, so a refused assignment can
    // be tried again next turn.
    if (!state.assignDiplomat(faction.id, chosen.factionId, envoy, day)) return;
    dispatchMemory[makeWarRequestKey(faction.id, chosen.factionId)] = day;
}

}  // namespace th
