#pragma once

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_platform.hpp"
#include "app/game_dialogs.hpp"
#include "app/navigator.hpp"
#include "core/game_setup.hpp"
#include "startup/root_view.hpp"
#include "app/support/fake_game_dialogs.hpp"
#include "app/support/widget_app.hpp"
#include "audio/audio_manager.hpp"
#include "events/game_event_bus.hpp"
#include "events/officer_events.hpp"
#include "events/service_registry.hpp"
#include "game/city_map_game.hpp"
#include "game/components/map_background_component.hpp"
#include "game/support/pack_game.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "screens/game_start.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "services/documents_folder.hpp"
#include "services/path_finding_service.hpp"
#include "support/army_fixture.hpp"
#include "services/game_time_service.hpp"
#include "services/preferences_store.hpp"
#include "widgets/map_view_widget.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th::test {

/// A running game of the real pack's first chapter (or the one a test names, played by the faction it names)
/// on the main map screen, in a real frameless window on virtual time, with dialogs answered by the fake. The
/// tutorial counts as completed unless a test says otherwise.
class MainMapFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!realPackPresent()) GTEST_SKIP() << "the real pack is missing";
        tmp = std::filesystem::temp_directory_path() /
              ("th_mainmap_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(tmp);
        std::filesystem::create_directories(tmp / "docs");
        DocumentsFolder::install(std::make_shared<FixedDocumentsFolder>(tmp / "docs"));
        prefs = std::make_shared<JsonFilePreferencesStore>(tmp / "prefs.json");
        PreferencesStore::install(prefs);
        if (!showTutorial) prefs->setBool("tutorial_completed", true);
        AppPlatform::setDataDir(TH_SOURCE_DIR);
        dialogs = std::make_shared<FakeGameDialogs>();
        GameDialogs::install(dialogs);
        serviceRegistry().clear();
        setGameAudioManagerFactory({});
        AudioManager::bgmEnabled = true;
        state = buildRealPackGame(*h.loop, chapter, factionName);
        ASSERT_TRUE(state) << "chapter " << chapter << ", faction " << factionName;
        root = new RootView(h.windowControl.get(), [] { return new QWidget; }, h.window.get());
        root->resize(h.window->size());
        h.window->show();
        auto setup = startGameServices(state);
        settle();
        ASSERT_TRUE(setup.isDone() && !setup.hasError());
    }
    void TearDown() override {
        delete root;
        root = nullptr;
        h.settle();
        auto dispose = disposeGameServices();
        settle();
        GameDialogs::install(nullptr);
        DataService::setAssetBundle(nullptr);
        DataService::clearCachesForTests();
        serviceRegistry().clear();
        PreferencesStore::install(nullptr);
        std::filesystem::remove_all(tmp);
    }

    void settle() {
        for (int i = 0; i < 5; ++i) h.advance(0);
    }
    void wait(int64_t ms) {
        h.advance(ms);
        settle();
    }
    Navigator* nav() const { return root->navigator(); }

    /// Lets the background pictures finish decoding before a picture is taken.
    void settleTiles() {
        for (int i = 0; i < 20; ++i) {
            for (const auto& c : page->mapGame()->cityMapWorld()->children())
                if (auto bg = std::dynamic_pointer_cast<MapBackgroundComponent>(c)) bg->waitForPendingTiles();
            wait(50);
            root->grab();
        }
    }

    /// Pushes the screen and lets the map load; `ready` waits until the veil has lifted.
    MainMapPage* open(bool ready = true) {
        page = new MainMapPage(state);
        async::detach(nav()->push(page, RouteOptions{.fade = false}));
        settle();
        for (int i = 0; ready && i < 50 && page && page->isLoading(); ++i) wait(16);
        return page;
    }

    GameTimeService& clock() const { return serviceRegistry().get<GameTimeService>(); }
    int pauses(const std::string& reason) const { return clock().pauseCount(reason); }
    GameEventBus& bus() const { return serviceRegistry().get<GameEventBus>(); }
    int playerId() const { return state->selectedFactionId; }
    std::string playerName() const { return state->selectedFaction()->name; }

    /// The toast on screen and the ones waiting, as texts (the one on screen first).
    QString toastText() const {
        auto* toast = QuickMessageOverlay::currentToast();
        return toast ? toast->property("message").toString() : QString();
    }

    /// A player's officer sent out with a full army from his city, and a neighbouring own or empty city
    /// he may march to.
    struct MarchOrder {
        Officer officer;
        OfficerState state;
        int target = -1;
    };
    std::optional<MarchOrder> armPlayerOfficer() const {
        const auto& paths = serviceRegistry().get<PathFindingService>();
        for (const auto& [id, s] : state->officerStates) {
            if (s.factionId != state->selectedFactionId || !s.cityIdx) continue;
            if (s.employmentStatus != OfficerEmploymentStatus::employed) continue;
            const City& city = state->cities.at(*s.cityIdx);
            for (int link : city.links) {
                auto cs = state->cityStates.find(link);
                const bool ownOrEmpty = cs == state->cityStates.end() || !cs->second.factionId ||
                                        *cs->second.factionId == state->selectedFactionId;
                if (!ownOrEmpty || !paths.findPath(state->selectedFactionId, *s.cityIdx, link)) continue;
                OfficerState armed = s;
                Army army = armyWithFormations({1000, 1000, 1000, 1000, 1000, 1000},
                                               {"cavalry", "archer", "spearman", "cavalry", "archer", "spearman"});
                army.morale = 100;
                army.x = city.x;
                army.y = city.y;
                armed.army = army;
                armed.taskStatus = OfficerTaskStatus::onExpedition;
                state->officerStates.insert_or_assign(id, armed);
                return MarchOrder{state->officers.at(id), armed, link};
            }
        }
        return std::nullopt;
    }

    WindowHarness h;
    std::filesystem::path tmp;
    std::shared_ptr<JsonFilePreferencesStore> prefs;
    std::shared_ptr<FakeGameDialogs> dialogs;
    std::shared_ptr<GameState> state;
    RootView* root = nullptr;
    QPointer<MainMapPage> page;
    bool showTutorial = false;
    /// The chapter and the player's faction the game is built with (0 and empty: the first ones).
    int chapter = 0;
    std::string factionName;
};

}  // namespace th::test
