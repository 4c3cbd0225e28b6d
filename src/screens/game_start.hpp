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

/// Tears down a game that will never be played (its start was dropped): the services of `state`, the
/// march service and the audio manager included, so that nothing of it stays registered. Does nothing
/// when the registered game is another one.
async::Task<void> discardGameServices(std::shared_ptr<GameState> state);

/// The running game's audio manager, or null when none is registered.
std::shared_ptr<AudioManager> registeredAudioManager();

/// The page that hosts a running game: the main map screen over the registered services.
QWidget* makeMainMapPage(std::shared_ptr<GameState> state);

}  // namespace th
