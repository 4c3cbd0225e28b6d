#include "widgets/dialogs/app_game_dialogs.hpp"

#include <spdlog/spdlog.h>

namespace th {

// Until the diplomacy and notice dialogs exist these open nothing; requests answer none.

void AppGameDialogs::showVictory(QWidget*, std::function<void()>, const std::string& factionName) {
    spdlog::warn("[GameDialogs] victory dialog not available ({})", factionName);
}

void AppGameDialogs::showGameOver(QWidget*, const Officer&, std::function<void()>, const std::string& factionName) {
    spdlog::warn("[GameDialogs] game-over dialog not available ({})", factionName);
}

async::Task<void> AppGameDialogs::showWarNotification(QWidget*, const std::string& firstName,
                                                      const std::string& secondName, bool, std::function<void()>,
                                                      const std::string&) {
    spdlog::warn("[GameDialogs] war notification not available ({} / {})", firstName, secondName);
    co_return;
}

async::Task<std::optional<bool>> AppGameDialogs::showWarRequest(QWidget*, const std::string& factionName,
                                                                std::function<bool()>) {
    spdlog::warn("[GameDialogs] war request not available ({})", factionName);
    co_return std::nullopt;
}

async::Task<std::optional<bool>> AppGameDialogs::showPeaceRequest(QWidget*, const std::string& firstName,
                                                                  const std::string& secondName,
                                                                  std::function<bool()>, const std::string&) {
    spdlog::warn("[GameDialogs] peace request not available ({} / {})", firstName, secondName);
    co_return std::nullopt;
}

async::Task<void> AppGameDialogs::showOfficerRecruitment(QWidget*, const OfficerRecruitmentEvent&) {
    spdlog::warn("[GameDialogs] recruitment notice not available");
    co_return;
}

async::Task<void> AppGameDialogs::showFactionMenu(QWidget*, FactionMenuRequest request) {
    spdlog::warn("[GameDialogs] faction menu not available ({})", request.targetFaction.name);
    co_return;
}

}  // namespace th
