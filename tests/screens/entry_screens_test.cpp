// The entry screens in a real window: title, chapter selection, faction selection and introduction,
// walked with mouse clicks and Escape; their layouts at the three reference sizes in every locale.
#include <gtest/gtest.h>

#include <QPainter>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "app/app_platform.hpp"
#include "app/game_dialogs.hpp"
#include "app/navigator.hpp"
#include "core/game_setup.hpp"
#include "startup/root_view.hpp"
#include "app/support/fake_game_dialogs.hpp"
#include "app/support/widget_app.hpp"
#include "audio/audio_manager.hpp"
#include "events/service_registry.hpp"
#include "i18n/locale_settings.hpp"
#include "models/game_state.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "screens/chapter_select_screen.hpp"
#include "widgets/entry_widgets.hpp"
#include "screens/faction_select_screen.hpp"
#include "screens/first_screen.hpp"
#include "screens/game_start.hpp"
#include "services/game_time_service.hpp"
#include "services/march_service.hpp"
#include "core/game_controller.hpp"
#include "screens/scenario_intro_screen.hpp"
#include "screens/title_screen.hpp"
#include "services/documents_folder.hpp"
#include "services/game_save.hpp"
#include "services/preferences_store.hpp"
#include "utils/atomic_file.hpp"
#include "widgets/quick_message_overlay.hpp"

using namespace th;

namespace {

namespace fs = std::filesystem;

/// The real pack, except that reads of one file wait, once held, until the test lets them through.
class HeldFileBundle final : public AssetBundle {
public:
    // The inner bundle reads the real pack from `root`, and `held` is matched as a suffix of each
    // requested path, so "roads.json" catches that file in whatever folder it is asked for.
    HeldFileBundle(std::filesystem::path root, std::string held) : m_inner(std::move(root)), m_held(std::move(held)) {}
    // Reads pass straight to the folder bundle unless `holding` is set and the path ends with the
    // held name; then a completer is queued and its task is returned still pending, so whatever
    // awaits it stops there until release().
    async::Task<std::string> loadString(const std::string& relativePath) override {
        if (!holding || !relativePath.ends_with(m_held)) return m_inner.loadString(relativePath);
        // The reference into the vector is used only before returning, while no further entry has
        // been added.
        auto& waiting = m_waiting.emplace_back();
        waiting.second = relativePath;
        return waiting.first.task();
    }
    // Clears `holding` first, so reads requested while the queue drains go straight through. It
    // then moves the queue out, so the loop walks a vector that nothing else appends to. Each
    // queued path is read for real and handed to its waiting task, in the order the reads were
    // asked for.
    void release() {
        holding = false;
        auto waiting = std::move(m_waiting);
        for (auto& [completer, path] : waiting) {
            // The inner read's result() is taken at once, with no event loop run in between.
            auto read = m_inner.loadString(path);
            completer.complete(read.result());
        }
    }
    // Public so a test can set it just before the tap that must stall; release() is the only code
    // here that clears it.
    bool holding = false;

private:
    FolderAssetBundle m_inner;
    std::string m_held;
    // One entry per stalled read: the completer whose task was handed out, and the path to read
    // once released.
    std::vector<std::pair<async::Completer<std::string>, std::string>> m_waiting;
};

// Each test runs in a real window harness, with its own documents folder, preferences file, fake
// dialogs and a RootView that opens on the first screen. Time only moves when a test advances the
// harness, so every fade, scroll and set-up step is driven explicitly through settle() and wait().
class EntryScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and separate tests off each other's
        // files. The directory is removed first, so files left by a run that crashed are not read.
        tmp = fs::temp_directory_path() / ("th_entry_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(tmp);
        fs::create_directories(tmp / "docs");
        // Saves are looked for under tmp/docs; the Continue test writes a save file there.
        DocumentsFolder::install(std::make_shared<FixedDocumentsFolder>(tmp / "docs"));
        PreferencesStore::install(std::make_shared<JsonFilePreferencesStore>(tmp / "prefs.json"));
        AppPlatform::setDataDir(TH_SOURCE_DIR);
        // The title test expects exactly this string to show as "v1.0.0 (69)".
        AppPlatform::setProductVersion("1.0.0+69");
        useBundle(TH_SOURCE_DIR);
        dialogs = std::make_shared<test::FakeGameDialogs>();
        GameDialogs::install(dialogs);
        // Registered services and the audio factory are reset, so no game from an earlier test is
        // found. bgmEnabled is shared static state that the music test turns off.
        serviceRegistry().clear();
        setGameAudioManagerFactory({});
        AudioManager::bgmEnabled = true;
        // The window and root are sized before the window is shown, so the first layout is already
        // at 1280x800. SetUp ends with a settle, so the title screen is on top when a test body
        // starts.
        root = new RootView(h.windowControl.get(), [] { return makeFirstScreen(); }, h.window.get());
        resizeTo({1280, 800});
        h.window->show();
        settle();
    }
    // The root and its pages go first. The game services are then disposed, and settle() gives
    // that asynchronous disposal the loop turns it needs, so the check that it is done is
    // meaningful. Static bundles, caches and registries are reset last, so the next test starts
    // clean.
    void TearDown() override {
        delete root;
        h.settle();
        auto dispose = disposeGameServices();
        settle();
        EXPECT_TRUE(dispose.isDone());
        GameDialogs::install(nullptr);
        DataService::setAssetBundle(nullptr);
        DataService::clearCachesForTests();
        serviceRegistry().clear();
        AudioManager::bgmEnabled = true;
        fs::remove_all(tmp);
    }
    // Caches are cleared before the bundle is swapped, so data read from the previous pack is not
    // served again. Tests point this at tmp/"nowhere", where every read fails.
    static void useBundle(const fs::path& dir) {
        DataService::clearCachesForTests();
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(dir.string()));
    }
    // The root is resized along with the window, and the settle lets layouts react before anything
    // is measured.
    void resizeTo(QSize size) {
        h.window->resize(size);
        root->resize(size);
        settle();
    }
    // Five zero-length advances run posted events and continuations a few hops deep, without
    // moving the clock.
    void settle() {
        for (int i = 0; i < 5; ++i) h.advance(0);
    }
    /// Lets animations and fades finish, frame by frame: the window draws between frames, as in the program.
    void wait(int ms = 1000) {
        // Steps one frame interval at a time, trimming the last step. With an interval of f ms,
        // wait(400) takes ceil(400/f) steps, the last one 400 mod f ms whenever that is not zero.
        for (int t = 0; t < ms; t += FrameClock::frameIntervalMs) h.advance(std::min<int>(FrameClock::frameIntervalMs, ms - t));
        settle();
    }
    // Navigator of the root view; all the screens here are pushed onto and popped from it.
    Navigator* nav() const { return root->navigator(); }
    template <class T>
    T* top() const {
        // Returns null when the top page is of another type, which the tests read as "that screen
        // is not (yet) on top".
        return dynamic_cast<T*>(nav()->topContent());
    }
    template <class T = QWidget>
    T* find(QWidget* in, const char* name) const {
        // A recursive search by object name that gives null when nothing matches, so callers
        // assert on it.
        return in->findChild<T*>(name);
    }
    // The event goes straight to `w`, so hit-testing is skipped. It is asserted visible first, so
    // a hidden widget fails the test instead of quietly taking a click nobody could make.
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    void escape() {
        // Escape is sent to the navigator, and the 400 ms let any pop transition finish.
        QTest::keyClick(nav(), Qt::Key_Escape);
        wait(400);
    }
    /// A press and release at `at` (window coordinates) through the window, as the player's mouse gives
    /// them: they reach whatever widget takes input there.
    void clickWindowAt(QPoint at) { QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, at); }
    // Centre of `w` in window coordinates, which is what clickWindowAt() and the raw press and
    // release calls expect.
    QPoint windowPoint(QWidget* w) const { return w->mapTo(h.window.get(), w->rect().center()); }
    /// From the chapters to the faction screen of the second chapter, settled.
    FactionSelectionPage* openSecondChapter(ScenarioSelectionPage* chapters) {
        // Card 1 is the second chapter. Going through the window means the card really is the
        // widget under that point. A faction page still loading after the wait counts as a failure
        // and gives null.
        clickWindowAt(windowPoint(find(chapters, "chapterCard1")));
        wait();
        auto* factions = top<FactionSelectionPage>();
        if (factions && factions->isLoading()) return nullptr;
        return factions;
    }
    /// Taps a faction and runs the start until the introduction begins to come in.
    SituationIntroPage* startAndRunUntilTheIntroductionComesIn(FactionSelectionPage* factions) {
        // Runs at most 500 zero-time loop turns, so the introduction has just been pushed and has
        // not yet faded in; null when it never came.
        clickWindowAt(windowPoint(find(factions, "factionCard0")));
        for (int i = 0; i < 500 && !top<SituationIntroPage>(); ++i) h.advance(0);
        return top<SituationIntroPage>();
    }
    bool noGameRegistered() const {
        auto& r = serviceRegistry();
        // All five services are checked, because a dropped start must leave none of them
        // registered.
        return !r.isRegistered<GameState>() && !r.isRegistered<GameTimeService>() && !r.isRegistered<GameController>() &&
               !r.isRegistered<MarchService>() && !r.isRegistered<GameAudioManager>();
    }
    void shoot(const std::string& name) { test::saveScreenshot(h.window.get(), name); }
    /// Minimised as on a desktop: the window reports itself so and nothing of it is drawn.
    void setOutOfSight(bool out) {
        // Updates are switched off together with the minimise, so nothing of the window is painted
        // while it is out of sight.
        h.window->setUpdatesEnabled(!out);
        if (out)
            h.window->showMinimized();
        else
            h.window->showNormal();
    }
    /// Back during a start: the chapter screen is on top again and nothing of the game is left.
    void expectTheStartDropped(ScenarioSelectionPage* chapters, const std::string& at) {
        EXPECT_EQ(top<ScenarioSelectionPage>(), chapters) << at;
        // A depth of two is the title plus the chapters: neither the faction route nor the
        // introduction is left.
        EXPECT_EQ(nav()->depth(), 2) << at;
        EXPECT_EQ(h.window->findChild<QWidget*>("mainMapPage"), nullptr) << at << ": no map came";
        EXPECT_EQ(h.window->findChild<SituationIntroPage*>(), nullptr) << at;
        EXPECT_FALSE(chapters->gameStarted()) << at;
        EXPECT_TRUE(noGameRegistered()) << at;
    }

    // The window harness owns the window, its controller and the loop the tests advance.
    test::WindowHarness h;
    fs::path tmp;
    std::shared_ptr<test::FakeGameDialogs> dialogs;
    // Created in SetUp and deleted in TearDown before the game services are disposed.
    RootView* root = nullptr;
};

