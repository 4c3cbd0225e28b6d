#pragma once

#include <memory>
#include <optional>

#include "async/task.hpp"
#include "services/game_time_service.hpp"

class QWidget;

namespace th {

class AudioManager;
class GameState;

/// Sets up the services of a new or loaded game (replacing a game still registered). A set-up that
/// fails part-way leaves no half-built game behind and raises the error.
async::Task<void> startGameServices(std::shared_ptr<GameState> state, std::optional<GameDate> initialDate = {});

/// Tears down the services of the running game, if any.
async::Task<void> stopGameServices();

/// The running game's audio manager, or null when none is registered.
std::shared_ptr<AudioManager> registeredAudioManager();

/// The page that hosts a running game: the main map screen over the registered services.
QWidget* makeMainMapPage(std::shared_ptr<GameState> state);

}  // namespace th
