// Building a game state from the real asset pack, and writing and reading its save form.
// Every benchmark is skipped when the pack's data files are absent.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "support/pack_chapter.hpp"
#include "utils/app_logger.hpp"

using namespace th;
using th::bench::packPresent;

namespace {

/// The largest game of the pack: the chapter and faction with the most officers, built with warm caches.
struct PackGame {
    // Drives the asynchronous pack loads that the constructor and BM_LoadPackAndBuildGameState
    // start; their results are only ready after this loop runs.
    async::ManualLoop loop;
    // Lists loaded once and shared by every benchmark here, which copy or rebuild from them but
    // never change them.
    GameState::RawData raw;

    PackGame() {
        raw = bench::loadLargestChapter(loop, bench::moreOfficers);
    }
};

// Returns null after marking the benchmark skipped when the pack is absent, so every caller must
// return at once on null.
PackGame* packGame(benchmark::State& state) {
    if (!packPresent()) {
        state.SkipWithError("asset pack not present");
        return nullptr;
    }
    // Built on the first call and kept for the process, so the pack is read once however many
    // benchmarks run.
    static std::optional<PackGame> game;
    if (!game) game.emplace();
    return &*game;
}

// Measures reading the pack's files and building from them, for the same chapter and selected
// faction as the shared game.
void BM_LoadPackAndBuildGameState(benchmark::State& state) {
    PackGame* game = packGame(state);
    if (!game) return;
    const int chapter = game->raw.scenario.chapter;
    const int faction = game->raw.selectedFactionId;
    for (auto _ : state) {
        // Clearing the caches each iteration makes every load read the files again instead of
        // returning lists held from the previous iteration.
        DataService::clearCachesForTests();
        auto cities = DataService::loadCities();
        auto factions = DataService::loadFactions(chapter);
        auto cityStates = DataService::loadCityStates(chapter);
        auto officers = DataService::loadOfficers(chapter);
        auto officerStates = DataService::loadOfficerStates(chapter);
        // The five loads are tasks on this loop; running it until idle completes them before any
        // result() below is read.
        game->loop.runUntilIdle();
        GameState built = GameState::fromRawData({
            .cities = *cities.result(),
            .cityStates = cityStates.result(),
            .factions = factions.result(),
            .officerStates = officerStates.result(),
            .officers = officers.result(),
            .scenario = game->raw.scenario,
            .selectedFactionId = faction,
        });
        // Keeps the built state from being optimised away.
        benchmark::DoNotOptimize(built.officerStates.size());
    }
}
BENCHMARK(BM_LoadPackAndBuildGameState)->Unit(benchmark::kMillisecond);

void BM_BuildGameStateFromLoadedLists(benchmark::State& state) {
    PackGame* game = packGame(state);
    if (!game) return;
    for (auto _ : state) {
        // Only the build is timed here, since the lists are already in memory.
        GameState built = GameState::fromRawData(game->raw);
        benchmark::DoNotOptimize(built.factionRelations.size());
    }
    state.counters["officers"] = static_cast<double>(game->raw.officerStates.size());
    state.counters["factions"] = static_cast<double>(game->raw.factions.size());
}
BENCHMARK(BM_BuildGameStateFromLoadedLists)->Unit(benchmark::kMicrosecond);

void BM_GameStateToJson(benchmark::State& state) {
    PackGame* game = packGame(state);
    if (!game) return;
    // Built once outside the timed loop, so each iteration measures toJson alone.
    const GameState built = GameState::fromRawData(game->raw);
    for (auto _ : state) {
        Json j = built.toJson();
        benchmark::DoNotOptimize(j.size());
    }
}
BENCHMARK(BM_GameStateToJson)->Unit(benchmark::kMicrosecond);

void BM_GameStateToJsonText(benchmark::State& state) {
    PackGame* game = packGame(state);
    if (!game) return;
    const GameState built = GameState::fromRawData(game->raw);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = built.toJson().dump();
        // The counter below reports the last iteration's text length, which is the same for every
        // iteration because the state never changes.
        bytes = text.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GameStateToJsonText)->Unit(benchmark::kMicrosecond);

void BM_GameStateFromJson(benchmark::State& state) {
    PackGame* game = packGame(state);
    if (!game) return;
    const GameState built = GameState::fromRawData(game->raw);
    const Json saved = built.toJson();
    for (auto _ : state) {
        // fromJson takes the cities and officers as separate arguments, so the built state's lists
        // are passed alongside the save.
        GameState back = GameState::fromJson(saved, built.cities, built.officers);
        benchmark::DoNotOptimize(back.officerStates.size());
    }
}
BENCHMARK(BM_GameStateFromJson)->Unit(benchmark::kMicrosecond);

void BM_GameStateFromJsonText(benchmark::State& state) {
    PackGame* game = packGame(state);
    if (!game) return;
    const GameState built = GameState::fromRawData(game->raw);
    const std::string text = built.toJson().dump();
    for (auto _ : state) {
        // Unlike BM_GameStateFromJson, each iteration parses the text too, so the figure includes
        // parsing.
        GameState back = GameState::fromJson(Json::parse(text), built.cities, built.officers);
        benchmark::DoNotOptimize(back.officerStates.size());
    }
}
BENCHMARK(BM_GameStateFromJsonText)->Unit(benchmark::kMicrosecond);

}  // namespace
