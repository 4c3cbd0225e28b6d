/*
 * Declares the concrete dialog service. Each method overrides one of GameDialogs' and, in the
 * source files, only forwards its arguments to the function that opens the dialog, returning that
 * function's task, pointer or nothing unchanged.
 */
#pragma once

#include "app/game_dialogs.hpp"

namespace th {

/// The program's dialog service. Its methods are defined beside the dialogs they open, one source file
/// per family: officer (app_game_dialogs_officer.cpp), city and march (..._city.cpp), diplomacy and
/// notices (..._diplomacy.cpp), system (..._system.cpp).
class AppGameDialogs final : public GameDialogs {
public:
    // Both are defined out of line, as defaults in the system source file.
    AppGameDialogs();
    ~AppGameDialogs() override;

    // Returns nothing; the choices made in this menu can reach the caller only through the
    // callbacks.
    void showOfficerMenu(QWidget* context, OfficerMenuCallbacks callbacks, const Faction& playerFaction,
                         std::shared_ptr<GameState> gameState, const Officer& officer, const OfficerState& state,
                         std::shared_ptr<GameTimeService> timeService) override;
    void showOfficerDetails(QWidget* context, const Officer& officer, const OfficerState& state,
                            std::shared_ptr<GameTimeService> timeService) override;

    // The request is taken by value, so the definition can move it into the dialog.
    async::Task<void> showCityDetail(QWidget* context, CityDetailRequest request) override;
    // The task's result is the optional action that the march dialog returns.
    async::Task<std::optional<MarchConfirmAction>> showMarchConfirmation(QWidget* context,
                                                                        MarchConfirmationRequest request) override;
    async::Task<void> showCityActionMenu(QWidget* context, CityActionMenuRequest request) override;
    // gameState is a shared pointer taken by value, so the definition can move it on, while city
    // and state are passed through as references.
    async::Task<void> showCityCivilAppointment(QWidget* context, const City& city, const CityState& state,
                                               int playerFactionId, std::shared_ptr<GameState> gameState,
                                               std::function<void(const Officer&)> onSelect) override;

    // Returns void, so the only way back to the caller in this signature is onConfirm;
    // showGameOver is the same with onReturn.
    void showVictory(QWidget* context, std::function<void()> onConfirm, const std::string& factionName) override;
    void showGameOver(QWidget* context, const Officer& conqueror, std::function<void()> onReturn,
                      const std::string& factionName) override;
    async::Task<void> showWarNotification(QWidget* context, const std::string& firstName,
                                          const std::string& secondName, bool isDeclaration,
                                          std::function<void()> onClose,
                                          const std::string& playerFactionName) override;
    // timeoutAnswer is a function rather than a fixed bool, so its value is computed only when the
    // dialog calls it.
    async::Task<std::optional<bool>> showWarRequest(QWidget* context, const std::string& factionName,
                                                    std::function<bool()> timeoutAnswer) override;
    async::Task<std::optional<bool>> showPeaceRequest(QWidget* context, const std::string& firstName,
                                                      const std::string& secondName,
                                                      std::function<bool()> timeoutAnswer,
                                                      const LiveText& prompt) override;
    // Every part of the prompt is a LiveText taken by const reference and passed straight through.
    async::Task<std::optional<bool>> showJointWarRequest(QWidget* context, const LiveText& message,
                                                         const LiveText& consequence,
                                                         const LiveText& agreeLabel) override;
    async::Task<void> showOfficerRecruitment(QWidget* context, const OfficerRecruitmentEvent& event) override;
    async::Task<void> showFactionMenu(QWidget* context, FactionMenuRequest request) override;

    async::Task<std::optional<bool>> showExitConfirm(QWidget* context) override;
    async::Task<std::optional<WindowCloseAction>> showWindowCloseConfirm(QWidget* context) override;
    async::Task<void> showSettings(QWidget* context, SettingsDialogRequest request) override;
    // The saves vector is taken by value, so the definition can move it into the list dialog; the
    // result is the chosen entry, if any.
    async::Task<std::optional<GameSaveMetadata>> showSaveList(QWidget* context,
                                                              std::vector<GameSaveMetadata> saves) override;
    async::Task<std::optional<bool>> showLoadGameConfirm(QWidget* context) override;
    void showInfo(QWidget* context, const std::string& message, const std::string& title) override;
    // A QPointer becomes null when the widget it points to is deleted, so a caller holding it can
    // tell whether the loading widget still exists.
    QPointer<QWidget> showLoading(QWidget* context, const std::string& message) override;
    async::Task<std::optional<bool>> showRetireConfirm(QWidget* context, const std::string& capitalName,
                                                       const std::string& cityName, const std::string& officerName,
                                                       const std::string& routeText) override;
};

}  // namespace th
