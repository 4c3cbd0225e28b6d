// The route stack: pages and in-window dialogs through real mouse and key events, results as tasks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"

using namespace th;

namespace {

/// A dialog body of a fixed size with a button that closes it with a value.
QWidget* makeDialogBody(const QString& name, std::function<void(QWidget*)> onButton = {}) {
    auto* body = new QWidget;
    body->setObjectName(name);
    body->setFixedSize(300, 160);
    body->setAutoFillBackground(true);
    QPalette p = body->palette();
    p.setColor(QPalette::Window, QColor(0x3D, 0x24, 0x15));
    body->setPalette(p);
    auto* layout = new QVBoxLayout(body);
    auto* label = new QLabel(name, body);
    label->setStyleSheet("color: #F0D9B5");
    layout->addWidget(label);
    auto* button = new QPushButton("OK", body);
    button->setObjectName(name + "Ok");
    layout->addWidget(button);
    // Using `body` as the connection's context ties the handler's lifetime to the dialog body.
    if (onButton) QObject::connect(button, &QPushButton::clicked, body, [body, onButton] { onButton(body); });
    return body;
}

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        nav = h.openNavigator(page("first"));
    }
    static QWidget* page(const QString& name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        return w;
    }

    test::WindowHarness h;
    Navigator* nav = nullptr;
};

TEST_F(NavigatorTest, PushPopDeliversTheResultAndFadesWithTheFrameClock) {
    auto* second = page("second");
    // `pushFor<int>` gives a task that completes with the value the route is popped with, as an
    // optional.
    auto result = nav->pushFor<int>(second);
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_TRUE(FrameClock::instance().running());  // the fade runs on the frame clock
    h.advance(250);
    EXPECT_FALSE(FrameClock::instance().running());
    // `contentAt` returns the page itself; its parent is the route's frame, which is hidden once
    // the page above has settled.
    EXPECT_FALSE(nav->contentAt(0)->parentWidget()->isVisible()) << "a settled page hides the one below";

    EXPECT_TRUE(nav->pop(std::any(42)));
    h.settle();
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.result(), std::optional<int>(42));
    EXPECT_TRUE(nav->contentAt(0)->parentWidget()->isVisible());
    // `pop` returns false and leaves the depth at 1 when only the first route is left.
    EXPECT_FALSE(nav->pop()) << "the first route never pops";
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(NavigatorTest, ReplaceAndPopUntilFirstCompleteTheRemovedRoutesWithNone) {
    auto a = nav->push(page("a"), RouteOptions{.fade = false});
    auto b = nav->replace(page("b"), RouteOptions{.fade = false});
    h.settle();
    ASSERT_TRUE(a.isDone());
    // Replacing the top route completes the replaced route's task with no value.
    EXPECT_FALSE(a.result().has_value());
    EXPECT_EQ(nav->topContent()->objectName(), "b");
    async::detach(nav->push(page("c"), RouteOptions{.fade = false}));
    nav->popUntilFirst();
    h.settle();
    EXPECT_TRUE(b.isDone());
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_EQ(nav->topContent()->objectName(), "first");
}