// Walks title, chapters, factions, introduction and map with clicks, and checks the way back with
// Escape at each step.
TEST_F(EntryScreensTest, NewCampaignWalksToTheMapAndEscapeWalksBack) {
    auto* title = top<TitleScreen>();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->isLoading());
    click(find(title, "newCampaignButton"));
    wait();
    auto* chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    ASSERT_FALSE(chapters->isLoading());

    // Back from the faction screen returns to the chapters with their music resumed.
    click(find(chapters, "chapterCard0"));
    wait();
    ASSERT_NE(top<FactionSelectionPage>(), nullptr);
    escape();
    ASSERT_EQ(top<ScenarioSelectionPage>(), chapters);
    EXPECT_FALSE(chapters->gameStarted());

    click(find(chapters, "chapterCard0"));
    wait();
    auto* factions = top<FactionSelectionPage>();
    ASSERT_NE(factions, nullptr);
    ASSERT_FALSE(factions->isLoading());
    click(find(factions, "factionCard0"));
    wait();
    auto* intro = top<SituationIntroPage>();
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(chapters->gameStarted());
    auto game = serviceRegistry().find<GameState>();
    ASSERT_NE(game, nullptr);
    // The list is read again only to learn the first faction's id; it is a task, so the settle
    // lets it finish first.
    auto factionList = DataService::loadFactions(1);
    settle();
    ASSERT_TRUE(factionList.isDone());
    EXPECT_EQ(game->selectedFactionId, factionList.result().front().id);
    EXPECT_TRUE(intro->animStarted());
    EXPECT_TRUE(serviceRegistry().isRegistered<GameTimeService>());
    auto gameAudio = registeredAudioManager();
    ASSERT_NE(gameAudio, nullptr);
    // The game's own audio manager is registered by the start and plays the prelude during the
    // introduction.
    EXPECT_EQ(gameAudio->currentBgm(), AudioManager::preludeTrack);
    ASSERT_NE(chapters->launchAudio(), nullptr);

    // No way back from the introduction: the new game already runs, and only its map can leave it.
    escape();
    ASSERT_EQ(top<SituationIntroPage>(), intro);
    EXPECT_EQ(serviceRegistry().find<GameState>(), game);

    // Skip, then a tap on the page: one hand-over.
    QPointer<SituationIntroPage> introGuard(intro);
    click(find(intro, "skipButton"));
    if (introGuard) QTest::mouseClick(introGuard, Qt::LeftButton);
    wait(400);
    ASSERT_EQ(nav()->topContent()->objectName(), "mainMapPage");
    EXPECT_EQ(nav()->depth(), 3);
    EXPECT_FALSE(entry::pageBackgroundKept()) << "the entry pages' map picture is not kept under the map";

    // Back never leaves a running game; the game's own exit pops its page.
    escape();
    ASSERT_EQ(nav()->topContent()->objectName(), "mainMapPage");
    // Popped from outside, in the way the game's own exit would leave the map.
    nav()->pop();
    wait(400);
    EXPECT_EQ(top<ScenarioSelectionPage>(), chapters);
    EXPECT_TRUE(entry::pageBackgroundKept()) << "made again for the chapters shown once more";
    escape();
    EXPECT_EQ(top<TitleScreen>(), title);
    EXPECT_EQ(nav()->depth(), 1);
}

// Two moments for Back during a start. Without a settle after the tap the game state is not
// registered yet. After one settle it is registered, while the set-up waits on the held roads
// file. In both cases nothing of the game may remain once the stalled read completes.
TEST_F(EntryScreensTest, BackDuringAFactionStartDropsTheStartAndKeepsTheChapters) {
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    auto* chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    struct Case {
        const char* when;
        bool afterSetUpBegan;
    };
    // The set-up reads the roads: holding them keeps it half-way.
    auto bundle = std::make_shared<HeldFileBundle>(TH_SOURCE_DIR, "roads.json");
    // Installed for the rest of the test; TearDown puts no bundle back.
    DataService::setAssetBundle(bundle);
    for (const Case c : {Case{"while the chapter loads", false}, Case{"during the service set-up", true}}) {
        click(find(chapters, "chapterCard0"));
        wait();
        auto* factions = top<FactionSelectionPage>();
        ASSERT_NE(factions, nullptr) << c.when;
        ASSERT_FALSE(factions->isLoading()) << c.when;
        // Set only after the faction page has loaded, so that its own reads are not held, only
        // those of the start.
        bundle->holding = true;
        QTest::mouseClick(find(factions, "factionCard0"), Qt::LeftButton);
        if (c.afterSetUpBegan) settle();
        ASSERT_EQ(serviceRegistry().isRegistered<GameState>(), c.afterSetUpBegan) << c.when;
        ASSERT_FALSE(serviceRegistry().isRegistered<GameController>()) << c.when << ": the set-up has not ended";
        // Back is pressed with the read still stalled. Releasing it afterwards lets the set-up run
        // on after its page is gone, and the checks below show that it registers nothing then.
        QTest::mouseClick(find(factions, "backButton"), Qt::LeftButton);
        bundle->release();
        wait(400);

        EXPECT_EQ(top<ScenarioSelectionPage>(), chapters) << c.when;
        EXPECT_EQ(nav()->depth(), 2) << c.when;
        EXPECT_FALSE(chapters->gameStarted()) << c.when;
        EXPECT_FALSE(serviceRegistry().isRegistered<GameState>()) << c.when;
        EXPECT_FALSE(serviceRegistry().isRegistered<GameTimeService>()) << c.when;
        EXPECT_FALSE(serviceRegistry().isRegistered<GameController>()) << c.when;
        EXPECT_FALSE(serviceRegistry().isRegistered<MarchService>()) << c.when;
        EXPECT_FALSE(serviceRegistry().isRegistered<GameAudioManager>()) << c.when;
    }
}

