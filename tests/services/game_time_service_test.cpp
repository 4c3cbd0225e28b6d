// The day clock in virtual time: ticks, pause reasons, speed, watchdog, failure stop and dispose.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "services/game_time_service.hpp"
#include "utils/debug_console.hpp"
#include "support/game_date.hpp"

using namespace th;
using test::gameDay;
using namespace std::chrono;

namespace {

// Drives a GameTimeService through a ManualLoop, whose advance calls move virtual time, so every
// tick, watchdog check and event delivery happens at an exact millisecond. The clock starts on the
// first day of year 196 at speed 1, which gives one game day every 1500 ms. SetUp registers a
// shared GameEventBus as a singleton, records the name of every GameEvent the bus delivers, and
// sends debug console lines to a vector that consoleHas searches. TearDown removes the print sink
// and unregisters the bus, so the global registry holds no fixture object after the test. Event
// counts are read only after the loop has run, through advance or runUntilIdle.
struct GameTimeServiceTest : ::testing::Test {
    async::ManualLoop loop;
    std::shared_ptr<GameEventBus> bus = std::make_shared<GameEventBus>();
    GameTimeService clock{gameDay(196, 1, 1)};
    std::vector<std::string> events;
    std::vector<std::string> console;
    EventSubscription sub;

    void SetUp() override {
        serviceRegistry().registerSingleton(bus);
        sub = bus->on<GameEvent>().listen([&](const GameEvent& e) { events.push_back(e.eventName()); });
        setDebugPrintSink([&](const std::string& l) { console.push_back(l); });
    }
    void TearDown() override {
        setDebugPrintSink(nullptr);
        serviceRegistry().unregister<GameEventBus>();
    }
    // Counts recorded events by name, so a test can check how many times one kind of event was
    // posted.
    int count(const std::string& name) const { return static_cast<int>(std::count(events.begin(), events.end(), name)); }
    // Matches a substring, so a needle may be just part of a longer console line.
    bool consoleHas(const std::string& needle) const {
        for (auto& l : console)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

// The interval is 1500 ms divided by the clamped speed and rounded to the nearest millisecond:
// 1500 / 1.6 = 937.5 gives 938, and 4000 is held at 4, giving 375.
TEST_F(GameTimeServiceTest, TickIntervalFollowsSpeed) {
    struct Case {
        double speed;
        int64_t ms;
    };
    // Speeds outside the offered 0.5 to 4 are held at the nearer end: a zero-length tick would run
    // game days back to back without ever giving the screens a turn.
    for (Case c : {Case{0.5, 3000}, Case{1, 1500}, Case{2, 750}, Case{4, 375}, Case{3, 500}, Case{1.6, 938} /* 937.5 */,
                   Case{4000, 375}, Case{1e300, 375}, Case{0.001, 3000}, Case{1e-300, 3000}}) {
        // Each case gets a fresh clock, so a speed from the previous case cannot carry over.
        GameTimeService c2(gameDay(196, 1, 1));
        c2.setSpeed(c.speed);
        EXPECT_EQ(c2.tickIntervalMs(), c.ms) << "speed " << c.speed;
    }
}

// Every rejected value leaves the speed at its default of 1.0, NaN included, since it compares
// false against zero.
TEST_F(GameTimeServiceTest, IgnoresNonPositiveSpeeds) {
    for (double s : {0.0, -1.0, -0.5, std::numeric_limits<double>::quiet_NaN()}) {
        clock.setSpeed(s);
        EXPECT_EQ(clock.speed(), 1.0);
    }
}

TEST_F(GameTimeServiceTest, DayIndexAndFormattedDate) {
    EXPECT_EQ(clock.getCurrentDay(), 0);
    EXPECT_EQ(clock.getFormattedDate(), "196年1月1日");
    clock.start();
    // The first day ends exactly one interval after start: at 1499 ms the index is still 0, and at
    // 1500 ms it is 1.
    loop.advance(1499);
    EXPECT_EQ(clock.getCurrentDay(), 0);
    loop.advance(1);
    EXPECT_EQ(clock.getCurrentDay(), 1);
    EXPECT_EQ(clock.getFormattedDate(), "196年1月2日");
    // The day index counts from the construction date, so the last day of a 366-day year is index
    // 365.
    clock.setCurrentDate(gameDay(196, 12, 31));
    EXPECT_EQ(clock.getCurrentDay(), 365);  // 196 is a leap year
}

TEST_F(GameTimeServiceTest, CallbacksRunInOrderAndFailuresAreSkipped) {
    std::vector<std::string> calls;
    clock.addDailyCallback([&](int d) { calls.push_back("a" + std::to_string(d)); });
    clock.addDailyCallback([&](int) { throw std::runtime_error("bad day"); });
    clock.addDailyCallback([&](int d) {
        calls.push_back("c" + std::to_string(d));
        // A callback added during a tick already runs in that same tick ("late1"), after the
        // callbacks registered before it.
        if (d == 1) clock.addDailyCallback([&](int d2) { calls.push_back("late" + std::to_string(d2)); });
    });
    clock.start();
    loop.advance(1500);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "c1", "late1"}));
    // The failure message numbers callbacks from zero, so the second one registered is #1.
    EXPECT_TRUE(consoleHas("❌ 每日回调 #1 执行失败: bad day"));
    loop.runUntilIdle();
    // A tick with a failing callback still posts exactly one date-changed event.
    EXPECT_EQ(count("GameDateChangedEvent"), 1);
}

