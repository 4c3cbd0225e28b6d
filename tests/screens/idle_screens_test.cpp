// Screens below the top route stop their endless animations while covered: a paused map above the
// title leaves the frame clock, and its 16 ms timer, off.
#include "screens/main_map_fixture.hpp"

#include "app/frame_clock.hpp"
#include "screens/title_screen.hpp"

namespace th {
namespace {

using IdleScreensTest = test::MainMapFixture;

TEST_F(IdleScreensTest, APausedMapAboveTheTitleLeavesTheFrameClockOff) {
    auto* title = new TitleScreen;
    async::detach(nav()->push(title, RouteOptions{.fade = false}));
    wait(100);
    ASSERT_TRUE(title->isVisible());
    EXPECT_TRUE(FrameClock::instance().running()) << "the title's buttons pulse while it is shown";

    open();
    ASSERT_FALSE(page->isLoading());
    ASSERT_FALSE(title->isVisible()) << "the map covers the title";
    clock().addPauseReason("settings_dialog");
    wait(5000);  // the map's first pictures are made

    EXPECT_FALSE(FrameClock::instance().running()) << "nothing below or on the paused map steps the frame clock";

    // Back on top, the title animates again.
    nav()->removeRouteOf(page);
    wait(400);
    ASSERT_TRUE(title->isVisible());
    EXPECT_TRUE(FrameClock::instance().running());
}

}  // namespace
}  // namespace th
