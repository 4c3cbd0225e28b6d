#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/window_control.hpp"
#include "async/event_loop.hpp"
#include "async/task.hpp"
#include "events/game_event_bus.hpp"
#include "events/officer_events.hpp"
#include "models/city_state.hpp"
#include "models/city.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "screens/background_pause.hpp"
#include "screens/main_map/main_map_saves.hpp"
#include "screens/main_map/main_map_tutorial.hpp"
#include "screens/main_map/war_dialog_queue.hpp"
#include "services/march_target_selection.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "services/tutorial_service.hpp"
#include "utils/vec2.hpp"

class QLabel;
class QPushButton;

namespace th {

class ArmyComponent;
class AudioManager;
class BattleMarchController;
class CityMapGame;
class FactionDetailOverlay;
class GameNotificationPanel;
class GameState;
class GameTimeService;
class MapViewWidget;
class MiniMapOverlay;
class Navigator;
struct OfficerMenuCallbacks;
class TutorialOverlay;
struct QuickMessageOptions;

namespace main_map {
class DateChip;
class LoadingVeil;
class MarchBanner;
class ErrorView;
class SidePanelHost;
class SidePanelList;
}  // namespace main_map

/// The in-game screen: it hosts the map of one running game from the moment a game opens until the
/// player leaves it, loads another save or closes the window. It turns the game's events into dialogs,
/// toasts and notifications, and the player's taps into orders. It keeps no service: every use looks
/// the service up in the registry, so nothing of one game reaches the next.
class MainMapPage : public QWidget, public WindowListener {
    Q_OBJECT
public:
    /// Which side panel is open.
    enum class SidePanel { none, factions, cities, officers };

    static constexpr int64_t kLoadTimeoutMs = 5000;
    static constexpr int64_t kLateRestoreDelayMs = 500;
    static constexpr int64_t kWatchdogPeriodMs = 2000;
    static constexpr int64_t kMapDragReleaseMs = 2000;
    /// The watchdog rebuilds the map view at most this often.
    static constexpr int64_t kMapRebuildIntervalS = 10;

    explicit MainMapPage(std::shared_ptr<GameState> gameState, QWidget* parent = nullptr);
    ~MainMapPage() override;

    const std::shared_ptr<GameState>& gameState() const { return m_gameState; }
    const std::shared_ptr<CityMapGame>& mapGame() const { return m_mapGame; }
    /// The view that hosts the map game now (the watchdog may replace it).
    MapViewWidget* mapView() const;

    bool servicesReady() const { return m_servicesReady; }
    bool isLoading() const { return m_isLoading; }
    /// The screen is leaving: set synchronously by the first leave step, never cleared.
    bool isLeaving() const { return m_isDisposed; }
    bool engineStalled() const { return m_engineStalled; }
    bool isMarchSelectionMode() const { return m_marchSelection.active(); }
    bool isReroutingMarch() const { return m_marchSelection.isRerouting(); }
    const std::optional<Officer>& marchOfficer() const { return m_marchSelection.officer(); }
    SidePanel activeSidePanel() const { return m_activeSidePanel; }
    int cityChangeVersion() const { return m_cityChangeVersion; }
    int dailyUpdateVersion() const { return m_dailyUpdateVersion; }
    /// The tutorial's steps drawn above the screen; null without a tutorial service.
    TutorialOverlay* tutorialOverlay() const { return m_tutorialOverlay; }
    /// Dialog jobs waiting in the serial queue (the running one excluded).
    std::size_t queuedDialogJobs() const { return m_dialogQueue.size(); }

