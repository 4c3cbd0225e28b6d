/*
 * Defines the officer members of AppGameDialogs, which forward to OfficerMenuDialog and return
 * nothing.
 */
#include "widgets/dialogs/app_game_dialogs.hpp"

#include "widgets/dialogs/officer_menu_dialog.hpp"

namespace th {

void AppGameDialogs::showOfficerMenu(QWidget* context, OfficerMenuCallbacks callbacks, const Faction& playerFaction,
                                     std::shared_ptr<GameState> gameState, const Officer& officer,
                                     const OfficerState& state, std::shared_ptr<GameTimeService> timeService) {
    // OfficerMenuDialog::show takes the callbacks first, before the context, unlike this method's
    // own order.
    OfficerMenuDialog::show(std::move(callbacks), context, playerFaction, std::move(gameState), officer, state,
                            std::move(timeService));
}

void AppGameDialogs::showOfficerDetails(QWidget* context, const Officer& officer, const OfficerState& state,
                                        std::shared_ptr<GameTimeService> timeService) {
    // Only the timing service is moved; officer and state pass by reference.
    OfficerMenuDialog::showOfficerDetails(context, officer, state, std::move(timeService));
}

}  // namespace th
