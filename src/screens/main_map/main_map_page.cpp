// The main map screen's life: start, ready step and load timeout, engine watchdog, victory and game
// over, application life cycle, window close, exit to the title and disposal.
#include "screens/main_map/main_map_page.hpp"

#include <QGuiApplication>
#include <QKeyEvent>

#include <chrono>

#include "app/app_platform.hpp"
#include "app/game_dialogs.hpp"
#include "app/navigator.hpp"
#include "audio/audio_manager.hpp"
#include "core/battle_march_controller.hpp"
#include "core/game_controller.hpp"
#include "events/service_registry.hpp"
#include "game/city_map_game.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"
#include "screens/game_start.hpp"
#include "screens/main_map/main_map_widgets.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/diplomacy_manager.hpp"
#include "services/game_notification_service.hpp"
#include "services/game_time_service.hpp"
#include "utils/app_logger.hpp"
#include "widgets/map_view_widget.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

/// Screens that hold the window's close prevention and the wake lock: a load builds the next screen
/// before the old one is gone, so the last one to leave turns both off.
int& closeGuards() {
    // A count shared by every MainMapPage instance: start raises it and disposeScreen lowers it.
    // With an old screen (1) and a newly built one (2), disposing the old screen brings it back to
    // 1 and both guards stay on.
    static int count = 0;
    return count;
}

/// Whole seconds from `from` to `to`, truncated toward zero.
int64_t wholeSeconds(async::WallTime from, async::WallTime to) {
    // For example, 2.9 s gives 2 and -1.5 s gives -1.
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

}  // namespace

// start runs before buildLayers, so the service check, the map game and its callbacks all exist
// before any layer is built.
MainMapPage::MainMapPage(std::shared_ptr<GameState> gameState, QWidget* parent)
    : QWidget(parent), m_gameState(std::move(gameState)) {
    setObjectName("mainMapPage");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, main_map::kScreenBackground);
    setPalette(pal);
    start();
    buildLayers();
}

// The shared alive flag is cleared before teardown, so anything holding that flag sees the page as
// gone while disposal is still running.
MainMapPage::~MainMapPage() {
    *m_alive = false;
    disposeScreen();
}

MapViewWidget* MainMapPage::mapView() const { return m_mapView; }

Navigator* MainMapPage::navigator() const { return Navigator::of(this); }

// These pause helpers do nothing when GameTimeService is not registered.
void MainMapPage::addPause(const std::string& reason) {
    if (auto clock = serviceRegistry().find<GameTimeService>()) clock->addPauseReason(reason);
}
void MainMapPage::removePause(const std::string& reason) {
    if (auto clock = serviceRegistry().find<GameTimeService>()) clock->removePauseReason(reason);
}
void MainMapPage::clearPause(const std::string& reason) {
    if (auto clock = serviceRegistry().find<GameTimeService>()) clock->clearPauseReason(reason);
}

void MainMapPage::toast(const std::string& text, const QuickMessageOptions& options) {
    QuickMessageOverlay::show(this, QString::fromStdString(text), options);
}

// The map needs all six of these services; if any one is missing, start stops before it creates
// the map game.
bool MainMapPage::checkServicesRegistered() const {
    const auto& r = serviceRegistry();
    return r.isRegistered<GameTimeService>() && r.isRegistered<DiplomacyManager>() &&
           r.isRegistered<GameNotificationService>() && r.isRegistered<GameController>() &&
           r.isRegistered<GameEventBus>() && r.isRegistered<FactionAIManager>();
}

// The result is null both when no GameController is registered and when the controller has no
// march controller.
std::shared_ptr<BattleMarchController> MainMapPage::battleMarchController() const {
    auto controller = serviceRegistry().find<GameController>();
    return controller ? controller->battleMarchController() : nullptr;
}

