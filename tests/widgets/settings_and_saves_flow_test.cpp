// A running game in a real window, its settings and saves driven through the system dialogs as the map
// screen wires them: every setting takes effect at once, the language and the tutorial replay survive a
// restart through the preferences file, and a saved game is found in the save list and loaded back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "startup/app_entry.hpp"
#include "app/app_platform.hpp"
#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"
#include "app/support/recording_playback.hpp"
#include "audio/audio_manager.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "screens/game_start.hpp"
#include "services/documents_folder.hpp"
#include "services/game_save_service.hpp"
#include "services/game_time_service.hpp"
#include "services/preferences_store.hpp"
#include "services/save_storage.hpp"
#include "services/tutorial_service.hpp"
#include "widgets/dialogs/system_dialogs.hpp"
#include "widgets/save_test_state.hpp"

using namespace th;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// Each test runs a real game. The documents folder, preferences, platform, asset bundle, audio
// flags, locale and service registry outlive a single test, so SetUp installs them and TearDown
// undoes them.
class SettingsAndSavesFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears leftovers from an earlier run with the same process id and test name before the
        // folders are made.
        fs::remove_all(dir);
        fs::create_directories(dir / "docs");
        DocumentsFolder::install(std::make_shared<FixedDocumentsFolder>(dir / "docs"));
        PreferencesStore::install(std::make_shared<JsonFilePreferencesStore>(prefsFile()));
        // The recording playback turns each audio call into a string in playback.calls, which
        // count() and the music checks read.
        AppPlatform::install(h.windowControl.get(), nullptr, &playback);
        // The route finder of a running game reads the pack's roads.
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(TH_SOURCE_DIR));
        AudioManager::bgmEnabled = true;
        AudioManager::sfxEnabled = true;
        LocaleSettings::setLocale(AppLocale::zhCn);
        serviceRegistry().clear();
        page = new QWidget;
        nav = h.openNavigator(page);
        // No saved date is passed, so the game begins at its scenario start.
        startGame(std::make_shared<GameState>(test::twoFactionSaveState("190-1-1")), std::nullopt);
    }
    void TearDown() override {
        // The game services are stopped and allowed to settle before the globals installed in
        // SetUp are removed.
        auto stop = stopGameServices();
        h.settle();
        serviceRegistry().clear();
        AppPlatform::install(nullptr, nullptr, nullptr);
        DataService::setAssetBundle(nullptr);
        DataService::clearCachesForTests();
        PreferencesStore::install(nullptr);
        DocumentsFolder::install(nullptr);
        AudioManager::bgmEnabled = true;
        AudioManager::sfxEnabled = true;
        LocaleSettings::setLocale(AppLocale::zhCn);
        fs::remove_all(dir);
    }

    fs::path prefsFile() const { return dir / "prefs.json"; }
    std::shared_ptr<GameState> state() { return serviceRegistry().find<GameState>(); }
    std::shared_ptr<GameTimeService> clock() { return serviceRegistry().find<GameTimeService>(); }

    void startGame(std::shared_ptr<GameState> s, std::optional<GameDate> date) {
        auto started = startGameServices(std::move(s), date);
        h.settle();
        ASSERT_TRUE(started.isDone());
        // A failed start is rethrown only so that its message appears in the failure.
        if (auto error = started.error()) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                FAIL() << "the game did not start: " << e.what();
            }
        }
    }

    /// The settings dialog wired to the running game as the map screen wires it.
    async::Task<void> openSettings() {
        SettingsDialogRequest r;
        r.currentSpeed = clock()->speed();
        // contains() guards at(), which would throw for a faction never given an AI flag.
        r.aiControlEnabled = state()->factionAIEnabled.contains(1) && state()->factionAIEnabled.at(1);
        r.audioManager = registeredAudioManager().get();
        r.onSpeedChanged = [this](double speed) { clock()->setSpeed(speed); };
        r.onAIToggle = [this](bool on) { state()->setFactionAIEnabled(state()->selectedFactionId, on); };
        // Save and load are detached, so the dialog's callback returns at once while the work goes
        // on in the loop. The tests wait for it later with settle().
        r.onSave = [this] { async::detach(saveGame()); };
        r.onLoad = [this] { async::detach(loadGame()); };
        r.onExit = [this] { ++exits; };
        auto closed = system_dialogs::showSettings(page, std::move(r));
        h.advance(300);
        return closed;
    }
    async::Task<void> saveGame() {
        auto saved = saves.saveGame(clock()->currentDate(), *state());
        co_await saved;
    }
    /// Lists the saves, lets the player choose and confirm, then loads and sets the game up again.
    async::Task<void> loadGame() {
        auto listed = saves.listSaves();
        auto list = co_await listed;
        auto chosenTask = system_dialogs::showSaveList(page, list);
        auto chosen = co_await chosenTask;
        // Each step can end the load quietly: no chosen save, a confirmation other than true, or a
        // failed load leaves the running game as it was.
        if (!chosen) co_return;
        auto confirmTask = system_dialogs::showLoadGameConfirm(page);
        auto confirmed = co_await confirmTask;
        if (confirmed != true) co_return;
        auto s = state();
        // The static cities and officers of the running game are passed along with the id.
        auto loadTask = saves.loadGame(s->cities, s->officers, chosen->id);
        auto loaded = co_await loadTask;
        if (!loaded) co_return;
        // The loaded state and its saved date start the game services again; loads counts only a
        // completed restart.
        auto restart = startGameServices(loaded->state, loaded->currentGameDate);
        co_await restart;
        ++loads;
    }

    template <class T = QWidget>
    T* child(const QString& name) {
        return nav->topContent() ? nav->topContent()->findChild<T*>(name) : nullptr;
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        h.advance(300);
    }
    int count(const std::string& call) const {
        // Counts exact matches, so a call string must agree in full.
        return static_cast<int>(std::count(playback.calls.begin(), playback.calls.end(), call));
    }

    test::WindowHarness h;
    test::RecordingPlayback playback;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
    int exits = 0;
    int loads = 0;
    fs::path dir = fs::temp_directory_path() / ("th_settings_flow_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Uses the docs folder installed in SetUp. It is declared after dir, so it is built from a
    // path that is already initialized.
    GameSaveService saves{std::make_shared<SaveStorage>(std::make_shared<FixedDocumentsFolder>(dir / "docs"))};
};