TEST_F(GameTimeServiceTest, RemovedCallbackIsNotCalled) {
    int calls = 0;
    auto id = clock.addDailyCallback([&](int) { ++calls; });
    clock.start();
    loop.advance(1500);
    // Removal uses the id that addDailyCallback returned; the next 3000 ms cover two more
    // intervals and add no calls.
    clock.removeDailyCallback(id);
    loop.advance(3000);
    EXPECT_EQ(calls, 1);
}

TEST_F(GameTimeServiceTest, CountedPauseReasons) {
    clock.start();
    clock.addPauseReason("battle");
    // Reasons are counted per name: after two adds and one remove, "battle" is still held once.
    clock.addPauseReason("battle");
    clock.removePauseReason("battle");
    EXPECT_TRUE(clock.isPaused());
    // Removing a reason that is not held changes nothing and does not resume the clock.
    clock.removePauseReason("not_held");
    clock.addPauseReason("side_panel");
    clock.addPauseReason("side_panel");
    // clearPauseReason drops every hold of that one name at once, whatever its count.
    clock.clearPauseReason("side_panel");
    EXPECT_EQ(clock.pauseCount("side_panel"), 0);
    // While any reason is held, ten seconds pass without a single day.
    loop.advance(10000);
    EXPECT_EQ(clock.getCurrentDay(), 0);
    clock.removePauseReason("battle");
    EXPECT_FALSE(clock.isPaused());
    loop.runUntilIdle();
    // Events are posted only when the clock changes between running and paused, so several adds
    // give one paused event.
    EXPECT_EQ(count("GamePausedEvent"), 1);
    EXPECT_EQ(count("GameResumedEvent"), 1);
}

TEST_F(GameTimeServiceTest, ClearAllReleasesEverything) {
    clock.start();
    clock.addPauseReason("a");
    clock.addPauseReason("b");
    clock.clearAllPauseReasons();
    clock.clearAllPauseReasons();  // nothing held: nothing posted
    loop.advance(1500);
    // Clearing every reason resumes the clock, and the next tick comes one full interval later.
    EXPECT_EQ(clock.getCurrentDay(), 1);
    EXPECT_EQ(count("GameResumedEvent"), 1);
}

// The pause at 1000 ms drops the tick that was due at 1500 ms. The resume at 1200 ms schedules the
// next one for 2700 ms.
TEST_F(GameTimeServiceTest, FirstTickAfterResumeComesAFullIntervalLater) {
    clock.start();
    loop.advance(1000);
    clock.addPauseReason("map_drag");
    loop.advance(200);
    clock.removePauseReason("map_drag");
    loop.advance(1499);
    EXPECT_EQ(clock.getCurrentDay(), 0);
    loop.advance(1);
    EXPECT_EQ(clock.getCurrentDay(), 1);
}

