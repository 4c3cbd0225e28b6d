#pragma once

// A running game of the fixture pack (chapter 1, the player's faction 1 holding 许昌 and 洛阳) on a real
// window, with the officer menu opened the way the screens open it: through the dialog service.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_platform.hpp"
#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/game_time_service.hpp"
#include "services/domestic_test_support.hpp"
#include "widgets/dialogs/app_game_dialogs.hpp"
#include "widgets/dialogs/officer_menu_parts.hpp"

namespace th::test {

inline std::filesystem::path officerMenuFixturePack() {
    return std::filesystem::path(TH_TEST_DATA_DIR) / "pack_fixture";
}

class OfficerMenuFixture : public ::testing::Test {
protected:
    static constexpr int player = 1;
    static constexpr int caoCao = 1;    ///< officer of the player, in 许昌 (city 0, the capital)
    static constexpr int nameless = 10;  ///< officer of the player
    static constexpr int guanYu = 4;    ///< officer of faction 2 (小沛, city 3)
    static constexpr int yanLiang = 7;  ///< officer of faction 4 (邺城, city 2)

    void SetUp() override {
        m_previousDataDir = AppPlatform::dataDir();
        AppPlatform::setDataDir(TH_SOURCE_DIR);  // the portraits of assets/officers
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(officerMenuFixturePack()));
        state = buildPackGame(*h.loop, 1, player);
        clock = std::make_shared<GameTimeService>(ymd(196, 9, 1));
        bus = std::make_shared<GameEventBus>();
        serviceRegistry().registerSingleton(bus);
        serviceRegistry().registerSingleton(state);
        serviceRegistry().registerSingleton(clock);
        manager = std::make_shared<FactionAIManager>(state, clock, nullptr,
                                                     FactionAIManagerOptions{.random = RandomSource(5)});
        serviceRegistry().registerSingleton(manager);

        page = new QWidget;
        nav = h.openNavigator(page);
    }

    void TearDown() override {
        nav->popUntilFirst();
        h.advance(300);
        manager->dispose();
        clock->dispose();
        serviceRegistry().clear();
        DataService::clearCachesForTests();
        DataService::setAssetBundle(nullptr);
        AppPlatform::setDataDir(m_previousDataDir);
    }

    /// Replaces the officer's state with `change` applied to it.
    OfficerState setOfficer(int officerId, const OfficerState::Changes& change) {
        const OfficerState s = state->officerStates.at(officerId).copyWith(change);
        state->updateOfficerState(s);
        return s;
    }

    /// Opens the menu for the officer as the game holds him now.
    void openMenu(int officerId) {
        AppGameDialogs dialogs;
        dialogs.showOfficerMenu(page, callbacks(), state->factions.at(player), state, state->officers.at(officerId),
                                state->officerStates.at(officerId), clock);
        h.advance(300);
    }

    OfficerMenuCallbacks callbacks() {
        return OfficerMenuCallbacks{
            .onCloseSidePanel = [this] { ++sidePanelCloses; },
            .onCenterOnPosition = [this](double x, double y) { centredOn.emplace_back(x, y); },
            .onCenterOnOfficer = [this](int id) { centredOnOfficer.push_back(id); },
            .onMarchOrder = [this](const Officer& o, const OfficerState&) { marchOrders.push_back(o.id); },
            .onReturnToCapital = [this](const Officer& o, const OfficerState&) { returns.push_back(o.id); },
            .onRefresh = [this] { ++refreshes; },
        };
    }

    QWidget* top() { return nav->topContent(); }
    /// The object name of the dialog on top ("" for the page).
    std::string topName() { return nav->depth() > 1 && top() ? top()->objectName().toStdString() : ""; }

    template <class T = QWidget>
    T* child(const QString& name) {
        return top() ? top()->findChild<T*>(name) : nullptr;
    }

    /// Clicks the named widget of the top dialog and lets the dialogs settle.
    void tap(const QString& name) {
        QWidget* w = child(name);
        ASSERT_NE(w, nullptr) << name.toStdString() << " in " << topName();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        h.advance(300);
    }

    void tapOutside() {
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        h.advance(300);
    }

    /// The object names of the menu's tappable cards, top to bottom.
    std::vector<std::string> cards() {
        std::vector<std::string> out;
        if (!top()) return out;
        // TapFrame has no meta-object of its own: findChildren would return every QFrame.
        for (auto* w : top()->findChildren<QWidget*>())
            if (dynamic_cast<officer_menu::TapFrame*>(w)) out.push_back(w->objectName().toStdString());
        return out;
    }

    std::string text(const QString& name) {
        auto* l = child<QLabel>(name);
        return l ? l->text().toStdString() : std::string("<no ") + name.toStdString() + ">";
    }

    /// The toast on screen now, and then moves past it.
    std::string takeToast() {
        QWidget* toast = QuickMessageOverlay::currentToast();
        const std::string shown =
            toast && toast->isVisible() ? toast->property("message").toString().toStdString() : std::string();
        QuickMessageOverlay::clear();
        return shown;
    }

    /// A picture of the window under <build>/screenshots/officer_dialogs/ for review.
    void picture(const std::string& name) {
        h.advance(300);
        std::filesystem::create_directories(std::filesystem::path(TH_SCREENSHOT_DIR) / "officer_dialogs");
        test::saveScreenshot(h.window.get(), "officer_dialogs/" + name);
    }

    int pauses(const char* reason) { return clock->pauseCount(reason); }

    test::WindowHarness h;
    std::shared_ptr<GameState> state;
    std::shared_ptr<GameTimeService> clock;
    std::shared_ptr<GameEventBus> bus;
    std::shared_ptr<FactionAIManager> manager;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;

    int refreshes = 0;
    int sidePanelCloses = 0;
    std::vector<std::pair<double, double>> centredOn;
    std::vector<int> centredOnOfficer;
    std::vector<int> marchOrders;
    std::vector<int> returns;

private:
    std::filesystem::path m_previousDataDir;
};

}  // namespace th::test
