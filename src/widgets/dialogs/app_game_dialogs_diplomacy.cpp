/*
 * Defines the diplomacy and notice members of AppGameDialogs. Each forwards to a free function of
 * one dialog's namespace: victory and game over return nothing and report back only through their
 * callbacks, while the war, peace and joint-war requests, the war notification, the recruitment
 * notice and the faction menu return that function's task unchanged.
 */
#include "widgets/dialogs/app_game_dialogs.hpp"

#include "widgets/dialogs/faction_menu_dialog.hpp"
#include "widgets/dialogs/game_end_dialogs.hpp"
#include "widgets/dialogs/recruitment_notice.hpp"
#include "widgets/dialogs/request_dialogs.hpp"
#include "widgets/dialogs/war_notification_dialog.hpp"

namespace th {

// The callback is moved into the dialog; factionName passes by reference.
void AppGameDialogs::showVictory(QWidget* context, std::function<void()> onConfirm, const std::string& factionName) {
    game_end_dialogs::showVictory(context, std::move(onConfirm), factionName);
}

void AppGameDialogs::showGameOver(QWidget* context, const Officer& conqueror, std::function<void()> onReturn,
                                  const std::string& factionName) {
    game_end_dialogs::showGameOver(context, conqueror, std::move(onReturn), factionName);
}

async::Task<void> AppGameDialogs::showWarNotification(QWidget* context, const std::string& firstName,
                                                      const std::string& secondName, bool isDeclaration,
                                                      std::function<void()> onClose,
                                                      const std::string& playerFactionName) {
    // onClose is moved, and both faction names and the declaration flag pass through in the same
    // order.
    return war_notification_dialog::show(context, firstName, secondName, isDeclaration, std::move(onClose),
                                         playerFactionName);
}

async::Task<std::optional<bool>> AppGameDialogs::showWarRequest(QWidget* context, const std::string& factionName,
                                                                std::function<bool()> timeoutAnswer) {
    // timeoutAnswer is moved, so this call no longer holds the function once it has been
    // forwarded.
    return request_dialogs::showWarRequest(context, factionName, std::move(timeoutAnswer));
}

async::Task<std::optional<bool>> AppGameDialogs::showPeaceRequest(QWidget* context, const std::string& firstName,
                                                                  const std::string& secondName,
                                                                  std::function<bool()> timeoutAnswer,
                                                                  const LiveText& prompt) {
    // The prompt LiveText passes through last, by reference, after the moved timeoutAnswer.
    return request_dialogs::showPeaceRequest(context, firstName, secondName, std::move(timeoutAnswer), prompt);
}

async::Task<std::optional<bool>> AppGameDialogs::showJointWarRequest(QWidget* context, const LiveText& message,
                                                                     const LiveText& consequence,
                                                                     const LiveText& agreeLabel) {
    // All three texts pass by const reference; this request takes no timeout answer.
    return request_dialogs::showJointWarRequest(context, message, consequence, agreeLabel);
}

async::Task<void> AppGameDialogs::showOfficerRecruitment(QWidget* context, const OfficerRecruitmentEvent& event) {
    // The event passes through by const reference.
    return recruitment_notice::show(context, event);
}

async::Task<void> AppGameDialogs::showFactionMenu(QWidget* context, FactionMenuRequest request) {
    // The request is moved into the faction menu.
    return faction_menu::show(context, std::move(request));
}

}  // namespace th
