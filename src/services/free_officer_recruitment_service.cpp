/*
 * Hires free officers into one faction and writes each hire straight into the shared game state.
 * autoRecruit checks canRecruit first, then ranks every free officer that has a record by a
 * weighted stat score. It walks that ranking best first, skips officers the faction cannot afford,
 * and stops at two hires, at funds below the minimum or at the officer cap. Each hire rewrites the
 * officer's state and the faction's entry, so the funds and employed count it reads change while
 * the loop runs.
 */
#include "services/free_officer_recruitment_service.hpp"

#include "models/game_state.hpp"
#include "utils/app_logger.hpp"
#include "utils/num.hpp"

#include <algorithm>

namespace th {

FreeOfficerRecruitmentService::FreeOfficerRecruitmentService(std::shared_ptr<GameState> gameState,
                                                             RandomSource* random)
    : m_gameState(std::move(gameState)) {
    // Without a caller's generator the service owns one in m_ownRandom and m_random points into
    // it, which is why copying is deleted.
    if (!random) random = &m_ownRandom.emplace();
    m_random = random;
}

double FreeOfficerRecruitmentService::score(const Officer& o) {
    // Example: force 80, command 70, intelligence 60 and politics 50 give 24 + 21 + 12 + 10 = 67.
    return 0.3 * o.force + 0.3 * o.command + 0.2 * o.intelligence + 0.2 * o.politics;
}

int FreeOfficerRecruitmentService::price(const Officer& officer) {
    // A score of 67 costs 335, a score under 40 costs the floor 200, and a score of 160 or more
    // costs the cap 800.
    return std::clamp(truncToInt(score(officer) * 5), 200, 800);
}

std::vector<std::pair<int, Officer>> FreeOfficerRecruitmentService::getAvailableFreeOfficers() const {
    std::vector<std::pair<int, Officer>> out;
    const GameState& state = *m_gameState;
    for (const auto& [id, s] : state.officerStates) {
        // An officer marked free who still carries a faction id is skipped.
        if (s.employmentStatus != OfficerEmploymentStatus::free || s.factionId) continue;
        const auto officer = state.officers.find(id);
        if (officer != state.officers.end()) out.emplace_back(id, officer->second);
    }
    return out;
}

int FreeOfficerRecruitmentService::getFactionOfficerCount(int factionId) const {
    int count = 0;
    for (const auto& [id, s] : m_gameState->officerStates)
        if (s.employmentStatus == OfficerEmploymentStatus::employed && s.factionId == factionId) ++count;
    return count;
}

std::optional<std::string> FreeOfficerRecruitmentService::canRecruit(const Faction& faction) const {
    if (getFactionOfficerCount(faction.id) >= maxOfficers) return "武将数已达上限（100人）";
    if (faction.funds < minFunds) return "资金不足（需要至少500）";
    if (getAvailableFreeOfficers().empty()) return "没有可招募的在野武将";
    return std::nullopt;
}

std::optional<int> FreeOfficerRecruitmentService::hireLocation(const Faction& faction) const {
    // With no capital name the hires get no city at all.
    if (faction.capital.empty()) return std::nullopt;
    const GameState& state = *m_gameState;
    const auto owned = [&](int idx) {
        const auto s = state.cityStates.find(idx);
        return s != state.cityStates.end() && s->second.factionId == faction.id;
    };
    for (const auto& [idx, city] : state.cities)
        if (city.nameSimp == faction.capital && owned(idx)) return idx;
    // A capital that names no city of the faction (renamed, lost and not yet moved): the faction's
    // first city, so that a hire never lands in another faction's city.
    for (const auto& [idx, city] : state.cities)
        if (owned(idx)) return idx;
    return std::nullopt;
}

std::vector<FreeOfficerRecruitResult> FreeOfficerRecruitmentService::autoRecruit(const Faction& faction, bool quiet) {
    std::vector<FreeOfficerRecruitResult> results;
    if (const auto reason = canRecruit(faction)) {
        if (!quiet) logger().i(faction.name + " 无法招募: " + *reason);
        return results;
    }

    struct Candidate {
        int id;
        Officer officer;
        double score;
    };
    std::vector<Candidate> candidates;
    for (auto& [id, officer] : getAvailableFreeOfficers()) {
        const double s = score(officer);
        candidates.push_back({id, std::move(officer), s});
    }
    // Stable, so that equal scores keep the officer-state order and a seeded game repeats.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });

    GameState& state = *m_gameState;
    const std::optional<int> location = hireLocation(faction);
    // Funds and officer count are tracked in a copy that is stored back after every hire, so the
    // next candidate is priced against what is left.
    Faction working = faction;
    for (const Candidate& c : candidates) {
        // The employed count is recounted from the state on each pass, so it includes the hires
        // just made.
        if (static_cast<int>(results.size()) >= maxHiresPerCall || working.funds < minFunds ||
            getFactionOfficerCount(faction.id) >= maxOfficers)
            break;
        const int cost = price(c.officer);
        // An officer the faction cannot afford is skipped rather than ending the loop, because a
        // cheaper one further down may still fit. Example: funds of 600 pass over a 700 officer
        // and take a 550 one, and the remaining 50 then stop the loop.
        if (working.funds < cost) continue;
        // Loyalty is rolled only for officers who are actually hired, so skipped officers don't
        // advance the generator.
        const int loyalty = 70 + m_random->nextInt(0, 20);

        // at() finds every id here, because the candidates were read from officerStates in this
        // same call.
        state.officerStates.insert_or_assign(c.id, state.officerStates.at(c.id).copyWith({
                                                       .factionId = faction.id,
                                                       .employmentStatus = OfficerEmploymentStatus::employed,
                                                       .taskStatus = OfficerTaskStatus::standby,
                                                       .cityIdx = location,
                                                       .loyalty = loyalty,
                                                   }));
        // The faction's officerCount field is raised by hand; the cap check uses the recount
        // above, not this field.
        working = working.copyWith({.funds = working.funds - cost, .officerCount = working.officerCount + 1});
        state.factions.insert_or_assign(faction.id, working);

        results.push_back({.officerId = c.id, .officer = c.officer, .cost = cost, .loyalty = loyalty, .score = c.score});
        if (!quiet)
            logger().i(faction.name + " 招募在野武将 " + c.officer.name + "，花费 " + std::to_string(cost) +
                       " 金，忠诚 " + std::to_string(loyalty));
    }
    return results;
}

}  // namespace th
