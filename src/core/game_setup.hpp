#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "async/task.hpp"
#include "events/service_registry.hpp"
#include "services/game_time_service.hpp"

namespace th {

class GameState;

/// The audio manager as the rules' set-up sees it. The application shell implements it (and, for the
/// battle rules, BattleSound); the set-up registers each game's instance last, under this type.
class GameAudioManager {
public:
    virtual ~GameAudioManager() = default;
    /// Prepares the players; a failure ends the set-up.
    virtual async::Task<void> preloadAll() = 0;
    virtual async::Task<void> dispose() = 0;
};

/// Makes the audio manager of a new game.
using GameAudioManagerFactory = std::function<std::shared_ptr<GameAudioManager>()>;

/// Installs the factory the set-up uses for the audio manager; none (the default) leaves audio out.
void setGameAudioManagerFactory(GameAudioManagerFactory factory);

/// The game's start date from a chapter's start-date text: "184-1-1" or the first "184年1月1日" in the
/// text. Anything else (also an impossible calendar date) gives 1 January 184, with a warning logged.
GameDate parseChapterStartDate(const std::string& text);

/// Registers the services of one game for `state`, in their fixed order, and starts its clock; a loaded
/// game passes its saved date. The game's async::Scope is registered too: the game's un-awaited work
/// belongs to it. A game still registered is torn down first. A set-up that fails part-way tears down
/// what it built and raises the error. A `seed` fixes every generator the game's rules draw from
/// (battles, marches, the computer's planners, diplomacy, arrivals), so that a seeded game repeats.
async::Task<void> setupGameServices(std::shared_ptr<GameState> state, std::optional<GameDate> initialDate = {},
                                    std::optional<std::uint32_t> seed = {});

/// Cancels the game's scope, then disposes and removes the game's services in their fixed order. The
/// march service and the audio manager stay registered until the next set-up.
async::Task<void> disposeGameServices();

}  // namespace th
