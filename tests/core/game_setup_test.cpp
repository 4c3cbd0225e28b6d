/*
 * Tests the game's start-up: parsing a chapter's start date, repairing inconsistent employment
 * states, and setupGameServices and disposeGameServices run on a manual loop with a fake audio
 * manager. The fixture installs an audio factory that keeps every manager it makes. With it, tests
 * check that audio is prepared after all other services, that the next set-up disposes the
 * previous game's manager, and that a failing preload fails the whole set-up and undoes it.
 * registered() reduces the registry to one text for comparison. The last test tears a game down
 * while an AI day is suspended and checks that none of that day reaches the next game.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "async/scope.hpp"
#include "core/game_controller.hpp"
#include "core/game_setup.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"
#include "services/ai/ai_performance_monitor.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/army_supply_service.hpp"
#include "services/battle_sound.hpp"
#include "services/battle_system.hpp"
#include "services/diplomacy_manager.hpp"
#include "services/game_notification_service.hpp"
#include "services/game_save_service.hpp"
#include "services/game_time_service.hpp"
#include "services/march_service.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "services/path_finding_service.hpp"
#include "services/tutorial_service.hpp"
#include "sim/headless_game.hpp"
#include "sim/real_pack.hpp"

using namespace th;
using namespace std::chrono;

namespace {

TEST(ChapterStartDateTest, ReadsBothFormsAndFallsBackTo184) {
    struct Case {
        const char* text;
        sys_days expected;
    };
    // Any text that is not a valid date in one of the two forms gives this date.
    const sys_days fallback{year{184} / January / 1};
    // The cases use dashes or the year-month-day characters, with or without leading zeros, and
    // text around the second form. A missing day, an empty text, a non-digit, month 13, 30
    // February and a year not in ASCII digits all fall back.
    const Case cases[] = {
        {"184-1-1", fallback},
        {"184年1月1日", fallback},
        {"公元190年2月3日，董卓", sys_days{year{190} / February / 3}},
        {"200-02-15", sys_days{year{200} / February / 15}},
        {"184-1", fallback},
        {"", fallback},
        {"184-1-x", fallback},
        {"184-13-1", fallback},
        {"194-2-30", fallback},
        {"一九〇年", fallback},
    };
    for (const Case& c : cases) EXPECT_EQ(parseChapterStartDate(c.text), c.expected) << c.text;
}

TEST(EmploymentRepairTest, OnlyFreeOfficersWithAFactionBecomeEmployed) {
    // Officer 1 is free with faction 1, officer 2 is free with none, and officer 3 is captured
    // with faction 1; only the first is changed, to employed.
    GameState state = test::smallGameState();
    state.updateOfficerState(test::officerOf(1, 1, 0, OfficerTaskStatus::standby, OfficerEmploymentStatus::free));
    state.updateOfficerState(test::officerOf(2, std::nullopt, 0, OfficerTaskStatus::standby, OfficerEmploymentStatus::free));
    state.updateOfficerState(test::officerOf(3, 1, 0, OfficerTaskStatus::standby, OfficerEmploymentStatus::captured));
    fixEmploymentStatusInconsistency(state);
    EXPECT_EQ(state.officerStates.at(1).employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(state.officerStates.at(2).employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_EQ(state.officerStates.at(3).employmentStatus, OfficerEmploymentStatus::captured);
}

/// An audio manager that records what was registered when it was prepared, and can fail.
class FakeAudio : public GameAudioManager, public BattleSound {
public:
    // Set-up calls this last, so the flag shows whether the tutorial service and the controller
    // were already registered when audio was prepared.
    async::Task<void> preloadAll() override {
        ++preloads;
        everythingElseRegistered = serviceRegistry().isRegistered<TutorialService>() &&
                                   serviceRegistry().isRegistered<GameController>();
        // A failed task here makes setupGameServices fail as a whole, as the failed-set-up test
        // checks.
        if (fail) return async::failed(std::runtime_error("no audio device"));
        return async::ready();
    }
    async::Task<void> dispose() override {
        ++disposals;
        return async::ready();
    }
    // Deriving from BattleSound lets the registry hand out this same object as the battle sound,
    // which the chapter test compares.
    async::Task<void> playBattleSfx() override { return async::ready(); }
    int preloads = 0;
    int disposals = 0;
    bool everythingElseRegistered = false;
    bool fail = false;
};

/// Set-ups of the real pack's chapters, each torn down at the end.
struct GameServicesTest : ::testing::Test {
    async::ManualLoop loop;
    // Every manager the factory made, in order of creation; the tests index it as one manager per
    // set-up.
    std::vector<std::shared_ptr<FakeAudio>> audios;
    bool failAudio = false;

    void SetUp() override {
        if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
        // The factory reads failAudio when it is called, not when it is installed, so a test sets
        // the flag before starting a set-up.
        setGameAudioManagerFactory([this] {
            auto audio = std::make_shared<FakeAudio>();
            audio->fail = failAudio;
            audios.push_back(audio);
            return audio;
        });
    }
    void TearDown() override {
        auto teardown = disposeGameServices();
        loop.runUntilIdle();
        // Resetting the factory drops its capture of this fixture, which ends with the test.
        setGameAudioManagerFactory({});
        serviceRegistry().clear();
    }

    std::shared_ptr<GameState> chapter(int n) {
        auto build = HeadlessGame::buildChapterState(n, std::nullopt);
        loop.runUntilIdle();
        return build.result();
    }
    // With no date the game starts on the chapter's own start date; a date is passed to start a
    // loaded game where it was saved.
    void setUp(std::shared_ptr<GameState> state, std::optional<GameDate> date = {}) {
        auto task = setupGameServices(std::move(state), date);
        loop.runUntilIdle();
        // The set-up must finish within runUntilIdle, and result() throws its failure, failing the
        // test.
        ASSERT_TRUE(task.isDone());
        task.result();
    }

    /// Which of the game's services are registered, as one text.
    static std::string registered() {
        // Names are appended in the fixed order below, separated by single spaces, whatever order
        // the services were registered in; an expected text must keep this order.
        ServiceRegistry& r = serviceRegistry();
        std::string s;
        auto mark = [&s](bool on, const char* name) {
            if (on) s += std::string(s.empty() ? "" : " ") + name;
        };
        mark(r.isRegistered<GameEventBus>(), "bus");
        mark(r.isRegistered<GameState>(), "state");
        mark(r.isRegistered<GameTimeService>(), "clock");
        mark(r.isRegistered<GameNotificationService>(), "notifications");
        mark(r.isRegistered<PathFindingService>(), "paths");
        mark(r.isRegistered<BattleSystem>(), "battles");
        mark(r.isRegistered<DiplomacyManager>(), "diplomacy");
        mark(r.isRegistered<AIPerformanceMonitor>(), "monitor");
        mark(r.isRegistered<FactionAIManager>(), "ai");
        mark(r.isRegistered<OfficerRecruitmentManager>(), "arrivals");
        mark(r.isRegistered<ArmySupplyService>(), "supply");
        mark(r.isRegistered<MarchService>(), "marches");
        mark(r.isRegistered<GameController>(), "controller");
        mark(r.isRegistered<TutorialService>(), "tutorial");
        mark(r.isRegistered<GameAudioManager>(), "audio");
        mark(r.isRegistered<async::Scope>(), "scope");
        return s;
    }
};

TEST_F(GameServicesTest, EveryChapterSetsUpAndTearsDown) {
    const std::string all =
        "bus state clock notifications paths battles diplomacy monitor ai arrivals supply marches controller "
        "tutorial audio scope";
    // Chapters 1 to 4 are set up and torn down in turn on the one registry, so each set-up starts
    // after the previous teardown.
    for (int n = 1; n <= 4; ++n) {
        auto state = chapter(n);
        setUp(state);
        EXPECT_EQ(registered(), all) << "chapter " << n;
        ASSERT_FALSE(audios.empty());
        EXPECT_TRUE(audios.back()->everythingElseRegistered) << "audio comes last";
        EXPECT_EQ(serviceRegistry().getShared<BattleSound>(), audios.back());
        EXPECT_TRUE(serviceRegistry().get<GameTimeService>().hasPendingTick()) << "the clock runs";
        EXPECT_TRUE(state->onWarDeclared()) << "the controller's handler is chained";

        auto teardown = disposeGameServices();
        loop.runUntilIdle();
        ASSERT_TRUE(teardown.isDone());
        // Teardown leaves the march service and the audio manager registered; the audio manager is
        // disposed only by the next set-up, as the checks after the loop show.
        EXPECT_EQ(registered(), "marches audio") << "chapter " << n;
        EXPECT_FALSE(state->onWarDeclared());
    }
    // Each set-up disposed the audio manager of the game before.
    EXPECT_EQ(audios[0]->disposals, 1);
    // audios[3] belongs to chapter 4, which no later set-up has replaced yet; TearDown runs only
    // after this check.
    EXPECT_EQ(audios[2]->disposals, 1);
    EXPECT_EQ(audios[3]->disposals, 0);
}

TEST_F(GameServicesTest, LoadedGameStartsOnItsSavedDate) {
    auto state = chapter(1);
    const GameDate start = parseChapterStartDate(state->scenario.startDate);
    // The saved date is 45 days past the chapter start, and getCurrentDay counts from that start,
    // giving 45.
    setUp(state, start + days(45));
    EXPECT_EQ(serviceRegistry().get<GameTimeService>().getCurrentDay(), 45);
}

TEST_F(GameServicesTest, SetUpOverARunningGameTearsItDownFirst) {
    setUp(chapter(1));
    // These shared pointers keep the old services alive after the registry replaces them, so their
    // state can still be read.
    auto oldClock = serviceRegistry().getShared<GameTimeService>();
    auto oldBus = serviceRegistry().getShared<GameEventBus>();
    auto oldManager = serviceRegistry().getShared<FactionAIManager>();
    // No teardown is called between the two set-ups; the second one must dispose the first game
    // itself.
    setUp(chapter(2));
    EXPECT_TRUE(oldClock->isDisposed());
    EXPECT_FALSE(oldClock->hasPendingTick());
    EXPECT_TRUE(oldBus->isClosed());
    EXPECT_TRUE(oldManager->isDisposed());
    EXPECT_NE(serviceRegistry().getShared<GameEventBus>(), oldBus);
    EXPECT_EQ(serviceRegistry().get<GameState>().scenario.chapter, 2);
}

TEST_F(GameServicesTest, FailedSetUpTearsDownWhatItBuiltAndReportsTheError) {
    failAudio = true;
    auto state = chapter(1);
    auto task = setupGameServices(state);
    loop.runUntilIdle();
    ASSERT_TRUE(task.isDone());
    EXPECT_THROW(task.result(), std::runtime_error);
    // Audio fails after everything else is registered, so this shows that set-up disposed all it
    // built. Only the march service stays, as after a normal teardown, and the failed audio
    // manager is not kept.
    EXPECT_EQ(registered(), "marches");
    EXPECT_FALSE(state->onWarDeclared());
    // Nothing of the failed game ticks on.
    loop.advance(10000);
}

/// A day of the computer that waits (in the pause between chunks, or for a slot) when the game is torn
/// down: it ends quietly, and nothing of it reaches the next game. Run under AddressSanitizer too.
TEST_F(GameServicesTest, TearDownWhileTheDayWaitsLeavesTheNextGameAlone) {
    // With false the day waits in the pause between chunks; with true, held tasks occupy the
    // limiter so the day must wait for a slot.
    for (const bool holdLimiter : {false, true}) {
        auto state = chapter(1);
        for (const auto& [id, faction] : state->factions) state->setFactionAIEnabled(id, true);
        setUp(state);
        auto manager = serviceRegistry().getShared<FactionAIManager>();
        // Each completer's task stays open until complete() is called below, so the limiter slots
        // it holds stay taken until then.
        std::vector<async::Completer<void>> holders(holdLimiter ? 5 : 0);
        std::vector<async::Task<void>> held;
        for (auto& h : holders)
            held.push_back(manager->limiter().schedule<void>([h]() -> async::Task<void> { return h.task(); }));

        GameTimeService& clock = serviceRegistry().get<GameTimeService>();
        clock.setCurrentDate(clock.startDate() + days(1));  // the next tick is day 2: military for all
        loop.advance(clock.tickIntervalMs());
        ASSERT_EQ(clock.getCurrentDay(), 2);
        // The day has not finished: it waits for a slot, or in the pause between two chunks.
        EXPECT_GT(AIPerformanceMonitor::instance().operationsInProgress(), 0u);
        if (holdLimiter) {
            // A queued task shows that the day's own work is behind the held ones.
            EXPECT_GT(manager->limiter().waiting(), 0);
        }

        auto teardown = disposeGameServices();
        loop.runUntilIdle();
        ASSERT_TRUE(teardown.isDone());

        // The new game registers a new bus, so the listener below only sees what is posted on it.
        setUp(chapter(1));
        int lateEvents = 0;
        auto sub = serviceRegistry().get<GameEventBus>().on<AiDailyUpdateEvent>().listen(
            [&](const AiDailyUpdateEvent&) { ++lateEvents; });
        serviceRegistry().get<GameTimeService>().stop();  // only the old game's leftovers may run now
        // Completing the holders frees the old limiter, which would let the old day resume if
        // anything of it were still alive.
        for (auto& h : holders) h.complete();
        // 50 ms covers the millisecond pauses between chunks many times over.
        loop.advance(50);
        EXPECT_EQ(lateEvents, 0) << (holdLimiter ? "limiter" : "pause");
        sub.cancel();
        // The new game is disposed before the next pass, so the next pass and TearDown find no
        // running game.
        auto next = disposeGameServices();
        loop.runUntilIdle();
    }
}

}  // namespace
