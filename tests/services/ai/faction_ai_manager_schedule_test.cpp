/*
 * Drives FactionAIManager's daily schedule with recording planners and checks which factions are
 * served, in what order, and what the day returns. Every planner appends a Call to one shared
 * Recorder log. Any planner except economy throws for factions listed in `failing`, and the
 * military planner can keep its turn open on a Completer so tests can watch chunking, pauses and
 * dispose. The fixture builds one-city factions, installs the planners and an
 * AIPerformanceMonitor, and runDay clears the log, starts onDailyUpdate, drains the loop and
 * returns the touched city indices.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"
#include "services/ai/ai_performance_monitor.hpp"
#include "services/ai/faction_ai_manager.hpp"

using namespace th;

namespace {

/// One planner call: which step, for which faction, on which day.
struct Call {
    std::string step;
    int factionId;
    int day;
    bool operator==(const Call&) const = default;
};

using CallLog = std::vector<Call>;

/// Planners that write every call into one log. A gate, when set, keeps a military turn running until
/// the test opens it; a faction listed in `failing` throws from its turn.
struct Recorder {
    CallLog log;
    std::set<int> failing;
    bool gateMilitary = false;
    std::vector<async::Completer<void>> militaryGates;
    std::vector<int> failedCaptives;  // returned by every personnel turn

    // Logs before throwing, so a failing faction's call still shows up in served and stepOrder.
    void note(const std::string& step, const Faction& f, int day) {
        log.push_back({step, f.id, day});
        if (failing.count(f.id)) throw std::runtime_error(step + " planner broke");
    }
};

struct RecordingEconomy : EconomyPlanner {
    explicit RecordingEconomy(Recorder& r) : r(r) {}
    // This planner has no day parameter, so it logs 0. It bypasses note, so a faction in `failing`
    // still settles.
    async::Task<void> processMonthlyProduction(Faction f, AIDifficulty) override {
        r.log.push_back({"economy", f.id, 0});
        return async::ready();
    }
    Recorder& r;
};

struct RecordingInternalAffairs : InternalAffairsPlanner {
    explicit RecordingInternalAffairs(Recorder& r) : r(r) {}
    async::Task<void> makeDecisions(Faction f, AIDifficulty, AIPersonality, int day) override {
        r.note("internal", f, day);
        return async::ready();
    }
    Recorder& r;
};

struct RecordingPersonnel : PersonnelPlanner {
    explicit RecordingPersonnel(Recorder& r) : r(r) {}
    async::Task<std::vector<int>> makeDecisions(Faction f, AIDifficulty, int day) override {
        r.note("personnel", f, day);
        // Every personnel turn reports the same captive list, which lets a test check that a
        // captive named by two factions is handled once.
        return async::ready(r.failedCaptives);
    }
    Recorder& r;
};

struct RecordingDiplomacy : EmptyDiplomacyPlanner {
    explicit RecordingDiplomacy(Recorder& r) : r(r) {}
    async::Task<void> makeDecisions(Faction f, AIDifficulty, AIPersonality, int day, bool emergency) override {
        r.note(emergency ? "emergency-diplomacy" : "diplomacy", f, day);
        return async::ready();
    }
    // Counted so the dispose test can see the diplomacy cache cleared exactly once.
    void clearCache() override { ++cleared; }
    Recorder& r;
    int cleared = 0;
};

struct RecordingMilitary : EmptyMilitaryPlanner {
    explicit RecordingMilitary(Recorder& r) : r(r) {}
    async::Task<void> makeDecisions(Faction f, AIDifficulty, int day) override {
        r.note("military", f, day);
        // Marks one city per faction (id × 100) so the day's result shows which military turns
        // ran; faction 7 adds 700.
        touchedCityIdxs().insert(f.id * 100);
        // Without the gate the turn ends at once. With it, the turn stays running until the test
        // completes its Completer.
        if (!r.gateMilitary) return async::ready();
        r.militaryGates.emplace_back();
        return r.militaryGates.back().task();
    }
    Recorder& r;
};

/// Factions with the given ids, each owning one city (index = id) and run by the computer; the first id
/// is the player's faction, whose AI switch the test sets.
GameState scheduleState(const std::vector<int>& ids, bool playerAI) {
    // The first id is the selected player faction, and its AI switch follows playerAI. Every other
    // faction's switch is on, and each faction starts with cityCount 1 and 1000 funds.
    GameState::Fields f;
    f.selectedFactionId = ids.front();
    for (int id : ids) {
        f.cities.insert_or_assign(id, test::cityNamed(id, "城" + std::to_string(id)));
        f.cityStates.insert_or_assign(id, CityState{.cityIdx = id, .factionId = id});
        f.factions.insert_or_assign(id, Faction{.id = id, .name = "势力" + std::to_string(id), .cityCount = 1,
                                                .capital = "城" + std::to_string(id), .funds = 1000});
        f.factionAIEnabled.insert_or_assign(id, id != ids.front() || playerAI);
    }
    return GameState(std::move(f));
}

struct FactionAIManagerScheduleTest : ::testing::Test {
    async::ManualLoop loop;
    Recorder recorder;
    AIPerformanceMonitor monitor{[] { return std::chrono::system_clock::now(); },
                                 [] { return std::chrono::steady_clock::now(); }};
    std::shared_ptr<GameState> state;
    std::shared_ptr<FactionAIManager> manager;
    RecordingDiplomacy* diplomacy = nullptr;

    void build(const std::vector<int>& ids, bool playerAI = false) {
        state = std::make_shared<GameState>(scheduleState(ids, playerAI));
        AIPlanners planners;
        planners.economy = std::make_unique<RecordingEconomy>(recorder);
        planners.internalAffairs = std::make_unique<RecordingInternalAffairs>(recorder);
        planners.personnel = std::make_unique<RecordingPersonnel>(recorder);
        auto d = std::make_unique<RecordingDiplomacy>(recorder);
        diplomacy = d.get();
        planners.diplomacy = std::move(d);
        planners.military = std::make_unique<RecordingMilitary>(recorder);
        manager = std::make_shared<FactionAIManager>(
            state, nullptr, nullptr,
            FactionAIManagerOptions{.monitor = &monitor, .planners = std::move(planners), .random = RandomSource(7)});
    }

    // Clears the log first so served and stepOrder see only this day. A day that did not finish
    // yields an empty set after the failed expectation.
    std::set<int> runDay(int day) {
        recorder.log.clear();
        auto task = manager->onDailyUpdate(day);
        loop.runAll(1000);
        EXPECT_TRUE(task.isDone()) << "day " << day;
        return task.isDone() ? task.result() : std::set<int>{};
    }

    /// The factions a step served, in call order.
    std::vector<int> served(const std::string& step) const {
        std::vector<int> ids;
        for (const Call& c : recorder.log)
            if (c.step == step) ids.push_back(c.factionId);
        return ids;
    }
    /// The steps in the order they first appear.
    std::vector<std::string> stepOrder() const {
        std::vector<std::string> order;
        // Only consecutive repeats collapse, so a step that came back after another step would be
        // listed twice. The expected orders therefore also assert that each step runs as one
        // block.
        for (const Call& c : recorder.log)
            if (order.empty() || order.back() != c.step) order.push_back(c.step);
        return order;
    }
};

// Player 1 (AI off) and computer factions 6, 26, 29, 28, 58, 7.
const std::vector<int> kIds = {1, 6, 26, 29, 28, 58, 7};
// The computer factions in the order the state was built. Diplomacy and military serve them in
// this order, not sorted by id.
const std::vector<int> kAI = {6, 26, 29, 28, 58, 7};

TEST_F(FactionAIManagerScheduleTest, DayOneSettlesThePlayerAndGivesEveryComputerFactionDiplomacy) {
    build(kIds);
    const std::set<int> result = runDay(1);
    // Day 1 settles the player alone among these ids, gives diplomacy to every computer faction,
    // and runs no military or internal step.
    EXPECT_EQ(stepOrder(), (std::vector<std::string>{"economy", "diplomacy"}));
    EXPECT_EQ(served("economy"), (std::vector<int>{1}));
    EXPECT_EQ(served("diplomacy"), kAI);
    EXPECT_TRUE(result.empty());
}

TEST_F(FactionAIManagerScheduleTest, DayTwoRunsMilitaryAndSettlesIdsOfRemainderZero) {
    build(kIds);
    const std::set<int> result = runDay(2);
    EXPECT_EQ(stepOrder(), (std::vector<std::string>{"economy", "military"}));
    // Among these ids only 29 and 58 settle on day 2.
    EXPECT_EQ(served("economy"), (std::vector<int>{29, 58}));
    EXPECT_EQ(served("military"), kAI);
    // The military planner's touched cities reach the result.
    EXPECT_EQ(result, (std::set<int>{600, 2600, 2900, 2800, 5800, 700}));
}

TEST_F(FactionAIManagerScheduleTest, DayThirtyRunsInternalAffairsAndMilitaryWithoutDiplomacy) {
    build(kIds);
    runDay(30);
    EXPECT_EQ(stepOrder(), (std::vector<std::string>{"economy", "internal", "military"}));
    EXPECT_EQ(served("economy"), (std::vector<int>{28}));
    EXPECT_EQ(served("internal"), kAI);
}

TEST_F(FactionAIManagerScheduleTest, DayFortyTwoRunsEveryPlannerInOrder) {
    build(kIds);
    recorder.failedCaptives = {};
    runDay(42);
    EXPECT_EQ(stepOrder(), (std::vector<std::string>{"internal", "personnel", "diplomacy", "military"}));
    // The player's faction gets automatic hiring, never a personnel turn; the order is shuffled.
    std::vector<int> personnel = served("personnel");
    std::sort(personnel.begin(), personnel.end());
    EXPECT_EQ(personnel, (std::vector<int>{6, 7, 26, 28, 29, 58}));
    // Day 42 gives diplomacy only to 6 and 26 and settles nobody.
    EXPECT_EQ(served("diplomacy"), (std::vector<int>{6, 26}));
    EXPECT_TRUE(served("economy").empty());
}

TEST_F(FactionAIManagerScheduleTest, PlayerWithAISwitchOnIsServedLikeAComputerFaction) {
    build(kIds, /*playerAI=*/true);
    runDay(42);
    // With its switch on, the player is served first in internal affairs and diplomacy, yet still
    // gets no personnel turn.
    EXPECT_EQ(served("internal").front(), 1);
    const std::vector<int> personnel = served("personnel");
    EXPECT_EQ(std::count(personnel.begin(), personnel.end(), 1), 0);
    runDay(1);
    EXPECT_EQ(served("diplomacy").front(), 1);
}

