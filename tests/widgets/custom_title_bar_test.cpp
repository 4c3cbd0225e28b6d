// The title bar on a real frameless window: buttons, hover, double-click, focus and full screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>

#include "app/navigator.hpp"
#include "startup/root_view.hpp"
#include "app/support/widget_app.hpp"
#include "widgets/custom_title_bar.hpp"

using namespace th;

namespace {

class CustomTitleBarTest : public ::testing::Test {
protected:
    // The root view takes an empty page factory; it is sized to the window, shown and settled
    // before titleBar() is read, so the bar has its laid-out geometry.
    void SetUp() override {
        root = new RootView(h.windowControl.get(), [] { return new QWidget; }, h.window.get());
        root->resize(h.window->size());
        h.window->show();
        h.settle();
        bar = root->titleBar();
    }
    // Finds a window button by object name and returns nullptr if none exists.
    WinButton* button(const char* name) { return bar->findChild<WinButton*>(name); }

    test::WindowHarness h;
    RootView* root = nullptr;
    CustomTitleBar* bar = nullptr;
};

TEST_F(CustomTitleBarTest, MaximiseRestoreAndTheIconFollowTheWindow) {
    ASSERT_EQ(bar->height(), CustomTitleBar::barHeight);
    QTest::mouseClick(button("titleBarMaximize"), Qt::LeftButton);
    h.settle();
    EXPECT_TRUE(h.window->isMaximized());
    EXPECT_TRUE(bar->isMaximizedState());
    // The maximise button's icon is filter_none while the window is maximised and crop_square
    // otherwise.
    EXPECT_EQ(button("titleBarMaximize")->icon(), "filter_none");
    // A double click on the title restores it.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(100, 16));
    h.settle();
    EXPECT_FALSE(h.window->isMaximized());
    EXPECT_EQ(button("titleBarMaximize")->icon(), "crop_square");
    // Maximised by the system (not through the bar): the bar follows the window event.
    h.window->showMaximized();
    h.settle();
    EXPECT_TRUE(bar->isMaximizedState());
}

TEST_F(CustomTitleBarTest, MinimiseAndCloseReachTheWindow) {
    QTest::mouseClick(button("titleBarMinimize"), Qt::LeftButton);
    EXPECT_TRUE(h.window->windowState() & Qt::WindowMinimized);
    // The window is restored and shown before the close click; otherwise the visibility check
    // after it would pass without the click doing anything.
    h.window->setWindowState(Qt::WindowNoState);
    h.window->show();
    QTest::mouseClick(button("titleBarClose"), Qt::LeftButton);
    EXPECT_FALSE(h.window->isVisible());
}

TEST_F(CustomTitleBarTest, ClosePreventionHandsTheRequestToTheListener) {
    struct CloseCounter : WindowListener {
        int closes = 0;
        void onWindowClose() override { ++closes; }
    } counter;
    // The counter lives on the stack, so it is removed at the end to leave no dangling listener;
    // with close prevented, the click reaches onWindowClose exactly once and only destroy()
    // actually closes the window.
    h.windowControl->addListener(&counter);
    h.windowControl->setPreventClose(true);
    QTest::mouseClick(button("titleBarClose"), Qt::LeftButton);
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_EQ(counter.closes, 1);
    h.windowControl->destroy();
    EXPECT_FALSE(h.window->isVisible());
    h.windowControl->removeListener(&counter);
}

TEST_F(CustomTitleBarTest, HoverFadesTheCloseButtonToRed) {
    WinButton* close = button("titleBarClose");
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(close, &enter);
    EXPECT_TRUE(close->isHovered());
    // 70 ms into the fade the background is partly transparent, and by 190 ms it has reached the
    // full hover colour; 200 ms after leaving, its alpha is back to 0.
    h.advance(70);
    const QColor mid = close->currentBackground();
    EXPECT_GT(mid.alpha(), 0);
    EXPECT_LT(mid.alpha(), 255);
    h.advance(120);
    EXPECT_EQ(close->currentBackground().rgba(), 0xFFE81123u);
    test::saveScreenshot(bar, "title_bar_close_hover");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(close, &leave);
    h.advance(200);
    EXPECT_EQ(close->currentBackground().alpha(), 0);
}

TEST_F(CustomTitleBarTest, DimsWithoutFocusAndVanishesInFullScreen) {
    // The window's activation events reach the bar through the window control.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(h.window.get(), &deactivate);
    EXPECT_FALSE(bar->isFocusedState());
    EXPECT_DOUBLE_EQ(bar->contentOpacity(), 0.6);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(h.window.get(), &activate);
    EXPECT_DOUBLE_EQ(bar->contentOpacity(), 1.0);

    const int navTop = root->navigator()->geometry().top();
    h.window->showFullScreen();
    h.settle();
    // Activating the layout applies the bar's hiding at once, so the navigator's top can be read
    // straight away; it moves up by exactly barHeight.
    root->layout()->activate();
    EXPECT_TRUE(bar->isFullScreenState());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(root->navigator()->geometry().top(), navTop - CustomTitleBar::barHeight);
    h.window->showNormal();
    h.settle();
    root->layout()->activate();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(root->navigator()->geometry().top(), navTop);
}

TEST_F(CustomTitleBarTest, DraggingTheTitleMovesTheWindow) {
    // Where the window manager put the window: where Qt has it, or elsewhere without Qt knowing yet.
    for (const QPoint shift : {QPoint(0, 0), QPoint(320, 140)}) {
        h.window->move(100, 100);
        const QPoint start = h.window->pos() + shift;
        auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(p), bar->mapToGlobal(QPointF(p)) + QPointF(shift), button, buttons, {});
            QCoreApplication::sendEvent(bar, &e);
        };
        send(QEvent::MouseButtonPress, QPoint(200, 16), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, QPoint(260, 46), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(260, 46), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(h.window->pos(), start + QPoint(60, 30))
            << "placed " << shift.x() << "," << shift.y() << " away from where Qt has it";
    }
}