// Back pressed through the window at several moments while the introduction fades in over the
// faction screen, including a press still held past the fade. After that, a press elsewhere held
// through the fade must neither skip nor cancel the introduction.
TEST_F(EntryScreensTest, BackWhileTheIntroductionComesInDropsTheStart) {
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    auto* chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    // The introduction is still coming in; the player sees the faction screen and its Back button. The
    // last press lasts past the fade's end.
    struct Moment {
        int pressAt;
        int releaseAfter;
    };
    // Press 0, 100 or 185 ms after the introduction is pushed, released at once, and once at 185
    // ms held for 80 ms.
    for (const auto [ms, held] : {Moment{0, 0}, Moment{100, 0}, Moment{185, 0}, Moment{185, 80}}) {
        const std::string at = "pressed at " + std::to_string(ms) + " ms for " + std::to_string(held) + " ms";
        auto* factions = openSecondChapter(chapters);
        ASSERT_NE(factions, nullptr) << at;
        // Taken before the start, since the introduction then covers that spot.
        const QPoint backAt = windowPoint(find(factions, "backButton"));
        ASSERT_NE(startAndRunUntilTheIntroductionComesIn(factions), nullptr) << at;
        h.advance(ms);
        QTest::mousePress(h.window->windowHandle(), Qt::LeftButton, {}, backAt);
        h.advance(held);
        QTest::mouseRelease(h.window->windowHandle(), Qt::LeftButton, {}, backAt);
        wait(400);

        expectTheStartDropped(chapters, at);
    }

    // A click elsewhere on the faction screen meanwhile neither skips the introduction nor stops it; held
    // past the fade's end, the introduction comes in at the release.
    auto* factions = openSecondChapter(chapters);
    ASSERT_NE(factions, nullptr);
    auto* intro = startAndRunUntilTheIntroductionComesIn(factions);
    ASSERT_NE(intro, nullptr);
    h.advance(100);
    QTest::mousePress(h.window->windowHandle(), Qt::LeftButton, {}, h.window->rect().center());
    h.advance(200);
    // A depth of four is title, chapters, factions and introduction: the faction route is kept
    // while the press lasts.
    EXPECT_EQ(nav()->depth(), 4) << "the faction screen stays under the held press";
    QTest::mouseRelease(h.window->windowHandle(), Qt::LeftButton, {}, h.window->rect().center());
    wait(400);
    EXPECT_EQ(top<SituationIntroPage>(), intro);
    EXPECT_FALSE(intro->navigated());
    // After the release the faction route has been removed: title, chapters, introduction.
    EXPECT_EQ(nav()->depth(), 3);
    EXPECT_TRUE(chapters->gameStarted());
    EXPECT_TRUE(serviceRegistry().isRegistered<GameController>());
}

// A press acts on the page the player saw when making it. The start may hold the window for a while (its
// work and the introduction's first frame): nothing is drawn and no input is taken meanwhile, and the
// presses made then arrive afterwards. Until the introduction has been on the screen, faded in and a
// moment more, Back drops the start and any other press does nothing.
TEST_F(EntryScreensTest, APressMadeBeforeTheIntroductionWasSeenActsOnTheFactionScreen) {
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    auto* chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    // Taps a faction; the start runs with the window held for `heldMs` (0: it draws as soon as it can).
    const auto startHoldingTheWindow = [this](FactionSelectionPage* factions, int heldMs) -> SituationIntroPage* {
        clickWindowAt(windowPoint(find(factions, "factionCard0")));
        if (heldMs == 0) return startAndRunUntilTheIntroductionComesIn(factions);
        for (int i = 0; i < 500 && !top<SituationIntroPage>(); ++i) h.loop->advance(0);
        h.loop->advance(heldMs);
        return top<SituationIntroPage>();
    };
    struct Back {
        int pressAt;  ///< ms after the faction tap
        int heldMs;
    };
    // A press at or before the hold's end lands right after the hold: {150, 300} clicks after 300
    // ms. {250, 0} lets 250 ms pass first. The 2000 ms holds press long after the time the player
    // acted at.
    for (const auto [pressAt, held] : {Back{150, 300}, Back{185, 300}, Back{250, 0}, Back{185, 2000}, Back{250, 2000}}) {
        const std::string at = "Back at " + std::to_string(pressAt) + " ms, window held " + std::to_string(held) + " ms";
        auto* factions = openSecondChapter(chapters);
        ASSERT_NE(factions, nullptr) << at;
        const QPoint backAt = windowPoint(find(factions, "backButton"));
        ASSERT_NE(startHoldingTheWindow(factions, held), nullptr) << at;
        // Only the part of pressAt not already spent in the hold is added: {250, 0} advances 250
        // ms, {185, 300} advances nothing.
        if (pressAt > held) h.advance(pressAt - held);
        clickWindowAt(backAt);
        wait();

        expectTheStartDropped(chapters, at);
    }

    // Chapter 2's list, the one openSecondChapter reaches. Its first faction is the one
    // factionCard0 starts.
    auto firstFaction = DataService::loadFactions(2);
    settle();
    ASSERT_TRUE(firstFaction.isDone());
    const int chosenId = firstFaction.result().front().id;
    struct Other {
        const char* what;
        int heldMs;
        std::function<void(FactionSelectionPage*)> press;
    };
    const std::vector<Other> others = {
        {"a double-click's second press", 300,
         [this](FactionSelectionPage* factions) {
             const QPoint at = windowPoint(find(factions, "factionCard0"));
             // The last argument is QTest's delay before the event, so the second press comes 80
             // ms after the first click and its release 20 ms later.
             QTest::mousePress(h.window->windowHandle(), Qt::LeftButton, {}, at, 80);
             QTest::mouseRelease(h.window->windowHandle(), Qt::LeftButton, {}, at, 20);
         }},
        {"a second faction 80 ms after the first", 300,
         [this](FactionSelectionPage* factions) { clickWindowAt(windowPoint(find(factions, "factionCard1"))); }},
        {"a tap on the introduction 250 ms after the faction", 0,
         [this](FactionSelectionPage*) {
             h.advance(250);
             clickWindowAt(h.window->rect().center());
         }},
        {"a tap on Skip 250 ms after the faction", 2000,
         [this](FactionSelectionPage*) {
             auto* intro = top<SituationIntroPage>();
             clickWindowAt(windowPoint(find(intro, "skipButton")));
         }},
    };
    for (const Other& other : others) {
        auto* factions = openSecondChapter(chapters);
        ASSERT_NE(factions, nullptr) << other.what;
        // Guarded, so the check below catches the introduction being destroyed by one of the
        // presses.
        QPointer<SituationIntroPage> intro = startHoldingTheWindow(factions, other.heldMs);
        ASSERT_NE(intro, nullptr) << other.what;
        other.press(factions);
        wait();

        ASSERT_TRUE(intro) << other.what;
        EXPECT_EQ(top<SituationIntroPage>(), intro) << other.what;
        EXPECT_FALSE(intro->navigated()) << other.what;
        EXPECT_EQ(h.window->findChild<QWidget*>("mainMapPage"), nullptr) << other.what << ": no map came";
        EXPECT_EQ(nav()->depth(), 3) << other.what;
        EXPECT_TRUE(chapters->gameStarted()) << other.what;
        auto game = serviceRegistry().find<GameState>();
        ASSERT_NE(game, nullptr) << other.what;
        // Only the first tapped faction started a game; neither a later press nor the double click
        // started another.
        EXPECT_EQ(game->selectedFactionId, chosenId) << other.what << ": one start, with the faction tapped first";
        // Pops the introduction, so the next case begins on the chapters again.
        nav()->pop();
        wait(400);
        ASSERT_EQ(top<ScenarioSelectionPage>(), chapters) << other.what;
    }

    // Once the introduction has been on the screen a moment past its fade, a tap skips it.
    auto* factions = openSecondChapter(chapters);
    ASSERT_NE(factions, nullptr);
    QPointer<SituationIntroPage> intro = startHoldingTheWindow(factions, 2000);
    ASSERT_NE(intro, nullptr);
    // After a 2000 ms hold, 450 ms of frames: the tap is still too early. 150 ms more, 600 in all,
    // and the same tap skips to the map.
    wait(450);
    clickWindowAt(h.window->rect().center());
    // A settle, not a wait, so no time passes before checking that the tap was ignored.
    settle();
    ASSERT_TRUE(intro);
    EXPECT_FALSE(intro->navigated()) << "450 ms after it was first drawn";
    wait(150);
    clickWindowAt(h.window->rect().center());
    wait(400);
    EXPECT_EQ(nav()->topContent()->objectName(), "mainMapPage") << "600 ms after it was first drawn";
    EXPECT_EQ(nav()->depth(), 3);
}

