// Save and load from the main map screen's settings in a real window: a saved game is listed and loads
// back into a new map screen at the same date with the same cities and officers; a load whose set-up
// fails after the old game was torn down leaves for the title screen with a message; whichever way the
// program ends, a save still being written is finished first.
#include "screens/main_map_fixture.hpp"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>

#include "async/background.hpp"
#include "i18n/locale_settings.hpp"
#include "startup/app_entry.hpp"
#include "support/test_log.hpp"

#include "pack/asset_bundle.hpp"
#include "screens/title_screen.hpp"
#include "services/game_save_service.hpp"
#include "services/save_storage.hpp"
#include "widgets/dialogs/app_game_dialogs.hpp"

namespace th {
namespace {

/// The real pack, except that one file cannot be read.
class BundleMissingOneFile : public AssetBundle {
public:
    BundleMissingOneFile(std::shared_ptr<AssetBundle> inner, std::string missing)
        : m_inner(std::move(inner)), m_missing(std::move(missing)) {}
    async::Task<std::string> loadString(const std::string& relativePath) override {
        if (relativePath.ends_with(m_missing)) throw AssetReadError("cannot read " + relativePath);
        return m_inner->loadString(relativePath);
    }

private:
    std::shared_ptr<AssetBundle> m_inner;
    std::string m_missing;
};

/// What a load must bring back: every city's and every officer's state as stored.
struct GameFacts {
    GameDate date;
    Json cities = Json::array();
    Json officers = Json::array();
    static GameFacts of(const GameState& state, GameDate date) {
        GameFacts f{.date = date};
        for (const auto& [idx, cs] : state.cityStates) f.cities.push_back(cs.toJson());
        for (const auto& [id, os] : state.officerStates) f.officers.push_back(os.toJson());
        return f;
    }
};

class MainMapSavesTest : public test::MainMapFixture {
protected:
    /// Saves the running game from its screen; the one listed save.
    GameSaveMetadata saveAndList() {
        auto save = page->saveGame();
        settle();
        EXPECT_TRUE(save.isDone() && save.result());
        GameSaveService saves(std::make_shared<SaveStorage>());
        auto listed = saves.listSaves();
        settle();
        EXPECT_EQ(listed.result().size(), 1u);
        return listed.result().empty() ? GameSaveMetadata{} : listed.result().front();
    }
    /// From now on the chapter data still read, but a new game's road network does not.
    static void breakRoads() {
        DataService::clearCachesForTests();
        DataService::setAssetBundle(std::make_shared<BundleMissingOneFile>(
            std::make_shared<FolderAssetBundle>(test::realBundleRoot()), "roads.json"));
    }
    /// The toast on screen reads `text`, worded and styled as every other refused load.
    void expectLoadRefused(const std::string& text) {
        EXPECT_EQ(toastText().toStdString(), text);
        auto* toast = QuickMessageOverlay::currentToast();
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->property("icon").toString(), QString("error"));
        EXPECT_EQ(toast->property("background").value<QColor>(), QColor::fromRgba(0xDDD32F2F));
    }
    void click(const char* name) {
        auto* w = root->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
        wait(300);
    }
};

TEST_F(MainMapSavesTest, AGameSavedFromTheSettingsIsListedAndLoadsBackAsItWas) {
    GameDialogs::install(std::make_shared<AppGameDialogs>());
    open();
    wait(1500 * 3 + 10);
    ASSERT_GT(clock().currentDate(), clock().startDate());
    const GameFacts saved = GameFacts::of(*state, clock().currentDate());

    click("settingsButton");
    click("settingsSave");
    EXPECT_EQ(toastText(), QString("✅ 游戏已保存"));
    EXPECT_EQ(pauses("settings_dialog"), 0) << "the dialog closed";

    // The game goes on and changes after the save.
    wait(1500 * 4 + 10);
    auto someCity = state->cityStates.begin()->second;
    state->cityStates.insert_or_assign(someCity.cityIdx, someCity.copyWith({.troops = someCity.troops + 777}));
    ASSERT_NE(GameFacts::of(*state, clock().currentDate()).cities, saved.cities);
    const QPointer<MainMapPage> oldPage = page;

    click("settingsButton");
    click("settingsLoad");
    ASSERT_NE(root->findChild<QWidget*>("saveItem0"), nullptr) << "the save is listed";
    EXPECT_EQ(root->findChild<QWidget*>("saveItem1"), nullptr);
    click("saveItem0");
    click("saveListLoad");
    click("loadGameConfirmConfirm");
    for (int i = 0; i < 20 && oldPage; ++i) wait(16);

    EXPECT_FALSE(oldPage) << "the old screen is gone";
    auto* loaded = qobject_cast<MainMapPage*>(nav()->topContent());
    ASSERT_NE(loaded, nullptr) << "a new map screen";
    EXPECT_EQ(nav()->depth(), 2) << "in place of the old one, every dialog closed";
    ASSERT_EQ(serviceRegistry().find<GameState>(), loaded->gameState());
    const GameFacts now = GameFacts::of(*loaded->gameState(), clock().currentDate());
    EXPECT_EQ(now.date, saved.date);
    EXPECT_EQ(now.cities, saved.cities);
    EXPECT_EQ(now.officers, saved.officers);
}

TEST_F(MainMapSavesTest, AListedSaveThatCannotBeLoadedNamesItselfAndSaysWhyInThePlayersLanguage) {
    open();
    auto save = page->saveGame();
    settle();
    ASSERT_TRUE(save.isDone() && save.result());
    SaveStorage storage;
    GameSaveService saves(std::make_shared<SaveStorage>());
    auto listed = saves.listSaves();
    settle();
    ASSERT_EQ(listed.result().size(), 1u);
    const GameSaveMetadata meta = listed.result().front();
    const std::filesystem::path file = storage.fileFor(meta.id);
    std::string original;
    {
        std::ifstream in(file);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;  // none: the file is removed
        int chapter;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"chapter that does not exist", {}, 99, "its chapter (99) does not exist"},
        {"file gone", nullptr, 0, "the save file no longer exists"},
        {"another file form", [](Json& j) { j["currentGameDate"] = 5; }, 0,
         "its file form is not recognised (perhaps another version)"},
        {"officer states in another shape",
         [](Json& j) {
             for (auto& [key, value] : j["gameState"]["officerStates"].items()) value = Json::array({1, 2});
         },
         0, "its file form is not recognised (perhaps another version)"},
        {"a player faction the chapter lacks", [](Json& j) { j["gameState"]["selectedFactionId"] = 999; }, 0,
         "its contents do not match its chapter's data"},
    };
    // Another save, so the list is never empty when the chosen file is gone.
    std::filesystem::copy_file(file, storage.fileFor("save_1"));
    LocaleSettings::setLocale(AppLocale::en);
    const int day = clock().getCurrentDay();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json j = Json::parse(original);
        GameSaveMetadata chosen = meta;
        if (c.chapter) chosen.scenarioId = c.chapter;
        if (c.damage) c.damage(j);
        std::filesystem::remove(file);
        if (c.damage || c.chapter) std::ofstream(file) << j.dump();
        dialogs->answer("saveList", chosen);
        dialogs->answer("loadGameConfirm", true);
        QuickMessageOverlay::clear();
        auto load = page->loadGame();
        for (int i = 0; i < 10; ++i) wait(16);
        EXPECT_TRUE(load.isDone());
        EXPECT_EQ(toastText().toStdString(), "❌ Could not load save \"" + meta.name + "\": " + c.reason);
        ASSERT_TRUE(page) << "the running game stays";
        EXPECT_EQ(nav()->topContent(), page.data());
        EXPECT_EQ(serviceRegistry().find<GameState>(), state);
        EXPECT_EQ(clock().getCurrentDay(), day);
    }
    LocaleSettings::setLocale(AppLocale::ja);
    std::filesystem::remove(file);
    dialogs->answer("saveList", meta);
    dialogs->answer("loadGameConfirm", true);
    QuickMessageOverlay::clear();
    auto load = page->loadGame();
    for (int i = 0; i < 10; ++i) wait(16);
    EXPECT_EQ(toastText().toStdString(), "❌ セーブ「" + meta.name + "」を読み込めません：セーブファイルが見つかりません");
    LocaleSettings::setLocale(AppLocale::zhCn);
}

