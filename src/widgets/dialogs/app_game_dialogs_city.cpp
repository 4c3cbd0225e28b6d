#include "widgets/dialogs/app_game_dialogs.hpp"

#include <spdlog/spdlog.h>

namespace th {

// Until the city and march dialogs exist these open nothing and answer none.

async::Task<void> AppGameDialogs::showCityDetail(QWidget*, CityDetailRequest request) {
    spdlog::warn("[GameDialogs] city detail not available ({})", request.city.nameSimp);
    co_return;
}

async::Task<std::optional<MarchConfirmAction>> AppGameDialogs::showMarchConfirmation(QWidget*,
                                                                                    MarchConfirmationRequest) {
    spdlog::warn("[GameDialogs] march confirmation not available");
    co_return std::nullopt;
}

async::Task<void> AppGameDialogs::showCityActionMenu(QWidget*, CityActionMenuRequest request) {
    spdlog::warn("[GameDialogs] city action menu not available ({})", request.city.nameSimp);
    co_return;
}

async::Task<void> AppGameDialogs::showCityCivilAppointment(QWidget*, const City& city, const CityState&, int,
                                                           std::shared_ptr<GameState>,
                                                           std::function<void(const Officer&)>) {
    spdlog::warn("[GameDialogs] civil appointment not available ({})", city.nameSimp);
    co_return;
}

}  // namespace th
