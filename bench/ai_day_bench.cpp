// One day of the computer opponent for every faction of chapters 1 and 3 of the real asset pack, all of
// them computer-run: an ordinary run of days, and the heaviest day (day ≡ 0 mod 42: internal affairs,
// personnel, diplomacy and military all run). The 1 ms pauses between chunks pass in virtual time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "async/manual_loop.hpp"
#include "core/game_event_bus.hpp"
#include "core/service_registry.hpp"
#include "models/game_state.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "services/ai/ai_performance_monitor.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "sim/headless_game.hpp"
#include "utils/app_logger.hpp"

using namespace th;

namespace {

/// A chapter's new game with every faction computer-run and its manager; none when the pack is missing.
struct AIDayFixture {
    async::ManualLoop loop;
    std::shared_ptr<GameEventBus> bus = std::make_shared<GameEventBus>();
    AIPerformanceMonitor monitor{[] { return std::chrono::system_clock::now(); },
                                 [] { return std::chrono::steady_clock::now(); }};
    std::shared_ptr<GameState> state;
    std::shared_ptr<FactionAIManager> manager;

    bool load(int chapter) {
        if (!logger().isInitialized()) logger().init(false);  // silent: the benchmark measures, it does not log
        const std::filesystem::path root = std::filesystem::path(TH_ASSETS_DIR).parent_path();
        if (!std::filesystem::exists(root / std::string(DataService::dataFolder) / "cities.json")) return false;
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(root));
        auto build = HeadlessGame::buildChapterState(chapter, std::nullopt);
        loop.runUntilIdle();
        if (!build.isDone() || build.error()) return false;
        state = build.result();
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

}  // namespace

BENCHMARK(BM_AIDay)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AIDayEveryStep)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