TEST_F(FactionAIManagerScheduleTest, SettlementDaysFollowTheThirtyDayCycle) {
    struct Case {
        int id;
        std::vector<int> days;
    };
    // Each case pairs the tested id with player 1, or with 99 when the player itself is tested,
    // and collects its settlement days in 1..61. Id 1 settles on 1, 31 and 61; id 30 on 3 and 33;
    // ids 28 and 57 on 30 and 60.
    for (const Case& c : {Case{1, {1, 31, 61}}, Case{30, {3, 33}}, Case{28, {30, 60}}, Case{57, {30, 60}}}) {
        build({1, c.id == 1 ? 99 : c.id});
        std::vector<int> settled;
        for (int day = 1; day <= 61; ++day) {
            runDay(day);
            for (int id : served("economy"))
                if (id == c.id) settled.push_back(day);
        }
        EXPECT_EQ(settled, c.days) << "faction " << c.id;
    }
}

TEST_F(FactionAIManagerScheduleTest, AFailingPlannerCostsOnlyThatFactionsTurn) {
    build(kIds);
    // Faction 26 throws from its military turn. The other five still run, faction 7's city reaches
    // the result, and the monitor counts all six military decisions.
    recorder.failing = {26};
    const std::set<int> result = runDay(2);
    EXPECT_EQ(served("military"), kAI);
    EXPECT_TRUE(result.count(700));
    EXPECT_EQ(monitor.stats().getOperationSummaries().at("military_decision").count, 6);
    EXPECT_EQ(monitor.stats().getMetricSummaries().at("total_tasks").latest, 2 * 7 + 6);
}

