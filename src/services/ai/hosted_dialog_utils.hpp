#pragma once

namespace th {

class GameState;

/// Whether the computer answers the player's requests: when it plays the player's faction, or every
/// faction. Read from the running game's state in the service registry; false when no game runs.
class HostedDialogUtils {
public:
    /// The computer plays the player's faction.
    static bool isHostedPlayerMode();
    /// The computer plays every faction that started with cities.
    static bool isAllAIMode();

    /// The same tests on a given game state.
    static bool isHostedPlayerMode(const GameState& state);
    static bool isAllAIMode(const GameState& state);
};

}  // namespace th
