// A paused map costs next to nothing: screens below the top route stop their endless animations while
// covered, so no frame timer keeps the event loop waking at the frame rate.
#include "screens/main_map_fixture.hpp"

#include "app/frame_clock.hpp"
#include "screens/title_screen.hpp"

namespace th {
namespace {

using IdleScreensTest = test::MainMapFixture;

/// How often the loop would wake up over the next `spanMs` of virtual time, running what is due.
int wakeUpsOver(test::WindowHarness& h, int64_t spanMs) {
    const int64_t end = h.loop->nowMs() + spanMs;
    int wakeUps = 0;
    for (auto due = h.loop->nextWakeUp(); due && *due <= end && wakeUps < 10000; due = h.loop->nextWakeUp()) {
        h.advance(std::max<int64_t>(0, *due - h.loop->nowMs()));
        ++wakeUps;
    }
    h.advance(std::max<int64_t>(0, end - h.loop->nowMs()));
    return wakeUps;
}

TEST_F(IdleScreensTest, APausedMapAboveTheTitleWakesNoTimerAtTheFrameRate) {
    auto* title = new TitleScreen;
    nav()->push(title, RouteOptions{.fade = false});
    wait(100);
    ASSERT_TRUE(title->isVisible());
    EXPECT_TRUE(FrameClock::instance().running()) << "the title's buttons pulse while it is shown";

    open();
    ASSERT_FALSE(page->isLoading());
    ASSERT_FALSE(title->isVisible()) << "the map covers the title";
    clock().addPauseReason("settings_dialog");
    wait(1000);

    EXPECT_FALSE(FrameClock::instance().running()) << "nothing animates below or on the paused map";
    // The map's idle frame and the watchdogs remain: a few wake-ups a second, not one a frame.
    const int wakeUps = wakeUpsOver(h, 3000);
    EXPECT_LE(wakeUps, 12) << "wake-ups in 3 s";

    // Back on top, the title animates again.
    nav()->removeRouteOf(page);
    wait(400);
    ASSERT_TRUE(title->isVisible());
    EXPECT_TRUE(FrameClock::instance().running());
}

}  // namespace
}  // namespace th