TEST_F(FactionAIManagerScheduleTest, ChunksOfThreeWithAOneMillisecondPauseBetween) {
    // Faction 1 is the player, so factions 2 to 5 are the four computer factions: a chunk of
    // three, then a chunk of one after the pause.
    build({1, 2, 3, 4, 5});
    recorder.gateMilitary = true;
    auto day = manager->onDailyUpdate(2);
    loop.runUntilIdle();
    EXPECT_EQ(served("military"), (std::vector<int>{2, 3, 4}));
    for (auto& gate : recorder.militaryGates) gate.complete();
    loop.runUntilIdle();
    EXPECT_EQ(served("military").size(), 3u) << "the next chunk waits for the pause";
    // Moving the clock 1 ms ends the pause between chunks and starts faction 5's turn.
    loop.advance(1);
    EXPECT_EQ(served("military"), (std::vector<int>{2, 3, 4, 5}));
    recorder.militaryGates.back().complete();
    loop.runUntilIdle();
    ASSERT_TRUE(day.isDone());
    EXPECT_EQ(monitor.stats().getMetricSummaries().at("batch_count").latest, 2);
}

TEST_F(FactionAIManagerScheduleTest, ThreeFactionsNeedNoPause) {
    // Three computer factions fit in one chunk, so the day completes without the clock moving.
    build({1, 2, 3, 4});
    auto day = manager->onDailyUpdate(2);
    loop.runUntilIdle();
    EXPECT_TRUE(day.isDone());
    EXPECT_EQ(loop.nowMs(), 0);
}

