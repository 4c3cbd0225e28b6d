// The main map screen's life in a real window: start and load veil, load timeout, engine watchdog,
// application life cycle, victory, leaving for the title, window close and loading a save.
#include "core/game_setup.hpp"
#include "screens/main_map_fixture.hpp"
#include "app/support/recording_playback.hpp"

#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "core/battle_march_controller.hpp"
#include "core/game_controller.hpp"
#include "models/map_geometry.hpp"
#include "screens/background_pause.hpp"
#include "screens/scenario_intro_screen.hpp"
#include "services/game_save_service.hpp"
#include "services/save_storage.hpp"
#include "support/test_log.hpp"

namespace th {
namespace {

using test::MainMapFixture;
using MainMapLifecycleTest = MainMapFixture;

TEST_F(MainMapLifecycleTest, ANewGameOpensEveryCityCentredOnTheCapitalAndLiftsTheVeil) {
    page = new MainMapPage(state);
    async::detach(nav()->push(page, RouteOptions{.fade = false}));
    ASSERT_TRUE(page->servicesReady());
    EXPECT_TRUE(page->isLoading());
    EXPECT_TRUE(page->findChild<QWidget*>("loadingVeil")->isVisibleTo(page));
    EXPECT_TRUE(h.windowControl->isPreventClose());
    for (int i = 0; i < 50 && page->isLoading(); ++i) wait(16);
    ASSERT_FALSE(page->isLoading());
    EXPECT_FALSE(page->findChild<QWidget*>("loadingVeil")->isVisible());
    auto game = page->mapGame();
    EXPECT_EQ(game->cityMapWorld()->cityComponents().size(), state->cities.size());
    EXPECT_EQ(registeredAudioManager()->currentBgm(), AudioManager::mapTrack);

    const auto faction = state->selectedFaction();
    const City* capital = nullptr;
    for (const auto& [idx, c] : state->cities)
        if (c.nameSimp == faction->capital && !capital) capital = &c;
    ASSERT_TRUE(capital);
    const Vec2 centre = game->cameraPosition() + Vec2{page->width() / 2.0, page->height() / 2.0} / game->zoom();
    const Vec2 p = gridToWorld(capital->x, capital->y);
    const Vec2 cam = game->cameraPosition();
    // Centred unless the clamp stopped the camera at a map edge.
    if (cam.x > 0 && cam.x < kMapWidth - page->width() / game->zoom() - 1e-6) {
        EXPECT_NEAR(centre.x, p.x, 1);
    }
    if (cam.y > 0 && cam.y < kMapHeight - page->height() / game->zoom() - 1e-6) {
        EXPECT_NEAR(centre.y, p.y, 1);
    }

    // The load timeout never fires after the ready step; leaving turns close prevention off.
    wait(6000);
    EXPECT_FALSE(page->isLoading());
    nav()->popUntilFirst();
    wait(300);
    EXPECT_FALSE(page);
    EXPECT_FALSE(h.windowControl->isPreventClose());
    EXPECT_FALSE(serviceRegistry().isRegistered<GameState>()) << "the screen's disposal ends the game";
}

TEST_F(MainMapLifecycleTest, MissingServicesShowTheErrorScreenThenReturnToTheFirstRoute) {
    auto dispose = stopGameServices();
    settle();
    page = new MainMapPage(state);
    async::detach(nav()->push(page, RouteOptions{.fade = false}));
    EXPECT_FALSE(page->servicesReady());
    EXPECT_NE(page->findChild<QWidget*>("errorView"), nullptr);
    EXPECT_FALSE(h.windowControl->isPreventClose()) << "closing the window needs no question";
    settle();
    EXPECT_EQ(toastText(), "游戏服务初始化异常，请重新开始游戏");
    wait(400);
    EXPECT_EQ(nav()->depth(), 1);
}

TEST_F(MainMapLifecycleTest, AMapReadyOnlyAfterTheTimeoutLiftsTheVeilAtFiveSecondsAndStartsTheMusicLater) {
    // A hidden window shows no map view, so the map does not load until the window is shown.
    h.window->hide();
    page = new MainMapPage(state);
    async::detach(nav()->push(page, RouteOptions{.fade = false}));
    wait(4900);
    EXPECT_TRUE(page->isLoading());
    wait(200);
    EXPECT_FALSE(page->isLoading()) << "the veil lifts at 5 s";
    wait(600);  // the restore at 5.5 s finds no loaded world: only logged
    EXPECT_NE(registeredAudioManager()->currentBgm(), AudioManager::mapTrack) << "the timeout starts no music";
    h.window->show();
    for (int i = 0; i < 50 && registeredAudioManager()->currentBgm() != AudioManager::mapTrack; ++i) wait(16);
    EXPECT_EQ(registeredAudioManager()->currentBgm(), AudioManager::mapTrack) << "the late ready step runs in full";
    EXPECT_EQ(page->mapGame()->cityMapWorld()->cityComponents().size(), state->cities.size());
}

TEST_F(MainMapLifecycleTest, TheWatchdogPausesAStalledEngineResumesItAndRebuildsTheViewAtMostEveryTenSeconds) {
    open();
    const auto game = page->mapGame();
    // The engine stops again right after every resume.
    const auto keepStalled = [&](int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) {
            h.advance(10);
            if (page->mapView() && !page->mapView()->isEnginePaused()) page->mapView()->pauseEngine();
        }
    };
    // A dialog's pause reason: a paused game is not watched.
    clock().addPauseReason("city_detail");
    keepStalled(4100);
    EXPECT_EQ(pauses("engine_stalled"), 0);
    clock().removePauseReason("city_detail");
    page->mapView()->resumeEngine();
    wait(100);