// A start never ends half-way, whatever the window does meanwhile: an introduction the player has not seen
// neither scrolls nor skips on to the map (which would be built on a game its dropped start threw away);
// it waits for the window, comes in once drawn, and the map it leads to runs the game that was started.
TEST_F(EntryScreensTest, AStartTheWindowDoesNotShowWaitsForItAndKeepsItsGame) {
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    auto* chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    // The flag is set before any start, so each game started here reads it.
    PreferencesStore::obtain()->setBool("tutorial_completed", true);  // its own pause would stop the clock
    const auto runUntilTheIntroductionIsPushed = [this] {
        // The loop is stepped directly here, as in the held-window cases, until the introduction
        // is on top, with at most 500 turns.
        for (int i = 0; i < 500 && !top<SituationIntroPage>(); ++i) h.loop->advance(0);
        return top<SituationIntroPage>();
    };
    struct Case {
        const char* what;
        /// From the faction screen: taps the first faction and does what the case does to the window.
        std::function<void(FactionSelectionPage*)> start;
    };
    const std::vector<Case> cases = {
        {"minimised 50 ms after the tap, for longer than the scroll",
         [&](FactionSelectionPage* factions) {
             clickWindowAt(windowPoint(find(factions, "factionCard0")));
             h.advance(50);
             setOutOfSight(true);
             wait(15000);
             // Title, chapters, factions and introduction: after 15 s out of sight the
             // introduction has neither come in nor gone on.
             EXPECT_EQ(nav()->depth(), 4) << "the faction screen stays under the waiting introduction";
             setOutOfSight(false);
         }},
        {"the window held until after the scroll would have ended",
         [&](FactionSelectionPage* factions) {
             clickWindowAt(windowPoint(find(factions, "factionCard0")));
             ASSERT_NE(runUntilTheIntroductionIsPushed(), nullptr);
             // 15 s of loop time with the window held, longer than any scroll planned in the last
             // test.
             h.loop->advance(15000);
         }},
        {"Skip pressed before the introduction was drawn",
         [&](FactionSelectionPage* factions) {
             clickWindowAt(windowPoint(find(factions, "factionCard0")));
             auto* intro = runUntilTheIntroductionIsPushed();
             ASSERT_NE(intro, nullptr);
             // QAbstractButton::click() fires Skip directly, with no press through the window.
             // Even so the introduction must not go on before it has been drawn.
             static_cast<QAbstractButton*>(find(intro, "skipButton"))->click();
             EXPECT_FALSE(intro->navigated());
         }},
    };
    for (const Case& c : cases) {
        auto* factions = openSecondChapter(chapters);
        ASSERT_NE(factions, nullptr) << c.what;
        c.start(factions);
        QPointer<SituationIntroPage> intro = top<SituationIntroPage>();
        ASSERT_NE(intro, nullptr) << c.what << ": the introduction waited for the window";
        EXPECT_EQ(h.window->findChild<QWidget*>("mainMapPage"), nullptr) << c.what;
        const auto game = serviceRegistry().find<GameState>();
        ASSERT_NE(game, nullptr) << c.what;
        // Frame by frame, up to 2000 ms, until the introduction reports itself in. The guard stops
        // the loop if the page is destroyed.
        for (int ms = 0; ms < 2000 && intro && !intro->isIn(); ms += FrameClock::frameIntervalMs)
            wait(FrameClock::frameIntervalMs);
        ASSERT_TRUE(intro && intro->isIn()) << c.what << ": drawn, it comes in";
        EXPECT_TRUE(intro->animStarted()) << c.what;
        EXPECT_FALSE(intro->navigated()) << c.what;
        EXPECT_EQ(nav()->depth(), 3) << c.what;
        EXPECT_TRUE(chapters->gameStarted()) << c.what;

        // The 400 ms take the introduction past its fade and the moment after it, when the last
        // test showed a tap skips it.
        wait(400);
        clickWindowAt(windowPoint(find(intro, "skipButton")));
        wait(600);
        ASSERT_EQ(nav()->topContent()->objectName(), "mainMapPage") << c.what;
        EXPECT_EQ(serviceRegistry().find<GameState>(), game) << c.what << ": the map runs the game started";
        ASSERT_TRUE(serviceRegistry().isRegistered<GameTimeService>()) << c.what;
        EXPECT_TRUE(serviceRegistry().isRegistered<GameController>()) << c.what;
        // A date taken just after the map came, then four seconds of frames, shows that the clock
        // of the game that was started keeps running.
        const GameDate onTheMap = serviceRegistry().get<GameTimeService>().currentDate();
        wait(4000);
        EXPECT_NE(serviceRegistry().get<GameTimeService>().currentDate(), onTheMap) << c.what << ": the clock runs";
        nav()->pop();
        wait(400);
        ASSERT_EQ(top<ScenarioSelectionPage>(), chapters) << c.what;
    }
}

