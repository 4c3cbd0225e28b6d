#pragma once

#include <QSize>
#include <QWidget>

#include <functional>
#include <string>

#include "models/officer.hpp"

namespace th::game_end_dialogs {

/// The compact arrangement (side by side) serves windows lower than 500 or wider than high.
bool useCompactArrangement(QSize screen);

/// The unification: `factionName` shown as passed, the button calls `onConfirm` (it does not close the
/// dialog; leaving the game removes it). Returns at once; never closes by itself, nor by a tap outside.
void showVictory(QWidget* context, std::function<void()> onConfirm, const std::string& factionName);

/// The destruction of the player's faction by `conqueror`; the button calls `onReturn`. Like the victory.
void showGameOver(QWidget* context, const Officer& conqueror, std::function<void()> onReturn,
                  const std::string& factionName);

}  // namespace th::game_end_dialogs
