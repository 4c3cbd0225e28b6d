// The Qt host's window: placed by the DPI rule, off the screen until the game's first frame, revealed once;
// when it counts as out of sight.
#if TH_HOST_QT

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

#include "host/platform/host_window.hpp"
#include "host/platform/qt_window_control.hpp"
#include "support/qt_app.hpp"

namespace {

void ensureApp() { th::test::ensureQtApp<QApplication>("host_tests"); }

/// Stands for the game's views: notes whether the window was on the screen when it first painted.
class PaintProbe : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;
    std::optional<bool> mappedAtFirstPaint;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!mappedAtFirstPaint) {
            const QWindow* handle = window()->windowHandle();
            mappedAtFirstPaint = handle && handle->isVisible();
        }
        ++paints;
    }
};

bool mapped(const QWidget& w) { return w.windowHandle() && w.windowHandle()->isVisible(); }

TEST(HostWindowTest, StartsAtTheScaledFrameAndReachesTheScreenOnlyWithItsFirstFrame) {
    ensureApp();
    th::HostWindow window;
    EXPECT_EQ(window.geometry(), QRect(10, 10, 1280, 800)) << "one screen of ratio 1 under the test platform";
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window.isVisible());

    // The game's view covers the window, as in the program.
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PaintProbe(&window);
    layout->addWidget(view);
    int revealed = 0;
    window.onFirstFrame = [&] {
        ++revealed;
        EXPECT_GE(view->paints, 1) << "the first frame is painted by the time the window is on the screen";
        EXPECT_TRUE(mapped(window));
    };
    window.mapForFirstFrame();
    EXPECT_TRUE(window.isVisible()) << "shown to Qt, so the game's views lay out and run";
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(mapped(window)) << "but not on the screen before its first frame";
    EXPECT_FALSE(window.firstFrameShown());

    for (int i = 0; i < 50 && !revealed; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
    EXPECT_EQ(revealed, 1);
    EXPECT_TRUE(window.firstFrameShown());
    EXPECT_TRUE(mapped(window));
    ASSERT_TRUE(view->mappedAtFirstPaint);
    EXPECT_FALSE(*view->mappedAtFirstPaint) << "painted off the screen first, mapped after";
    EXPECT_EQ(view->size(), window.size()) << "laid out before that first paint";

    window.update();
    QTest::qWait(30);
    EXPECT_EQ(revealed, 1) << "later frames reveal nothing again";
}

TEST(HostWindowTest, TheWindowIsOutOfSightWhenMinimisedOrUnexposedOnceShown) {
    struct Case {
        Qt::WindowStates states;
        bool shown;
        bool exposed;
        bool out;
    };
    const Case cases[] = {
        {Qt::WindowNoState, true, true, false},
        {Qt::WindowMinimized, true, false, true},
        {Qt::WindowMinimized | Qt::WindowMaximized, true, true, true},
        {Qt::WindowNoState, true, false, true},   // unmapped by the window manager (another desktop)
        {Qt::WindowNoState, false, false, false}, // hidden by the game itself, or not yet on screen
        {Qt::WindowMaximized, true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(th::QtWindowControl::outOfSight(c.states, c.shown, c.exposed), c.out)
            << int(c.states) << " " << c.shown << " " << c.exposed;
}

}  // namespace

#endif  // TH_HOST_QT