// No game day passes while the player cannot see the window, on the introduction as on the map: out of
// sight from the tap, or once the introduction is in, the date stays until the window is back, then runs.
// In sight, days pass during the introduction.
TEST_F(EntryScreensTest, NoGameDayPassesWhileTheWindowIsOutOfSight) {
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    auto* chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    PreferencesStore::obtain()->setBool("tutorial_completed", true);  // its own pause would stop the clock
    const auto day = [] {
        // -1 while no time service is registered, which the loop below reads as "not set up yet".
        auto clock = serviceRegistry().find<GameTimeService>();
        return clock ? clock->getCurrentDay() : -1;
    };
    // Starts a game and then steps frames until the introduction is in. False when it was not
    // pushed, was destroyed, or was not in within 2000 ms.
    const auto untilTheIntroductionIsIn = [this](FactionSelectionPage* factions) {
        QPointer<SituationIntroPage> intro = startAndRunUntilTheIntroductionComesIn(factions);
        for (int ms = 0; ms < 2000 && intro && !intro->isIn(); ms += FrameClock::frameIntervalMs)
            wait(FrameClock::frameIntervalMs);
        return intro && intro->isIn();
    };
    struct Case {
        const char* what;
        /// From the faction page until the window is taken away; false when that could not be reached.
        std::function<bool(FactionSelectionPage*)> leave;
    };
    const std::vector<Case> cases = {
        {"out of sight 50 ms after the tap",
         [&](FactionSelectionPage* factions) {
             clickWindowAt(windowPoint(find(factions, "factionCard0")));
             h.advance(50);
             return true;
         }},
        {"out of sight 3 s into the introduction",
         [&](FactionSelectionPage* factions) {
             if (!untilTheIntroductionIsIn(factions)) return false;
             wait(3000);
             return true;
         }},
    };
    for (const Case& c : cases) {
        auto* factions = openSecondChapter(chapters);
        ASSERT_NE(factions, nullptr) << c.what;
        ASSERT_TRUE(c.leave(factions)) << c.what;
        setOutOfSight(true);
        // With the tap 50 ms old, the set-up may not have registered its clock yet, so the loop
        // runs until it has, with at most 500 turns.
        for (int i = 0; i < 500 && day() < 0; ++i) h.advance(0);
        const int left = day();
        ASSERT_GE(left, 0) << c.what << ": the game is set up";
        // Longer than the scroll: an introduction in goes on to the map meanwhile.
        for (int s = 0; s < 30; ++s) {
            wait(1000);
            ASSERT_EQ(day(), left) << c.what << ": " << s + 1 << " s out of sight";
        }
        auto* intro = h.window->findChild<SituationIntroPage*>();
        // The introduction may be gone by now; if it is still there it must hold the background
        // pause.
        EXPECT_TRUE(!intro || intro->holdsBackgroundPause()) << c.what;

        setOutOfSight(false);
        wait(4000);
        EXPECT_GT(day(), left) << c.what << ": days run once the window is seen";
        // The pause named "app_background" is fully lifted once the window is back.
        EXPECT_EQ(serviceRegistry().get<GameTimeService>().pauseCount("app_background"), 0) << c.what;
        if (auto* still = h.window->findChild<SituationIntroPage*>()) {
            EXPECT_FALSE(still->holdsBackgroundPause()) << c.what;
        }
        // Returns to the title and opens a fresh chapter page, since the old one was destroyed
        // with the pop; `chapters` is replaced for the next case.
        nav()->popUntilFirst();
        wait(400);
        click(find(top<TitleScreen>(), "newCampaignButton"));
        wait();
        chapters = top<ScenarioSelectionPage>();
        ASSERT_NE(chapters, nullptr);
    }

    auto* factions = openSecondChapter(chapters);
    ASSERT_NE(factions, nullptr);
    ASSERT_TRUE(untilTheIntroductionIsIn(factions));
    const int in = day();
    wait(4000);
    ASSERT_NE(top<SituationIntroPage>(), nullptr) << "still the introduction";
    EXPECT_GT(day(), in) << "in sight, days pass during the introduction";
}

// Keys made before the introduction was seen go to the page the player sees, as presses do: Tab and Space
// neither reach its Skip nor start the game on, and Escape is Back.
TEST_F(EntryScreensTest, KeysPressedBeforeTheIntroductionWasSeenGoToTheFactionScreen) {
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    auto* chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    // Keys go through the window handle, so Qt delivers each one to the focused widget, as a real
    // keyboard would.
    const auto key = [this](Qt::Key k) { QTest::keyClick(h.window->windowHandle(), k); };

    auto* factions = openSecondChapter(chapters);
    ASSERT_NE(factions, nullptr);
    QPointer<SituationIntroPage> intro = startAndRunUntilTheIntroductionComesIn(factions);
    ASSERT_NE(intro, nullptr);
    h.advance(50);
    key(Qt::Key_Tab);
    // nav()->holds() keeps the check to pages still in the navigator; the focused widget must be
    // neither the introduction nor inside it.
    const QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && nav()->holds(focused) && !intro->isAncestorOf(focused) && focused != intro)
        << "Tab moved within the faction screen, not into the introduction: "
        << (focused ? focused->objectName().toStdString() : "none");
    key(Qt::Key_Space);
    wait();
    EXPECT_EQ(h.window->findChild<QWidget*>("mainMapPage"), nullptr) << "Space did not skip the introduction";
    // Guarded, as the introduction may have been destroyed by the time the check runs.
    if (intro) {
        EXPECT_FALSE(intro->navigated());
    }

    // Escape stays Back, 50 ms after the tap as later.
    nav()->popUntilFirst();
    wait(400);
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    factions = openSecondChapter(chapters);
    ASSERT_NE(factions, nullptr);
    ASSERT_NE(startAndRunUntilTheIntroductionComesIn(factions), nullptr);
    h.advance(50);
    key(Qt::Key_Escape);
    wait();
    expectTheStartDropped(chapters, "Escape 50 ms after the tap");
}

TEST_F(EntryScreensTest, TheIntroductionComesInOverTheFactionScreenAndTheChaptersNeverShow) {
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    auto* chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    QPointer<FactionSelectionPage> factions = openSecondChapter(chapters);
    ASSERT_NE(factions, nullptr);
    // A mark on the chapter screen where the introduction is plain: any frame that shows the chapters shows it.
    auto* mark = new QWidget(chapters);
    mark->setAutoFillBackground(true);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    mark->setPalette(palette);
    mark->setGeometry(990, 50, 20, 20);
    mark->show();
    mark->raise();
    const QPoint at = windowPoint(mark);
    // Sampled from a grab of the window before the start, so it holds the faction screen's colour
    // at the mark.
    const QColor onFactions = h.window->grab().toImage().pixelColor(at);

    ASSERT_NE(startAndRunUntilTheIntroductionComesIn(factions), nullptr);
    std::vector<QColor> frames;
    int framesOverTheFactions = 0;
    // Every 10 ms through the fade and a little past its end.
    for (int i = 0; i < 25; ++i) {
        frames.push_back(h.window->grab().toImage().pixelColor(at));
        EXPECT_FALSE(chapters->isVisible()) << "frame " << i;
        // Counts the frames in which the faction screen is still visible and held by the navigator
        // underneath.
        if (factions && factions->isVisible() && nav()->holds(factions)) ++framesOverTheFactions;
        h.advance(10);
    }
    wait(400);
    ASSERT_NE(top<SituationIntroPage>(), nullptr);
    EXPECT_EQ(nav()->depth(), 3) << "the faction screen's route is gone once the introduction is in";
    EXPECT_GE(framesOverTheFactions, 10);
    // Each frame lies between the faction screen and the introduction, with nothing of the mark in it.
    const QColor onIntro = h.window->grab().toImage().pixelColor(at);
    // Each channel of each frame must lie between the two end colours, within 6. With a=40 and
    // b=200 the allowed range is 34 to 206.
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
            // Pointers to QColor's member functions let one loop read red, green and blue in turn.
            const int a = (onFactions.*channel)(), b = (onIntro.*channel)(), seen = (frames[i].*channel)();
            EXPECT_GE(seen, std::min(a, b) - 6) << "frame " << i;
            EXPECT_LE(seen, std::max(a, b) + 6) << "frame " << i;
        }
}

