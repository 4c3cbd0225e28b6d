// The Qt host's window: placed by the DPI rule, invisible until the game's first frame, revealed once.
#if TH_HOST_QT

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include "host/platform/host_window.hpp"

namespace {

void ensureApp() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "host_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

TEST(HostWindowTest, StartsAtTheScaledFrameAndStaysInvisibleUntilTheFirstFrame) {
    ensureApp();
    th::HostWindow window;
    EXPECT_EQ(window.geometry(), QRect(10, 10, 1280, 800)) << "one screen of ratio 1 under the test platform";
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowOpacity(), 0.0);

    // The game's view covers the window, as in the program.
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QWidget(&window));
    int revealed = 0;
    window.onFirstFrame = [&] {
        ++revealed;
        EXPECT_EQ(window.windowOpacity(), 1.0) << "opaque by the time the callback runs";
    };
    window.mapForFirstFrame();
    EXPECT_TRUE(window.isVisible()) << "mapped so that it can paint";
    EXPECT_EQ(window.windowOpacity(), 0.0) << "but not seen before its first frame";
    EXPECT_FALSE(window.firstFrameShown());

    for (int i = 0; i < 50 && !revealed; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
    EXPECT_EQ(revealed, 1);
    EXPECT_TRUE(window.firstFrameShown());
    EXPECT_EQ(window.windowOpacity(), 1.0);

    window.update();
    QTest::qWait(30);
    EXPECT_EQ(revealed, 1) << "later frames reveal nothing again";
}

}  // namespace

#endif  // TH_HOST_QT
