// The tutorial in virtual time: steps and their order, the clock's "tutorial" hold, the step stream,
// the "tutorial_completed" preference (with storage failures) and the target registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "async/manual_loop.hpp"
#include "services/game_time_service.hpp"
#include "services/preferences_store.hpp"
#include "services/tutorial_service.hpp"
#include "support/test_log.hpp"
#include "utils/atomic_file.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {

using StepEvents = std::vector<std::optional<TutorialStep>>;

/// A preferences store that cannot be read at all.
struct BrokenStore : PreferencesStore {
    // Every read throws "locked" and every write returns false, so the tests can check that a read
    // failure is logged with the exception's message.
    std::optional<std::string> getString(const std::string&) const override { throw std::runtime_error("locked"); }
    std::optional<bool> getBool(const std::string&) const override { throw std::runtime_error("locked"); }
    bool containsKey(const std::string&) const override { throw std::runtime_error("locked"); }
    bool setString(const std::string&, const std::string&) override { return false; }
    bool setBool(const std::string&, bool) override { return false; }
    bool remove(const std::string&) override { return false; }
};

// Fixture: a game clock starting on 1 January of year 190, a tutorial bound to it, and a per-test
// preferences file installed as the process-wide store.
struct TutorialServiceTest : ::testing::Test {
    async::ManualLoop loop;
    fs::path dir = fs::temp_directory_path() / ("th_tutorial_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<JsonFilePreferencesStore> prefs;
    std::shared_ptr<GameTimeService> clock =
        std::make_shared<GameTimeService>(std::chrono::sys_days{std::chrono::year{190} / 1 / 1});
    // Members are initialised in declaration order, so clock already exists when tutorial is built
    // from it.
    TutorialService tutorial{clock};
    StepEvents events;
    TutorialStepSubscription sub;

    void SetUp() override {
        fs::create_directories(dir);
        prefs = std::make_shared<JsonFilePreferencesStore>(dir / "preferences.json");
        PreferencesStore::install(prefs);
        // The listener is subscribed before any test starts the tutorial, so events records every
        // announcement; std::nullopt marks the end.
        sub = tutorial.listenSteps([this](std::optional<TutorialStep> s) { events.push_back(s); });
        th::test::clearLog();
    }
    void TearDown() override {
        // The hook is reset here as well, so a test that fails midway cannot leave later tests'
        // writes failing.
        setAtomicWriteFaultHook(nullptr);
        PreferencesStore::install(nullptr);
        fs::remove_all(dir);
    }

    template <class T>
    T await(async::Task<T> task) {
        // The loop runs until it has no work left; a task that waits on anything outside the loop
        // would fail the isDone check.
        loop.runUntilIdle();
        EXPECT_TRUE(task.isDone());
        if constexpr (!std::is_void_v<T>) return task.result();
    }
    void startTutorial() {
        await(tutorial.start());
        // The welcome announcement is dropped, so a test sees only the events that follow the
        // start.
        events.clear();
    }
    /// The completion flag as a fresh reader of the file sees it.
    std::optional<bool> storedFlag() const {
        // A fresh store reads the file itself, so the result shows what reached the disk rather
        // than what the installed store holds in memory.
        return JsonFilePreferencesStore(dir / "preferences.json").getBool("tutorial_completed");
    }
};

// The full order of the 18 steps; completed is the last step and is finished like any other.
const TutorialStep kOrder[] = {
    TutorialStep::welcome,        TutorialStep::dateDisplay,          TutorialStep::miniMap,
    TutorialStep::factionDetail,  TutorialStep::tapFactionList,       TutorialStep::tapFactionItem,
    TutorialStep::tapCityList,    TutorialStep::tapCityItem,          TutorialStep::tapOfficerList,
    TutorialStep::tapOfficerItem, TutorialStep::tapOfficerExpedition, TutorialStep::confirmExpedition,
    TutorialStep::tapOwnCity,     TutorialStep::tapGarrisonOfficer,   TutorialStep::tapOfficerForCivil,
    TutorialStep::tapCivilAffairs, TutorialStep::confirmCivil,        TutorialStep::completed,
};

}  // namespace

TEST_F(TutorialServiceTest, StartHoldsTheClockOnceAndAnnouncesWelcomeAfterTheCurrentStep) {
    // start sets the state at once (active, at welcome, one "tutorial" hold), but step events wait
    // for the loop to run.
    auto started = tutorial.start();
    EXPECT_TRUE(tutorial.isActive());
    EXPECT_EQ(tutorial.currentStep(), TutorialStep::welcome);
    EXPECT_EQ(clock->pauseCount("tutorial"), 1);
    EXPECT_TRUE(events.empty()) << "the stream delivers asynchronously";
    await(started);
    EXPECT_EQ(events, StepEvents{TutorialStep::welcome});

    tutorial.completeStep(TutorialStep::welcome);
    // A second start while active logs a warning and keeps the step and the hold count as they
    // were.
    await(tutorial.start());
    EXPECT_TRUE(th::test::logContains("warning|"));
    EXPECT_EQ(tutorial.currentStep(), TutorialStep::dateDisplay) << "a second start changes nothing";
    EXPECT_EQ(clock->pauseCount("tutorial"), 1) << "and takes no second hold";
    EXPECT_EQ(events, (StepEvents{TutorialStep::welcome, TutorialStep::dateDisplay}));
}