TEST_F(MainMapSavesTest, ALoadWhoseSetUpFailsShowsItAndReturnsToTheTitle) {
    open();
    const GameSaveMetadata meta = saveAndList();
    dialogs->answer("saveList", meta);
    dialogs->answer("loadGameConfirm", true);
    breakRoads();
    LocaleSettings::setLocale(AppLocale::en);
    const QPointer<MainMapPage> oldPage = page;
    auto load = page->loadGame();
    for (int i = 0; i < 20 && oldPage; ++i) wait(16);

    EXPECT_TRUE(load.isDone());
    EXPECT_FALSE(oldPage) << "no dead screen is left";
    EXPECT_EQ(nav()->depth(), 1) << "back at the title screen";
    EXPECT_FALSE(serviceRegistry().isRegistered<GameState>()) << "no half-built game";
    EXPECT_FALSE(serviceRegistry().isRegistered<GameTimeService>());
    expectLoadRefused("❌ Could not load save \"" + meta.name + "\": the game's data could not be read");
    LocaleSettings::setLocale(AppLocale::zhCn);
}

TEST_F(MainMapSavesTest, ALoadFromTheTitleWhoseSetUpFailsNamesTheSaveAndSaysWhy) {
    open();
    const GameSaveMetadata meta = saveAndList();
    // Back at the title with no game running.
    nav()->popUntilFirst();
    auto stop = stopGameServices();
    wait(1000);
    ASSERT_TRUE(stop.isDone());
    auto* title = new TitleScreen;
    async::detach(nav()->push(title, RouteOptions{.fade = false}));
    for (int i = 0; i < 50 && (title->isLoading() || !title->hasSaves()); ++i) wait(16);
    ASSERT_TRUE(title->hasSaves());

    dialogs->answer("saveList", meta);
    breakRoads();
    LocaleSettings::setLocale(AppLocale::ja);
    auto* cont = title->findChild<QWidget*>("continueButton");
    ASSERT_NE(cont, nullptr);
    QTest::mouseClick(cont, Qt::LeftButton, {}, cont->rect().center());
    for (int i = 0; i < 20; ++i) wait(16);

    EXPECT_EQ(nav()->topContent(), title) << "no game started";
    EXPECT_FALSE(serviceRegistry().isRegistered<GameState>());
    expectLoadRefused("❌ セーブ「" + meta.name + "」を読み込めません：ゲームデータを読み込めません");
    LocaleSettings::setLocale(AppLocale::zhCn);
}

