#pragma once

#include "models/faction.hpp"
#include "models/officer.hpp"
#include "utils/random.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace th {

class GameState;

/// One officer hired from among the free officers.
struct FreeOfficerRecruitResult {
    int officerId = 0;
    Officer officer;
    int cost = 0;
    int loyalty = 0;  ///< 70 to 90
    double score = 0;

    bool operator==(const FreeOfficerRecruitResult&) const = default;
};

/// Hires the best free officers for one faction, at most two per call, into its capital. Built for
/// one call by whoever decides to hire.
class FreeOfficerRecruitmentService {
public:
    /// A faction with this many employed officers hires nobody.
    static constexpr int maxOfficers = 100;
    /// Funds below this stop all hiring.
    static constexpr int minFunds = 500;
    static constexpr int maxHiresPerCall = 2;

    /// Uses `random` when given (the caller's long-lived generator), else a new unseeded one.
    explicit FreeOfficerRecruitmentService(std::shared_ptr<GameState> gameState, RandomSource* random = nullptr);
    // Pinned: m_random may point into the object itself.
    FreeOfficerRecruitmentService(const FreeOfficerRecruitmentService&) = delete;
    FreeOfficerRecruitmentService& operator=(const FreeOfficerRecruitmentService&) = delete;

    /// Officers without a lord (free, no faction) that have a record, in officer-state order.
    std::vector<std::pair<int, Officer>> getAvailableFreeOfficers() const;
    /// Employed officers of the faction.
    int getFactionOfficerCount(int factionId) const;
    /// None when the faction may hire, else the reason.
    std::optional<std::string> canRecruit(const Faction& faction) const;
    /// Hires up to two of the best affordable free officers; `quiet` only silences the log.
    std::vector<FreeOfficerRecruitResult> autoRecruit(const Faction& faction, bool quiet);

    /// 0.3 force + 0.3 command + 0.2 intelligence + 0.2 politics.
    static double score(const Officer& officer);
    /// Five times the score, truncated, within 200..800.
    static int price(const Officer& officer);

private:
    std::optional<int> hireLocation(const Faction& faction) const;

    std::shared_ptr<GameState> m_gameState;
    std::optional<RandomSource> m_ownRandom;
    RandomSource* m_random;
};

}  // namespace th
