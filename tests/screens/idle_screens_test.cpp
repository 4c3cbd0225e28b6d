// Screens below the top route stop their endless animations while covered: a paused map above the
// title leaves the frame clock, and its 16 ms timer, off.
#include "screens/main_map_fixture.hpp"

#include "app/frame_clock.hpp"
#include "game/components/map_background_component.hpp"
#include "screens/title_screen.hpp"
#include "widgets/map_view_widget.hpp"

namespace th {
namespace {

class IdleScreensTest : public test::MainMapFixture {
protected:
    /// Runs the paused map's frames, each one painted as the program paints it, until they stop (the
    /// map's pictures are made and its tiles decoded); false when they never stop.
    bool settlePausedMap() {
        auto* view = page->mapView();
        for (int i = 0; i < 600 && !view->isIdlePaused(); ++i) {
            wait(view->frameIntervalMs());
            for (const auto& c : page->mapGame()->cityMapWorld()->children())
                if (auto bg = std::dynamic_pointer_cast<MapBackgroundComponent>(c)) bg->waitForPendingTiles();
            view->grab();
        }
        return view->isIdlePaused();
    }
};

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

// A paused map with nothing moving draws nothing until something changes: no frame timer runs, so the
// program sleeps.
TEST_F(IdleScreensTest, APausedMapWakesNoTimerAtFrameRate) {
    async::detach(nav()->push(new TitleScreen, RouteOptions{.fade = false}));
    wait(100);
    open();
    ASSERT_FALSE(page->isLoading());
    clock().addPauseReason("settings_dialog");
    auto* view = page->mapView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(settlePausedMap()) << "a paused map whose pictures are made stops its frames";
    const int64_t frames0 = view->frameCount();
    wait(3000);
    EXPECT_EQ(view->frameCount() - frames0, 0) << "map frames in 3 s of a paused, idle map";
    EXPECT_FALSE(view->isRunningFrames());
    EXPECT_FALSE(FrameClock::instance().running());
}

// Frames stopped on a paused map start again for what the player must see: a marker restyled while the
// game stands still, and game time going on, with no stall flagged for the long pause.
TEST_F(IdleScreensTest, AStoppedPausedMapDrawsAgainOnAChangeAndOnResume) {
    open();
    ASSERT_FALSE(page->isLoading());
    clock().addPauseReason("settings_dialog");
    auto* view = page->mapView();
    ASSERT_TRUE(view && settlePausedMap());

    const int64_t before = view->frameCount();
    const auto& [idx, cityState] = *state->cityStates.begin();
    page->mapGame()->cityMapWorld()->updateCityState(cityState);
    wait(100);
    EXPECT_GT(view->frameCount(), before) << "a restyled marker is drawn while paused";
    ASSERT_TRUE(settlePausedMap()) << "and the frames stop again";

    wait(30000);
    const int64_t resumed = view->frameCount();
    clock().removePauseReason("settings_dialog");
    EXPECT_GT(view->frameCount(), resumed) << "game time going on draws a frame at once";
    for (int i = 0; i < 41; ++i) {  // two watchdog ticks, each frame painted as the program paints it
        wait(100);
        view->grab();
    }
    EXPECT_FALSE(page->engineStalled()) << "a long pause is not an engine stall";
    EXPECT_FALSE(clock().isPaused());
    EXPECT_FALSE(view->isIdlePaused());
}

}  // namespace
}  // namespace th
