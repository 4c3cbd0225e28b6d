/*
 * Runs the computer's personnel step for one faction. A difficulty-based draw may skip the turn;
 * otherwise free officers are hired through FreeOfficerRecruitmentService, and then the faction's
 * captives are tried, best first, through CapturedOfficerService. Funds spent on captives are
 * tracked in a working Faction copy that is written to the state after each success. The result
 * lists captives whose attempt failed without a message.
 */
#include "services/ai/personnel_ai.hpp"

#include "models/game_state.hpp"
#include "services/captured_officer_service.hpp"
#include "services/free_officer_recruitment_service.hpp"

#include <algorithm>

namespace th {

PersonnelAI::PersonnelAI(std::shared_ptr<GameState> gameState, const AILogger& logger, RandomSource random)
    : m_gameState(std::move(gameState)), m_logger(logger), m_random(std::move(random)) {}

async::Task<std::vector<int>> PersonnelAI::makeDecisions(Faction faction, AIDifficulty difficulty, int day) {
    // Example: skipChance 0.3 skips about three turns in ten; a skipped turn makes no further
    // draws.
    if (m_random.nextDouble() < AIDifficultyConfig::getConfig(difficulty).skipChance)
        return async::ready(std::vector<int>{});
    recruitFreeOfficers(faction);
    return async::ready(recruitCapturedOfficers(faction, day));
}

void PersonnelAI::recruitFreeOfficers(const Faction& faction) {
    FreeOfficerRecruitmentService hiring(m_gameState, &m_random);
    hiring.autoRecruit(faction, true);
}

std::vector<int> PersonnelAI::recruitCapturedOfficers(const Faction& faction, int day) {
    GameState& state = *m_gameState;
    struct Captive {
        int id;
        Officer officer;
        double score;
    };
    std::vector<Captive> captives;
    for (const auto& [id, officer] : state.officerStates) {
        if (officer.employmentStatus != OfficerEmploymentStatus::captured || officer.factionId != faction.id) continue;
        const auto record = state.officers.find(id);
        if (record == state.officers.end()) continue;
        // The captive keeps a copy of the officer record so that its price can be computed after
        // recruitment.
        captives.push_back({id, record->second, FreeOfficerRecruitmentService::score(record->second)});
    }
    std::stable_sort(captives.begin(), captives.end(),
                     [](const Captive& a, const Captive& b) { return a.score > b.score; });

    // The hires of the free-officer step were paid from these funds already.
    const auto held = state.factions.find(faction.id);
    // Starts from the stored faction so funds already spent by the free-officer step are seen; the
    // passed faction is only a fallback.
    Faction working = held != state.factions.end() ? held->second : faction;
    FreeOfficerRecruitmentService counter(m_gameState, &m_random);
    CapturedOfficerService service(m_gameState, &m_random);
    std::vector<int> failed;
    int won = 0;
    for (const Captive& captive : captives) {
        // The limits are checked again before every captive, so a success that drops funds below
        // minFunds or fills the officer count stops the loop.
        if (won >= maxCaptivesPerTurn || working.funds < FreeOfficerRecruitmentService::minFunds ||
            counter.getFactionOfficerCount(faction.id) >= FreeOfficerRecruitmentService::maxOfficers)
            break;
        const auto current = state.officerStates.find(captive.id);
        if (current == state.officerStates.end()) continue;
        const auto& lastTry = current->second.lastRecruitAttemptDay;
        // A captive tried fewer than recruitCooldownDays ago is skipped; for example, with a
        // cooldown of 3, one tried on day 10 is skipped through day 12.
        if (lastTry && day - *lastTry < CapturedOfficerService::recruitCooldownDays) continue;

        const RecruitCapturedResult result = service.attemptRecruit(day, captive.id, faction.id, false);
        if (result.success) {
            const int cost = FreeOfficerRecruitmentService::price(captive.officer);
            // Clamped to 0..999999999, so a price above the funds leaves 0.
            working = working.copyWith({.funds = std::clamp(working.funds - cost, 0, 999999999)});
            state.updateFaction(working);
            ++won;
        } else if (!result.message) {
            failed.push_back(captive.id);
        }
    }
    return failed;
}

}  // namespace th
