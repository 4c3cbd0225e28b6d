/*
 * Handles officers captured by a faction: recruitment attempts, release, execution and bulk
 * loyalty loss. Every operation looks the officer up in the shared GameState's officerStates map
 * and writes back a modified copy through updateOfficerState. Recruitment checks eligibility,
 * derives a success chance from loyalty, enforces a cooldown between attempts and draws from the
 * injected or owned random source. The RecruitCapturedResult factories build the success,
 * rejection, cooldown and refusal outcomes.
 */
#include "services/captured_officer_service.hpp"

#include <algorithm>

#include "models/game_state.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

// attemptRecruit recognises a cooldown refusal by searching for a substring of this prefix, so
// rewording it must keep that substring.
constexpr const char* cooldownPrefix = "距上次招降尚需等待 ";
constexpr const char* cooldownSuffix = " 天";

std::string cooldownText(int days) { return cooldownPrefix + std::to_string(days) + cooldownSuffix; }

}  // namespace

RecruitCapturedResult RecruitCapturedResult::succeeded(double successRate) {
    return {.success = true, .successRate = successRate};
}

RecruitCapturedResult RecruitCapturedResult::rejected(int loyalty, double successRate) {
    return {.success = false, .successRate = successRate, .loyalty = loyalty};
}

RecruitCapturedResult RecruitCapturedResult::onCooldown(int days, double successRate) {
    return {.success = false, .successRate = successRate, .message = cooldownText(days)};
}

RecruitCapturedResult RecruitCapturedResult::refused(std::string message) {
    return {.success = false, .successRate = 0, .message = std::move(message)};
}

// A null random source falls back to the service's own generator, so m_random is never null.
CapturedOfficerService::CapturedOfficerService(std::shared_ptr<GameState> gameState, RandomSource* random)
    : m_gameState(std::move(gameState)), m_random(random ? random : &m_ownRandom) {}

// The chance falls linearly with loyalty: loyalty 70 gives (100 - 70) / 100 = 0.3. Values above
// 100 give 0 and values below 0 give 1.
double CapturedOfficerService::calculateSuccessRate(int loyalty) {
    return std::clamp((100.0 - loyalty) / 100.0, 0.0, 1.0);
}

// An officer never approached has no stamp and waits 0 days. Otherwise the wait counts down from
// the last attempt and is floored at 0 once the cooldown has passed.
int CapturedOfficerService::cooldownDaysLeft(const OfficerState& state, int today) {
    if (!state.lastRecruitAttemptDay) return 0;
    return std::max(0, *state.lastRecruitAttemptDay + recruitCooldownDays - today);
}

// The checks run in order: captured status, then the capturing faction, then the cooldown. The
// first failure's message is returned and nullopt means recruitable.
std::optional<std::string> CapturedOfficerService::canRecruit(const OfficerState& state, int factionId, int today) {
    if (state.employmentStatus != OfficerEmploymentStatus::captured) return "该武将不是被俘状态";
    if (state.factionId != factionId) return "该武将不是被你俘虏的";
    if (const int days = cooldownDaysLeft(state, today); days >= 1) return cooldownText(days);
    return std::nullopt;
}

RecruitCapturedResult CapturedOfficerService::attemptRecruit(int today, int officerId, int factionId,
                                                             bool decreaseLoyaltyOnFailure) {
    GameState& state = *m_gameState;
    auto it = state.officerStates.find(officerId);
    if (it == state.officerStates.end()) return RecruitCapturedResult::refused("找不到该武将");
    // Works from a copy of the entry; all changes go back through updateOfficerState.
    const OfficerState captive = it->second;

    // Only non-cooldown refusals stop here. A cooldown falls through so the result can carry the
    // success rate.
    if (auto refusal = canRecruit(captive, factionId, today); refusal && refusal->find("尚需等待") == std::string::npos)
        return RecruitCapturedResult::refused(*refusal);
    const double rate = calculateSuccessRate(captive.loyalty);
    if (const int days = cooldownDaysLeft(captive, today); days > 0) return RecruitCapturedResult::onCooldown(days, rate);

    // A draw below the rate succeeds, so loyalty 70 gives about a 30% chance.
    if (m_random->nextDouble() < rate) {
        // The recruit joins with loyalty 60, and the capture and cooldown bookkeeping is cleared.
        state.updateOfficerState(captive.copyWith({
            .factionId = factionId,
            .employmentStatus = OfficerEmploymentStatus::employed,
            .taskStatus = OfficerTaskStatus::standby,
            .loyalty = 60,
            .originalFactionId = clear,
            .capturedDay = clear,
            .lastRecruitAttemptDay = clear,
        }));
        logger().i("招降成功: 武将 " + std::to_string(officerId) + " 加入势力 " + std::to_string(factionId));
        return RecruitCapturedResult::succeeded(rate);
    }

    // On failure, loyalty optionally drops by 10, floored at 0. Stamping today starts the cooldown
    // for the next attempt.
    const int loyalty = decreaseLoyaltyOnFailure ? std::clamp(captive.loyalty - 10, 0, 100) : captive.loyalty;
    state.updateOfficerState(captive.copyWith({.loyalty = loyalty, .lastRecruitAttemptDay = today}));
    return RecruitCapturedResult::rejected(loyalty, rate);
}

void CapturedOfficerService::releaseCaptive(int officerId) {
    GameState& state = *m_gameState;
    auto it = state.officerStates.find(officerId);
    // Unknown ids are ignored silently.
    if (it == state.officerStates.end()) return;
    state.updateOfficerState(it->second.copyWith({
        .factionId = clear,
        .employmentStatus = OfficerEmploymentStatus::free,
        .taskStatus = OfficerTaskStatus::standby,
        .originalFactionId = clear,
        .capturedDay = clear,
        .lastRecruitAttemptDay = clear,
    }));
}

void CapturedOfficerService::executeCaptive(int officerId) {
    GameState& state = *m_gameState;
    auto it = state.officerStates.find(officerId);
    if (it == state.officerStates.end()) return;
    // Unlike release, this also clears the city and sets loyalty to 0.
    state.updateOfficerState(it->second.copyWith({
        .factionId = clear,
        .employmentStatus = OfficerEmploymentStatus::dead,
        .taskStatus = OfficerTaskStatus::standby,
        .cityIdx = clear,
        .loyalty = 0,
        .originalFactionId = clear,
        .capturedDay = clear,
        .lastRecruitAttemptDay = clear,
    }));
}

void CapturedOfficerService::decreaseLoyaltyBatch(const std::vector<int>& officerIds) {
    GameState& state = *m_gameState;
    for (int id : officerIds) {
        auto it = state.officerStates.find(id);
        // Ids that are unknown or no longer captured are skipped.
        if (it == state.officerStates.end() || it->second.employmentStatus != OfficerEmploymentStatus::captured)
            continue;
        state.updateOfficerState(it->second.copyWith({.loyalty = std::clamp(it->second.loyalty - 10, 0, 100)}));
    }
}

}  // namespace th