    // Orders and flows the dialogs and panels call back into.
    /// Leaves the game for the title screen (victory, game over, exit confirmation).
    async::Task<void> exitToTitle();
    /// Asks whether to leave the game and leaves on yes.
    async::Task<void> confirmExit();
    /// Saves the running game; true when the save was written.
    async::Task<bool> saveGame();
    /// Lists, chooses, confirms and loads a save in place of the running game.
    async::Task<void> loadGame();
    /// The first step of loading another game: the screen leaves (its timers, subscriptions and tutorial
    /// stop, the toasts clear) before the old game's services are replaced.
    void leaveForLoad();
    void showSettingsDialog();
    /// Puts the screen into march-target selection for the officer.
    void onOfficerMarchOrder(const Officer& officer, const OfficerState& state);
    void cancelMarchSelection();
    void onMapDrag();
    /// After an order changed the game state: the overlays rebuild.
    void refreshGameUI();
    void toggleSidePanel(SidePanel panel);
    void closeSidePanel();
    /// Centres the camera on the officer's army where it stands now.
    void centerOnOfficerRealTimePosition(int officerId);
    /// What the officer menu calls back into, for army taps and the officer panel alike.
    OfficerMenuCallbacks officerMenuCallbacks();

    // City and faction actions of the side panels (main_map_actions.cpp).
    void showCityActionMenu(const City& city, const CityState& cityState);
    void showCityCivilAppointmentDialog(const City& city, const CityState& cityState);
    void dismissCivilOfficerInCity(const City& city);
    void centerOnCity(const City& city);
    /// The faction menu of a faction panel row; completes when the menu has closed.
    async::Task<void> onFactionTapped(Faction faction);

    // Retiring an army to its capital (main_map_retire.cpp); completes when the flow no longer
    // waits for the player.
    async::Task<void> onOfficerReturnToCapital(Officer officer, OfficerState state);

    // What the map game calls (public for the map's callbacks and for tests).
    void showCityDetail(const City& city);
    void showArmyOfficerMenu(const std::shared_ptr<ArmyComponent>& army);
    /// A new state of the application: hidden or suspended takes the map's hold on the game (see
    /// BackgroundPause); active gives it back and wakes the map's engine.
    void onAppLifecycleChanged(Qt::ApplicationState state);
    /// One tick of the engine watchdog.
    void engineWatchdogTick();

    // WindowListener
    void onWindowClose() override;
    /// Desktop systems report no hidden application for a minimised window: it counts as one here.
    void onWindowMinimize() override { onAppLifecycleChanged(Qt::ApplicationHidden); }
    void onWindowRestore() override { onAppLifecycleChanged(Qt::ApplicationActive); }

signals:
    /// The screen's layers changed (selection, loading, panels).
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Life cycle (main_map_page.cpp).
    bool checkServicesRegistered() const;
    void start();
    void onGameReady();
    void onLoadTimeout();
    void startEngineWatchdog();
    async::Task<void> restoreArmies();
    void initTutorial();
    void onVictory();
    void onPlayerFactionDestroyed(const Faction& faction, const std::optional<Officer>& conqueror);
    async::Task<void> handleWindowClose();
    async::Task<void> cleanupBeforeWindowClose();
    void disposeScreen();
    bool alive() const { return !m_isDisposed; }
    Navigator* navigator() const;
    /// The widget dialogs open on (the root navigator holds it).
    QWidget* dialogContext() { return this; }
    // Pause reasons of the running game's clock (none registered: nothing).
    static void addPause(const std::string& reason);
    static void removePause(const std::string& reason);
    static void clearPause(const std::string& reason);
    void toast(const std::string& text, const QuickMessageOptions& options);
    void setMapViewKey();

    // Events and the serial dialog queue (main_map_events.cpp).
    void setupEventSubscriptions();
    void cancelEventSubscriptions();
    void enqueueWarDialog(WarDialogQueue::Job job);
    void processAIMarchRequests();
    void handleDailyUpdate(const AiDailyUpdateEvent& event);
    async::Task<void> warNotificationJob(WarNotificationEvent event);
    async::Task<void> warRequestJob(int factionId, std::string factionName, std::function<void(bool)> reply);
    async::Task<void> peaceRequestJob(int requesterId, int targetId, std::string requesterName, std::string targetName,
                                      std::function<void(bool)> reply);
    async::Task<void> jointWarRequestJob(std::string requesterName, std::string targetName, std::string enemyName,
                                         std::function<void(bool)> reply);
    async::Task<void> showRecruitment(OfficerRecruitmentEvent record);
    std::string playerName() const;

