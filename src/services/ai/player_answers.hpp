#pragma once

#include <memory>

namespace th {

class GameState;
class DiplomacyAI;

/// The answers the computer gives for the player's faction when it plays it (a request dialog that
/// closes on its own), and whether a computer faction accepts a ceasefire the player proposes.
class PlayerAnswers {
public:
    /// Above this war desirability the answer to a war request is yes.
    static constexpr double warThreshold = 45;
    /// Above this peace desirability a ceasefire is accepted.
    static constexpr double peaceThreshold = 60;

    PlayerAnswers(std::shared_ptr<GameState> gameState, const DiplomacyAI& diplomacy);

    /// War on the target, judged for the player's faction with the hard row and its own personality.
    bool decideWarRequestForPlayer(int targetFactionId) const;
    /// Peace with the other faction, judged from the player's side.
    bool decidePeaceRequestForPlayer(int otherFactionId) const;
    /// The computer faction's own judgement of the player's ceasefire proposal.
    bool evaluatePlayerPeaceRequest(int otherFactionId) const;

private:
    std::shared_ptr<GameState> m_gameState;
    const DiplomacyAI& m_diplomacy;
};

}  // namespace th
