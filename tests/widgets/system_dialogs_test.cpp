// The confirmations, the information and the loading dialog on a real window: their buttons, what a tap
// outside does, their texts in each locale, and pictures of each for review.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/frame_clock.hpp"
#include "app/navigator.hpp"
#include "app/translation_provider.hpp"
#include "app/support/widget_app.hpp"
#include "widgets/dialogs/system_dialogs.hpp"

using namespace th;

namespace {

// Each test gets a fresh page opened in a navigator, so nav->depth() is 1 with the page alone and
// 2 once a dialog is shown above it; the tests count on that.
class SystemDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new QWidget;
        nav = h.openNavigator(page);
    }
    // The navigator's topmost content, which is the open dialog whenever depth is 2; child()
    // returns nullptr when there is none.
    QWidget* top() { return nav->topContent(); }
    template <class T = QPushButton>
    T* child(const char* name) {
        // findChild searches all descendants by objectName, so buttons nested in layouts or frames
        // are still found.
        return top() ? top()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void click(const char* name) {
        auto* b = child(name);
        ASSERT_NE(b, nullptr) << name;
        // The click lands on the button's centre, the default QTest position.
        QTest::mouseClick(b, Qt::LeftButton);
        // Advancing 300 ms lets the dialog's close finish and its awaiting task complete, so
        // callers can check isDone() right after.
        h.advance(300);
    }
    void tapOutside() {
        // Clicks the dialog's parent near its top-left corner, a point the tests treat as outside
        // the dialog.
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        h.advance(300);
    }
    /// Every label and button of the top dialog shows its whole text inside the dialog.
    void expectNothingClipped() {
        // Callers check right after showing a dialog; advancing first lets it open and lay out
        // before sizes are read.
        h.advance(300);
        for (auto* l : top()->findChildren<QLabel*>()) {
            // Empty or hidden labels are skipped, so they may lie outside the dialog.
            if (l->text().isEmpty() || !l->isVisible()) continue;
            const QRect r(l->mapTo(top(), QPoint(0, 0)), l->size());
            EXPECT_TRUE(top()->rect().contains(r)) << l->objectName().toStdString();
            if (!l->wordWrap()) {
                // The check allows one pixel of slack: a 120 px label passes for text with an
                // advance of up to 121 px. Wrapped labels are only checked for containment.
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()) - 1)
                    << l->objectName().toStdString();
            }
        }
        for (auto* b : top()->findChildren<QPushButton*>()) {
            if (b->text().isEmpty()) continue;
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->objectName().toStdString();
            // A lone '&' would be eaten as a shortcut marker instead of drawn.
            EXPECT_FALSE(QString(b->text()).replace(QStringLiteral("&&"), QString()).contains(QLatin1Char('&')))
                << b->objectName().toStdString() << ": " << b->text().toStdString();
        }
    }

    test::WindowHarness h;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
};

