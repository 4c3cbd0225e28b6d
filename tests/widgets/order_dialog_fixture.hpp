#pragma once

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "app/navigator.hpp"
#include "app/translation_provider.hpp"
#include "app/support/widget_app.hpp"
#include "models/game_state.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"

namespace th::test {

/// A new game of the test fixture pack's first chapter for its first faction (曹操: 许昌 and 洛阳).
inline std::shared_ptr<GameState> buildFixturePackGame(async::ManualLoop& loop) {
    DataService::setAssetBundle(
        std::make_shared<FolderAssetBundle>(std::filesystem::path(TH_TEST_DATA_DIR) / "pack_fixture"));
    auto build = []() -> async::Task<std::shared_ptr<GameState>> {
        const auto chapters = co_await DataService::loadScenarioChapters();
        const ScenarioChapter& c = chapters->front();
        Scenario scenario{.chapter = c.chapter, .title = c.title, .titleTrad = c.titleTrad, .titleJa = c.titleJa,
                          .description = c.startDate, .startDate = c.startDate};
        // Awaited into locals: g++ 12 mishandles co_await inside an aggregate initialiser.
        GameState::RawData raw;
        raw.factions = co_await DataService::loadFactions(c.chapter);
        raw.cities = *co_await DataService::loadCities();
        raw.cityStates = co_await DataService::loadCityStates(c.chapter);
        raw.officerStates = co_await DataService::loadOfficerStates(c.chapter);
        raw.officers = co_await DataService::loadOfficers(c.chapter);
        raw.scenario = scenario;
        raw.selectedFactionId = raw.factions.front().id;
        co_return std::make_shared<GameState>(GameState::fromRawData(raw));
    };
    auto task = build();
    loop.runUntilIdle();
    if (!task.isDone() || task.hasError()) return nullptr;
    return task.result();
}

/// A real window with a navigator whose first route is an empty page; dialogs open over it.
class OrderDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fonts = h.localeFonts();
        page = new QWidget;
        nav = h.openNavigator(page);
        // Portraits and troop-type icons come from the real assets.
        previousDataDir = AppPlatform::dataDir();
        AppPlatform::setDataDir(std::filesystem::path(TH_ASSETS_DIR).parent_path());
        game = buildFixturePackGame(*h.loop);
        ASSERT_TRUE(game) << "the fixture pack did not load";
    }

    void TearDown() override { AppPlatform::setDataDir(previousDataDir); }

    QWidget* top() { return nav->topContent(); }
    template <class T = QPushButton>
    T* child(const QString& name) {
        return top() ? top()->findChild<T*>(name) : nullptr;
    }
    void click(const QString& name) {
        auto* w = child<QWidget>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        h.advance(300);
    }
    void tapOutside() {
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        h.advance(300);
    }
    void resizeWindow(int w, int hgt) {
        h.window->resize(w, hgt);
        nav->resize(w, hgt);
        h.settle();
    }
    /// Every visible label of the top dialog lies inside the dialog (one scrolled wholly out of a
    /// scrolling body's view is not cut: the player scrolls to it), and one-line labels show their
    /// whole text.
    void expectNothingClipped() {
        h.advance(300);
        for (auto* l : top()->findChildren<QLabel*>()) {
            if (l->text().isEmpty() || !l->isVisible()) continue;
            const QRect r(l->mapTo(top(), QPoint(0, 0)), l->size());
            if (scrolledAway(l, r)) continue;
            EXPECT_TRUE(top()->rect().contains(r)) << l->objectName().toStdString();
        }
        for (auto* b : top()->findChildren<QPushButton*>()) {
            if (!b->text().isEmpty() && b->isVisible()) {
                EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->objectName().toStdString();
            }
        }
    }
    /// Whether `w` (at `r` in the dialog) lies in a scroll area's body wholly outside its view.
    bool scrolledAway(QWidget* w, const QRect& r) {
        for (QWidget* p = w->parentWidget(); p && p != top(); p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
                QWidget* view = area->viewport();
                return !QRect(view->mapTo(top(), QPoint(0, 0)), view->size()).intersects(r);
            }
        return false;
    }
    /// Saves a picture under screenshots/officer_dialogs/.
    void picture(const std::string& name) {
        h.advance(300);  // a layout change can take a few passes of the loop to settle
        std::filesystem::create_directories(std::filesystem::path(TH_SCREENSHOT_DIR) / "officer_dialogs");
        saveScreenshot(h.window.get(), "officer_dialogs/" + name);
    }

    WindowHarness h;
    std::unique_ptr<TranslationProvider> fonts;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
    std::shared_ptr<GameState> game;
    std::filesystem::path previousDataDir;
};

}  // namespace th::test