TEST_F(CustomTitleBarTest, AClickOrAWiggleWithinTheDragDistanceLeavesTheWindowWhereItIs) {
    h.window->move(100, 100);
    const QPoint start = h.window->pos();
    auto moveTo = [&](QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), bar->mapToGlobal(QPointF(p)), Qt::NoButton, buttons, {});
        QCoreApplication::sendEvent(bar, &move);
    };
    // Moving one pixel less than the platform's drag distance must not start a drag.
    const int within = QApplication::startDragDistance() - 1;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(200, 16));
    moveTo(QPoint(200 + within, 16), Qt::LeftButton);
    EXPECT_EQ(h.window->pos(), start) << "a hand's tremble is no drag";
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(200 + within, 16));
    moveTo(QPoint(300, 60), Qt::NoButton);
    EXPECT_EQ(h.window->pos(), start) << "after the click nothing follows the pointer";

    // Past the distance the window follows from the press point on, without a jump.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(200, 16));
    moveTo(QPoint(200 + within, 16), Qt::LeftButton);
    moveTo(QPoint(240, 20), Qt::LeftButton);
    // Once past the distance, the offset counts from the press point: (240−200, 20−16) gives
    // (40,4), not a distance measured from where the threshold was crossed.
    EXPECT_EQ(h.window->pos(), start + QPoint(40, 4));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(240, 20));
}

TEST_F(CustomTitleBarTest, TheWindowButtonsWinOverTheResizeBorder) {
    h.window->resize(1280, 800);
    root->resize(h.window->size());
    h.settle();
    WinButton* close = button("titleBarClose");
    // The close button's top-right pixel sits at the window corner (1279,0), inside the resize
    // border.
    ASSERT_EQ(close->mapTo(h.window.get(), QPoint(close->width() - 1, 0)), QPoint(1279, 0));
    struct Case {
        QWidget* target;
        QPoint pos;
        Qt::Edges edges;
    };
    // Presses on a window button give no edges even inside the border, while the title area and
    // the root view keep theirs.
    const Case cases[] = {
        {close, QPoint(1279, 0), Qt::Edges()},     // the close button's top-right corner
        {close, QPoint(1250, 2), Qt::Edges()},
        {button("titleBarMinimize"), QPoint(1150, 1), Qt::Edges()},
        {bar, QPoint(400, 2), Qt::TopEdge},        // the title itself keeps the border
        {root, QPoint(1279, 400), Qt::RightEdge},
    };
    for (const auto& c : cases)
        EXPECT_EQ(h.windowControl->resizeEdgesForPress(c.target, c.pos), c.edges)
            << c.target->objectName().toStdString() << " " << c.pos.x() << "," << c.pos.y();
}

TEST_F(CustomTitleBarTest, TheFramelessWindowResizesFromItsBorder) {
    h.window->resize(1280, 800);
    struct Case {
        QPoint pos;
        Qt::Edges edges;
    };
    // Points 2 px from the left, right or top edge count as border and 6 px in do not; the
    // bottom-right corner gives both edges.
    const Case cases[] = {
        {QPoint(2, 400), Qt::LeftEdge},
        {QPoint(1277, 400), Qt::RightEdge},
        {QPoint(640, 1), Qt::TopEdge},
        {QPoint(1279, 799), Qt::RightEdge | Qt::BottomEdge},
        {QPoint(640, 400), Qt::Edges()},
        {QPoint(6, 6), Qt::Edges()},
    };
    for (const auto& c : cases) EXPECT_EQ(h.windowControl->resizeEdgesAt(c.pos), c.edges) << c.pos.x() << "," << c.pos.y();
    h.window->showMaximized();
    h.settle();
    // Once maximised, the border band gives no edges at all.
    EXPECT_EQ(h.windowControl->resizeEdgesAt(QPoint(2, 400)), Qt::Edges()) << "a maximised window has no border";
}

TEST_F(CustomTitleBarTest, StaysUsableWhileADialogIsOpen) {
    auto* body = new QWidget;
    body->setFixedSize(300, 200);
    // A dialog that a barrier tap cannot dismiss must still leave the title bar's buttons
    // clickable.
    async::detach(root->navigator()->showDialog(body, DialogOptions{.barrierDismissible = false}));
    h.advance(200);
    QTest::mouseClick(button("titleBarMaximize"), Qt::LeftButton);
    h.settle();
    EXPECT_TRUE(h.window->isMaximized());
}

}  // namespace
