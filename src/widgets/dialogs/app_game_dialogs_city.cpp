/*
 * Defines the city and march members of AppGameDialogs. Each forwards its arguments to the
 * matching dialog's static show and returns that dialog's task as its own.
 */
#include "widgets/dialogs/app_game_dialogs.hpp"

#include "widgets/dialogs/city_action_menu.hpp"
#include "widgets/dialogs/city_detail_dialog.hpp"
#include "widgets/dialogs/civil_appointment_dialog.hpp"
#include "widgets/dialogs/march_confirmation_dialog.hpp"

namespace th {

// request is owned here as a by-value parameter, so it is moved into the dialog instead of copied.
async::Task<void> AppGameDialogs::showCityDetail(QWidget* context, CityDetailRequest request) {
    return CityDetailDialog::show(context, std::move(request));
}

async::Task<std::optional<MarchConfirmAction>> AppGameDialogs::showMarchConfirmation(
    QWidget* context, MarchConfirmationRequest request) {
    return MarchConfirmationDialog::show(context, std::move(request));
}

async::Task<void> AppGameDialogs::showCityActionMenu(QWidget* context, CityActionMenuRequest request) {
    return CityActionMenuDialog::show(context, std::move(request));
}

async::Task<void> AppGameDialogs::showCityCivilAppointment(QWidget* context, const City& city, const CityState& state,
                                                           int playerFactionId, std::shared_ptr<GameState> gameState,
                                                           std::function<void(const Officer&)> onSelect) {
    // The arguments keep the service's order; gameState and onSelect are moved, and the city and
    // state references pass straight through.
    return CityCivilAppointmentDialog::show(context, city, state, playerFactionId, std::move(gameState),
                                            std::move(onSelect));
}

}  // namespace th
