#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/game_dialogs.hpp"
#include "async/task.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/faction.hpp"

namespace th {

class GameState;

/// The city action menu of one of the player's cities: locate it, move the capital there (after a
/// confirmation), and appoint or dismiss its civil officer. Every command is a callback that runs after
/// the menu has closed; the menu changes nothing itself.
class CityActionMenuDialog {
public:
    /// Whether the capital may move to the city, and why not (in the current locale).
    struct RelocationCheck {
        bool allowed = false;
        std::string reason;
    };

    /// Shows the menu on the navigator that holds `context` (a tap outside closes it); completes when the
    /// menu has closed. Without a navigator it completes at once.
    static async::Task<void> show(QWidget* context, CityActionMenuRequest request);

    /// The faction's capital text names the city.
    static bool isCurrentCapital(const City& city, const Faction& faction);
    /// The first city of the game named by the faction's capital text, with its state.
    static std::pair<std::optional<City>, std::optional<CityState>> capitalCityAndState(const Faction& faction,
                                                                                       const GameState& gameState);
    static RelocationCheck canRelocateCapital(const City& city, const CityState& cityState, const Faction& faction,
                                              const GameState& gameState);
    /// The localized names of the city's civil officers that have a record, in the game state's order.
    static std::vector<std::string> civilOfficerNames(const CityState& cityState, const GameState& gameState);
};

}  // namespace th