    QPointer<MapViewWidget> first = page->mapView();
    keepStalled(2100);
    EXPECT_EQ(pauses("engine_stalled"), 1);
    keepStalled(5000);
    EXPECT_EQ(pauses("engine_stalled"), 1) << "one count for the whole stall";
    ASSERT_NE(page->mapView(), first.data()) << "a stall of 5 s or more rebuilds the view";
    EXPECT_EQ(page->mapView()->game(), game) << "around the same map game";
    QPointer<MapViewWidget> second = page->mapView();
    keepStalled(7000);
    EXPECT_EQ(page->mapView(), second.data()) << "no second rebuild within 10 s";
    keepStalled(4000);
    EXPECT_NE(page->mapView(), second.data());

    // Fresh frames: the reason goes.
    page->mapView()->resumeEngine();
    wait(2000);
    wait(2000);
    EXPECT_EQ(pauses("engine_stalled"), 0);
    EXPECT_FALSE(page->engineStalled());
    EXPECT_FALSE(clock().isPaused());
}

/// The game's services set up again over players whose calls can be watched (they outlive the test body).
test::RecordingPlayback& restartWithWatchedAudio(test::WindowHarness& h, std::shared_ptr<GameState> state) {
    static test::RecordingPlayback playback;
    AppPlatform::install(h.windowControl.get(), &h.screens, &playback);
    // The game comes in as a parameter: the coroutine outlives the lambda object it is called on.
    auto restart = [](std::shared_ptr<GameState> game) -> async::Task<void> {
        auto dispose = disposeGameServices();
        co_await dispose;
        auto start = startGameServices(std::move(game));
        co_await start;
    }(std::move(state));
    for (int i = 0; i < 5; ++i) h.advance(0);
    EXPECT_TRUE(restart.isDone() && !restart.hasError());
    return playback;
}

TEST_F(MainMapLifecycleTest, AMinimisedWindowPausesTheGameAndQuietsTheMusicUntilItIsRestored) {
    auto& playback = restartWithWatchedAudio(h, state);
    open();
    ASSERT_EQ(registeredAudioManager()->currentBgm(), AudioManager::mapTrack);

    h.window->showMinimized();
    settle();
    EXPECT_GE(pauses("app_background"), 1);
    EXPECT_TRUE(clock().isPaused());
    ASSERT_FALSE(playback.calls.empty());
    EXPECT_EQ(playback.calls.back(), "pause");

    h.window->showNormal();
    settle();
    EXPECT_EQ(pauses("app_background"), 0) << "restoring releases the pause at once";
    EXPECT_FALSE(clock().isPaused());
    EXPECT_EQ(playback.calls.back(), "resume");
}

// The map holds the game once while the window is away, whether the application's state or the window
// tells it, and gives back only its own hold when the window is seen: another holder (as the
// introduction's) keeps the game and its music waiting until it lets go too. Each hide and each return is
// logged once, and the map's engine wakes on the way back.
TEST_F(MainMapLifecycleTest, TheMapHoldsTheWindowsPauseOnceAndGivesBackOnlyItsOwnHold) {
    auto& playback = restartWithWatchedAudio(h, state);
    open();
    enum class Step { appHidden, appSuspended, appInactive, appActive, minimise, restore };
    struct Case {
        const char* what;
        bool otherHolder;  // one that follows the window, as the introduction's does
        std::vector<std::pair<Step, int>> steps;  // each with the "app_background" count after it
    };
    const Case cases[] = {
        {"the application hidden twice and suspended, then active",
         false,
         {{Step::appHidden, 1}, {Step::appHidden, 1}, {Step::appSuspended, 1}, {Step::appInactive, 1},
          {Step::appActive, 0}}},
        {"hidden by the application and minimised, restored by the window, then active",
         false,
         {{Step::appHidden, 1}, {Step::minimise, 1}, {Step::restore, 0}, {Step::appActive, 0}}},
        {"minimised with another holder, the application active before the window is restored",
         true,
         {{Step::minimise, 2}, {Step::appActive, 1}, {Step::restore, 0}}},
    };
    const auto logged = [](const std::string& text) {
        const auto lines = test::logLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(pauses("app_background"), 0);
        test::clearLog();
        std::optional<BackgroundPause> other;
        if (c.otherHolder) other.emplace().start();
        for (const auto& [step, held] : c.steps) {
            const bool back = step == Step::appActive || step == Step::restore;
            if (back) page->mapView()->pauseEngine();
            switch (step) {
                case Step::appHidden: page->onAppLifecycleChanged(Qt::ApplicationHidden); break;
                case Step::appSuspended: page->onAppLifecycleChanged(Qt::ApplicationSuspended); break;
                case Step::appInactive: page->onAppLifecycleChanged(Qt::ApplicationInactive); break;
                case Step::appActive: page->onAppLifecycleChanged(Qt::ApplicationActive); break;
                case Step::minimise: h.window->showMinimized(); break;
                case Step::restore: h.window->showNormal(); break;
            }
            settle();
            EXPECT_EQ(pauses("app_background"), held);
            EXPECT_EQ(clock().isPaused(), held > 0);
            if (held > 0) {
                EXPECT_EQ(playback.calls.back(), "pause") << "the music waits while a hold remains";
            }
            if (back) {
                EXPECT_FALSE(page->mapView()->isEnginePaused());
            }
        }
        EXPECT_EQ(playback.calls.back(), "resume");
        EXPECT_EQ(logged("应用转入后台：暂停游戏与音乐"), 1);
        EXPECT_EQ(logged("应用回到前台：继续游戏与音乐"), 1);
    }
}

// The introduction holds the game and its music while the window is away and gives both back when it is
// seen; one that goes on to the map out of sight hands the hold over to it, and one that just goes lets go.
TEST_F(MainMapLifecycleTest, TheIntroductionHoldsTheGameWhileTheWindowIsAwayAndTheMapTakesItOver) {
    auto& playback = restartWithWatchedAudio(h, state);
    QPointer<SituationIntroPage> intro = new SituationIntroPage(state->scenario, state);
    async::detach(nav()->push(intro, RouteOptions{.fade = false}));
    settle();
    ASSERT_FALSE(intro->holdsBackgroundPause());
    const GameDate before = clock().currentDate();

    h.window->showMinimized();
    settle();
    EXPECT_TRUE(intro->holdsBackgroundPause());
    EXPECT_EQ(pauses("app_background"), 1);
    ASSERT_FALSE(playback.calls.empty());
    EXPECT_EQ(playback.calls.back(), "pause");
    h.window->showNormal();
    settle();
    EXPECT_FALSE(intro->holdsBackgroundPause());
    EXPECT_EQ(pauses("app_background"), 0);
    EXPECT_EQ(playback.calls.back(), "resume");

    h.window->showMinimized();
    settle();
    async::detach(nav()->replace(new MainMapPage(state), RouteOptions{.fade = false}));
    wait(8000);
    EXPECT_FALSE(intro) << "the map replaced it";
    EXPECT_EQ(pauses("app_background"), 1) << "the map holds the game now";
    EXPECT_EQ(clock().currentDate(), before) << "no day passed out of sight";
    h.window->showNormal();
    settle();
    EXPECT_EQ(pauses("app_background"), 0);
    wait(4000);
    EXPECT_NE(clock().currentDate(), before);

    // An introduction that goes while the window is away (its start dropped) leaves no hold behind.
    intro = new SituationIntroPage(state->scenario, state);
    async::detach(nav()->push(intro, RouteOptions{.fade = false}));
    settle();
    h.window->showMinimized();
    settle();
    ASSERT_EQ(pauses("app_background"), 2) << "the map's and the introduction's";
    const std::size_t calls = playback.calls.size();
    delete intro.data();
    settle();
    EXPECT_EQ(pauses("app_background"), 1) << "only the map's";
    EXPECT_EQ(playback.calls.size(), calls) << "the music stays paused";
}

// The introduction may go on to the map while the window is out of sight: the map is paused from its first
// moment, its music waits too, and both go on once the window is back.
TEST_F(MainMapLifecycleTest, AMapStartedInAMinimisedWindowIsPausedFromItsFirstMomentUntilRestored) {
    auto& playback = restartWithWatchedAudio(h, state);
    h.window->showMinimized();
    settle();
    ASSERT_TRUE(AppPlatform::windowControl()->isOutOfSight());
    const GameDate before = clock().currentDate();

    open(false);
    EXPECT_GE(pauses("app_background"), 1) << "from the start step";
    EXPECT_TRUE(clock().isPaused());
    wait(8000);  // past the map's ready step and its load timeout, longer than several days
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(clock().currentDate(), before) << "no day passes out of sight";
    EXPECT_EQ(pauses("engine_stalled"), 0) << "a paused map is not taken for a stalled one";
    ASSERT_FALSE(playback.calls.empty());
    EXPECT_EQ(playback.calls.back(), "pause") << "the map's track waits for the window";

    h.window->showNormal();
    settle();
    EXPECT_EQ(pauses("app_background"), 0);
    EXPECT_FALSE(clock().isPaused());
    EXPECT_EQ(playback.calls.back(), "resume");
    wait(4000);
    EXPECT_NE(clock().currentDate(), before) << "the game runs once the window is seen";
}

TEST_F(MainMapLifecycleTest, VictoryPausesForGoodAndItsButtonLeavesOnceEvenWhenTappedTwice) {
    open();
    auto bmc = serviceRegistry().get<GameController>().battleMarchController();
    ASSERT_TRUE(bmc->onVictory);
    bmc->onVictory();
    EXPECT_EQ(pauses("victory"), 1);
    EXPECT_EQ(registeredAudioManager()->currentBgm(), AudioManager::victoryTrack);
    ASSERT_EQ(dialogs->count("victory"), 1);
    EXPECT_EQ(dialogs->lastVictoryName, playerName());

    // Two taps before the loop runs: the first sets the leaving flag at once, the second does nothing.
    dialogs->lastVictoryConfirm();
    EXPECT_TRUE(page->isLeaving());
    dialogs->lastVictoryConfirm();
    settle();
    wait(400);
    EXPECT_EQ(nav()->depth(), 1);
    EXPECT_FALSE(serviceRegistry().isRegistered<GameState>());

    // A game started right after is not disposed by anything of the old screen.
    auto next = test::buildRealPackGame(*h.loop);
    auto setup = startGameServices(next);
    settle();
    ASSERT_TRUE(setup.isDone());
    wait(1000);
    EXPECT_EQ(serviceRegistry().find<GameState>(), next);
}

TEST_F(MainMapLifecycleTest, ExitAsksAndLeavesOnlyOnYes) {
    open();
    dialogs->answer("exitConfirm", false);
    auto first = page->confirmExit();
    settle();
    EXPECT_TRUE(page);
    EXPECT_FALSE(page->isLeaving());
    dialogs->answer("exitConfirm", true);
    auto second = page->confirmExit();
    wait(400);
    EXPECT_EQ(nav()->depth(), 1);
    EXPECT_FALSE(serviceRegistry().isRegistered<GameTimeService>());
}

TEST_F(MainMapLifecycleTest, WindowCloseAsksAndEachAnswerKeepsOrEndsTheGame) {
    open();
    // Cancel: the game goes on.
    dialogs->answer("windowCloseConfirm", WindowCloseAction::cancel);
    h.windowControl->close();
    settle();
    EXPECT_EQ(dialogs->count("windowCloseConfirm"), 1);
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_EQ(pauses("window_close_dialog"), 0);

    // Save and exit with a save that cannot be written: the window comes back and the game is kept.
    std::filesystem::create_directories(tmp / "docs");
    { std::ofstream blocker(tmp / "docs" / "saves"); blocker << "not a folder"; }
    dialogs->answer("windowCloseConfirm", WindowCloseAction::saveAndExit);
    h.windowControl->close();
    wait(100);
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_FALSE(page->isLeaving());
    EXPECT_TRUE(serviceRegistry().isRegistered<GameState>());
    EXPECT_EQ(pauses("window_close_dialog"), 0);
    EXPECT_TRUE(toastText().startsWith("❌ 保存失败: ")) << toastText().toStdString();

    // Save and exit that works: a save file, the game ended, the window gone.
    std::filesystem::remove(tmp / "docs" / "saves");
    dialogs->answer("windowCloseConfirm", WindowCloseAction::saveAndExit);
    h.windowControl->close();
    wait(100);
    EXPECT_FALSE(h.window->isVisible());
    EXPECT_TRUE(page->isLeaving());
    EXPECT_FALSE(serviceRegistry().isRegistered<GameState>());
    GameSaveService saves(std::make_shared<SaveStorage>());
    auto list = saves.listSaves();
    settle();
    ASSERT_TRUE(list.isDone());
    EXPECT_EQ(list.result().size(), 1u);
}

/// The host ends its event loop when the game destroys the window, although the close flow hid it first
/// (Qt itself quits only when a visible window closes). Each case runs in a child process, which must
/// leave the loop with 0 within a second of the window's destruction.
TEST_F(MainMapLifecycleTest, ClosingAGameEndsTheProgramWithZeroWhicheverWayAndAnswer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        bool titleBarButton;  // else the system's own close of the window
        WindowCloseAction answer;
    };
    const Case cases[] = {
        {"title bar, save and exit", true, WindowCloseAction::saveAndExit},
        {"title bar, don't save", true, WindowCloseAction::exitWithoutSave},
        {"system close, save and exit", false, WindowCloseAction::saveAndExit},
        {"system close, don't save", false, WindowCloseAction::exitWithoutSave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                h.windowControl->setQuitOnDestroy(true);
                open();
                dialogs->answer("windowCloseConfirm", c.answer);
                // As in the program: the close arrives while the application's event loop runs.
                QTimer::singleShot(0, [&] {
                    if (c.titleBarButton)
                        QTest::mouseClick(h.window->findChild<QWidget*>("titleBarClose"), Qt::LeftButton);
                    else
                        h.window->windowHandle()->close();
                    wait(200);
                    if (h.window->isVisible() || !page->isLeaving()) std::_Exit(2);
                    QTimer::singleShot(1000, [] { std::_Exit(3); });
                });
                std::_Exit(QCoreApplication::exec());
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(MainMapLifecycleTest, ACloseWhileLeavingClosesAtOnceWithoutAQuestion) {
    open();
    auto exit = page->exitToTitle();
    h.windowControl->close();
    settle();
    EXPECT_EQ(dialogs->count("windowCloseConfirm"), 0);
    EXPECT_FALSE(h.window->isVisible());
}

TEST_F(MainMapLifecycleTest, ALoadReplacesTheScreenOnceEvenWhenStartedTwice) {
    open();
    auto saved = page->saveGame();
    settle();
    ASSERT_TRUE(saved.isDone() && saved.result());
    GameSaveService saves(std::make_shared<SaveStorage>());
    auto list = saves.listSaves();
    settle();
    ASSERT_EQ(list.result().size(), 1u);
    const GameSaveMetadata meta = list.result().front();
    for (int i = 0; i < 2; ++i) {
        dialogs->answer("saveList", meta);
        dialogs->answer("loadGameConfirm", true);
    }
    const auto oldState = state;
    auto a = page->loadGame();
    auto b = page->loadGame();
    for (int i = 0; i < 40 && page; ++i) wait(16);
    EXPECT_FALSE(page) << "the old screen is replaced";
    auto* next = dynamic_cast<MainMapPage*>(nav()->topContent());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(nav()->depth(), 2);
    EXPECT_NE(next->gameState(), oldState);
    EXPECT_EQ(serviceRegistry().find<GameState>(), next->gameState());
    EXPECT_TRUE(h.windowControl->isPreventClose()) << "the new screen keeps the window's close prevention";
    wait(1000);
    EXPECT_EQ(serviceRegistry().find<GameState>(), next->gameState()) << "nothing disposed the loaded game";
}

TEST_F(MainMapLifecycleTest, TheSettingsButtonPausesWhileOpenAndItsCallbacksActOnTheGame) {
    open();
    dialogs->held = {"settings"};
    QTest::mouseClick(page->findChild<QWidget*>("settingsButton"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(dialogs->lastSettings);
    EXPECT_EQ(pauses("settings_dialog"), 1);
    EXPECT_FALSE(dialogs->lastSettings->aiControlEnabled);
    EXPECT_DOUBLE_EQ(dialogs->lastSettings->currentSpeed, 1.0);

    dialogs->lastSettings->onSpeedChanged(4);
    EXPECT_DOUBLE_EQ(clock().speed(), 4);
    const int version = page->dailyUpdateVersion();
    dialogs->lastSettings->onAIToggle(true);
    EXPECT_TRUE(state->factionAIEnabled.at(playerId()));
    EXPECT_EQ(page->dailyUpdateVersion(), version + 1);
    EXPECT_EQ(toastText(), "✅ AI托管已启用");
    dialogs->resolve("settings");
    settle();
    EXPECT_EQ(pauses("settings_dialog"), 0);

    // The save starts after the dialog closed and holds no pause.
    QuickMessageOverlay::clear();
    dialogs->lastSettings->onSave();
    EXPECT_FALSE(clock().isPaused());
    settle();
    EXPECT_EQ(toastText(), "✅ 游戏已保存");
}

TEST_F(MainMapLifecycleTest, LoadWithoutSavesOnlyInforms) {
    open();
    auto load = page->loadGame();
    settle();
    EXPECT_EQ(dialogs->count("info"), 1);
    EXPECT_EQ(dialogs->count("saveList"), 0);
    EXPECT_FALSE(page->isLeaving());
}

}  // namespace
}  // namespace th
