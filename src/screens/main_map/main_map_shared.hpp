#pragma once

// Pieces the map screen's order files share.

#include <optional>
#include <string>

#include "models/game_state.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th::main_map_shared {

inline const QuickMessageOptions kWarning{.icon = "warning", .backgroundColor = QColor::fromRgba(0xDDFF9800)};
inline const QuickMessageOptions kError{.icon = "error", .backgroundColor = QColor::fromRgba(0xDDD32F2F)};

/// The first city bearing the capital's name; none when no city does. An army is never sent to a
/// city merely because it comes first.
inline std::optional<City> capitalNamed(const GameState& s, const std::string& capital) {
    if (capital.empty()) return std::nullopt;
    for (const auto& [idx, city] : s.cities)
        if (city.nameSimp == capital) return city;
    return std::nullopt;
}

}  // namespace th::main_map_shared