TEST_F(SettingsAndSavesFlowTest, EverySettingTakesEffectAndTheStoredOnesSurviveARestart) {
    auto audio = registeredAudioManager();
    ASSERT_NE(audio, nullptr);
    // The map track plays once, so the music toggles below have a track to pause and resume.
    auto music = audio->playBgm(AudioManager::mapTrack);
    h.settle();
    ASSERT_EQ(count("play " + AudioManager::trackAsset(AudioManager::mapTrack)), 1);
    // Marked completed first, so the replay must visibly reset it to false.
    PreferencesStore::obtain()->setBool(TutorialService::completedPreferenceKey, true);

    auto closed = openSettings();
    // Speed: the clock runs at the chosen speed at once.
    struct SpeedCase {
        const char* chip;
        double speed;
        int64_t intervalMs;
    };
    // The tick interval is 1500 ms divided by the speed: 4.0 gives 375, 0.5 gives 3000 and 2.0
    // gives 750. The last case leaves the clock at 2x for the day count below.
    for (const SpeedCase& c : {SpeedCase{"settingsSpeed3", 4.0, 375}, SpeedCase{"settingsSpeed0", 0.5, 3000},
                               SpeedCase{"settingsSpeed2", 2.0, 750}}) {
        click(child(c.chip));
        EXPECT_DOUBLE_EQ(clock()->speed(), c.speed) << c.chip;
        EXPECT_EQ(clock()->tickIntervalMs(), c.intervalMs) << c.chip;
        EXPECT_TRUE(child<QPushButton>(c.chip)->property("selected").toBool());
    }
    const GameDate before = clock()->currentDate();
    // Three 750 ms ticks, with a 10 ms margin so the third tick falls inside the advance.
    h.advance(750 * 3 + 10);
    EXPECT_EQ(clock()->currentDate(), before + days(3)) << "three days at 2x";

    // Music: off pauses the playing track, on resumes it.
    click(child("settingsMusic"));
    EXPECT_FALSE(AudioManager::bgmEnabled);
    // The last playback call shows that the toggle acted on the playing track and did more than
    // flip the flag.
    EXPECT_EQ(playback.calls.back(), "pause");
    click(child("settingsMusic"));
    EXPECT_TRUE(AudioManager::bgmEnabled);
    EXPECT_EQ(playback.calls.back(), "resume");

    // Sound effects: off silences the battle sound from then on.
    click(child("settingsSfx"));
    auto silent = audio->playBattleSfx();
    h.settle();
    // The count covers the whole run, so 0 after the silent call and 1 after the loud one show
    // that only the second call played.
    EXPECT_EQ(count("play audio/battle.mp3"), 0);
    click(child("settingsSfx"));
    auto loud = audio->playBattleSfx();
    h.settle();
    EXPECT_EQ(count("play audio/battle.mp3"), 1);

    // AI control: the player's faction is handed to the computer and back.
    click(child("settingsAI"));
    EXPECT_TRUE(state()->factionAIEnabled.at(1));
    click(child("settingsAI"));
    EXPECT_FALSE(state()->factionAIEnabled.at(1));

    // Language: every text at once, the choice stored.
    auto* combo = child<QComboBox>("settingsLanguage");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);  // simplified Chinese -> English
    h.advance(300);
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::en);
    EXPECT_EQ(child<QLabel>("settingsTitle")->text(), QString("Settings"));
    EXPECT_FALSE(closed.isDone());

    // Replay tutorial: closes the dialog, forgets the completion and starts from the first step.
    click(child("settingsTutorial"));
    h.settle();
    EXPECT_TRUE(closed.isDone());
    auto tutorial = serviceRegistry().find<TutorialService>();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(tutorial->isActive());
    EXPECT_EQ(exits, 0);

    // A restart: a new process reads the preferences file afresh; speed, audio and AI live in memory only.
    auto stop = stopGameServices();
    h.settle();
    // Setting the locale back and reading the same file anew mimics a fresh start, so
    // restoreLocale must bring English back from the file alone.
    LocaleSettings::setLocale(AppLocale::zhCn);
    PreferencesStore::install(std::make_shared<JsonFilePreferencesStore>(prefsFile()));
    AppEntry::restoreLocale();
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::en) << "the language chosen before";
    EXPECT_EQ(PreferencesStore::obtain()->getBool(TutorialService::completedPreferenceKey), false)
        << "the tutorial is offered again";
    std::ifstream in(prefsFile());
    const auto stored = nlohmann::json::parse(in);
    // The whole file is compared, so any extra key written for speed, audio or AI would fail here.
    EXPECT_EQ(stored, (nlohmann::json{{"tutorial_completed", false}, {"app_locale", "en"}}))
        << "nothing else is stored";
}