// Two starts of the same chapter-3 scenario, from faction pages pushed directly and with different
// cards, leave two distinct game states with different factions.
TEST_F(EntryScreensTest, ASecondStartReplacesTheFirstGame) {
    Scenario scenario;
    scenario.chapter = 3;
    scenario.title = "test";
    scenario.startDate = "212-1-1";
    std::shared_ptr<GameState> first;
    for (int round = 0; round < 2; ++round) {
        // push() returns a task that is not awaited here; the wait lets the page come in and load.
        async::detach(nav()->push(new FactionSelectionPage(scenario, {})));
        wait();
        auto* factions = top<FactionSelectionPage>();
        ASSERT_NE(factions, nullptr);
        click(find(factions, round == 0 ? "factionCard0" : "factionCard1"));
        wait(300);
        ASSERT_NE(top<SituationIntroPage>(), nullptr);
        auto game = serviceRegistry().find<GameState>();
        ASSERT_NE(game, nullptr);
        if (round == 0) {
            first = game;
        } else {
            EXPECT_NE(game, first);
            EXPECT_NE(game->selectedFactionId, first->selectedFactionId);
        }
        // Back to the title between rounds, so the second start is made from a fresh page.
        nav()->popUntilFirst();
        wait(400);
    }
}

TEST_F(EntryScreensTest, AFailedStartShowsTheMessageAndKeepsTheCardsUsable) {
    Scenario scenario;
    scenario.chapter = 1;
    scenario.title = "test";
    scenario.startDate = "196-1-1";
    int confirmed = 0;
    // Counts calls of the page's callback; the checks expect none after the failed start and one
    // after the good one.
    async::detach(nav()->push(new FactionSelectionPage(scenario, [&confirmed] { ++confirmed; })));
    wait();
    auto* factions = top<FactionSelectionPage>();
    ASSERT_NE(factions, nullptr);
    // The chapter's data become unreadable between the list and the tap.
    useBundle(tmp / "nowhere");
    // Two taps before the loop runs: the second one is ignored while the first start runs.
    QTest::mouseClick(find(factions, "factionCard0"), Qt::LeftButton);
    QTest::mouseClick(find(factions, "factionCard1"), Qt::LeftButton);
    wait(200);
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(top<FactionSelectionPage>(), factions);
    // The failed start has ended, so the cards take taps again.
    EXPECT_FALSE(factions->isStarting());
    EXPECT_FALSE(serviceRegistry().isRegistered<GameState>());
    ASSERT_TRUE(QuickMessageOverlay::isShowing());
    auto* toast = QuickMessageOverlay::currentToast();
    EXPECT_TRUE(toast->property("message").toString().startsWith("初始化游戏服务失败: "));
    // One message only: the ignored tap did not fail a second time.
    EXPECT_EQ(QuickMessageOverlay::queuedCount(), 0u) << "the second tap started nothing";

    // With the data back the same card starts the game.
    useBundle(TH_SOURCE_DIR);
    click(find(factions, "factionCard0"));
    wait(600);
    EXPECT_NE(top<SituationIntroPage>(), nullptr);
    EXPECT_EQ(confirmed, 1);
}

// Checks the error views: chapters from an unreadable pack with a retry, a chapter that does not
// exist, and packs with one file damaged.
TEST_F(EntryScreensTest, LoadFailuresShowTheErrorViewsAndRetryRecovers) {
    useBundle(tmp / "nowhere");
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    auto* chapters = top<ScenarioSelectionPage>();
    ASSERT_NE(chapters, nullptr);
    auto* error = find<QLabel>(chapters, "errorText");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().startsWith("加载章节失败: "));
    useBundle(TH_SOURCE_DIR);
    // The retry reads through the bundle that is installed now, so the fourth chapter card
    // appears.
    click(find(chapters, "retryButton"));
    wait();
    EXPECT_NE(find(chapters, "chapterCard3"), nullptr);

    Scenario missing;
    missing.chapter = 99;
    missing.startDate = "200";
    // No chapter 99 is expected in the pack; the faction page shows its load error instead of
    // cards.
    async::detach(nav()->push(new FactionSelectionPage(missing, {})));
    wait();
    auto* factions = top<FactionSelectionPage>();
    ASSERT_NE(find<QLabel>(factions, "errorText"), nullptr);
    EXPECT_EQ(find<QLabel>(factions, "errorText")->text(), "资源加载失败");
    nav()->popUntilFirst();
    wait();

    // A damaged pack never builds a game: the faction screen shows the same error.
    const fs::path data = fs::path(TH_SOURCE_DIR) / DataService::dataFolder;
    const auto readData = [&](const char* name) { return readWholeFile(data / name); };
    struct Damage {
        const char* file;
        std::function<std::string(std::string)> change;
    };
    const Damage damages[] = {
        {"officers.json", [](std::string text) { return text.substr(0, text.size() * 2 / 3); }},
        {"cities.json",  // the chapter's capitals are gone from the city list
         [](std::string text) {
             Json cities = Json::parse(text);
             Json kept = Json::array();
             for (const Json& c : cities)
                 if (c["idx"].get<int>() % 2 == 0) kept.push_back(c);
             return kept.dump();
         }},
    };
    Scenario first;
    first.chapter = 1;
    first.startDate = "196-09-01";
    for (const Damage& d : damages) {
        const fs::path root = tmp / "damaged";
        fs::create_directories(root / DataService::dataFolder);
        // Every file is rewritten with trunc from the originals, so the second round does not see
        // the first round's damaged officers.
        for (const char* name : {"cities.json", "officers.json", "roads.json", "scenarios.json"}) {
            std::ofstream out(root / DataService::dataFolder / name, std::ios::binary | std::ios::trunc);
            // d.file is a const char*, so it is wrapped in std::string to compare contents rather
            // than pointers.
            out << (name == std::string(d.file) ? d.change(readData(name)) : readData(name));
        }
        useBundle(root);
        async::detach(nav()->push(new FactionSelectionPage(first, {})));
        wait();
        auto* damaged = top<FactionSelectionPage>();
        ASSERT_NE(damaged, nullptr);
        auto* text = find<QLabel>(damaged, "errorText");
        ASSERT_NE(text, nullptr) << d.file;
        EXPECT_EQ(text->text(), "资源加载失败") << d.file;
        // No card is built from a damaged pack, so no start can be tapped.
        EXPECT_EQ(find(damaged, "factionCard0"), nullptr) << d.file;
        nav()->popUntilFirst();
        wait();
    }
    // Restores the real pack, so nothing else in this test reads the damaged copy.
    useBundle(TH_SOURCE_DIR);
}

// The title's Continue button is rechecked against the saves folder when the title shows again,
// not only when it is first built.
TEST_F(EntryScreensTest, ContinueIsRecheckedWhenTheTitleShowsAgain) {
    auto* title = top<TitleScreen>();
    auto* cont = find<QAbstractButton>(title, "continueButton");
    ASSERT_NE(cont, nullptr);
    EXPECT_FALSE(cont->isEnabled());
    EXPECT_EQ(cont->text(), "尚 无 旧 业");
    click(cont);
    // A disabled button takes no click, so no dialog was opened.
    EXPECT_TRUE(dialogs->calls.empty());

    click(find(title, "newCampaignButton"));
    wait();
    // A game saved meanwhile.
    const auto saves = tmp / "docs" / "saves";
    fs::create_directories(saves);
    {
        // Only the metadata block is written, under the "metadata" key of the file.
        GameSaveMetadata meta;
        meta.id = "save_1700000000000";
        meta.name = "群雄割据 - 曹操";
        meta.scenarioName = "群雄割据";
        meta.playerFactionName = "曹操";
        meta.progressDescription = "-";
        Json file = Json::object();
        file["metadata"] = meta.toJson();
        std::ofstream out(saves / "save_1700000000000.json");
        out << file.dump();
    }
    escape();
    ASSERT_EQ(top<TitleScreen>(), title);
    // The extra settle lets the title finish checking for saves after it comes back on top.
    settle();
    cont = find<QAbstractButton>(title, "continueButton");
    EXPECT_TRUE(title->hasSaves());
    EXPECT_TRUE(cont->isEnabled());
    EXPECT_EQ(cont->text(), "继 续 征 途");
}