TEST_F(NavigatorTest, DialogButtonScrimAndEscape) {
    // A button inside the dialog closes it with a value.
    auto answer = nav->showDialogFor<QString>(makeDialogBody("confirm", [this](QWidget* body) {
        nav->removeRouteOf(body, std::any(QString("yes")));
    }));
    h.advance(200);
    auto* ok = h.window->findChild<QPushButton*>("confirmOk");
    ASSERT_NE(ok, nullptr);
    test::saveScreenshot(h.window.get(), "navigator_dialog");
    QTest::mouseClick(ok, Qt::LeftButton);
    h.advance(200);
    ASSERT_TRUE(answer.isDone());
    EXPECT_EQ(answer.result(), std::optional<QString>("yes"));

    // A tap on the scrim closes a dismissible dialog without an answer; a tap inside does not.
    auto dismissed = nav->showDialog(makeDialogBody("dismissible"));
    h.advance(200);
    QWidget* frame = nav->topContent()->parentWidget();
    // The point is the content's centre in the frame's coordinates, so this click lands inside the
    // dialog body.
    QTest::mouseClick(frame, Qt::LeftButton, {}, nav->topContent()->geometry().center());
    h.settle();
    EXPECT_FALSE(dismissed.isDone());
    // Point (5, 5) of the frame is outside the fixed 300 by 160 body, so it hits the scrim.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(5, 5));
    h.advance(200);
    ASSERT_TRUE(dismissed.isDone());
    EXPECT_FALSE(dismissed.result().has_value());

    // A barrier that does not dismiss ignores both the scrim and Escape.
    auto held = nav->showDialog(makeDialogBody("held"), DialogOptions{.barrierDismissible = false});
    h.advance(200);
    QTest::mouseClick(nav->topContent()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(nav->topContent()->parentWidget(), Qt::Key_Escape);
    h.settle();
    EXPECT_FALSE(held.isDone());
    // A plain `pop` still closes a dialog that ignores the scrim and Escape.
    nav->pop();
    h.advance(200);
    EXPECT_TRUE(held.isDone());

    // Escape goes back one page.
    auto pageDone = nav->push(page("back"), RouteOptions{.fade = false});
    QTest::keyClick(nav->topContent()->parentWidget(), Qt::Key_Escape);
    h.settle();
    EXPECT_TRUE(pageDone.isDone());
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(NavigatorTest, ADialogThatIsNotOnTopCanBeClosed) {
    auto* lowerBody = makeDialogBody("lower");
    auto lower = nav->showDialog(lowerBody);
    auto upper = nav->showDialog(makeDialogBody("upper"));
    h.advance(200);
    EXPECT_EQ(nav->depth(), 3);
    EXPECT_FALSE(nav->isTopRoute(lowerBody));
    EXPECT_TRUE(nav->removeRouteOf(lowerBody, std::any(7)));
    h.advance(200);
    ASSERT_TRUE(lower.isDone());
    EXPECT_EQ(std::any_cast<int>(*lower.result()), 7);
    EXPECT_FALSE(upper.isDone());
    EXPECT_EQ(nav->topContent()->objectName(), "upper");
    EXPECT_EQ(nav->depth(), 2);
}

TEST_F(NavigatorTest, DestroyingTheNavigatorCompletesPendingRoutes) {
    auto pending = nav->showDialog(makeDialogBody("orphan"));
    // Deleting the navigator must complete still-open route tasks with no value rather than leave
    // them pending.
    delete nav;
    h.settle();
    ASSERT_TRUE(pending.isDone());
    EXPECT_FALSE(pending.result().has_value());
}

/// A page with a button in its middle that counts its clicks.
QWidget* pageWithButton(const QString& name, int& clicks) {
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* layout = new QVBoxLayout(w);
    auto* button = new QPushButton(name);
    button->setFixedSize(120, 40);
    layout->addWidget(button, 0, Qt::AlignCenter);
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    return w;
}

class NavigatorTransitionTest : public NavigatorTest {
protected:
    /// A press and release at the window's middle through the window, as the player's mouse gives them.
    void clickMiddle() { QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, h.window->rect().center()); }
};

TEST_F(NavigatorTransitionTest, APageOrDialogComingInTakesNoClicksUntilItIsIn) {
    int below = 0;
    async::detach(nav->push(pageWithButton("below", below), RouteOptions{.fade = false}));
    h.settle();
    for (const bool dialog : {false, true}) {
        int clicks = 0;
        QWidget* content = pageWithButton("incoming", clicks);
        if (dialog) {
            content->setFixedSize(400, 300);
            async::detach(nav->showDialog(content, DialogOptions{.barrierDismissible = true}));
        } else {
            async::detach(nav->push(content));
        }
        // Three clicks land at 0, 60 and 120 ms of the fade-in. None may reach the incoming button
        // or the route below it.
        for (const int ms : {0, 60, 60}) {
            h.advance(ms);
            clickMiddle();
            h.settle();
        }
        EXPECT_EQ(clicks, 0) << "dialog " << dialog;
        EXPECT_EQ(below, 0) << "dialog " << dialog << ": the route below is not the player's any more";
        // Three routes: the first page, "below" and the incoming one.
        EXPECT_EQ(nav->depth(), 3) << "dialog " << dialog;
        h.advance(200);
        clickMiddle();
        h.settle();
        EXPECT_EQ(clicks, 1) << "dialog " << dialog;
        nav->pop();
        // The 250 ms after the pop let it finish, so the next round starts from the same two
        // routes.
        h.advance(250);
    }
}

TEST_F(NavigatorTransitionTest, AReplacementComesInOverTheRoutesItReplacesWhichCloseOnceItIsIn) {
    int clicks = 0;
    auto replaced = nav->push(pageWithButton("replaced", clicks), RouteOptions{.fade = false});
    auto dialog = nav->showDialog(makeDialogBody("above"), DialogOptions{.fade = false});
    h.settle();
    QWidget* first = nav->contentAt(0);
    std::vector<bool> settled;
    // Replacing from the second route also covers the dialog above it, and both close together
    // once the incoming page is in.
    auto incoming = nav->replaceFrom(nav->contentAt(1), page("incoming"),
                                     RouteOptions{.onSettled = [&](bool in) {
                                         settled.push_back(in);
                                         EXPECT_FALSE(replaced.isDone()) << "told before the replaced route ends";
                                     }});
    // Six steps of 30 ms cover 180 ms. Throughout, the replaced page stays visible while the first
    // page stays hidden.
    for (int ms = 0; ms < 180; ms += 30) {
        h.advance(30);
        EXPECT_TRUE(nav->contentAt(1)->isVisible());
        EXPECT_FALSE(first->isVisible()) << "nothing below the replaced routes shows";
        clickMiddle();
    }
    h.settle();
    EXPECT_EQ(clicks, 0) << "a replacement Back cannot take back leaves the replaced routes no input";
    EXPECT_FALSE(replaced.isDone());
    EXPECT_TRUE(settled.empty());
    // These 100 ms bring the total to 280 ms, after which the replaced routes close and
    // `onSettled` reports true exactly once.
    h.advance(100);
    ASSERT_TRUE(replaced.isDone());
    EXPECT_TRUE(dialog.isDone());
    EXPECT_EQ(settled, std::vector<bool>{true});
    // Two routes remain: the first page and the incoming one.
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_EQ(nav->topContent()->objectName(), "incoming");
    EXPECT_FALSE(incoming.isDone());
}

TEST_F(NavigatorTransitionTest, BackDuringAnUndoableReplacementTakesItBack) {
    struct Case {
        const char* how;
        std::function<void()> back;
    };
    const Case cases[] = {
        {"Back button", [this] { clickMiddle(); }},
        {"Escape", [this] { QTest::keyClick(h.window->windowHandle(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        int backClicks = 0;
        QWidget* replacedPage = pageWithButton("replaced", backClicks);
        QObject::connect(replacedPage->findChild<QPushButton*>(), &QPushButton::clicked, replacedPage, [this, replacedPage] {
            // The handler removes the page only while it is still the current route. During an
            // undoable replacement the replaced page is current, so a click on its button takes
            // the replacement back.
            if (nav->isCurrent(replacedPage)) nav->removeRouteOf(replacedPage);
        });
        auto replaced = nav->push(replacedPage);
        h.advance(250);
        std::vector<bool> settled;
        int incomingClicks = 0;
        auto incoming = nav->replaceFrom(replacedPage, pageWithButton("incoming", incomingClicks),
                                         RouteOptions{.undoable = true, .onSettled = [&](bool in) { settled.push_back(in); }});
        h.advance(120);
        // 120 ms into the fade, the replaced page is still current and the incoming top route is
        // not.
        EXPECT_TRUE(nav->isCurrent(replacedPage)) << c.how;
        EXPECT_FALSE(nav->isCurrent(nav->topContent())) << c.how;
        c.back();
        h.settle();
        EXPECT_EQ(incomingClicks, 0) << c.how;
        ASSERT_TRUE(incoming.isDone()) << c.how;
        ASSERT_TRUE(replaced.isDone()) << c.how;
        // Taking the replacement back reports `false` to `onSettled` and completes both the
        // incoming and the replaced tasks.
        EXPECT_EQ(settled, std::vector<bool>{false}) << c.how;
        h.advance(250);
        // After the replaced page is removed only the first page is left, and it shows again.
        EXPECT_EQ(nav->depth(), 1) << c.how;
        EXPECT_TRUE(nav->contentAt(0)->isVisible()) << c.how;
    }
}

// A page that goes forward before it is in (its own next page replaces it) was not taken back: what it
// started holds, and the routes it was to replace close as the next page comes in.
TEST_F(NavigatorTransitionTest, AnUndoableReplacementThatGoesForwardBeforeItIsInKeepsWhatItStarted) {
    int clicks = 0;
    QPointer<QWidget> replacedPage = pageWithButton("replaced", clicks);
    auto replaced = nav->push(replacedPage);
    h.advance(250);
    std::vector<bool> settled;
    auto incoming = nav->replaceFrom(replacedPage, page("incoming"),
                                     RouteOptions{.undoable = true, .onSettled = [&](bool in) { settled.push_back(in); }});
    h.advance(50);
    ASSERT_TRUE(settled.empty()) << "not in yet";
    // `replace` here acts on the incoming page while it is still fading in.
    auto next = nav->replace(page("next"));
    h.advance(300);
    // The undoable step was not taken back: it settled in (true), and the replaced route closed as
    // the next page came in.
    EXPECT_EQ(settled, std::vector<bool>{true});
    EXPECT_TRUE(replaced.isDone());
    EXPECT_TRUE(incoming.isDone());
    EXPECT_FALSE(next.isDone());
    EXPECT_EQ(nav->topContent()->objectName(), "next");
    // The `QPointer` may already be null if the page was deleted; either way the navigator no
    // longer holds it.
    EXPECT_TRUE(!replacedPage || !nav->holds(replacedPage));
}

/// A page whose tear-down reaches its navigator, as a screen leaving the game does.
class NavigatorReachingPage : public QWidget {
public:
    explicit NavigatorReachingPage(std::vector<std::string>& seen) : m_seen(seen) {}
    ~NavigatorReachingPage() override {
        // The log records whether `Navigator::of` still finds the navigator while the page is
        // being destroyed.
        m_seen.push_back(objectName().toStdString() + (Navigator::of(this) ? ": navigator" : ": none"));
    }

private:
    std::vector<std::string>& m_seen;
};

TEST_F(NavigatorTest, RoutesGoTopFirstWhileTheNavigatorIsStillWhole) {
    std::vector<std::string> seen;
    auto* second = new NavigatorReachingPage(seen);
    second->setObjectName("second");
    auto* dialog = new NavigatorReachingPage(seen);
    dialog->setObjectName("dialog");
    dialog->setFixedSize(200, 100);
    async::detach(nav->push(second, RouteOptions{.fade = false}));
    auto pending = nav->showDialog(dialog);
    h.settle();
    delete nav;
    // Deleting the navigator destroys the dialog before the page under it, and each still reaches
    // the navigator during its destructor.
    EXPECT_EQ(seen, (std::vector<std::string>{"dialog: navigator", "second: navigator"}));
}

}  // namespace