// The lifecycle connection is made before the service check, so disposeScreen can always
// disconnect it. If the check fails, m_started stays false, which makes the lifecycle handler
// ignore events and makes a window close destroy the window directly.
void MainMapPage::start() {
    m_appStateConnection = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                   [this](Qt::ApplicationState s) { onAppLifecycleChanged(s); });
    if (!checkServicesRegistered()) {
        m_servicesReady = false;
        QPointer<MainMapPage> self(this);
        // After the first frame: the red message, then back to the first route.
        async::setTimeout(0, [self] {
            if (!self) return;
            self->toast(std::string(t().mainMap.serviceError),
                        {.icon = "error", .backgroundColor = QColor::fromRgba(0xDDD32F2F), .durationMs = 2000});
            if (auto* nav = self->navigator()) nav->popUntilFirst();
        });
        return;
    }
    if (auto* wc = AppPlatform::windowControl()) {
        wc->setWakeLock(true);
        wc->addListener(this);
        wc->setPreventClose(true);
        m_windowListening = true;
        // The counter is raised only together with m_windowListening, which disposeScreen checks
        // before it lowers the counter again.
        ++closeGuards();
    }
    const auto clock = serviceRegistry().getShared<GameTimeService>();
    m_mapGame = std::make_shared<CityMapGame>(m_gameState, clock, QString::fromStdString(AppPlatform::dataDir().string()));
    QPointer<MainMapPage> self(this);
    m_mapGame->onMapDrag = [self] {
        if (self) self->onMapDrag();
    };
    // The controller is bound to the map game before the game's callbacks are set and before
    // loading can complete.
    if (auto bmc = battleMarchController()) bmc->bindGame(m_mapGame);
    m_mapGame->onFieldBattleEncounter = [self](const std::shared_ptr<ArmyComponent>& a,
                                               const std::shared_ptr<ArmyComponent>& b) {
        if (!self || self->m_isDisposed) return;
        auto bmc = self->battleMarchController();
        if (!bmc) {
            logger().e("野战遭遇：游戏控制器未注册");
            return;
        }
        bmc->handleFieldBattle(a, b);
    };
    m_mapGame->onCityTapped = [self](const City& city) {
        if (self) self->showCityDetail(city);
    };
    m_mapGame->onArmyTapped = [self](const std::shared_ptr<ArmyComponent>& army) {
        if (self) self->showArmyOfficerMenu(army);
    };
    m_mapGame->onGameReady = [self] {
        if (self) self->onGameReady();
    };
    startEngineWatchdog();
    // If the game never reports that it is ready, onLoadTimeout ends the loading state after
    // kLoadTimeoutMs.
    m_loadTimeoutTimer = async::setTimeout(kLoadTimeoutMs, [self] {
        if (self) self->onLoadTimeout();
    });
    if (auto bmc = battleMarchController()) {
        bmc->onPlayerFactionDestroyed = [self](const Faction& f, const std::optional<Officer>& o) {
            if (self) self->onPlayerFactionDestroyed(f, o);
        };
        bmc->onVictory = [self] {
            if (self) self->onVictory();
        };
    }
    m_started = true;
    // A map that starts in a window out of sight (the introduction went on while it was minimised) is
    // paused from its first moment, as if it had been hidden after.
    if (auto* wc = AppPlatform::windowControl(); wc && wc->isOutOfSight()) m_backgroundPause.take();
    auto first = confirmExit();  // the first call sets up the subscriptions
}

// Throws when the map world is not loaded yet. The throw happens at the call itself, not at the
// await, which is why both callers create the task inside their try blocks.
async::Task<void> MainMapPage::restoreArmies() {
    if (!m_mapGame || !m_mapGame->cityMapWorld()) throw std::runtime_error("地图世界尚未加载");
    QPointer<MainMapPage> self(this);
    auto onArmyTap = [self](const std::shared_ptr<ArmyComponent>& army) {
        if (self) self->showArmyOfficerMenu(army);
    };
    // The controller is looked up when the arrival happens.
    auto onArrival = [](const Officer& officer, const OfficerState&, int reached,
                        std::optional<std::vector<int>> remaining, std::optional<int> previous) {
        auto controller = serviceRegistry().find<GameController>();
        if (!controller) return;
        controller->battleMarchController()->handleMarchArrival(officer, reached, previous, std::move(remaining));
    };
    return m_mapGame->cityMapWorld()->restoreMarchingArmies(onArmyTap, onArrival);
}

// Cancelling the load timeout here keeps onLoadTimeout from running after the game has become
// ready.
void MainMapPage::onGameReady() {
    if (m_isDisposed) return;
    m_loadTimeoutTimer.cancel();
    m_loadTimeoutTimer = {};
    // Self is passed in as a parameter rather than captured, because a coroutine lambda's captures
    // are gone once the temporary lambda object is destroyed, while its parameters live in the
    // coroutine frame.
    async::detach([](QPointer<MainMapPage> self) -> async::Task<void> {
        try {
            auto restore = self->restoreArmies();
            co_await restore;
        } catch (const std::exception& e) {
            logger().e("恢复行军部队失败", e);
        }
        // Loading ends and the tutorial starts even if restoring the marching armies failed,
        // because the failure is only logged.
        if (!self || self->m_isDisposed) co_return;
        self->m_isLoading = false;
        self->rebuild();
        if (auto audio = registeredAudioManager()) {
            async::detach(audio->playBgm(AudioManager::mapTrack));
            // Ready while out of sight: the track waits for the window, as the game does.
            if (self->m_backgroundPause.held()) async::detach(audio->pauseBgm());
        }
        self->initTutorial();
    }(QPointer<MainMapPage>(this)));
}

