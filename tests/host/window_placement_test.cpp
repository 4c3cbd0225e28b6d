// The host window's starting frame: logical (10, 10) 1280 x 800 scaled by the DPI of the monitor nearest
// to the starting point, truncated toward zero.
#include <gtest/gtest.h>

#include "host/window_placement.hpp"

using namespace th::host;

namespace {

// Each case is checked twice: through initialWindowFrame with one 3840 x 2160 monitor at the
// origin, which holds the point (10, 10), and through scaleToDpi directly, so the two paths must
// agree. The scale is dpi / 96. For example, 120 DPI gives 1.25, so 10 becomes 12.5, truncated to
// 12, and 1280 becomes 1600. The cases show that zero and negative DPI both fall back to the
// unscaled frame.
TEST(WindowPlacementTest, ScalesTheStartingFrameByTheMonitorDpi) {
    struct Case {
        int dpi;
        WindowFrame expected;
    };
    const Case cases[] = {
        {96, {{10, 10}, {1280, 800}}},
        {120, {{12, 12}, {1600, 1000}}},
        {144, {{15, 15}, {1920, 1200}}},
        {168, {{17, 17}, {2240, 1400}}},  // 17.5 truncated
        {0, {{10, 10}, {1280, 800}}},     // a monitor that reports no DPI
        {-144, {{10, 10}, {1280, 800}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(initialWindowFrame({MonitorArea{0, 0, 3840, 2160, c.dpi}}), c.expected) << c.dpi;
        EXPECT_EQ(scaleToDpi(kInitialWindowOrigin, kInitialWindowSize, c.dpi), c.expected) << c.dpi;
    }
    EXPECT_EQ(initialWindowFrame({}), (WindowFrame{{10, 10}, {1280, 800}})) << "no monitor: 96 DPI";
    // At 144 DPI the scale is 1.5. So -10 becomes -15 exactly, 7 becomes 10.5 and drops to 10, and
    // a size of 3 becomes 4.5 and drops to 4.
    EXPECT_EQ(scaleToDpi({-10, 7}, {1, 3}, 144), (WindowFrame{{-15, 10}, {1, 4}})) << "toward zero, also below it";
}

// expectedX is the starting x scaled by the chosen monitor's DPI: main at 144 gives 15, left at 96
// gives 10, and above at 120 gives 12.5, truncated to 12. In the last case, above and the 800-wide
// monitor left of the origin lie at the same distance from (10, 10), so the first one listed wins.
TEST(WindowPlacementTest, TakesTheMonitorHoldingOrNearestToTheStartingPoint) {
    const MonitorArea left{-1920, 0, 1920, 1080, 96};
    const MonitorArea main{0, 0, 2560, 1440, 144};
    const MonitorArea above{0, -1200, 1920, 1200, 120};
    const MonitorArea far{5000, 5000, 800, 600, 168};
    struct Case {
        const char* what;
        std::vector<MonitorArea> monitors;
        int expectedIndex;
        int expectedX;
    };
    const Case cases[] = {
        {"the monitor that holds the point", {left, main, above}, 1, 15},
        {"nearest when none holds it", {left, far}, 0, 10},
        {"nearest by distance, not by order", {far, above}, 1, 12},
        {"the first of two at the same distance", {above, MonitorArea{-800, 0, 800, 600, 168}}, 0, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearestMonitor(kInitialWindowOrigin, c.monitors), c.expectedIndex) << c.what;
        EXPECT_EQ(initialWindowFrame(c.monitors).origin.x, c.expectedX) << c.what;
    }
    EXPECT_EQ(nearestMonitor({0, 0}, {}), -1);
    // x = 1919 is the last column of a monitor 1920 wide starting at 0, so 1920 already belongs to
    // the second monitor.
    EXPECT_EQ(nearestMonitor({1919, 0}, {MonitorArea{0, 0, 1920, 1080}, MonitorArea{1920, 0, 1920, 1080}}), 0)
        << "the right edge belongs to the monitor's last column";
}

}  // namespace