TEST_F(GameTimeServiceTest, SpeedChangeWhilePausedTakesEffectAtResume) {
    clock.start();
    clock.addPauseReason("settings_dialog");
    clock.setSpeed(4);
    // A paused clock has no tick pending, and a speed change does not schedule one.
    EXPECT_FALSE(clock.hasPendingTick());
    clock.removePauseReason("settings_dialog");
    // The stored speed 4 gives the first tick 375 ms after the resume.
    loop.advance(375);
    EXPECT_EQ(clock.getCurrentDay(), 1);
}

TEST_F(GameTimeServiceTest, SpeedChangeWhileRunningRestartsTheInterval) {
    clock.start();
    loop.advance(1000);
    // At 1000 ms the new 750 ms interval starts over, so the tick lands at 1750 ms and not at 1500
    // ms.
    clock.setSpeed(2);
    loop.advance(749);
    EXPECT_EQ(clock.getCurrentDay(), 0);
    loop.advance(1);
    EXPECT_EQ(clock.getCurrentDay(), 1);
}

TEST_F(GameTimeServiceTest, WatchdogRestartsAStalledTimerAfterALongPause) {
    clock.start();
    clock.addPauseReason("battle");
    // Three intervals at speed 1 are 4500 ms, so 9500 ms is past the watchdog's limit.
    loop.advance(9500);  // longer than three intervals
    clock.removePauseReason("battle");
    // The watchdog check at 10 s falls before the first tick after the resume and finds the last tick too old.
    loop.advance(500);
    EXPECT_TRUE(consoleHas("⚠️ 时间系统看门狗: 检测到Timer停止 (10000ms 未更新), 尝试恢复..."));
    EXPECT_TRUE(consoleHas("✅ 时间系统Timer已恢复"));
    // The watchdog reschedules at 10000 ms, so the tick comes at 11500 ms; the one the resume set
    // for 11000 ms no longer fires.
    loop.advance(1499);
    EXPECT_EQ(clock.getCurrentDay(), 0) << "the restarted tick waits a full interval";
    loop.advance(1);
    EXPECT_EQ(clock.getCurrentDay(), 1);
}

TEST_F(GameTimeServiceTest, FiveFailedTicksInARowStopTheClock) {
    // The listener runs after the day has moved on, so it throws from day 1 onward and every tick
    // fails.
    uint64_t listener = clock.addListener([&] {
        if (clock.getCurrentDay() > 0) throw std::runtime_error("listener broke");
    });
    clock.start();
    // Four failed ticks in a row leave the error count at 4, and the clock keeps ticking.
    loop.advance(1500 * 4);
    EXPECT_EQ(clock.consecutiveErrors(), 4);
    EXPECT_TRUE(consoleHas("⚠️ 时间系统将尝试继续运行..."));
    loop.advance(1500);
    // The fifth failure in a row stops the clock and leaves no tick pending.
    EXPECT_TRUE(consoleHas("🛑 时间系统连续发生5次异常,已停止运行"));
    EXPECT_FALSE(clock.hasPendingTick());
    // Sixty seconds with no tick show that the watchdog does not restart a clock stopped this way.
    loop.advance(60000);
    EXPECT_EQ(clock.getCurrentDay(), 5) << "a stopped clock does not restart by itself";

    clock.removeListener(listener);
    // A pause and resume starts a new tick chain, and with the throwing listener gone the next day
    // passes.
    clock.addPauseReason("x");
    clock.removePauseReason("x");
    loop.advance(1500);
    EXPECT_EQ(clock.getCurrentDay(), 6);
}

TEST_F(GameTimeServiceTest, DisposedClockIgnoresEverything) {
    int calls = 0;
    clock.addDailyCallback([&](int) { ++calls; });
    clock.start();
    clock.dispose();
    clock.addPauseReason("battle");
    // After dispose, pause reasons are ignored, so the clock never reports paused.
    EXPECT_FALSE(clock.isPaused());
    loop.advance(20000);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(clock.getCurrentDay(), 0);
}