// Acts only while the map is still loading: it drops the loading state without a ready signal,
// then tries to restore the marching armies after kLateRestoreDelayMs.
void MainMapPage::onLoadTimeout() {
    if (!m_isLoading || m_isDisposed) return;
    m_isLoading = false;
    rebuild();
    QPointer<MainMapPage> self(this);
    m_lateRestoreTimer = async::setTimeout(kLateRestoreDelayMs, [self] {
        if (!self || self->m_isDisposed || !self->m_mapGame) return;
        async::detach([](QPointer<MainMapPage> self) -> async::Task<void> {
            try {
                auto restore = self->restoreArmies();
                co_await restore;
            } catch (const std::exception& e) {
                logger().e("恢复行军部队失败", e);
            }
        }(self));
    });
}

void MainMapPage::initTutorial() {
    QPointer<MainMapPage> self(this);
    m_tutorial.start({.live = [self] { return self && !self->m_isDisposed; },
                      .onStep =
                          [self] {
                              if (!self) return;
                              self->refreshMiniMap();
                              self->refreshFactionDetail();
                          },
                      .openOfficerPanel =
                          [self] {
                              // The city detail the previous step left open closes; the map route never does.
                              auto* nav = self->navigator();
                              // The top route is popped only when the navigator has at least one
                              // route and that top route is a dialog.
                              if (nav && nav->depth() > 0 && nav->isDialog(nav->depth() - 1)) nav->pop();
                              self->m_activeSidePanel = SidePanel::officers;
                              self->rebuild();
                              self->addPause("side_panel");
                          }});
}

void MainMapPage::onVictory() {
    if (m_isDisposed) return;
    addPause("victory");
    if (auto audio = registeredAudioManager()) async::detach(audio->playBgm(AudioManager::victoryTrack));
    // The player label is used when no faction is selected.
    std::string name(t().mainMap.player);
    if (auto faction = m_gameState->selectedFaction()) name = faction->displayName();
    QPointer<MainMapPage> self(this);
    if (auto* dialogs = GameDialogs::instance())
        dialogs->showVictory(dialogContext(), [self] {
            if (self) async::detach(self->exitToTitle());
        }, name);
}

void MainMapPage::onPlayerFactionDestroyed(const Faction& faction, const std::optional<Officer>& conqueror) {
    if (m_isDisposed) return;
    addPause("game_over");
    if (auto audio = registeredAudioManager()) async::detach(audio->playBgm(AudioManager::gameOverTrack));
    QPointer<MainMapPage> self(this);
    if (auto* dialogs = GameDialogs::instance())
        dialogs->showGameOver(dialogContext(), conqueror.value_or(Officer{}), [self] {
            if (self) async::detach(self->exitToTitle());
        }, localizedName(faction.name, faction.nameTrad, faction.nameJa));
}

void MainMapPage::startEngineWatchdog() {
    // Cancelling first keeps a repeated call from stacking a second interval timer.
    m_engineWatchdogTimer.cancel();
    QPointer<MainMapPage> self(this);
    m_engineWatchdogTimer = async::setInterval(kWatchdogPeriodMs, [self] {
        if (self) self->engineWatchdogTick();
    });
}

