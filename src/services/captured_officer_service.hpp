#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/officer_state.hpp"
#include "utils/random.hpp"

namespace th {

class GameState;

/// The outcome of one attempt to win a captive over.
struct RecruitCapturedResult {
    bool success = false;
    double successRate = 0;        ///< 0..1; 0 when the attempt was refused before a rate was computed
    std::optional<int> loyalty;    ///< only on a rejection: the loyalty after the attempt
    std::optional<std::string> message;

    /// The captive joined.
    static RecruitCapturedResult succeeded(double successRate);
    /// The captive refused; `loyalty` is what he holds now.
    static RecruitCapturedResult rejected(int loyalty, double successRate);
    /// The last failed attempt is too recent.
    static RecruitCapturedResult onCooldown(int days, double successRate);
    /// Refused before any draw.
    static RecruitCapturedResult refused(std::string message);

    bool operator==(const RecruitCapturedResult&) const = default;
};

/// What a captor can do with a captive: win him over, release him or execute him. Built where it is
/// needed; it keeps no state besides its generator.
class CapturedOfficerService {
public:
    /// Game days after a failed attempt before the next one is allowed.
    static constexpr int recruitCooldownDays = 30;

    /// Without `random` the service draws from its own unseeded generator; a given one is borrowed
    /// (the caller's draws and the service's then come from one sequence) and must outlive the service.
    explicit CapturedOfficerService(std::shared_ptr<GameState> gameState, RandomSource* random = nullptr);

    /// Chance that a captive of this loyalty joins: (100 - loyalty) / 100 within 0..1.
    static double calculateSuccessRate(int loyalty);
    /// Days left before the captive may be approached again (0 when he may be now).
    static int cooldownDaysLeft(const OfficerState& state, int today);
    /// Why `factionId` may not try to recruit this officer today, or none when it may.
    static std::optional<std::string> canRecruit(const OfficerState& state, int factionId, int today);

    /// One recruitment attempt by `factionId`; a failure starts the cooldown and, unless told
    /// otherwise, lowers the captive's loyalty by 10.
    RecruitCapturedResult attemptRecruit(int today, int officerId, int factionId, bool decreaseLoyaltyOnFailure = true);
    /// Sets the officer free (no faction); loyalty and place stay.
    void releaseCaptive(int officerId);
    /// The officer dies; he leaves every faction and city.
    void executeCaptive(int officerId);
    /// Lowers the loyalty of each listed captive by 10; other ids are ignored.
    void decreaseLoyaltyBatch(const std::vector<int>& officerIds);

private:
    std::shared_ptr<GameState> m_gameState;
    RandomSource m_ownRandom;
    RandomSource* m_random;
};

}  // namespace th