TEST_F(FactionAIManagerScheduleTest, GameWithoutCitiesEndsTheDayAtOnce) {
    build({1, 2});
    // Both have lost their cities; their records still carry the opening count of one.
    for (int id : {1, 2}) state->cityStates[id].factionId = std::nullopt;
    // No planner runs and no metric is written, but the daily_update operation is still timed
    // once.
    EXPECT_TRUE(runDay(42).empty());
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_TRUE(monitor.stats().getMetricSummaries().empty());
    EXPECT_EQ(monitor.stats().getOperationSummaries().at("daily_update").count, 1);
}

TEST_F(FactionAIManagerScheduleTest, TurnsFollowTheCitiesHeldNowNotTheOpeningCount) {
    build({1, 6, 7});
    state->cityStates[6].factionId = std::nullopt;  // fallen; its record still says one city
    Faction late = state->factions.at(7);
    late.cityCount = 0;  // started without a city, holds one now
    state->updateFaction(late);
    // Turns follow the city states, not the record's cityCount: 6 is skipped and 7, with a count
    // of 0, is served.
    runDay(2);
    EXPECT_EQ(served("military"), std::vector<int>{7});
}

TEST_F(FactionAIManagerScheduleTest, FailedCaptivesLoseLoyaltyOncePerPersonnelStep) {
    build({1, 2, 3});
    OfficerState captive = test::officerOf(50, 2, std::nullopt);
    captive.employmentStatus = OfficerEmploymentStatus::captured;
    captive.loyalty = 55;
    state->updateOfficerState(captive);
    recorder.failedCaptives = {50};  // both turns report him
    // Both personnel turns name captive 50, yet day 7 lowers his loyalty by 10 only once; day 8
    // leaves it at 45.
    runDay(7);
    EXPECT_EQ(state->officerStates.at(50).loyalty, 45);
    runDay(8);
    EXPECT_EQ(state->officerStates.at(50).loyalty, 45);
}