// A FrameProbe stands in for the UI frame scheduler: while building is true, notifications wait,
// and the clock queues them through addPostFrameCallback.
TEST_F(GameTimeServiceTest, DeferredNotificationWaitsForTheFrameEnd) {
    struct Probe : FrameProbe {
        bool building = true;
        std::vector<std::function<void()>> callbacks;
        bool isBuildingFrame() const override { return building; }
        void addPostFrameCallback(std::function<void()> fn) override { callbacks.push_back(std::move(fn)); }
    } probe;
    FrameProbe::install(&probe);
    int notified = 0;
    clock.addListener([&] { ++notified; });
    // The speed change comes while a frame is being built, so the listener is not called yet and
    // one post-frame callback is queued.
    clock.setSpeed(2);
    clock.setSpeed(4);  // one deferred notification covers both
    EXPECT_EQ(notified, 0);
    ASSERT_EQ(probe.callbacks.size(), 1u);
    probe.building = false;
    // Running the queued callback after the frame ends delivers the one pending notification.
    probe.callbacks[0]();
    EXPECT_EQ(notified, 1);
    // Installing null removes the probe, so later code no longer sees a frame being built.
    FrameProbe::install(nullptr);
}

// Checks that days arrive strictly one per interval over about 400 days, whatever the pauses and
// speed changes.
TEST_F(GameTimeServiceTest, FourHundredDaysWithPausesAndSpeedChanges) {
    std::vector<int> days;
    clock.addDailyCallback([&](int d) { days.push_back(d); });
    clock.start();
    // Cycle: run 20 days at one speed, pause for a while, resume, change speed.
    const double speeds[] = {1, 2, 4, 0.5};
    int cycle = 0;
    while (clock.getCurrentDay() < 400) {
        double s = speeds[cycle++ % 4];
        clock.setSpeed(s);
        const int64_t interval = clock.tickIntervalMs();
        const int target = std::min(400, clock.getCurrentDay() + 20);
        // The loop advances by exactly interval times the days left, so any drift in the tick
        // chain would break the assertion.
        loop.advance(interval * (target - clock.getCurrentDay()));
        ASSERT_EQ(clock.getCurrentDay(), target);
        clock.addPauseReason("officer_menu");
        loop.advance(interval);  // shorter than the watchdog's three intervals
        ASSERT_EQ(clock.getCurrentDay(), target);
        clock.removePauseReason("officer_menu");
        loop.advance(interval - 1);
        ASSERT_EQ(clock.getCurrentDay(), target) << "resume must wait a full interval";
        loop.advance(1);
        // The cap at 401 covers the last cycle, which starts at day 399, reaches 400, and then
        // passes one more day after the pause.
        ASSERT_EQ(clock.getCurrentDay(), std::min(401, target + 1));
        if (clock.getCurrentDay() > 400) break;
        clock.addPauseReason("x");  // align: next cycle starts right after a tick
        clock.removePauseReason("x");
    }
    ASSERT_GE(days.size(), 400u);
    // Callback days must run 1, 2, 3 and so on with no gap or repeat; a second tick chain would
    // show up here.
    for (size_t i = 0; i < days.size(); ++i) ASSERT_EQ(days[i], static_cast<int>(i) + 1);
    loop.runUntilIdle();
    EXPECT_EQ(count("GameDateChangedEvent"), static_cast<int>(days.size()));
    EXPECT_EQ(count("GamePausedEvent"), count("GameResumedEvent"));
    // Each cycle adds 21 days, so the run takes 20 cycles, and all but the last take two pauses.
    EXPECT_GE(count("GamePausedEvent"), 20);
    EXPECT_FALSE(consoleHas("看门狗")) << "no stall in a healthy run";
}

// A day callback that takes and gives back a pause reason (a battle, the computer's day) must not
// start a second chain of ticks: the clock keeps one day per interval.
TEST_F(GameTimeServiceTest, PauseTakenAndReleasedInsideADayKeepsOneTickChain) {
    // The pause is taken and released inside the tick that runs this callback.
    clock.addDailyCallback([&](int) {
        clock.addPauseReason("battle");
        clock.removePauseReason("battle");
    });
    clock.start();
    loop.advance(1500 * 10);
    // Ten days in 15000 ms show that the resume inside a tick does not add a second chain next to
    // the normal one.
    EXPECT_EQ(clock.getCurrentDay(), 10);
    // Each of those brief pauses still posts its own paused event, one per day.
    EXPECT_EQ(count("GamePausedEvent"), 10);
}