TEST_F(EntryScreensTest, TitleVersionLanguageMenuAndNarrowWindow) {
    // The text after "+" goes into the parentheses; with no "+" they stay empty.
    EXPECT_EQ(TitleScreen::versionLine("1.0.0+69"), "v1.0.0 (69)");
    EXPECT_EQ(TitleScreen::versionLine("1.0.0"), "v1.0.0 ()");
    auto* title = top<TitleScreen>();
    EXPECT_EQ(find<QLabel>(title, "versionLine")->text(), "v1.0.0 (69)");

    click(find(title, "languageButton"));
    QWidget* menu = find(title, "languageMenu");
    ASSERT_NE(menu, nullptr);
    shoot("title_language_menu");
    // Entries in the order zh-CN, en, ja, zh-TW; each 48 high under the button.
    const QPoint english = find(title, "languageButton")->geometry().bottomRight() + QPoint(-90, 4 + 4 + 48 + 24);
    QTest::mouseClick(menu, Qt::LeftButton, {}, english);
    settle();
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::en);
    EXPECT_EQ(PreferencesStore::obtain()->getString("app_locale"), "en");
    EXPECT_EQ(find<QAbstractButton>(title, "newCampaignButton")->text(), "New Campaign");

    // The title's pulsing opacity must change over 900 ms and stay at 0.35 or more.
    const double before = title->pulseOpacity();
    wait(900);
    EXPECT_NE(title->pulseOpacity(), before);
    EXPECT_GE(title->pulseOpacity(), 0.35);

    // With nowhere to store it, the choice holds for this run and the player is told, in that language.
    EXPECT_FALSE(QuickMessageOverlay::isShowing());
    // A store with an empty path cannot save; the choice is still applied, and a message in the
    // new language says so.
    PreferencesStore::install(std::make_shared<JsonFilePreferencesStore>(fs::path()));
    click(find(title, "languageButton"));
    menu = find(title, "languageMenu");
    ASSERT_NE(menu, nullptr);
    const QPoint japanese = find(title, "languageButton")->geometry().bottomRight() + QPoint(-90, 4 + 4 + 2 * 48 + 24);
    QTest::mouseClick(menu, Qt::LeftButton, {}, japanese);
    settle();
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::ja);
    ASSERT_TRUE(QuickMessageOverlay::isShowing());
    EXPECT_EQ(QuickMessageOverlay::currentToast()->property("message").toString(),
              QString::fromUtf8("⚠️ 言語設定を保存できませんでした。今回の起動中のみ有効です"));
}

// The language list takes Up, Down, Return and Escape through the window, and gives the keyboard
// back to its button when it closes.
TEST_F(EntryScreensTest, TitleLanguageListTakesTheKeysOfADesktopList) {
    auto* title = top<TitleScreen>();
    QWidget* button = find(title, "languageButton");
    const auto key = [this](Qt::Key k) {
        QTest::keyClick(h.window->windowHandle(), k);
        settle();
    };
    clickWindowAt(windowPoint(button));
    settle();
    ASSERT_NE(find(title, "languageMenu"), nullptr);
    // From zh-CN, in the order zh-CN, en, ja, zh-TW, one Down is English and two are Japanese.
    key(Qt::Key_Down);  // zh-CN is current: Down twice is Japanese
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(find(title, "languageMenu"), nullptr);
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::ja);
    EXPECT_EQ(PreferencesStore::obtain()->getString("app_locale"), "ja");
    EXPECT_EQ(QApplication::focusWidget(), button);

    clickWindowAt(windowPoint(button));
    settle();
    ASSERT_NE(find(title, "languageMenu"), nullptr);
    // Up moves the highlight only; Escape closes without choosing.
    key(Qt::Key_Up);
    key(Qt::Key_Escape);
    EXPECT_EQ(find(title, "languageMenu"), nullptr);
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::ja) << "Escape changes nothing";
    EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard is back on the button";
    EXPECT_EQ(top<TitleScreen>(), title);
}

TEST_F(EntryScreensTest, ChapterCardsFollowTheTiers) {
    struct Case {
        QSize size;
        int portraits;
        QString more;
        bool stats;
    };
    // Each window size gives the first chapter card a number of portraits and says whether its
    // stat chips show.
    for (const Case& c : {Case{{1920, 1080}, 6, "+16", true}, Case{{1000, 800}, 5, "+17", false},
                          Case{{800, 600}, 4, "+18", false}}) {
        SCOPED_TRACE(c.size.width());
        resizeTo(c.size);
        // Only the first size opens the chapters; later sizes resize the page already on top.
        if (!top<ScenarioSelectionPage>()) {
            click(find(top<TitleScreen>(), "newCampaignButton"));
            wait();
        }
        auto* page = top<ScenarioSelectionPage>();
        settle();
        QWidget* card = find(page, "chapterCard0");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->findChildren<QWidget*>("portrait").size(), c.portraits);
        auto* more = find(card, "morePortraits");
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(card->findChildren<QWidget*>("statChip").size(), c.stats ? 2 : 0);
        auto* chapter4 = find(page, "chapterCard3");
        // The fourth chapter card shows four portraits and no "more" badge at every size.
        EXPECT_EQ(chapter4->findChildren<QWidget*>("portrait").size(), 4);
        EXPECT_EQ(find(chapter4, "morePortraits"), nullptr);
        // No chapter title on the page is shortened with an ellipsis at any of the three sizes.
        for (auto* t : page->findChildren<entry::ElidedText*>("chapterTitle")) EXPECT_FALSE(t->isElided());
    }
}

// The chapter page's music toggle starts from the shared AudioManager::bgmEnabled flag and writes
// each change back to it.
TEST_F(EntryScreensTest, MusicToggleStartsInTheSharedSwitchState) {
    AudioManager::bgmEnabled = false;
    click(find(top<TitleScreen>(), "newCampaignButton"));
    wait();
    auto* page = top<ScenarioSelectionPage>();
    EXPECT_FALSE(page->launchBgmOn());
    click(find(page, "bgmButton"));
    EXPECT_TRUE(page->launchBgmOn());
    EXPECT_TRUE(AudioManager::bgmEnabled);
    click(find(page, "bgmButton"));
    EXPECT_FALSE(AudioManager::bgmEnabled);
}

