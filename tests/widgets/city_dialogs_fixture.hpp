#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/navigator.hpp"
#include "app/translation_provider.hpp"
#include "app/support/fake_game_dialogs.hpp"
#include "app/support/widget_app.hpp"
#include "models/game_state.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "pack/memory_asset_bundle.hpp"
#include "services/domestic_test_support.hpp"

namespace th::test {

/// Fake dialogs that also keep what the officer menu was opened with, so a test can answer through
/// its callbacks as the menu would.
class MenuRecordingDialogs : public FakeGameDialogs {
public:
    struct MenuOpening {
        OfficerMenuCallbacks callbacks;
        Faction playerFaction;
        Officer officer;
        OfficerState state;
    };
    std::vector<MenuOpening> menus;
    std::vector<int> detailsFor;

    void showOfficerMenu(QWidget* context, OfficerMenuCallbacks callbacks, const Faction& playerFaction,
                         std::shared_ptr<GameState> gameState, const Officer& officer, const OfficerState& state,
                         std::shared_ptr<GameTimeService> timeService) override {
        FakeGameDialogs::showOfficerMenu(context, callbacks, playerFaction, gameState, officer, state, timeService);
        menus.push_back({std::move(callbacks), playerFaction, officer, state});
    }
    void showOfficerDetails(QWidget* context, const Officer& officer, const OfficerState& state,
                            std::shared_ptr<GameTimeService> timeService) override {
        FakeGameDialogs::showOfficerDetails(context, officer, state, timeService);
        detailsFor.push_back(officer.id);
    }
};

/// A real window with a navigator over a page, the fixture pack's first chapter played by 曹操 (faction 1:
/// 许昌 capital and 洛阳; 袁绍 holds 邺城, 刘备 小沛; 下邳 and 虎牢关 unowned) and recording game dialogs.
class CityDialogsTest : public ::testing::Test {
protected:
    static constexpr int kCao = 1;
    static constexpr int kLiu = 2;
    static constexpr int kYuan = 4;
    static constexpr int kXuchang = 0;
    static constexpr int kLuoyang = 1;
    static constexpr int kYe = 2;
    static constexpr int kXiaopei = 3;
    static constexpr int kXiapi = 4;
    static constexpr int kHulao = 5;

    void SetUp() override {
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(fixturePackRoot()));
        state = buildPackGame(*h.loop, 1, kCao);
        dialogs = std::make_shared<MenuRecordingDialogs>();
        GameDialogs::install(dialogs);
        page = new QWidget;
        nav = h.openNavigator(page);
    }
    void TearDown() override {
        GameDialogs::install(nullptr);
        DataService::clearCachesForTests();
        DataService::setAssetBundle(nullptr);
    }

    /// The window (and so the "screen") at another size.
    void resizeWindow(int w, int hgt) {
        h.window->resize(w, hgt);
        nav->resize(w, hgt);
        h.settle();
    }

    QWidget* top() { return nav->topContent(); }
    template <class T = QWidget>
    T* child(const QString& name) {
        return top() ? top()->findChild<T*>(name) : nullptr;
    }
    QString text(const QString& name) {
        auto* l = child<QLabel>(name);
        return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
    }
    void click(const QString& name) {
        auto* w = child<QWidget>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        h.advance(300);
    }
    void tapOutside() {
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
        h.advance(300);
    }

    City city(int idx) const { return state->cities.at(idx); }
    CityState cityState(int idx) const { return *state->getCityState(idx); }
    Faction faction(int id) const { return state->factions.at(id); }

    /// The officer on expedition in the city with six formations of `each` troops, listed in its garrison.
    void arm(int officerId, int factionId, int cityIdx, int each = 1000, int morale = 150) {
        Army army;
        army.mainForce = army.vanguard = army.leftWing = army.rightWing = army.leftReserve = army.rightReserve = each;
        army.morale = morale;
        state->updateOfficerState(OfficerState{.officerId = officerId,
                                               .factionId = factionId,
                                               .employmentStatus = OfficerEmploymentStatus::employed,
                                               .taskStatus = OfficerTaskStatus::onExpedition,
                                               .army = army,
                                               .cityIdx = cityIdx});
        CityState cs = cityState(cityIdx);
        cs.officers.push_back(officerId);
        state->cityStates.insert_or_assign(cityIdx, cs);
    }
    /// The officer employed by the faction with a task, standing in a city or in none.
    void place(int officerId, int factionId, std::optional<int> cityIdx,
               OfficerTaskStatus task = OfficerTaskStatus::standby,
               OfficerEmploymentStatus employment = OfficerEmploymentStatus::employed) {
        state->updateOfficerState(OfficerState{.officerId = officerId,
                                               .factionId = factionId,
                                               .employmentStatus = employment,
                                               .taskStatus = task,
                                               .cityIdx = cityIdx});
    }
    /// Every officer state out of play, so a test starts from the officers it places.
    void clearOfficers() {
        for (auto it = state->officerStates.begin(); it != state->officerStates.end(); ++it)
            it.value() = OfficerState{.officerId = it->first, .employmentStatus = OfficerEmploymentStatus::dead};
        for (auto it = state->cityStates.begin(); it != state->cityStates.end(); ++it) it.value().officers.clear();
    }
    /// Writes the top dialog's picture under screenshots/city_dialogs/.
    void shoot(const std::string& name) {
        h.advance(300);
        std::filesystem::create_directories(std::filesystem::path(TH_SCREENSHOT_DIR) / "city_dialogs");
        saveScreenshot(h.window.get(), "city_dialogs/" + name);
    }

    WindowHarness h;
    std::shared_ptr<GameState> state;
    std::shared_ptr<MenuRecordingDialogs> dialogs;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
};

inline const char* localeTag(AppLocale l) {
    switch (l) {
        case AppLocale::zhCn: return "zh-CN";
        case AppLocale::zhTw: return "zh-TW";
        case AppLocale::ja: return "ja";
        default: return "en";
    }
}
inline constexpr AppLocale kAllLocales[] = {AppLocale::zhCn, AppLocale::zhTw, AppLocale::ja, AppLocale::en};

}  // namespace th::test