// Each dialog is opened three times: its confirm button answers true, its cancel button false, and
// a tap outside answers nullopt and removes it.
TEST_F(SystemDialogsTest, ConfirmationsAnswerByTheirButtonsAndNoneOutside) {
    struct Case {
        const char* name;
        // The opener takes the page as the dialog's parent and returns a task that completes with
        // the answer.
        std::function<async::Task<std::optional<bool>>(QWidget*)> open;
        const char* confirm;
        const char* cancel;
    };
    const std::vector<Case> cases = {
        {"exit", [](QWidget* c) { return system_dialogs::showExitConfirm(c); }, "exitConfirmConfirm",
         "exitConfirmCancel"},
        {"load", [](QWidget* c) { return system_dialogs::showLoadGameConfirm(c); }, "loadGameConfirmConfirm",
         "loadGameConfirmCancel"},
        {"retire",
         [](QWidget* c) { return system_dialogs::showRetireConfirm(c, "许昌", "陈留", "曹仁", "陈留 → 许昌"); },
         "retireConfirmConfirm", "retireConfirmCancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto yes = c.open(page);
        h.advance(300);
        ASSERT_EQ(nav->depth(), 2);
        click(c.confirm);
        // Without the 300 ms advance in click(), the task could still be pending here.
        ASSERT_TRUE(yes.isDone());
        EXPECT_EQ(yes.result(), std::optional<bool>(true));

        auto no = c.open(page);
        h.advance(300);
        click(c.cancel);
        ASSERT_TRUE(no.isDone());
        EXPECT_EQ(no.result(), std::optional<bool>(false));

        auto outside = c.open(page);
        h.advance(300);
        tapOutside();
        ASSERT_TRUE(outside.isDone());
        EXPECT_EQ(outside.result(), std::nullopt);
        // Back to depth 1 shows that the tap outside also removed the dialog, not just answered.
        EXPECT_EQ(nav->depth(), 1);
    }
}

// The window close dialog ignores both a tap outside and Escape; only its buttons answer, each
// with its own action.
TEST_F(SystemDialogsTest, WindowCloseAnswersOnlyThroughItsThreeButtons) {
    const std::vector<std::pair<const char*, WindowCloseAction>> cases = {
        {"windowCloseSaveAndExit", WindowCloseAction::saveAndExit},
        {"windowCloseDontSave", WindowCloseAction::exitWithoutSave},
        {"windowCloseContinue", WindowCloseAction::cancel},
    };
    for (const auto& [button, action] : cases) {
        auto answer = system_dialogs::showWindowCloseConfirm(page);
        h.advance(300);
        tapOutside();
        // Escape goes to the dialog itself, the widget a key press would reach.
        QTest::keyClick(top(), Qt::Key_Escape);
        h.advance(300);
        // Still not done means the dialog stayed open, so the button below can still be clicked.
        EXPECT_FALSE(answer.isDone()) << "neither a tap outside nor Escape closes it";
        click(button);
        ASSERT_TRUE(answer.isDone());
        EXPECT_EQ(answer.result(), std::optional<WindowCloseAction>(action));
    }
}

TEST_F(SystemDialogsTest, InfoReturnsAtOnceAndLoadingStaysUntilItsCallerRemovesIt) {
    // The call is not awaited: the test goes on while the dialog stays open.
    system_dialogs::showInfo(page, "没有找到任何存档", "读取存档");
    h.advance(300);
    ASSERT_EQ(nav->depth(), 2);
    EXPECT_EQ(child<QLabel>("infoDialogMessage")->text(), QString::fromUtf8("没有找到任何存档"));
    EXPECT_EQ(child("infoDialogOk")->text(), QString::fromUtf8("确定"));
    // The locale changes while the dialog is open, and the button's text updates in place.
    LocaleSettings::setLocale(AppLocale::zhTw);
    EXPECT_EQ(child("infoDialogOk")->text(), QString::fromUtf8("確定")) << "the OK text follows the language";
    click("infoDialogOk");
    EXPECT_EQ(nav->depth(), 1);

    // QPointer becomes null if the dialog widget is deleted, so ASSERT_TRUE confirms it still
    // exists before its route is removed.
    QPointer<QWidget> loading = system_dialogs::showLoading(page, "正在加载存档...");
    h.advance(300);
    tapOutside();
    EXPECT_EQ(nav->depth(), 2) << "a tap outside leaves the loading dialog open";
    ASSERT_TRUE(loading);
    // removeRouteOf reports true when it found and removed the route holding that widget.
    EXPECT_TRUE(nav->removeRouteOf(loading));
    h.advance(300);
    EXPECT_EQ(nav->depth(), 1);
}

// The spinner turns on the frame clock while it is seen; covered by a page it leaves the clock off.
TEST_F(SystemDialogsTest, TheLoadingSpinnerStepsTheFrameClockOnlyWhileShown) {
    QPointer<QWidget> loading = system_dialogs::showLoading(page, "x");
    h.advance(300);
    ASSERT_TRUE(loading);
    EXPECT_TRUE(FrameClock::instance().running());

    auto* cover = new QWidget;
    // The cover is pushed without a fade so that it hides the spinner within the 300 ms advance;
    // detach lets the push run without being awaited.
    async::detach(nav->push(cover, RouteOptions{.fade = false}));
    h.advance(300);
    ASSERT_FALSE(loading->isVisible());
    EXPECT_FALSE(FrameClock::instance().running()) << "a covered spinner wakes no frame timer";

    nav->removeRouteOf(cover);
    h.advance(300);
    ASSERT_TRUE(loading->isVisible());
    EXPECT_TRUE(FrameClock::instance().running());
    // With the spinner gone, nothing else in the test uses the clock, so it is expected to stop.
    nav->removeRouteOf(loading);
    h.advance(300);
    EXPECT_FALSE(FrameClock::instance().running());
}

// The loose widget sits under no navigator: the confirmations complete with nullopt and
// showLoading returns nullptr.
TEST_F(SystemDialogsTest, WithoutANavigatorTheConfirmationsAnswerNone) {
    QWidget loose;
    auto a = system_dialogs::showExitConfirm(&loose);
    auto b = system_dialogs::showWindowCloseConfirm(&loose);
    h.settle();
    EXPECT_EQ(a.result(), std::nullopt);
    EXPECT_EQ(b.result(), std::nullopt);
    EXPECT_EQ(system_dialogs::showLoading(&loose, "x"), nullptr);
}

TEST_F(SystemDialogsTest, WindowCloseAtTheSmallestAndALargeWindow) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    for (const auto& [w, hgt] : std::vector<std::pair<int, int>>{{800, 600}, {1920, 1080}}) {
        // The window and the navigator are both resized so that the dialog lays out at the new
        // size.
        h.window->resize(w, hgt);
        nav->resize(w, hgt);
        h.settle();
        for (const auto& [locale, tag] : test::fourLocales()) {
            SCOPED_TRACE(std::string(tag) + " " + std::to_string(w));
            LocaleSettings::setLocale(locale);
            auto close = system_dialogs::showWindowCloseConfirm(page);
            expectNothingClipped();
            test::saveScreenshot(h.window.get(), "system_dialogs/window_close_" + std::string(tag) + "_" + std::to_string(w));
            // Continue closes the dialog before the next locale; otherwise the next one would open
            // on top of it.
            click("windowCloseContinue");
        }
    }
    // The locale is set back to zhCn so later tests start from it.
    LocaleSettings::setLocale(AppLocale::zhCn);
}

