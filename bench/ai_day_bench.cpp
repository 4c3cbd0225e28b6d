// One day of the computer opponent for every faction of chapters 1 and 3 of the real asset pack, all of
// them computer-run: an ordinary run of days, and the heaviest day (day ≡ 0 mod 42: internal affairs,
// personnel, diplomacy and military all run). The 1 ms pauses between chunks pass in virtual time.
// BM_AIDayAtWar plays a seeded campaign for 120 days, puts every pair of neighbouring factions at
// war, and reports each AI step's p50 and p95 next to the monitor's warning budget for that step.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "async/manual_loop.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "services/ai/ai_performance_monitor.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/ai/military/military_world.hpp"
#include "sim/headless_game.hpp"
#include "models/faction_relation.hpp"
#include "utils/app_logger.hpp"

using namespace th;

namespace {

/// A chapter's new game with every faction computer-run and its manager; none when the pack is missing.
struct AIDayFixture {
    async::ManualLoop loop;
    std::shared_ptr<GameEventBus> bus = std::make_shared<GameEventBus>();
    AIPerformanceMonitor monitor;
    std::shared_ptr<GameState> state;
    std::shared_ptr<FactionAIManager> manager;

    static bool setUpPack() {
        if (!logger().isInitialized()) logger().init(false);  // silent: the benchmark measures, it does not log
        const std::filesystem::path root = std::filesystem::path(TH_ASSETS_DIR).parent_path();
        if (!std::filesystem::exists(root / std::string(DataService::dataFolder) / "cities.json")) return false;
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(root));
        return true;
    }

    explicit AIDayFixture(AIPerformanceMonitor::Stopwatch stopwatch = [] { return std::chrono::steady_clock::now(); })
        : monitor([] { return std::chrono::system_clock::now(); }, std::move(stopwatch)) {}

    bool load(int chapter) {
        if (!setUpPack()) return false;
        auto build = HeadlessGame::buildChapterState(chapter, std::nullopt);
        loop.runUntilIdle();
        if (!build.isDone() || build.error()) return false;
        return adopt(build.result());
    }

    /// The state of a seeded campaign of the chapter, every faction computer-run, after `days` days.
    static std::shared_ptr<GameState> play(int chapter, int days, std::uint32_t seed) {
        async::ManualLoop gameLoop;
        HeadlessGame game(gameLoop, HeadlessGameOptions{.chapter = chapter, .checkInvariants = false, .seed = seed});
        game.start();
        game.runDays(days);
        std::shared_ptr<GameState> played = game.state();
        game.stop();
        return played;
    }

    /// A seeded campaign of the chapter played for `days` days, then every pair of neighbours at war.
    bool loadAtWar(int chapter, int days) {
        if (!setUpPack()) return false;
        std::shared_ptr<GameState> played = play(chapter, days, 42);
        putNeighboursAtWar(*played);
        return adopt(played);
    }

    static void putNeighboursAtWar(GameState& played) {
        for (const auto& [idx, cs] : played.cityStates) {
            const auto city = played.cities.find(idx);
            if (!cs.factionId || city == played.cities.end()) continue;
            for (int link : city->second.links) {
                const auto other = played.cityStates.find(link);
                if (other == played.cityStates.end() || !other->second.factionId ||
                    *other->second.factionId == *cs.factionId)
                    continue;
                const int a = std::min(*cs.factionId, *other->second.factionId);
                const int b = std::max(*cs.factionId, *other->second.factionId);
                FactionRelation r{.factionAId = a, .factionBId = b};
                if (const auto known = played.factionRelations.find(relationKey(a, b));
                    known != played.factionRelations.end())
                    r = known->second;
                r.isAtWar = true;
                r.relationValue = -100;
                played.factionRelations.insert_or_assign(relationKey(a, b), r);
            }
        }
    }

    static int countArmies(const GameState& played) {
        int armies = 0;
        for (const auto& [id, officer] : played.officerStates) armies += officer.army ? 1 : 0;
        return armies;
    }

    /// Arms standby officers at their capitals from the reserves, one faction after another, until the game
    /// has `target` armies or nobody more can be armed.
    static void armUpTo(std::shared_ptr<GameState> played, int target) {
        PendingMarchQueue unused;
        MilitaryWorld world(played, unused);
        bool armedOne = true;
        while (countArmies(*played) < target && armedOne) {
            armedOne = false;
            for (const auto& [factionId, faction] : played->factions) {
                for (const auto& [officerId, st] : played->officerStates) {
                    if (st.factionId != factionId || st.taskStatus != OfficerTaskStatus::standby ||
                        st.employmentStatus != OfficerEmploymentStatus::employed)
                        continue;
                    if (world.deployOfficer(played->factions.at(factionId), officerId)) {
                        armedOne = true;
                        break;
                    }
                }
                if (countArmies(*played) >= target) return;
            }
        }
    }

    bool adopt(std::shared_ptr<GameState> built) {
        state = std::move(built);
        for (const auto& [id, faction] : state->factions) state->setFactionAIEnabled(id, true);
        serviceRegistry().registerSingleton<GameEventBus>(bus);
        manager = std::make_shared<FactionAIManager>(state, nullptr, nullptr,
                                                     FactionAIManagerOptions{.eventBus = bus, .monitor = &monitor});
        return true;
    }
    ~AIDayFixture() {
        if (manager) manager->dispose();
        serviceRegistry().unregister<GameEventBus>();
    }