void MainMapPage::engineWatchdogTick() {
    if (m_isDisposed || !m_mapGame) return;
    auto clock = serviceRegistry().find<GameTimeService>();
    // Ticks are skipped while the clock is paused, unless a stall is already being held. The
    // "engine_stalled" reason itself pauses the clock, so without that exception the stall pause
    // could never be lifted.
    if (clock && clock->isPaused() && !m_engineStalled) return;
    const auto now = async::wallNow();
    const int64_t updateGap = wholeSeconds(m_mapGame->lastUpdateTime(), now);
    const int64_t renderGap = wholeSeconds(m_mapGame->lastRenderTime(), now);
    // A gap counts only above 2 whole seconds: an update 2.9 s ago truncates to 2 and is fine,
    // while one 3.1 s ago counts as a stall.
    const bool stalled = (m_mapView && m_mapView->isEnginePaused()) || updateGap > 2 || renderGap > 2;
    if (stalled) {
        // The stall reason is added once per stall, but the engine is resumed on every tick for as
        // long as the stall lasts.
        if (!m_engineStalled) {
            m_engineStalled = true;
            addPause("engine_stalled");
        }
        if (m_mapView) m_mapView->resumeEngine();
    } else if (m_engineStalled) {
        m_engineStalled = false;
        removePause("engine_stalled");
    }
    const int64_t worst = std::max(updateGap, renderGap);
    if (worst <= 4) return;
    // The map view is rebuilt only once either gap exceeds 4 s. Since gaps are truncated, the test
    // `<= kMapRebuildIntervalS - 1` allows a rebuild only after at least kMapRebuildIntervalS
    // whole seconds: with 10, a rebuild 9.9 s ago reads 9 and is skipped, while 10.2 s reads 10
    // and allows it.
    if (m_lastMapRebuildTime && wholeSeconds(*m_lastMapRebuildTime, now) <= kMapRebuildIntervalS - 1) return;
    m_lastMapRebuildTime = now;
    if (!m_isDisposed) setMapViewKey();
}

// Ignored before start has completed and after disposal; any state other than hidden, suspended or
// active changes nothing.
void MainMapPage::onAppLifecycleChanged(Qt::ApplicationState state) {
    if (!m_started || m_isDisposed) return;
    switch (state) {
        case Qt::ApplicationHidden:
        case Qt::ApplicationSuspended:
            m_backgroundPause.take();
            break;
        case Qt::ApplicationActive:
            m_backgroundPause.release();
            if (m_mapView) m_mapView->resumeEngine();
            break;
        default:
            break;
    }
}

void MainMapPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutLayers();
    // The engine is resumed after each resize, but only once start has completed, while the page
    // is live and a map view exists.
    if (m_started && !m_isDisposed && m_mapView) m_mapView->resumeEngine();
}

void MainMapPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Back on the navigator refuses to leave the game; it only ends the march-target selection.
    auto* nav = navigator();
    // The filter follows the page when its navigator changes, and it is taken off the old
    // navigator first.
    if (nav && nav != m_filteredNavigator) {
        if (m_filteredNavigator) m_filteredNavigator->removeEventFilter(this);
        nav->installEventFilter(this);
        m_filteredNavigator = nav;
    }
}