TEST_F(EntryScreensTest, PageBackgroundFromAPrewarmUnderWayMatchesOneDecodedOnTheSpot) {
    QWidget page(root);
    page.setGeometry(0, 0, 640, 400);
    // The background is kept for as long as this page is shown, and let go once no page that
    // paints it is shown.
    entry::keepPageBackgroundWhileShown(&page);
    page.show();
    const auto paint = [&page] {
        QImage image(page.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        entry::paintPageBackground(painter, image.rect());
        return image;
    };
    const QImage onTheSpot = paint();
    EXPECT_TRUE(entry::pageBackgroundKept());
    page.hide();
    // The settle lets the release follow the hide.
    settle();
    EXPECT_FALSE(entry::pageBackgroundKept()) << "no page that paints it is shown";

    page.show();
    // A prewarm is started and painting begins at once, so the paint has to wait for the decode
    // still under way.
    entry::prewarmPictures({}, page.size());
    // Painted at once: the decode under way is waited for, and its copy is the one drawn.
    const QImage prewarmed = paint();
    // QImage's == compares pixel data, so the prewarmed copy must match the one decoded on the
    // spot exactly.
    EXPECT_TRUE(prewarmed == onTheSpot);
    settle();
    EXPECT_TRUE(entry::pageBackgroundKept());
}

TEST(SituationIntroTexts, ScrollPlanLabelsAndParagraphs) {
    struct Case {
        double area, content, end;
        int ms;
    };
    // For a 700-high area, 500 of content gives an end offset of 100 and 10909 ms; 1200 or 700 of
    // content give an end of 0 and 12727 ms.
    for (const Case& c : {Case{700, 500, 100, 10909}, Case{700, 1200, 0, 12727}, Case{700, 700, 0, 12727}}) {
        const auto plan = SituationIntroPage::planScroll(c.area, c.content);
        EXPECT_DOUBLE_EQ(plan.endOffset, c.end);
        EXPECT_EQ(plan.durationMs, c.ms);
    }
    // Chapter 7 is written as a Chinese numeral, 12 in digits.
    EXPECT_EQ(SituationIntroPage::chapterNumLabel(7), "七");
    EXPECT_EQ(SituationIntroPage::chapterNumLabel(12), "12");
    EXPECT_EQ(SituationIntroPage::illustrationPath(7), "assets/images/intro_ch7.jpg");
    EXPECT_EQ(SituationIntroPage::yearLabel("184-01-01"), "184");
    // A date with dashes gives its year; without one the string comes back unchanged.
    EXPECT_EQ(SituationIntroPage::yearLabel("184年1月1日"), "184年1月1日");
    // Splits on blank lines and drops the pieces that are empty or only whitespace.
    EXPECT_EQ(SituationIntroPage::paragraphs("a\n\n  \n\nb\n\n"), (std::vector<std::string>{"a", "b"}));
    for (AppLocale locale : {AppLocale::zhCn, AppLocale::zhTw, AppLocale::ja, AppLocale::en}) {
        LocaleSettings::setLocale(locale);
        // In every locale, chapters 1 to 4 have five paragraphs each, and chapter 7 has chapter
        // 1's text.
        for (int chapter = 1; chapter <= 4; ++chapter)
            EXPECT_EQ(SituationIntroPage::paragraphs(SituationIntroPage::chapterText(chapter)).size(), 5u)
                << chapter;
        EXPECT_EQ(SituationIntroPage::chapterText(7), SituationIntroPage::chapterText(1));
    }
    LocaleSettings::setLocale(AppLocale::en);
    // rfind with a start position of 0 is a starts-with check: the English text of chapter 2
    // begins with its year.
    EXPECT_EQ(SituationIntroPage::chapterText(2).rfind("208 AD", 0), 0u);
    LocaleSettings::setLocale(AppLocale::zhCn);
    EXPECT_EQ(SituationIntroPage::chapterText(2).rfind("建安十三年", 0), 0u);
}

TEST(ChapterSelectTexts, NumeralsNamesAndEra) {
    LocaleSettings::setLocale(AppLocale::zhCn);
    // The argument is a zero-based index: 0 is the first chapter's numeral, 10 is written as "11".
    EXPECT_EQ(ScenarioSelectionPage::chapterLabel(0), "壹");
    EXPECT_EQ(ScenarioSelectionPage::chapterLabel(10), "11");
    EXPECT_EQ(ScenarioSelectionPage::formatEra("184-01-01"), "公元 184 年");
    LocaleSettings::setLocale(AppLocale::ja);
    EXPECT_EQ(ScenarioSelectionPage::chapterLabel(6), "漆");
    EXPECT_EQ(ScenarioSelectionPage::formatEra("184-01-01"), "西暦 184 年");
    LocaleSettings::setLocale(AppLocale::en);
    EXPECT_EQ(ScenarioSelectionPage::formatEra("184-01-01"), "184 AD");
    // Chapter 9 has no story and no leaders, while chapter 1 lists 22 leaders.
    EXPECT_EQ(ScenarioSelectionPage::storyText(9), "");
    EXPECT_EQ(ScenarioSelectionPage::leadersOf(1).size(), 22u);
    EXPECT_EQ(ScenarioSelectionPage::leadersOf(9).size(), 0u);
    // The locale is global, so it is put back for the tests that follow.
    LocaleSettings::setLocale(AppLocale::zhCn);
}

TEST(FactionSelectLayout, CardsPerRowByTier) {
    struct Case {
        double width;
        int perRow;
    };
    // Five per row from 900 up, four from 720 to 899, three at 600 and two at 500.
    for (const Case& c : {Case{1300, 5}, Case{900, 5}, Case{899, 4}, Case{500, 2}, Case{600, 3}, Case{720, 4},
                          Case{800, 4}}) {
        EXPECT_EQ(FactionSelectionPage::tierLayout(c.width).perRow, c.perRow) << c.width;
    }
    // (1100 - 64) / 5 is 207.2 at a 1300 width.
    EXPECT_DOUBLE_EQ(FactionSelectionPage::tierLayout(1300).cardWidth, (1100.0 - 64) / 5);
    EXPECT_FALSE(FactionSelectionPage::tierLayout(800).capitalLine);
}

TEST_F(EntryScreensTest, ScreenshotsAtEverySizeAndLocale) {
    // Every locale at three sizes: the title, the chapters, the factions of chapter 2 and the
    // introduction just before it hands over to the map.
    const auto& locales = test::fourLocales();
    for (const auto& [locale, tag] : locales) {
        LocaleSettings::setLocale(locale);
        settle();
        for (QSize size : {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
            // Back to the title before each resize, so each size starts from a fresh chapter page.
            nav()->popUntilFirst();
            wait(400);
            resizeTo(size);
            wait(100);
            shoot(std::string("title_") + tag);
            click(find(top<TitleScreen>(), "newCampaignButton"));
            wait();
            shoot(std::string("chapters_") + tag);
            click(find(top<ScenarioSelectionPage>(), "chapterCard1"));
            wait();
            shoot(std::string("factions_") + tag);
            click(find(top<FactionSelectionPage>(), "factionCard0"));
            wait(300);
            auto* intro = top<SituationIntroPage>();
            ASSERT_NE(intro, nullptr);
            // None of the three landscape sizes uses the narrow introduction.
            EXPECT_FALSE(intro->narrowLayout());
            // The scroll starts once the introduction is in.
            for (int ms = 0; ms < 2000 && !intro->isIn(); ms += FrameClock::frameIntervalMs) wait(FrameClock::frameIntervalMs);
            ASSERT_TRUE(intro->isIn());
            // Just before the text comes to rest and the map takes over.
            wait(SituationIntroPage::planScroll(intro->textAreaHeight(), intro->contentHeight()).durationMs - 300);
            ASSERT_EQ(top<SituationIntroPage>(), intro);
            shoot(std::string("intro_") + tag);
            wait(1000);
            EXPECT_EQ(nav()->topContent()->objectName(), "mainMapPage");
        }
    }
    // Compact and portrait: the narrow layout.
    LocaleSettings::setLocale(AppLocale::zhCn);
    nav()->popUntilFirst();
    wait(400);
    // Taller than wide. The introduction is pushed directly with an empty game state and given 6 s
    // to come in.
    resizeTo({800, 900});
    Scenario scenario;
    scenario.chapter = 4;
    scenario.title = "蜀汉北伐";
    scenario.startDate = "225-1-1";
    auto state = std::make_shared<GameState>(GameState::Fields{});
    async::detach(nav()->push(new SituationIntroPage(scenario, state)));
    wait(6000);
    auto* intro = top<SituationIntroPage>();
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->narrowLayout());
    shoot("intro_narrow_zh-CN");
}

}  // namespace
