#pragma once

#include <string>

class QWidget;

#include "services/game_save.hpp"
#include "services/game_save_service.hpp"

namespace th {

/// The toast for a listed save that could not be loaded: which save, and why, in the current language.
std::string saveLoadFailureText(const GameSaveMetadata& save, SaveLoadFailure failure);

/// Shows that text over `context` in the error toast every refused load uses.
void showSaveLoadFailure(QWidget* context, const GameSaveMetadata& save, SaveLoadFailure failure);

}  // namespace th