TEST_F(TutorialServiceTest, CompletingEveryStepWalksTheOrderThenReleasesTheClockAndRemembersIt) {
    startTutorial();
    for (TutorialStep step : kOrder) {
        ASSERT_EQ(tutorial.currentStep(), step);
        tutorial.completeStep(step);
    }
    loop.runUntilIdle();

    // Because startTutorial dropped welcome, the expected events are the 17 steps after it plus
    // one nullopt for the end: 18 in all.
    StepEvents expected(std::begin(kOrder) + 1, std::end(kOrder));
    expected.push_back(std::nullopt);
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(tutorial.isActive());
    EXPECT_EQ(tutorial.currentStep(), std::nullopt);
    EXPECT_EQ(clock->pauseCount("tutorial"), 0);
    EXPECT_FALSE(clock->isPaused());
    EXPECT_EQ(storedFlag(), true);
    EXPECT_FALSE(await(tutorial.shouldShowTutorial()));

    // reset writes false rather than removing the key, and the tutorial is then offered again.
    await(tutorial.reset());
    EXPECT_EQ(storedFlag(), false);
    EXPECT_TRUE(await(tutorial.shouldShowTutorial()));
}

TEST_F(TutorialServiceTest, ReportsForAnotherStepOrWhileInactiveAreIgnored) {
    // A report while inactive logs a warning and does not start the tutorial.
    tutorial.completeStep(TutorialStep::welcome);
    EXPECT_TRUE(th::test::logContains("warning|"));
    EXPECT_FALSE(tutorial.isActive());

    startTutorial();
    tutorial.completeStep(TutorialStep::welcome);
    tutorial.completeStep(TutorialStep::dateDisplay);
    // The log is cleared, so the check below matches only the mismatch message.
    th::test::clearLog();
    tutorial.completeStep(TutorialStep::tapFactionList);
    loop.runUntilIdle();
    EXPECT_EQ(tutorial.currentStep(), TutorialStep::miniMap);
    EXPECT_TRUE(th::test::logContains("debug|当前步骤 miniMap 与预期步骤 tapFactionList 不匹配，忽略"));
    EXPECT_EQ(events, (StepEvents{TutorialStep::dateDisplay, TutorialStep::miniMap}));
}

TEST_F(TutorialServiceTest, NextActsOnlyOnStepsCompletedFromTheBubble) {
    startTutorial();
    // The first four steps are finished from the bubble, so four nextStep calls reach
    // tapFactionList.
    for (int i = 0; i < 4; ++i) tutorial.nextStep();  // welcome .. factionDetail are all tapNext
    EXPECT_EQ(tutorial.currentStep(), TutorialStep::tapFactionList);
    tutorial.nextStep();
    EXPECT_EQ(tutorial.currentStep(), TutorialStep::tapFactionList) << "waitForAction needs the player's action";

    for (TutorialStep s : {TutorialStep::tapFactionList, TutorialStep::tapFactionItem, TutorialStep::tapCityList,
                           TutorialStep::tapCityItem, TutorialStep::tapOfficerList, TutorialStep::tapOfficerItem,
                           TutorialStep::tapOfficerExpedition, TutorialStep::confirmExpedition,
                           TutorialStep::tapOwnCity})
        tutorial.completeStep(s);
    // After the nine reports, the current step is tapGarrisonOfficer.
    tutorial.nextStep();
    EXPECT_EQ(tutorial.currentStep(), TutorialStep::tapOfficerForCivil) << "tapGarrisonOfficer is a bubble step";
    tutorial.nextStep();
    EXPECT_EQ(tutorial.currentStep(), TutorialStep::tapOfficerForCivil);

    tutorial.completeStep(TutorialStep::tapOfficerForCivil);
    tutorial.completeStep(TutorialStep::tapCivilAffairs);
    tutorial.completeStep(TutorialStep::confirmCivil);
    // After confirmCivil the current step is completed, and nextStep ends the tutorial and writes
    // the flag.
    tutorial.nextStep();  // the final step is finished from the bubble
    EXPECT_FALSE(tutorial.isActive());
    EXPECT_EQ(storedFlag(), true);

    tutorial.nextStep();  // inactive: nothing
    EXPECT_FALSE(tutorial.isActive());
}

