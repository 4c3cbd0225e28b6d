#pragma once

#include <string>

#include "models/city.hpp"

namespace th {

class GameState;

/// The name the current locale shows for a stored (simplified-Chinese) name of a faction, officer or
/// city, looked up in that order; the text itself when no record bears it. Events and records keep the
/// stored name, so every screen shows names by this one rule.
std::string shownName(const GameState& state, const std::string& storedName);

/// The city type's label for the current locale; the stored type name for a type without one.
std::string cityTypeLabel(const City& city);

}  // namespace th
