#pragma once

#include <functional>
#include <optional>

#include "models/faction.hpp"
#include "models/officer.hpp"

namespace th {

/// Ends the main map screen's march-target selection: clears its selection, leaves the map's selection
/// mode and releases the "march_selection" pause. Handed to a march order, which calls it once the order
/// is under way (or was cancelled as pointless); an order that cannot be carried out leaves it uncalled.
using MarchSelectionDoneCallback = std::function<void()>;

/// The player's faction lost its last city: the faction and the officer who took it, if known.
/// The screen pauses the game for good ("game_over") and shows the game-over dialog.
using PlayerFactionDestroyedCallback = std::function<void(const Faction& faction, const std::optional<Officer>& conqueror)>;

/// Only the player's faction is left. The screen pauses the game ("victory") and shows the victory dialog.
using VictoryCallback = std::function<void()>;

}  // namespace th
