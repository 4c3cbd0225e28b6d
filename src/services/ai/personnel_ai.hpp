#pragma once

#include "async/task.hpp"
#include "models/ai_logger.hpp"
#include "models/ai_tuning.hpp"
#include "models/faction.hpp"
#include "services/ai/ai_planners.hpp"
#include "utils/random.hpp"

#include <memory>
#include <vector>

namespace th {

class GameState;

/// The computer's personnel turn: hires free officers, then tries to win over the faction's captives.
/// One generator serves every computer faction's draws; the planner keeps no memory between turns.
class PersonnelAI : public PersonnelPlanner {
public:
    /// A turn wins at most this many captives.
    static constexpr int maxCaptivesPerTurn = 2;

    PersonnelAI(std::shared_ptr<GameState> gameState, const AILogger& logger, RandomSource random = RandomSource());

    /// One turn; yields the captives whose recruitment draw failed (their loyalty drops after the step).
    async::Task<std::vector<int>> makeDecisions(Faction faction, AIDifficulty difficulty, int day) override;
    void recruitFreeOfficers(const Faction& faction);
    /// Tries the best captives held by the faction; yields the failed draws.
    std::vector<int> recruitCapturedOfficers(const Faction& faction, int day);

private:
    std::shared_ptr<GameState> m_gameState;
    const AILogger& m_logger;
    RandomSource m_random;
};

}  // namespace th
