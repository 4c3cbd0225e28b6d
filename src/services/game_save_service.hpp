#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task.hpp"
#include "models/game_state.hpp"
#include "services/game_save.hpp"
#include "services/game_time_service.hpp"
#include "services/save_storage.hpp"

namespace th {

/// A save read back: the rebuilt state and the clock's date at saving, for setting up the game.
struct LoadedGame {
    std::shared_ptr<GameState> state;
    GameDate currentGameDate;
};

/// Why a listed save could not be loaded, in words the player can act on.
enum class SaveLoadFailure {
    none,
    missing,         ///< the file is gone
    chapterMissing,  ///< the chapter it was saved in has no data in the pack
    form,            ///< not a save in this game's file form (another version, another shape of records)
    mismatch,        ///< refers to a faction or officers the chapter's data does not have
    damaged,         ///< read, but breaks the game's rules
    setUp,           ///< read, but the game could not be set up with it (its data no longer reads)
};

/// A load that tells why it failed.
struct SaveLoadOutcome {
    std::optional<LoadedGame> game;
    SaveLoadFailure failure = SaveLoadFailure::none;
};

/// Makes, lists and loads the player's saves. Holds nothing between calls; the screens create one
/// per use.
class GameSaveService {
public:
    explicit GameSaveService(std::shared_ptr<SaveStorage> storage = std::make_shared<SaveStorage>());

    /// Writes a new save of the running game under "save_" and the epoch milliseconds of now and
    /// returns its metadata; a failure is logged and reaches the caller.
    async::Task<GameSaveMetadata> saveGame(GameDate currentGameDate, const GameState& state);
    /// The metadata of every readable save, newest save time first; bad files are skipped with a
    /// warning, and a folder that cannot be listed gives an empty list.
    async::Task<std::vector<GameSaveMetadata>> listSaves();
    async::Task<bool> hasSaves();
    /// Rebuilds a save against the chapter's static data; none (with the reason logged) when it is
    /// missing, malformed or refers to a player faction or officers that do not exist.
    async::Task<std::optional<LoadedGame>> loadGame(CityMap cities, OfficerMap officers, std::string id);
    /// Like loadGame, with the reason of a failure.
    async::Task<SaveLoadOutcome> loadGameWithReason(CityMap cities, OfficerMap officers, std::string id);
    /// Loads the chapter data a listed save needs and then the save itself.
    async::Task<SaveLoadOutcome> loadListedSave(GameSaveMetadata save);

private:
    std::shared_ptr<SaveStorage> m_storage;
};

/// Checks what a loaded state refers to: throws std::runtime_error when the player's faction is
/// missing or officers are named that have no state or no record in the chapter's officer data.
void validateLoadedState(const GameState& state);

/// Turns every officer state with a faction but the status free into employed; returns how many.
int fixEmploymentStatusInconsistency(GameState& state);

}  // namespace th