bool MainMapPage::eventFilter(QObject* watched, QEvent* event) {
    // Escape is swallowed whenever this page is the top route, even when no selection is active,
    // so it never pops the map route.
    if (watched == m_filteredNavigator && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_filteredNavigator->isTopRoute(this)) {
        if (m_marchSelection.active() && !m_isDisposed) cancelMarchSelection();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Before start or after disposal, the window is destroyed straight away instead of asking the
// question.
void MainMapPage::onWindowClose() {
    if (m_isDisposed || !m_started) {
        // Not from inside the close event that brought us here: a nested close is ignored.
        async::post([] {
            if (auto* wc = AppPlatform::windowControl()) wc->destroy();
        });
        return;
    }
    // Both the cancel and the failed-save paths reset this flag, so after either of them the next
    // close asks again.
    if (m_windowCloseRunning) return;  // the question is already open
    async::detach(handleWindowClose());
}

// Asks whether to close, save and exit, or cancel. With no dialog service, the answer stays empty
// and is handled like cancel.
async::Task<void> MainMapPage::handleWindowClose() {
    QPointer<MainMapPage> self(this);
    m_windowCloseRunning = true;
    addPause("window_close_dialog");
    std::optional<WindowCloseAction> answer;
    if (auto* dialogs = GameDialogs::instance()) {
        auto ask = dialogs->showWindowCloseConfirm(dialogContext());
        answer = co_await ask;
    }
    if (!self) co_return;
    auto* wc = AppPlatform::windowControl();
    if (self->m_isDisposed) {
        // Another leave step ran meanwhile: nothing of this game is left to keep.
        if (wc && answer && *answer != WindowCloseAction::cancel) wc->destroy();
        co_return;
    }
    if (!answer || *answer == WindowCloseAction::cancel) {
        self->m_windowCloseRunning = false;
        self->removePause("window_close_dialog");
        co_return;
    }
    // The window is hidden before saving, so the user does not see the game while it is being
    // saved and torn down.
    if (wc) wc->hide();
    if (*answer == WindowCloseAction::saveAndExit) {
        auto save = self->saveGame();
        const bool saved = co_await save;
        if (!self) co_return;
        // When the page was disposed during a failed save, it goes on to the cleanup, which then
        // returns at once, and the window is destroyed.
        if (!saved && !self->m_isDisposed) {
            // Closing now would lose the game: the window comes back with the failure message.
            if (wc) wc->show();
            self->m_windowCloseRunning = false;
            self->removePause("window_close_dialog");
            co_return;
        }
    }
    auto cleanup = self->cleanupBeforeWindowClose();
    co_await cleanup;
    if (wc) wc->destroy();
}

// m_isDisposed is set before any await, so a second leave step that starts meanwhile returns at
// once.
async::Task<void> MainMapPage::cleanupBeforeWindowClose() {
    if (m_isDisposed) co_return;
    m_isDisposed = true;
    QPointer<MainMapPage> self(this);
    m_mapDragTimer.cancel();
    m_mapDragTimer = {};
    m_tutorial.stop();
    if (auto audio = registeredAudioManager()) {
        auto stop = audio->stopBgm();
        co_await stop;
    }
    removePause("window_close_dialog");
    removePause("game_over");
    removePause("exit_game");
    QuickMessageOverlay::clear();
    if (self) self->cancelEventSubscriptions();
    // Here the stop of the game services is detached, not awaited, because the window is destroyed
    // right after this returns.
    async::detach(stopGameServices());
}

async::Task<void> MainMapPage::exitToTitle() {
    // The leaving flag is set before any wait, so a second tap or another leave step does nothing.
    if (m_isDisposed) co_return;
    m_isDisposed = true;
    QPointer<MainMapPage> self(this);
    m_mapDragTimer.cancel();
    m_mapDragTimer = {};
    // This pause holds the clock while the music and the services stop, and it is removed again
    // below.
    addPause("exit_game");
    cancelEventSubscriptions();
    if (auto audio = registeredAudioManager()) {
        auto stop = audio->stopBgm();
        // A failure to stop the music is only logged, so the exit still continues.
        try {
            co_await stop;
        } catch (const std::exception& e) {
            logger().w(std::string("停止音乐失败: ") + e.what());
        }
    }
    removePause("game_over");
    removePause("exit_game");
    QuickMessageOverlay::clear();
    auto dispose = stopGameServices();
    // The services are stopped and awaited before the navigator returns to the first route.
    co_await dispose;
    if (!self) co_return;
    if (auto* nav = self->navigator()) nav->popUntilFirst();
}

// Has two roles: its first call only sets up the event subscriptions and returns; every later call
// asks whether to leave the game.
async::Task<void> MainMapPage::confirmExit() {
    if (!m_subscriptionsInitialized) {
        m_subscriptionsInitialized = true;
        setupEventSubscriptions();
        co_return;
    }
    if (m_isDisposed) co_return;
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) co_return;
    QPointer<MainMapPage> self(this);
    auto ask = dialogs->showExitConfirm(dialogContext());
    const auto answer = co_await ask;
    // An empty or negative answer keeps the game running.
    if (!self || self->m_isDisposed || answer != true) co_return;
    async::detach(self->exitToTitle());
}

// Runs from the destructor. The timers are always cancelled here, but event subscriptions and game
// services are stopped only when the page is not yet disposed and start found all of its services
// registered.
void MainMapPage::disposeScreen() {
    if (m_appStateConnection) disconnect(m_appStateConnection);
    if (m_windowListening) {
        if (auto* wc = AppPlatform::windowControl()) {
            wc->removeListener(this);
            // The guards are switched off only when the last screen holding them leaves.
            if (--closeGuards() == 0) {
                wc->setPreventClose(false);
                wc->setWakeLock(false);
            }
        }
        m_windowListening = false;
    }
    if (m_filteredNavigator) m_filteredNavigator->removeEventFilter(this);
    m_engineWatchdogTimer.cancel();
    m_loadTimeoutTimer.cancel();
    m_lateRestoreTimer.cancel();
    if (!m_isDisposed) {
        m_isDisposed = true;
        if (m_servicesReady) {
            cancelEventSubscriptions();
            m_tutorial.stop();
            m_mapDragTimer.cancel();
            QuickMessageOverlay::clear();
            async::detach(stopGameServices());
        }
    }
    m_mapDragTimer.cancel();
    m_tutorial.stop();
    // The callbacks are cleared so that the shared map game keeps no callbacks pointing back into
    // this page.
    if (m_mapGame) {
        m_mapGame->onCityTapped = nullptr;
        m_mapGame->onArmyTapped = nullptr;
        m_mapGame->onFieldBattleEncounter = nullptr;
        m_mapGame->onGameReady = nullptr;
        m_mapGame->onMapDrag = nullptr;
    }
}

}  // namespace th
