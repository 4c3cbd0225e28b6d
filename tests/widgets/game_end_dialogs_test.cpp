// Victory and game over on a real window: their buttons hand over to the caller's leaving of the game,
// which removes them and returns to the first screen; nothing else closes them, not even the computer
// playing the player's faction; their arrangement follows the window's shape.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"
#include "events/service_registry.hpp"
#include "services/ai/ai_test_world.hpp"
#include "widgets/dialogs/game_end_dialogs.hpp"

using namespace th;

namespace {

class GameEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        title = new QWidget;
        // openNavigator makes title the first screen. Game is then pushed above it without a fade
        // and settled, so a dialog opened on game stands at depth 3.
        nav = h.openNavigator(title);
        game = new QWidget;
        async::detach(nav->push(game, RouteOptions{.fade = false}));
        h.settle();
        test::AiWorld w;
        w.faction(1).faction(2).city(0, 1).player(1, true);  // the computer plays the player's faction
        state = w.build();
        // The built state is registered as the GameState singleton for each test. TearDown
        // unregisters it so it does not carry into the next test.
        serviceRegistry().registerSingleton<GameState>(state);
    }
    void TearDown() override { serviceRegistry().unregister<GameState>(); }

    /// The map screen's leaving of the game: everything above the first screen goes.
    std::function<void()> exitToTitle() {
        // Counts each call and pops every route above the first screen, which removes both the
        // dialog and the game screen.
        return [this] {
            ++exits;
            nav->popUntilFirst();
        };
    }
    QWidget* top() { return nav->topContent(); }
    template <class T = QWidget>
    T* child(const QString& name) {
        return top() ? top()->findChild<T*>(name) : nullptr;
    }
    QString text(const QString& name) {
        auto* l = child<QLabel>(name);
        return l ? l->text() : QString();
    }

    test::WindowHarness h;
    std::shared_ptr<GameState> state;
    Navigator* nav = nullptr;
    QWidget* title = nullptr;
    QWidget* game = nullptr;
    int exits = 0;
};

Officer conqueror() {
    Officer o;
    o.id = 3;
    o.name = "吕布";
    o.nameTrad = "呂布";
    o.nameJa = "";
    return o;
}

TEST_F(GameEndTest, EachEndsAtItsDialogUntilItsButtonLeavesTheGame) {
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* button;
    };
    const std::vector<Case> cases = {
        {"victory", [this] { game_end_dialogs::showVictory(game, exitToTitle(), "曹操"); }, "victoryDialogConfirm"},
        {"game over",
         [this] { game_end_dialogs::showGameOver(game, conqueror(), exitToTitle(), "曹操"); }, "gameOverDialogReturn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's button popped back to the title, so a fresh game screen is pushed
        // and the dialog again opens at depth 3.
        if (nav->depth() == 1) async::detach(nav->push(game = new QWidget, RouteOptions{.fade = false}));
        exits = 0;
        c.open();
        h.advance(300);
        ASSERT_EQ(nav->depth(), 3);
        // A click near the corner of the dialog's parent, an Escape key and 60 000 ms of advanced
        // time must all leave the dialog in place.
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(top(), Qt::Key_Escape);
        h.advance(60'000);
        EXPECT_EQ(nav->depth(), 3) << "no time-out, tap outside or Escape closes it";
        QTest::mouseClick(child<QPushButton>(c.button), Qt::LeftButton);
        h.advance(300);
        // The button's single call to the leaving callback is what brings the navigator to depth 1
        // with the title on top.
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(nav->depth(), 1);
        EXPECT_EQ(nav->topContent(), title) << "back at the first screen";
    }
}

TEST_F(GameEndTest, ButtonOnlyCallsBack) {
    int confirms = 0;
    // The callback here only counts and pops nothing, which shows that the press is merely
    // reported.
    game_end_dialogs::showVictory(game, [&] { ++confirms; }, "曹操");
    h.advance(300);
    QTest::mouseClick(child<QPushButton>("victoryDialogConfirm"), Qt::LeftButton);
    h.advance(300);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(nav->depth(), 3) << "the button itself does not close the dialog";
}

TEST_F(GameEndTest, NamesAndArrangement) {
    struct Case {
        QSize window;
        bool compact;
    };
    // Wide 1280x800 and low 800x480 windows use the compact arrangement. The tall, narrow 400x800
    // window does not.
    for (const Case& c : {Case{{1280, 800}, true}, Case{{400, 800}, false}, Case{{800, 480}, true}}) {
        EXPECT_EQ(game_end_dialogs::useCompactArrangement(c.window), c.compact);
    }
    h.window->resize(400, 800);
    nav->resize(400, 800);
    LocaleSettings::setLocale(AppLocale::ja);
    // An empty callback is passed, so the test later removes the dialog's route itself with
    // removeRouteOf.
    game_end_dialogs::showGameOver(game, conqueror(), {}, "呂布軍");
    h.advance(300);
    EXPECT_FALSE(top()->property("compact").toBool());
    // In the narrow window the game over card is at most 360 wide, contains the defeat part and
    // leaves out the short line.
    EXPECT_LE(top()->width(), 360);
    EXPECT_EQ(text("gameOverDialogConqueror"), QString::fromUtf8("呂布")) << "empty Japanese name: the traditional";
    EXPECT_EQ(text("gameOverDialogFaction"), QString::fromUtf8("呂布軍"));
    EXPECT_NE(child("gameOverDialogDefeat"), nullptr);
    EXPECT_EQ(child("gameOverDialogShortLine"), nullptr);
    nav->removeRouteOf(top());
    h.advance(300);

    h.window->resize(1280, 800);
    nav->resize(1280, 800);
    game_end_dialogs::showVictory(game, {}, "曹操");
    h.advance(300);
    EXPECT_TRUE(top()->property("compact").toBool());
    // In the wide window victory is compact, at most 520 wide, and has neither subtitle nor
    // congratulation.
    EXPECT_LE(top()->width(), 520);
    EXPECT_EQ(text("victoryDialogFaction"), QString::fromUtf8("曹操")) << "the stored name in every language";
    EXPECT_EQ(text("victoryDialogBadge"), QString::fromUtf8("✦ 天下統一 ✦"));
    EXPECT_EQ(child("victoryDialogSubtitle"), nullptr);
    EXPECT_EQ(child("victoryDialogCongratulation"), nullptr);
}

}  // namespace
