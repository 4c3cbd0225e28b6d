/*
 * Defines the constructor, the destructor and the system members of AppGameDialogs. Each member
 * forwards its arguments to the matching system_dialogs function and returns its result unchanged;
 * showInfo returns nothing.
 */
#include "widgets/dialogs/app_game_dialogs.hpp"

#include "widgets/dialogs/system_dialogs.hpp"

namespace th {

// Defaulted out of line, so both are emitted in this one file.
AppGameDialogs::AppGameDialogs() = default;
AppGameDialogs::~AppGameDialogs() = default;

async::Task<std::optional<bool>> AppGameDialogs::showExitConfirm(QWidget* context) {
    return system_dialogs::showExitConfirm(context);
}

async::Task<std::optional<WindowCloseAction>> AppGameDialogs::showWindowCloseConfirm(QWidget* context) {
    return system_dialogs::showWindowCloseConfirm(context);
}

async::Task<void> AppGameDialogs::showSettings(QWidget* context, SettingsDialogRequest request) {
    // The settings request is moved into the dialog.
    return system_dialogs::showSettings(context, std::move(request));
}

async::Task<std::optional<GameSaveMetadata>> AppGameDialogs::showSaveList(QWidget* context,
                                                                          std::vector<GameSaveMetadata> saves) {
    // The list of saves is moved rather than copied into the dialog.
    return system_dialogs::showSaveList(context, std::move(saves));
}

async::Task<std::optional<bool>> AppGameDialogs::showLoadGameConfirm(QWidget* context) {
    return system_dialogs::showLoadGameConfirm(context);
}

void AppGameDialogs::showInfo(QWidget* context, const std::string& message, const std::string& title) {
    system_dialogs::showInfo(context, message, title);
}

QPointer<QWidget> AppGameDialogs::showLoading(QWidget* context, const std::string& message) {
    // The guarded pointer to the loading widget is handed straight back to the caller.
    return system_dialogs::showLoading(context, message);
}

async::Task<std::optional<bool>> AppGameDialogs::showRetireConfirm(QWidget* context, const std::string& capitalName,
                                                                   const std::string& cityName,
                                                                   const std::string& officerName,
                                                                   const std::string& routeText) {
    // The four texts pass through by reference in the order the signature gives them.
    return system_dialogs::showRetireConfirm(context, capitalName, cityName, officerName, routeText);
}

}  // namespace th