TEST_F(FactionAIManagerScheduleTest, DisposeDuringThePauseEndsTheDayQuietly) {
    build({1, 2, 3, 4, 5});
    recorder.gateMilitary = true;
    auto day = manager->onDailyUpdate(2);
    loop.runUntilIdle();
    for (auto& gate : recorder.militaryGates) gate.complete();
    loop.runUntilIdle();
    // Disposing in the pause after the first chunk ends the day with an empty result. Faction 5
    // never starts, and the diplomacy cache is cleared once.
    manager->dispose();
    loop.runAll(100);
    ASSERT_TRUE(day.isDone());
    EXPECT_TRUE(day.result().empty());
    EXPECT_EQ(served("military"), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(diplomacy->cleared, 1);
    EXPECT_FALSE(state->onWarDeclared());
}

TEST_F(FactionAIManagerScheduleTest, DisposeFailsTurnsWaitingInTheLimiter) {
    build({1, 2, 3});
    std::vector<async::Completer<void>> holders(5);
    std::vector<async::Task<void>> held;
    // Five held tasks fill the limiter, and the day's two military turns wait behind them, so the
    // limiter admits exactly five at once.
    for (auto& h : holders)
        held.push_back(manager->limiter().schedule<void>([h]() -> async::Task<void> { return h.task(); }));
    auto day = manager->onDailyUpdate(2);
    loop.runUntilIdle();
    EXPECT_TRUE(served("military").empty());
    EXPECT_EQ(manager->limiter().waiting(), 2);
    // Dispose ends the day with an empty result while its turns are still queued. Once the held
    // tasks finish, those turns never start and nothing is left running.
    manager->dispose();
    loop.runUntilIdle();
    ASSERT_TRUE(day.isDone());
    EXPECT_TRUE(day.result().empty());
    for (auto& h : holders) h.complete();
    loop.runUntilIdle();
    EXPECT_TRUE(served("military").empty());
    EXPECT_EQ(manager->limiter().running(), 0);
}

TEST_F(FactionAIManagerScheduleTest, WarDeclarationGivesBothSidesEmergencyTurns) {
    struct Case {
        bool playerAI;
        int declaring;
        int target;
        std::vector<Call> expected;
    };
    const std::vector<Case> cases = {
        {false, 2, 1, {{"emergency-diplomacy", 2, 9}, {"military", 2, 9}}},
        {true, 2, 1, {{"emergency-diplomacy", 2, 9}, {"military", 2, 9}, {"emergency-diplomacy", 1, 9}, {"military", 1, 9}}},
        {false, 2, 3, {{"emergency-diplomacy", 2, 9}, {"military", 2, 9}, {"emergency-diplomacy", 3, 9}, {"military", 3, 9}}},
    };
    for (const Case& c : cases) {
        build({1, 2, 3}, c.playerAI);
        state->factionAIEnabled[3] = false;  // a switch off does not matter for a computer faction
        recorder.log.clear();
        // Declaring war immediately gives the declaring side an emergency diplomacy turn and then
        // a military turn, followed by the same pair for the target. The target gets nothing only
        // when it is the player with its switch off.
        state->declareWar(c.declaring, c.target, 9, "测试");
        loop.runUntilIdle();
        EXPECT_EQ(recorder.log, c.expected) << c.playerAI << " " << c.target;
    }
}

TEST_F(FactionAIManagerScheduleTest, FailedEmergencyDiplomacyStillGetsItsMilitaryTurn) {
    build({1, 2, 3});
    recorder.failing = {2};
    // Faction 2's emergency diplomacy throws, yet its military turn still runs and faction 3 is
    // served after it.
    state->declareWar(2, 3, 9, "测试");
    loop.runUntilIdle();
    EXPECT_EQ(served("military"), (std::vector<int>{2, 3}));
}

}  // namespace
