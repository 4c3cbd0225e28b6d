// The war notice and the officer recruitment notice on a real window: their looks by kind, the player
// pronoun, and how and when they close (button, 5 s or their countdown, in virtual time).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"
#include "events/service_registry.hpp"
#include "services/ai/ai_test_world.hpp"
#include "widgets/countdown_badge.hpp"
#include "widgets/dialogs/recruitment_notice.hpp"
#include "widgets/dialogs/war_notification_dialog.hpp"

using namespace th;

namespace {

// Every test gets a fresh page and navigator. The game state is registered in the service
// registry, where the notices read whether the computer plays the player's faction.
class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new QWidget;
        nav = h.openNavigator(page);
        // Each test starts with a player at the keys; tests that need the hosted mode call
        // `setHosted(true)` again.
        setHosted(false);
    }
    void TearDown() override { serviceRegistry().unregister<GameState>(); }

    /// A game of player 1 and faction 2, the computer playing 1 or not.
    void setHosted(bool hosted) {
        test::AiWorld w;
        w.faction(1).faction(2).city(0, 1).city(1, 2).player(1, hosted);
        state = w.build();
        serviceRegistry().registerSingleton<GameState>(state);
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
    void click(const QString& name) {
        auto* b = child<QPushButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        // With no position given, the click lands in the button's centre.
        QTest::mouseClick(b, Qt::LeftButton);
        h.advance(300);
    }

    test::WindowHarness h;
    std::shared_ptr<GameState> state;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
};