    // Layout (main_map_layout.cpp).
    void buildLayers();
    void rebuild();
    void layoutLayers();
    void retranslate();
    void onDateChipTapped();

    // Corner overlays: the faction summary and the notification card (main_map_overlays.cpp).
    void buildOverlays();
    void refreshOverlays();
    void layoutOverlays();
    /// Rebuilds the faction summary from the game state (daily update, refresh, tutorial step).
    void refreshFactionDetail();

    // Side panels (side_panel_host.cpp).
    void syncSidePanel();
    /// The open side panel's title and list in the current locale.
    void retranslateSidePanel();
    main_map::SidePanelList* buildSidePanelList(SidePanel panel);

    // Taps and march orders (main_map_orders.cpp).
    async::Task<void> showCityDetailFlow(City city);
    async::Task<void> selectMarchTarget(City target);
    async::Task<void> confirmMarch(Officer officer, OfficerState state, City origin, City target,
                                   std::vector<int> path, int marchingFactionId, bool reroute);
    std::shared_ptr<BattleMarchController> battleMarchController() const;

    std::shared_ptr<GameState> m_gameState;
    std::shared_ptr<CityMapGame> m_mapGame;
    QPointer<MapViewWidget> m_mapView;
    bool m_isLoading = true;
    bool m_servicesReady = true;
    SidePanel m_activeSidePanel = SidePanel::none;
    QPointer<main_map::SidePanelHost> m_sidePanel;
    async::Timer m_mapDragTimer;
    async::Timer m_engineWatchdogTimer;
    async::Timer m_loadTimeoutTimer;
    async::Timer m_lateRestoreTimer;
    std::optional<async::WallTime> m_lastMapRebuildTime;
    bool m_engineStalled = false;
    MarchTargetSelection m_marchSelection;
    bool m_isDisposed = false;
    bool m_windowCloseRunning = false;
    bool m_started = false;
    bool m_windowListening = false;
    WarDialogQueue m_dialogQueue{[this] { return !m_isDisposed; }};
    std::vector<EventSubscription> m_subscriptions;
    bool m_subscriptionsInitialized = false;
    int m_cityChangeVersion = 0;
    int m_dailyUpdateVersion = 0;
    MainMapTutorial m_tutorial;
    MainMapSaves m_saves{this};
    QMetaObject::Connection m_appStateConnection;
    /// The map's hold on the game while the window is out of sight. Not started: the life-cycle handler
    /// takes and gives it back, so the window's notices and the application's state count as one hold,
    /// and none is taken before the map has started or once it leaves.
    BackgroundPause m_backgroundPause;
    QPointer<Navigator> m_filteredNavigator;

    // Mini-map (mini_map_layer.cpp): built with the layers, given fresh lists at every rebuild, every
    // city capture and every tutorial step.
    void buildMiniMap();
    void refreshMiniMap();
    QPointer<MiniMapOverlay> m_miniMap;

    // Layers.
    QPointer<main_map::ErrorView> m_errorView;
    QPointer<main_map::LoadingVeil> m_veil;
    QPointer<main_map::MarchBanner> m_banner;
    QPointer<QWidget> m_topBar;
    QPointer<main_map::DateChip> m_dateChip;
    QPointer<QPushButton> m_settingsButton;
    std::vector<QPointer<QPushButton>> m_panelButtons;
    QPointer<QWidget> m_scrim;
    // Corner overlays.
    QPointer<FactionDetailOverlay> m_factionDetail;
    QPointer<GameNotificationPanel> m_notificationPanel;

    // Tutorial: owned by the screen as its child.
    TutorialOverlay* m_tutorialOverlay = nullptr;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
