#pragma once

#include "async/task.hpp"

namespace th {

/// The battle sound of the audio manager, as the battle rules play it. The audio manager of the
/// application shell implements it and is registered in the service registry under this type as well.
class BattleSound {
public:
    virtual ~BattleSound() = default;

    /// Plays the battle effect once when sound effects are switched on; swallows its own failures.
    virtual async::Task<void> playBattleSfx() = 0;
};

/// Plays the battle sound of the registered audio manager without waiting for it; nothing happens when
/// none is registered, and a failure of the sound never reaches the battle.
void playBattleSound();

}  // namespace th
