#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task.hpp"
#include "i18n/locale_text.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "services/game_save.hpp"
#include "services/officer_recruitment_manager.hpp"

namespace th {

class AudioManager;
class GameState;
class GameTimeService;
class PathFindingService;

/// The answer of the march confirmation, in index order.
enum class MarchConfirmAction { cancel, attack, intercept, march, retire };

/// The answer of the window-close confirmation.
enum class WindowCloseAction { saveAndExit, exitWithoutSave, cancel };

/// The callbacks through which the officer menu reaches its caller; each may be absent.
struct OfficerMenuCallbacks {
    std::function<void()> onCloseSidePanel;
    std::function<void(double x, double y)> onCenterOnPosition;
    std::function<void(int officerId)> onCenterOnOfficer;
    std::function<void(const Officer&, const OfficerState&)> onMarchOrder;
    std::function<void(const Officer&, const OfficerState&)> onReturnToCapital;
    std::function<void()> onRefresh;
};

/// What the march confirmation is opened with.
struct MarchConfirmationRequest {
    Officer officer;
    City fromCity;
    City toCity;
    std::vector<int> route;  ///< city indices
    std::shared_ptr<PathFindingService> pathFinding;
    int marchingFactionId = 0;
    std::vector<City> cities;
    bool isReroute = false;
    std::optional<int> targetFactionId;
    int playerFactionId = 0;
    bool canRetire = false;
    bool canIntercept = false;
};

/// What the city detail dialog is opened with.
struct CityDetailRequest {
    City city;
    CityState cityState;
    std::optional<Faction> owner;
    std::shared_ptr<GameState> gameState;
    std::shared_ptr<GameTimeService> timeService;
    std::function<void(const Officer&, const OfficerState&)> onMarchOrder;
    std::function<void(const Officer&, const OfficerState&)> onReturnToCapital;
    std::function<void()> onRefresh;
};

/// What the city action menu is opened with.
struct CityActionMenuRequest {
    City city;
    CityState cityState;
    std::shared_ptr<GameState> gameState;
    std::function<void()> onCivilAppointment;
    std::function<void()> onDismissCivilOfficer;
    std::function<void()> onLocate;
    std::function<void()> onRelocateCapital;
    Faction playerFaction;
};

/// What the faction menu is opened with.
struct FactionMenuRequest {
    int currentDay = 0;
    std::shared_ptr<GameState> gameState;
    std::function<void()> onLocateCapital;
    std::function<void(const Faction& enemy)> onRequestJointWar;
    std::function<void()> onRefresh;
    std::function<void(bool declareWar)> onWarStateChange;
    Faction playerFaction;
    Faction targetFaction;
};

/// What the settings dialog is opened with.
struct SettingsDialogRequest {
    bool aiControlEnabled = false;
    AudioManager* audioManager = nullptr;
    std::function<void(bool)> onAIToggle;
    std::function<void()> onExit;
    std::function<void()> onLoad;
    double currentSpeed = 1.0;
    std::function<void()> onSave;
    std::function<void(double)> onSpeedChanged;
    bool hasMapWorld = false;
};

/// The officer, city, diplomacy, notice and system dialogs, as the screens open them. Every dialog goes
/// onto the navigator that holds `context`. The dialog subsystems implement it; tests install a fake.
class GameDialogs {
public:
    virtual ~GameDialogs() = default;

    /// The installed dialogs (null until one is installed).
    static GameDialogs* instance();
    static void install(std::shared_ptr<GameDialogs> dialogs);

    // Officer and city command dialogs.
    virtual void showOfficerMenu(QWidget* context, OfficerMenuCallbacks callbacks, const Faction& playerFaction,
                                 std::shared_ptr<GameState> gameState, const Officer& officer,
                                 const OfficerState& state, std::shared_ptr<GameTimeService> timeService) = 0;
    virtual void showOfficerDetails(QWidget* context, const Officer& officer, const OfficerState& state,
                                    std::shared_ptr<GameTimeService> timeService) = 0;
    /// Completes when the city detail has closed.
    virtual async::Task<void> showCityDetail(QWidget* context, CityDetailRequest request) = 0;
    virtual async::Task<std::optional<MarchConfirmAction>> showMarchConfirmation(QWidget* context,
                                                                                MarchConfirmationRequest request) = 0;
    virtual async::Task<void> showCityActionMenu(QWidget* context, CityActionMenuRequest request) = 0;
    virtual async::Task<void> showCityCivilAppointment(QWidget* context, const City& city, const CityState& state,
                                                       int playerFactionId, std::shared_ptr<GameState> gameState,
                                                       std::function<void(const Officer&)> onSelect) = 0;

    // Diplomacy, notice and system dialogs.
    virtual void showVictory(QWidget* context, std::function<void()> onConfirm, const std::string& factionName) = 0;
    virtual void showGameOver(QWidget* context, const Officer& conqueror, std::function<void()> onReturn,
                              const std::string& factionName) = 0;
    virtual async::Task<std::optional<bool>> showExitConfirm(QWidget* context) = 0;
    virtual async::Task<std::optional<WindowCloseAction>> showWindowCloseConfirm(QWidget* context) = 0;
    virtual async::Task<void> showWarNotification(QWidget* context, const std::string& firstName,
                                                  const std::string& secondName, bool isDeclaration,
                                                  std::function<void()> onClose,
                                                  const std::string& playerFactionName) = 0;
    virtual async::Task<std::optional<bool>> showWarRequest(QWidget* context, const std::string& factionName,
                                                            std::function<bool()> timeoutAnswer) = 0;
    virtual async::Task<std::optional<bool>> showPeaceRequest(QWidget* context, const std::string& firstName,
                                                              const std::string& secondName,
                                                              std::function<bool()> timeoutAnswer,
                                                              const LiveText& prompt) = 0;
    /// The incoming joint-war request: its message, consequence line and main button text. While the
    /// computer plays the player's faction it answers false after 5 s. The texts are made again when the
    /// language changes. This default opens nothing.
    virtual async::Task<std::optional<bool>> showJointWarRequest(QWidget* context, const LiveText& message,
                                                                 const LiveText& consequence,
                                                                 const LiveText& agreeLabel) {
        (void)context, (void)message, (void)consequence, (void)agreeLabel;
        return async::ready(std::optional<bool>());
    }
    virtual async::Task<void> showOfficerRecruitment(QWidget* context, const OfficerRecruitmentEvent& event) = 0;
    virtual async::Task<void> showSettings(QWidget* context, SettingsDialogRequest request) = 0;
    virtual async::Task<std::optional<GameSaveMetadata>> showSaveList(QWidget* context,
                                                                      std::vector<GameSaveMetadata> saves) = 0;
    virtual async::Task<std::optional<bool>> showLoadGameConfirm(QWidget* context) = 0;
    virtual void showInfo(QWidget* context, const std::string& message, const std::string& title) = 0;
    /// Opens the loading dialog; whoever opened it closes it by removing the returned route content.
    virtual QPointer<QWidget> showLoading(QWidget* context, const std::string& message) = 0;
    virtual async::Task<std::optional<bool>> showRetireConfirm(QWidget* context, const std::string& capitalName,
                                                               const std::string& cityName,
                                                               const std::string& officerName,
                                                               const std::string& routeText) = 0;
    virtual async::Task<void> showFactionMenu(QWidget* context, FactionMenuRequest request) = 0;
};

}  // namespace th
