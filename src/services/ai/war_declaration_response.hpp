#pragma once

#include "async/task.hpp"
#include "models/ai_tuning.hpp"
#include "models/faction.hpp"

#include <functional>
#include <memory>

namespace th {

class GameState;

/// The computer's immediate reaction to a declared war: both sides that it plays get an emergency
/// diplomacy turn and a military turn at once, the declaring side first.
class WarDeclarationResponse {
public:
    /// An emergency diplomacy turn of the faction (timed, and failing quietly, by the caller).
    using DiplomacyTurn = std::function<async::Task<void>(Faction faction, int day)>;
    /// A military turn of the faction; its failures are caught here.
    using MilitaryTurn = std::function<async::Task<void>(Faction faction, AIDifficulty difficulty, int day)>;

    /// An empty military turn skips that step.
    WarDeclarationResponse(std::shared_ptr<GameState> gameState, DiplomacyTurn diplomacy, MilitaryTurn military = {});
    ~WarDeclarationResponse();
    WarDeclarationResponse(const WarDeclarationResponse&) = delete;
    WarDeclarationResponse& operator=(const WarDeclarationResponse&) = delete;

    /// Nothing when either side is no longer in the game; the player's faction takes part only while
    /// the computer plays it.
    async::Task<void> handleWarDeclared(int attackerId, int defenderId, int day);

private:
    std::shared_ptr<GameState> m_gameState;
    DiplomacyTurn m_diplomacy;
    MilitaryTurn m_military;
    // Lets a turn that outlives the owner find it gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