    /// Runs one AI day to its end (the chunk pauses in virtual time).
    void runDay(int day) {
        auto task = manager->onDailyUpdate(day);
        while (!task.isDone()) loop.runAll(10);
        benchmark::DoNotOptimize(task.result());
        loop.runUntilIdle();  // the bus delivers what the day posted
    }
};

/// Days 1 to 42 in turn, one day per iteration.
void BM_AIDay(benchmark::State& st) {
    AIDayFixture f;
    if (!f.load(static_cast<int>(st.range(0)))) {
        st.SkipWithError("asset pack missing");
        return;
    }
    int day = 0;
    for (auto _ : st) {
        day = day % 42 + 1;
        f.runDay(day);
    }
    st.counters["factions"] = static_cast<double>(f.state->factions.size());
}

/// The heaviest day of the schedule, again and again.
void BM_AIDayEveryStep(benchmark::State& st) {
    AIDayFixture f;
    if (!f.load(static_cast<int>(st.range(0)))) {
        st.SkipWithError("asset pack missing");
        return;
    }
    int day = 0;
    for (auto _ : st) {
        day += 42;
        f.runDay(day);
    }
}

/// A clock running a thousand times fast: the monitor counts whole milliseconds, so its figures become
/// microseconds, fine enough for steps that mostly take well under one millisecond.
std::chrono::steady_clock::time_point fastStopwatch() {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::now().time_since_epoch() * 1000);
}

/// Day after day of a war-heavy mid-game (seed 42, day 120 on): per step, p50 and p95 in ms and the budget.
void BM_AIDayAtWar(benchmark::State& st) {
    AIDayFixture f(fastStopwatch);
    const int startDay = 120;
    if (!f.loadAtWar(static_cast<int>(st.range(0)), startDay)) {
        st.SkipWithError("asset pack missing");
        return;
    }
    int day = startDay;
    for (auto _ : st) {
        f.runDay(++day);
        f.manager->pendingMarches.clear();  // nobody marches here: every day plans from the same front
    }
    int wars = 0;
    for (const auto& [key, relation] : f.state->factionRelations) wars += relation.isAtWar ? 1 : 0;
    st.counters["wars"] = wars;
    for (const auto& [type, summary] : f.monitor.generateReport().stats.getOperationSummaries()) {
        st.counters[type + "_p50_ms"] = summary.p50 / 1000.0;
        st.counters[type + "_p95_ms"] = summary.p95 / 1000.0;
        st.counters[type + "_budget_ms"] = static_cast<double>(AIPerformanceMonitor::warningThresholdMs(type));
    }
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

/// Many armies afield: chapter 1 played with seed 7 to day 5040 (fourteen years), then days 5040 to
/// 5400 of the computer's whole day, each day's figure in CPU time (the benchmark's own time) and the
/// monitor's p50 and p95 of the whole day. With an argument, every pair of neighbours is put at war and
/// standby officers are armed at their capitals until the game holds that many armies.
void BM_AIDayLateGame(benchmark::State& st) {
    constexpr int kStartDay = 5040;
    AIDayFixture f(fastStopwatch);
    if (!AIDayFixture::setUpPack()) {
        st.SkipWithError("asset pack missing");
        return;
    }
    std::shared_ptr<GameState> played = AIDayFixture::play(1, kStartDay, 7);
    if (st.range(0) > 0) {
        AIDayFixture::putNeighboursAtWar(*played);
        AIDayFixture::armUpTo(played, static_cast<int>(st.range(0)));
    }
    f.adopt(played);
    const int armies = AIDayFixture::countArmies(*f.state);
    double armyDays = 0;
    int day = kStartDay;
    std::vector<double> cpuMs;
    for (auto _ : st) {
        const double before = threadCpuMs();
        f.runDay(++day);
        cpuMs.push_back(threadCpuMs() - before);
        f.manager->pendingMarches.clear();  // the armies stay where the campaign left them
        armyDays += AIDayFixture::countArmies(*f.state);
    }
    std::sort(cpuMs.begin(), cpuMs.end());
    st.counters["day_cpu_p50_ms"] = cpuMs[cpuMs.size() / 2];
    st.counters["day_cpu_p95_ms"] = cpuMs[cpuMs.size() * 95 / 100];
    st.counters["armies"] = armies;
    st.counters["armies_mean"] = armyDays / static_cast<double>(cpuMs.size());
    st.counters["factions"] = static_cast<double>(f.state->factions.size());
    for (const auto& [type, summary] : f.monitor.generateReport().stats.getOperationSummaries()) {
        if (type != "daily_update" && type != "military_decision") continue;
        st.counters[type + "_p50_ms"] = summary.p50 / 1000.0;
        st.counters[type + "_p95_ms"] = summary.p95 / 1000.0;
    }
}

}  // namespace

BENCHMARK(BM_AIDayLateGame)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond)->Iterations(360);
BENCHMARK(BM_AIDayAtWar)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond)->Iterations(120);
BENCHMARK(BM_AIDay)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AIDayEveryStep)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