// Four dialogs are shown for each locale, one after another, and each is closed before the next
// opens, so depth is back to 1 at the end.
TEST_F(SystemDialogsTest, TextsInEveryLocaleFitAndArePictured) {
    const auto fonts = h.localeFonts();  // the locale's fonts, as the program applies them
    const auto& locales = test::fourLocales();
    for (const auto& [locale, tag] : locales) {
        SCOPED_TRACE(tag);
        LocaleSettings::setLocale(locale);
        auto retire = system_dialogs::showRetireConfirm(page, "Xuchang", "Chenliu", "Cao Ren", "Chenliu → Xuchang");
        expectNothingClipped();
        if (locale == AppLocale::en) {
            // The route label adds its own prefix to the given route text.
            EXPECT_EQ(child<QLabel>("retireConfirmRoute")->text(), QString::fromUtf8("• March route: Chenliu → Xuchang"));
        }
        test::saveScreenshot(h.window.get(), std::string("system_dialogs/retire_") + tag);
        tapOutside();
        auto close = system_dialogs::showWindowCloseConfirm(page);
        expectNothingClipped();
        if (locale == AppLocale::en) {
            // Replacing the escaped "&&" gives the text as drawn.
            EXPECT_EQ(child("windowCloseSaveAndExit")->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
                      QStringLiteral("Save & Exit"));
        }
        test::saveScreenshot(h.window.get(), std::string("system_dialogs/window_close_") + tag);
        click("windowCloseContinue");
        auto exit = system_dialogs::showExitConfirm(page);
        expectNothingClipped();
        test::saveScreenshot(h.window.get(), std::string("system_dialogs/exit_") + tag);
        tapOutside();
        auto load = system_dialogs::showLoadGameConfirm(page);
        expectNothingClipped();
        test::saveScreenshot(h.window.get(), std::string("system_dialogs/load_") + tag);
        tapOutside();
        EXPECT_EQ(nav->depth(), 1);
    }
    QPointer<QWidget> loading = system_dialogs::showLoading(page, "セーブデータを読み込み中...");
    expectNothingClipped();
    test::saveScreenshot(h.window.get(), "system_dialogs/loading_ja");
    // The loading dialog has no way to close itself, so its route is removed here.
    nav->removeRouteOf(loading);
}

}  // namespace
