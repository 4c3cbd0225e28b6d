#pragma once

#include <QWidget>

#include <memory>

#include "app/game_dialogs.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"

namespace th {

class GameState;
class GameTimeService;

/// The command menu for one officer of the player's faction, with the orders its entries give and the
/// captured-officer menu for a prisoner. Static operations only.
class OfficerMenuDialog {
public:
    OfficerMenuDialog() = delete;

    /// Holds the pause reason "officer_menu" and opens the menu (or, for a prisoner, the captured-officer
    /// menu) on the navigator that holds `context`; returns at once. The reason is released when the
    /// menu closes, by an entry, its close button or a tap outside.
    static void show(OfficerMenuCallbacks callbacks, QWidget* context, const Faction& faction,
                     std::shared_ptr<GameState> gameState, const Officer& officer, const OfficerState& officerState,
                     std::shared_ptr<GameTimeService> timeService);

    /// The read-only officer details, holding the pause reason "officer_detail" while they are open;
    /// returns at once.
    static void showOfficerDetails(QWidget* context, const Officer& officer, const OfficerState& officerState,
                                   std::shared_ptr<GameTimeService> timeService);
};

}  // namespace th
