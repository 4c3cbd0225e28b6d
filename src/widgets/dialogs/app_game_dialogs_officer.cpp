#include "widgets/dialogs/app_game_dialogs.hpp"

#include <spdlog/spdlog.h>

namespace th {

// Until the officer dialogs exist these open nothing; the log says which one was asked for.

void AppGameDialogs::showOfficerMenu(QWidget*, OfficerMenuCallbacks, const Faction&, std::shared_ptr<GameState>,
                                     const Officer& officer, const OfficerState&, std::shared_ptr<GameTimeService>) {
    spdlog::warn("[GameDialogs] officer menu not available (officer {})", officer.id);
}

void AppGameDialogs::showOfficerDetails(QWidget*, const Officer& officer, const OfficerState&,
                                        std::shared_ptr<GameTimeService>) {
    spdlog::warn("[GameDialogs] officer details not available (officer {})", officer.id);
}

}  // namespace th