TEST_F(MainMapSavesTest, ALoadUnderAnOpenDialogLeavesExactlyOneMapScreen) {
    open();
    auto save = page->saveGame();
    settle();
    ASSERT_TRUE(save.isDone() && save.result());
    GameSaveService saves(std::make_shared<SaveStorage>());
    auto listed = saves.listSaves();
    settle();
    ASSERT_EQ(listed.result().size(), 1u);
    dialogs->answer("saveList", listed.result().front());
    dialogs->answer("loadGameConfirm", true);

    // An event dialog of the old game is on top when the load ends.
    auto eventDialog = nav()->showDialog(new QLabel("event"), DialogOptions{.fade = false});
    settle();
    ASSERT_EQ(nav()->depth(), 3);
    const QPointer<MainMapPage> oldPage = page;
    auto load = page->loadGame();
    for (int i = 0; i < 20 && oldPage; ++i) wait(16);

    EXPECT_TRUE(load.isDone());
    EXPECT_FALSE(oldPage) << "the old screen is gone, not left running under the new one";
    EXPECT_TRUE(eventDialog.isDone()) << "the old game's dialog closed with it";
    EXPECT_EQ(nav()->depth(), 2);
    int mapScreens = 0;
    for (int i = 0; i < nav()->depth(); ++i) mapScreens += qobject_cast<MainMapPage*>(nav()->contentAt(i)) ? 1 : 0;
    EXPECT_EQ(mapScreens, 1);
    auto* loaded = qobject_cast<MainMapPage*>(nav()->topContent());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(serviceRegistry().find<GameState>(), loaded->gameState());
}

/// A way out of the program taken while a save from the settings is still being written.
struct WayOut {
    enum Kind { titleBarDontSave, systemCloseSaveAndExit, closeFromTheTitleAfterLeaving } kind;
    const char* name;
    std::size_t savesAfter;
    bool diskFails = false;  ///< the held save fails once let go: it is reported before the end
};

void PrintTo(const WayOut& way, std::ostream* os) { *os << way.name; }