TEST_F(TutorialServiceTest, SkipEndsWithoutRememberingSoTheTutorialIsOfferedAgain) {
    EXPECT_TRUE(await(tutorial.shouldShowTutorial())) << "absent preference";
    // A skip while inactive sends no event.
    await(tutorial.skip());
    EXPECT_TRUE(events.empty()) << "skipping while inactive does nothing";

    startTutorial();
    tutorial.completeStep(TutorialStep::welcome);
    // A skip while active releases the hold and sends nullopt, but writes no flag, so
    // shouldShowTutorial stays true.
    await(tutorial.skip());
    EXPECT_FALSE(tutorial.isActive());
    EXPECT_EQ(clock->pauseCount("tutorial"), 0);
    EXPECT_EQ(events, (StepEvents{TutorialStep::dateDisplay, std::nullopt}));
    EXPECT_EQ(storedFlag(), std::nullopt) << "a skip writes nothing";
    EXPECT_TRUE(await(tutorial.shouldShowTutorial()));

    // It can run again, from the start.
    await(tutorial.start());
    EXPECT_EQ(tutorial.currentStep(), TutorialStep::welcome);
    EXPECT_EQ(clock->pauseCount("tutorial"), 1);
}

TEST_F(TutorialServiceTest, StorageFailuresAreLoggedAndNeverStopTheTutorial) {
    startTutorial();
    // With every atomic write failing, the tutorial still finishes and releases its hold; the
    // failed save is only logged.
    setAtomicWriteFaultHook([](const fs::path&) { throw std::runtime_error("disk full"); });
    for (TutorialStep step : kOrder) tutorial.completeStep(step);
    EXPECT_FALSE(tutorial.isActive());
    EXPECT_EQ(clock->pauseCount("tutorial"), 0);
    EXPECT_TRUE(th::test::logContains("保存引导完成状态失败: "));
    EXPECT_EQ(storedFlag(), std::nullopt);

    await(tutorial.reset());
    EXPECT_TRUE(th::test::logContains("重置引导状态失败: "));

    // When reading the flag throws, shouldShowTutorial answers false and logs the exception's
    // message.
    PreferencesStore::install(std::make_shared<BrokenStore>());
    EXPECT_FALSE(await(tutorial.shouldShowTutorial()));
    EXPECT_TRUE(th::test::logContains("检查引导状态失败: locked"));
}

TEST_F(TutorialServiceTest, LateListenersGetOnlyLaterStepsAndDisposeEndsTheStream) {
    startTutorial();
    StepEvents late;
    int lateDone = 0;
    // The second callback is called once when the stream ends.
    auto lateSub = tutorial.listenSteps([&](auto s) { late.push_back(s); }, [&] { ++lateDone; });
    loop.runUntilIdle();
    EXPECT_TRUE(late.empty()) << "the current step is not replayed";

    tutorial.completeStep(TutorialStep::welcome);
    // Cancelled after dateDisplay was queued but before the loop ran: the queued event is not
    // delivered to the cancelled listener.
    sub.cancel();
    tutorial.completeStep(TutorialStep::dateDisplay);
    loop.runUntilIdle();
    EXPECT_EQ(late, (StepEvents{TutorialStep::dateDisplay, TutorialStep::miniMap}));
    EXPECT_TRUE(events.empty()) << "a cancelled subscription receives nothing, even what was already queued";

    // dispose ends the stream for the remaining listener but leaves the clock's "tutorial" hold in
    // place.
    tutorial.dispose();
    loop.runUntilIdle();
    EXPECT_EQ(lateDone, 1);
    EXPECT_FALSE(lateSub.isActive());
    EXPECT_EQ(clock->pauseCount("tutorial"), 1) << "dispose leaves the hold to the clock's own tear-down";

    // After dispose, skip neither fails nor delivers anything, so late still holds two events.
    await(tutorial.skip());  // a finish after the stream closed must not fail
    EXPECT_FALSE(tutorial.isActive());
    EXPECT_EQ(late.size(), 2u);
}

TEST_F(TutorialServiceTest, TargetKeysAreAddedAndReplacedPerStep) {
    auto date = std::make_shared<TutorialTargetKey>();
    auto map1 = std::make_shared<TutorialTargetKey>();
    auto map2 = std::make_shared<TutorialTargetKey>();
    tutorial.registerGlobalKeys({{TutorialStep::dateDisplay, date}, {TutorialStep::miniMap, map1}});
    // A later registration replaces only the steps it names; dateDisplay keeps its key, and a step
    // never registered gives nullptr.
    tutorial.registerGlobalKeys({{TutorialStep::miniMap, map2}});
    EXPECT_EQ(tutorial.getTargetKey(TutorialStep::dateDisplay), date);
    EXPECT_EQ(tutorial.getTargetKey(TutorialStep::miniMap), map2);
    EXPECT_EQ(tutorial.getTargetKey(TutorialStep::factionDetail), nullptr);
}