// The player's name is compared with both sides: a match becomes "you" in the locale's wording,
// and an empty player name leaves both names as given. A declaration shows the bolt icon and a
// ceasefire shows the arrows.
TEST_F(NoticesTest, WarNoticeNamesThePlayerByPronounInItsKind) {
    struct Case {
        const char* name;
        AppLocale locale;
        std::string first;
        std::string second;
        bool declaration;
        std::string player;
        QString message;
        const char* middleIcon;
    };
    const std::vector<Case> cases = {
        {"the player declares", AppLocale::en, "曹操", "袁绍", true, "曹操", "You declared war on 袁绍!",
         "warNotificationBolt"},
        {"war on the player", AppLocale::zhCn, "袁绍", "曹操", true, "曹操", "袁绍 向 你 宣战！", "warNotificationBolt"},
        {"ceasefire", AppLocale::ja, "曹操", "袁绍", false, "曹操", "あなたと袁绍が停戦に合意",
         "warNotificationArrows"},
        {"player's faction missing", AppLocale::en, "曹操", "袁绍", true, "", "曹操 declared war on 袁绍!",
         "warNotificationBolt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocaleSettings::setLocale(c.locale);
        int closed = 0;
        auto done = war_notification_dialog::show(page, c.first, c.second, c.declaration, [&] { ++closed; }, c.player);
        h.advance(300);
        EXPECT_EQ(text("warNotificationMessage"), c.message);
        EXPECT_NE(child(c.middleIcon), nullptr);
        // Without the hosted mode the badge is empty and the notice waits for its button.
        EXPECT_EQ(child<CountdownBadge>("countdownBadge")->text(), QString()) << "no badge with a player at the keys";
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        // Sixty seconds of virtual time is far past any countdown, so an open notice here proves
        // that no timer is running.
        h.advance(60'000);
        EXPECT_FALSE(done.isDone()) << "neither a tap outside nor time closes it";
        EXPECT_EQ(closed, 0);
        click("warNotificationOk");
        EXPECT_TRUE(done.isDone());
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(NoticesTest, HostedWarNoticeClosesAfterFiveSecondsAndReleasesOnce) {
    setHosted(true);
    struct Case {
        const char* name;
        int pressAtMs;  // -1: never
    };
    // In both cases the notice closes by 5 s after it opened, and the close callback runs exactly
    // once. In the second case a press 10 ms before expiry comes first, and the timer that follows
    // must not call the callback again.
    for (const Case& c : {Case{"expires", -1}, Case{"pressed just before", 4990}}) {
        SCOPED_TRACE(c.name);
        int closed = 0;
        auto done = war_notification_dialog::show(page, "势力2", "势力1", true, [&] { ++closed; }, "势力1");
        h.advance(0);
        EXPECT_EQ(child<CountdownBadge>("countdownBadge")->text(), QString("5s"));
        if (c.pressAtMs >= 0) {
            h.advance(c.pressAtMs);
            QTest::mouseClick(child<QPushButton>("warNotificationOk"), Qt::LeftButton);
        }
        // The extra 300 ms after the five seconds lets the closing finish before the checks.
        h.advance(5'000);
        h.advance(300);
        EXPECT_TRUE(done.isDone());
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(nav->depth(), 1);
    }
    // Removed by the player leaving the game: the callback is not called.
    int closed = 0;
    auto done = war_notification_dialog::show(page, "势力2", "势力1", false, [&] { ++closed; }, "势力1");
    h.advance(1000);
    // Removing the notice from outside still finishes its task, but it does not call the close
    // callback.
    nav->popUntilFirst();
    h.advance(10'000);
    EXPECT_TRUE(done.isDone());
    EXPECT_EQ(closed, 0);
}

Officer officer(int politics = 88) {
    Officer o;
    o.id = 7;
    o.name = "张辽";
    o.nameTrad = "張遼";
    o.nameJa = "張遼";
    o.force = 92;
    o.command = 88;
    o.intelligence = 70;
    o.politics = politics;
    // The checks below expect a silhouette for the portrait with this path.
    o.avatarPath = "assets/officers/nobody_here.png";
    return o;
}

OfficerRecruitmentEvent recruitment(bool isReturn, bool isAuto, std::optional<int> cost, std::optional<int> loyalty) {
    OfficerRecruitmentEvent e;
    e.officerId = 7;
    e.officerName = "张辽";
    e.factionId = 1;
    e.factionName = "曹操";
    e.officer = officer();
    e.isReturn = isReturn;
    e.isAutoRecruit = isAuto;
    e.cost = cost;
    e.loyalty = loyalty;
    return e;
}

// When both flags are set, the auto-recruit flag wins and the notice is a hire. Cost and loyalty
// appear only on a hire, and a return drops the cost it carries.
TEST_F(NoticesTest, RecruitmentNoticeByKind) {
    struct Case {
        const char* name;
        OfficerRecruitmentEvent event;
        QString title;
        QString description;
        bool cost;
        bool loyalty;
    };
    const std::vector<Case> cases = {
        {"hire with cost and loyalty", recruitment(false, true, 300, 70), "招募在野武将", "张辽 被招募加入 曹操", true,
         true},
        {"hire with cost only", recruitment(false, true, 300, std::nullopt), "招募在野武将", "张辽 被招募加入 曹操",
         true, false},
        {"both flags: a hire", recruitment(true, true, 300, 70), "招募在野武将", "张辽 被招募加入 曹操", true, true},
        {"return carrying a cost", recruitment(true, false, 300, 70), "武将回归", "张辽 回归 曹操", false, false},
        {"joins", recruitment(false, false, std::nullopt, std::nullopt), "武将归附", "张辽 归附 曹操", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto done = recruitment_notice::show(page, c.event);
        h.advance(0);
        EXPECT_EQ(text("recruitmentNoticeTitle"), c.title);
        EXPECT_EQ(text("recruitmentNoticeDescription"), c.description);
        EXPECT_EQ(child("recruitmentNoticeCost") != nullptr, c.cost);
        EXPECT_EQ(child("recruitmentNoticeLoyalty") != nullptr, c.loyalty);
        if (c.cost) {
            // Every case that shows a cost uses 300, so one expected text serves them all.
            EXPECT_EQ(text("recruitmentNoticeCost"), QString::fromUtf8("花费 300 金"));
        }
        EXPECT_EQ(text("recruitmentNoticeForce"), QString("92"));
        EXPECT_TRUE(child("recruitmentPortrait")->property("silhouette").toBool());
        click("recruitmentNoticeOk");
        EXPECT_TRUE(done.isDone());
    }
    // The faction name stays as carried; the officer's name follows the language.
    LocaleSettings::setLocale(AppLocale::en);
    auto done = recruitment_notice::show(page, recruitment(false, false, std::nullopt, std::nullopt));
    h.advance(0);
    // In English the officer's traditional-script name is used, while the faction name is shown
    // exactly as carried.
    EXPECT_EQ(text("recruitmentNoticeDescription"), QString::fromUtf8("張遼 joined 曹操"));
    EXPECT_EQ(text("recruitmentNoticeForceLabel"), QString("STR"));
    click("recruitmentNoticeOk");
}

TEST_F(NoticesTest, RecruitmentCountdownClosesEachNoticeOnItsOwn) {
    struct Case {
        const char* name;
        bool hosted;
        int seconds;
    };
    // The countdown is 10 s with a player at the keys and 6 s when hosted.
    for (const Case& c : {Case{"player", false, 10}, Case{"hosted", true, 6}}) {
        SCOPED_TRACE(c.name);
        setHosted(c.hosted);
        auto done = recruitment_notice::show(page, recruitment(false, false, std::nullopt, std::nullopt));
        h.advance(0);
        EXPECT_EQ(text("recruitmentNoticeCountdown"), QString::number(c.seconds) + "s");
        // Fixed when it opened: a change of mode does not shorten or lengthen it.
        state->factionAIEnabled[1] = !c.hosted;
        // The tap outside is expected not to close the notice; the checks after it require it to
        // stay open.
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        h.advance(1000);
        EXPECT_EQ(text("recruitmentNoticeCountdown"), QString::number(c.seconds - 1) + "s");
        // For the player case the sum is 1000 + 8000 = 9000 ms, so the notice is still open. The
        // next 1000 ms reaches 10 s and it closes.
        h.advance((c.seconds - 2) * 1000);
        EXPECT_FALSE(done.isDone());
        h.advance(1000);
        h.advance(300);
        EXPECT_TRUE(done.isDone());
        EXPECT_EQ(nav->depth(), 1);
    }

    // Two notices at once, the second opened a second later: each closes on its own countdown.
    setHosted(false);
    auto first = recruitment_notice::show(page, recruitment(false, true, 100, 60));
    h.advance(1000);
    auto second = recruitment_notice::show(page, recruitment(false, true, 200, 65));
    // By now the first notice has had 10 s and closes, while the second has had 9 s of its 10.
    h.advance(9000);
    h.advance(300);
    EXPECT_TRUE(first.isDone()) << "the lower one closes under the upper one";
    EXPECT_FALSE(second.isDone());
    // The depth is the page plus the second notice.
    EXPECT_EQ(nav->depth(), 2);
    click("recruitmentNoticeOk");
    EXPECT_TRUE(second.isDone());
    // Twenty more seconds show that the first notice's countdown leaves nothing behind that closes
    // a later route.
    h.advance(20'000);
    EXPECT_EQ(nav->depth(), 1) << "no later tick closes anything else";
}

TEST_F(NoticesTest, RecruitmentWidthFollowsTheWindowShape) {
    struct Case {
        QSize window;
        int width;
    };
    // A 1280×800 window gives a 460-px notice, while both 600×600 and 500×900 give 340 px.
    for (const Case& c : {Case{{1280, 800}, 460}, Case{{600, 600}, 340}, Case{{500, 900}, 340}}) {
        h.window->resize(c.window);
        nav->resize(c.window);
        auto done = recruitment_notice::show(page, recruitment(false, true, 100, 60));
        h.advance(300);
        EXPECT_EQ(top()->width(), c.width) << c.window.width() << "x" << c.window.height();
        click("recruitmentNoticeOk");
    }
}

}  // namespace
