#pragma once

namespace th {

/// Whether the computer plays the player's faction, so that questions to the player answer themselves.
class HostedDialogUtils {
public:
    HostedDialogUtils() = delete;
    /// True when a game state is registered and its AI switch for the player's faction is on.
    static bool isHostedPlayerMode();
    /// True when a game state is registered and every faction holding a city is computer-played.
    static bool isAllAIMode();
};

}  // namespace th