TEST_F(SettingsAndSavesFlowTest, ASavedGameIsFoundInTheSaveListAndLoadsBack) {
    // Runs the clock several ticks past the start, at 1500 ms per tick at speed 1, so the saved
    // date differs from the start date.
    h.advance(1500 * 4 + 10);
    const GameDate savedDate = clock()->currentDate();
    ASSERT_GT(savedDate, clock()->startDate());
    // Faction 2's AI flag is set before saving and cleared after, so the loaded value shows that
    // the saved state came back and not the live one.
    state()->setFactionAIEnabled(2, true);

    auto first = openSettings();
    click(child("settingsSave"));
    // The dialog closes at once while the detached save runs; settle lets the write finish before
    // the saves are listed.
    EXPECT_TRUE(first.isDone()) << "the save button closes the dialog at once";
    h.settle();
    auto listed = saves.listSaves();
    h.settle();
    ASSERT_EQ(listed.result().size(), 1u);
    const GameSaveMetadata saved = listed.result().front();
    // The save name joins the scenario title and the player faction's name.
    EXPECT_EQ(saved.name, "群雄割据 - 曹操");

    // The game goes on and changes after the save.
    h.advance(1500 * 5 + 10);
    state()->setFactionAIEnabled(2, false);
    const auto oldState = state();

    auto second = openSettings();
    // Load closes the settings dialog first; loadGame then lists the saves and opens the save list
    // over the page.
    click(child("settingsLoad"));
    EXPECT_TRUE(second.isDone());
    h.settle();
    h.advance(300);
    ASSERT_NE(child(QStringLiteral("saveItem0")), nullptr) << "the save list is open";
    // Exactly one save exists, so there is no second item.
    EXPECT_EQ(child(QStringLiteral("saveItem1")), nullptr);
    EXPECT_EQ(child(QStringLiteral("saveItem0"))->findChild<QLabel*>("saveLine2")->text(),
              QString::fromStdString("曹操 · " + saved.formattedGameDate()));
    click(child(QStringLiteral("saveItem0")));
    click(child(QStringLiteral("saveListLoad")));
    h.advance(300);
    // A confirmation stands between choosing and loading, and loadGame returns early unless it is
    // confirmed.
    ASSERT_NE(child(QStringLiteral("loadGameConfirmConfirm")), nullptr) << "asked before loading";
    click(child(QStringLiteral("loadGameConfirmConfirm")));
    // settle lets the load and the restart of the services finish before the results are read.
    h.settle();
    h.advance(300);

    ASSERT_EQ(loads, 1);
    // The state object differs from the one before, so the services were started with the loaded
    // state.
    EXPECT_NE(state(), oldState) << "a new game was set up";
    EXPECT_EQ(clock()->currentDate(), savedDate) << "at the saved date";
    EXPECT_TRUE(state()->factionAIEnabled.at(2)) << "with the saved state";
    EXPECT_EQ(state()->factions.size(), oldState->factions.size());
    EXPECT_EQ(nav->depth(), 1) << "every dialog has closed";
}

}  // namespace
