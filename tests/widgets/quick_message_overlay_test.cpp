// Toasts: one at a time above every route and dialog, queued in order, shortened at high game speed.
#include <gtest/gtest.h>

#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"
#include "events/service_registry.hpp"
#include "services/game_time_service.hpp"
#include "widgets/quick_message_overlay.hpp"

using namespace th;

namespace {

// Returns an empty string when there is no toast or it is hidden; the text is read from the
// toast's "message" property.
QString toastText() {
    QWidget* toast = QuickMessageOverlay::currentToast();
    if (!toast || !toast->isVisible()) return {};
    return toast->property("message").toString();
}

class QuickMessageOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = new QWidget;
        nav = h.openNavigator(first);
    }
    test::WindowHarness h;
    Navigator* nav = nullptr;
    QWidget* first = nullptr;
};

TEST_F(QuickMessageOverlayTest, ScaledDurations) {
    struct Case {
        int64_t given;
        double speed;
        int64_t expected;
    };
    // In this table, speeds at or below 1 leave a duration as given; at speed 2 each one shrinks
    // by the same ratio (1500 to 857, 3000 to 1714), and at speed 4 to 40 percent (1500 to 600,
    // 2500 to 1000).
    const Case cases[] = {{1500, 0.5, 1500}, {1500, 1, 1500}, {1500, 2, 857},  {1500, 4, 600},
                          {2000, 2, 1143},   {2500, 4, 1000}, {3000, 2, 1714}, {3000, 4, 1200},
                          {500, 64, 400}};
    for (const auto& c : cases)
        EXPECT_EQ(QuickMessageOverlay::scaleDuration(c.given, c.speed), c.expected) << c.given << "@" << c.speed;
}

TEST_F(QuickMessageOverlayTest, QueuedToastsFollowEachOtherAboveADialog) {
    auto* body = new QWidget;
    body->setFixedSize(320, 200);
    async::detach(nav->showDialog(body));
    h.advance(200);
    // The first show displays at once and the next two only queue, so two are counted as waiting.
    QuickMessageOverlay::show(first, "第一条", {.icon = "warning", .backgroundColor = QColor::fromRgba(0xDDFF9800)});
    QuickMessageOverlay::show(first, "second", {.durationMs = 2000});
    QuickMessageOverlay::show(first, "third");
    QWidget* toast = QuickMessageOverlay::currentToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(QuickMessageOverlay::queuedCount(), 2u);
    // Above the dialog, 80 pixels over the bottom edge, horizontally centred.
    EXPECT_EQ(nav->childAt(toast->geometry().center()), toast);
    EXPECT_NEAR(toast->geometry().center().x(), nav->width() / 2, 1);
    EXPECT_LE(toast->geometry().bottom(), nav->height() - 80 + 10);
    test::saveScreenshot(h.window.get(), "toast_over_dialog");

    // With no durationMs, the first toast lasts 1500 ms: it is still current at 1499 and replaced
    // by "second" at 1500.
    h.advance(1499);
    EXPECT_EQ(QuickMessageOverlay::currentToast(), toast);
    h.advance(1);
    EXPECT_EQ(toastText(), "second");
    EXPECT_EQ(QuickMessageOverlay::queuedCount(), 1u);
    // "second" lasts the 2000 ms it was given, then "third" lasts 1500 ms; after that nothing is
    // showing.
    h.advance(2000);
    EXPECT_EQ(QuickMessageOverlay::queuedCount(), 0u);
    EXPECT_EQ(toastText(), "third");
    h.advance(1500);
    EXPECT_FALSE(QuickMessageOverlay::isShowing());
    EXPECT_EQ(QuickMessageOverlay::currentToast(), nullptr);
}

TEST_F(QuickMessageOverlayTest, ATapOnTheToastDoesNotReachTheViewBeneath) {
    QuickMessageOverlay::show(first, "blocking");
    QWidget* toast = QuickMessageOverlay::currentToast();
    ASSERT_NE(toast, nullptr);
    const QPoint center = toast->geometry().center();
    // The toast is the topmost widget at its own centre, so a click there lands on it and not on
    // the route beneath.
    EXPECT_EQ(nav->childAt(center), toast);
}

TEST_F(QuickMessageOverlayTest, UnmountedContextsAndClear) {
    auto* second = new QWidget;
    async::detach(nav->push(second, RouteOptions{.fade = false}));
    QuickMessageOverlay::show(second, "shown");
    QuickMessageOverlay::show(second, "waits 1");
    QuickMessageOverlay::show(second, "waits 2");
    // Popped while its toast shows and two more wait.
    nav->pop();
    // Popped but not yet deleted: from this unmounted context nothing is shown or queued.
    QuickMessageOverlay::show(second, "dropped");
    EXPECT_EQ(QuickMessageOverlay::queuedCount(), 2u);
    h.settle();
    // The expiry finds its context gone: the waiting two stay stranded.
    h.advance(1500);
    EXPECT_FALSE(QuickMessageOverlay::isShowing());
    EXPECT_EQ(QuickMessageOverlay::queuedCount(), 2u);
    // A new show displays at once; the stranded ones follow it through the new context.
    QuickMessageOverlay::show(first, "fresh");
    EXPECT_TRUE(QuickMessageOverlay::isShowing());
    h.advance(1500);
    // "fresh" ends after 1500 ms, the first stranded toast takes its place, and one is still
    // waiting.
    EXPECT_EQ(QuickMessageOverlay::queuedCount(), 1u);
    EXPECT_TRUE(QuickMessageOverlay::isShowing());

    // Clear empties the queue and removes the shown toast; a later show works as usual.
    QuickMessageOverlay::clear();
    h.settle();
    EXPECT_FALSE(QuickMessageOverlay::isShowing());
    EXPECT_EQ(QuickMessageOverlay::queuedCount(), 0u);
    QuickMessageOverlay::show(first, "after clear");
    EXPECT_TRUE(QuickMessageOverlay::isShowing());
}

// The speed is read when show is called: "fast" at speed 4 lasts 600 ms, and "normal", shown after
// the speed went back to 1, lasts 1500 ms, so it ends 2100 ms after the start.
TEST_F(QuickMessageOverlayTest, GameSpeedShortensToastsAtTheirOwnCall) {
    auto clock = std::make_shared<GameTimeService>(std::chrono::sys_days{std::chrono::year{190} / 1 / 1});
    serviceRegistry().registerSingleton(clock);
    clock->setSpeed(4);
    QuickMessageOverlay::show(first, "fast");
    clock->setSpeed(1);
    QuickMessageOverlay::show(first, "normal");
    h.advance(600);
    EXPECT_EQ(QuickMessageOverlay::queuedCount(), 0u) << "the first toast lasted 600 ms";
    h.advance(1499);
    EXPECT_TRUE(QuickMessageOverlay::isShowing());
    h.advance(1);
    EXPECT_FALSE(QuickMessageOverlay::isShowing());
    serviceRegistry().unregister<GameTimeService>();
}

}  // namespace