class MainMapExitSavesTest : public MainMapSavesTest, public ::testing::WithParamInterface<WayOut> {
protected:
    void TearDown() override {
        // A run that failed must not leave the writer held (the loop's end waits for it).
        letTheWriterGo();
        h.loop->setWaitsForBackground(true);
        SaveStorage::setWriterGate(nullptr);
        async::background::setExitWaitHook(nullptr);
        MainMapSavesTest::TearDown();
    }
    void letTheWriterGo() {
        std::call_once(m_released, [this] { m_writerMayGo.set_value(); });
    }
    /// The application's event loop, as the program runs it, with the game's loop turning in it; `first`
    /// runs inside it. Ends when the game ends the program (or after a long guard time, with 9).
    int runTheProgramsLoop(std::function<void()> first) {
        QTimer turn;
        turn.setInterval(1);
        QObject::connect(&turn, &QTimer::timeout, [this] { h.loop->advance(1); });
        turn.start();
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(9); });
        guard.start(30000);
        QTimer::singleShot(0, qApp, std::move(first));
        return QCoreApplication::exec();
    }

    std::promise<void> m_writerMayGo;
    std::once_flag m_released;
    std::atomic<int> m_writers{0};
};

TEST_P(MainMapExitSavesTest, TheProgramEndsOnlyOnceTheSaveUnderWayIsWrittenOrHasFailed) {
    const WayOut way = GetParam();
    open();
    // The settings' save is held back until the program's end waits for it: ended without that wait,
    // it would never be written.
    auto writerMayGo = m_writerMayGo.get_future().share();
    SaveStorage::setWriterGate([this, writerMayGo, fails = way.diskFails](const std::string& id) {
        if (m_writers++ != 0) return;
        writerMayGo.wait();
        if (fails) throw std::runtime_error("cannot write " + id + ": Input/output error");
    });
    async::background::setExitWaitHook([this] { letTheWriterGo(); });
    h.loop->setWaitsForBackground(false);
    h.windowControl->setQuitOnDestroy(true);

    test::clearLog();
    auto saving = page->saveGame();  // what the settings dialog's "Save Current Game" starts
    settle();
    ASSERT_FALSE(saving.isDone());

    if (way.kind == WayOut::closeFromTheTitleAfterLeaving) {
        auto leaving = page->exitToTitle();
        wait(1000);
        ASSERT_TRUE(leaving.isDone());
        ASSERT_EQ(nav()->depth(), 1);
        ASSERT_FALSE(h.windowControl->isPreventClose());
    } else {
        dialogs->answer("windowCloseConfirm", way.kind == WayOut::titleBarDontSave ? WindowCloseAction::exitWithoutSave
                                                                                    : WindowCloseAction::saveAndExit);
    }
    const int code = runTheProgramsLoop([&] {
        if (way.kind == WayOut::systemCloseSaveAndExit)
            h.window->windowHandle()->close();
        else
            QTest::mouseClick(h.window->findChild<QWidget*>("titleBarClose"), Qt::LeftButton);
    });
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(h.window->isVisible());
    AppEntry::shutdown();  // what the host runs once its loop has ended; the process ends after it

    // As the process would leave them: only whole save files, each one loadable.
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(tmp / "docs" / "saves", ec), end; !ec && it != end; it.increment(ec))
        files.push_back(it->path().filename().string());
    EXPECT_EQ(files.size(), way.savesAfter);
    for (const std::string& name : files) EXPECT_TRUE(name.ends_with(".json")) << name;
    ASSERT_TRUE(saving.isDone());
    EXPECT_EQ(saving.result(), !way.diskFails) << "the save reports its end";
    EXPECT_EQ(test::logContains("保存游戏失败: cannot write"), way.diskFails);

    letTheWriterGo();
    h.loop->setWaitsForBackground(true);
    GameSaveService saves(std::make_shared<SaveStorage>());
    auto listing = saves.listSaves();
    settle();
    ASSERT_EQ(listing.result().size(), way.savesAfter);
    for (const GameSaveMetadata& save : listing.result()) {
        auto loading = saves.loadListedSave(save);
        settle();
        ASSERT_TRUE(loading.isDone());
        EXPECT_TRUE(loading.result().game) << save.id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, MainMapExitSavesTest,
    ::testing::Values(WayOut{WayOut::titleBarDontSave, "TitleBarDontSave", 1},
                      WayOut{WayOut::systemCloseSaveAndExit, "SystemCloseSaveAndExit", 2},
                      WayOut{WayOut::closeFromTheTitleAfterLeaving, "CloseFromTheTitleAfterLeaving", 1},
                      WayOut{WayOut::titleBarDontSave, "TitleBarDontSaveOnAFailingDisk", 0, true}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace th
