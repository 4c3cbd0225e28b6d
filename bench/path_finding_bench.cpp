// Route finding over every ordered pair of cities of the real asset pack.
#include <benchmark/benchmark.h>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "services/path_finding_service.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

using namespace th;

namespace {

/// The pack's cities and roads, and the first chapter's owners; none when the pack cannot be read.
struct Pack {
    // Every city of the pack; allPairs walks each ordered pair of them, so a round's cost grows
    // with the square of this count.
    std::vector<City> cities;
    std::vector<Road> roads;
    // Left empty when the chapter list fails to load or is empty, or the first chapter's owners
    // fail to load; the war benchmark skips itself then.
    std::vector<CityState> chapterStates;
};

// Loaded once, on the first call, through a function-local static: every later call returns the
// same result, so a missing pack gives nullopt every time and is never read again.
const std::optional<Pack>& pack() {
    static const std::optional<Pack> loaded = []() -> std::optional<Pack> {
        // The bundle root is the parent of the assets folder; only roads.json is checked here, and
        // when it is absent no bundle is ever set.
        const std::filesystem::path root = std::filesystem::path(TH_ASSETS_DIR).parent_path();
        if (!std::filesystem::exists(root / std::string(DataService::dataFolder) / "roads.json")) return std::nullopt;
        async::ManualLoop loop;
        // All three loads are started before the loop runs, and the single runUntilIdle drives
        // them to completion together.
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(root));
        auto cities = DataService::loadCities();
        auto roads = DataService::loadRoads();
        auto chapters = DataService::loadScenarioChapters();
        loop.runUntilIdle();
        // Cities and roads are required, and a failure of either drops the whole pack; the chapter
        // list is optional.
        if (!cities.isDone() || cities.error() || !roads.isDone() || roads.error()) return std::nullopt;
        Pack p{*cities.result(), roads.result(), {}};
        if (chapters.isDone() && !chapters.error() && !chapters.result()->empty()) {
            // Only the first chapter's owners are loaded, and this load needs its own run of the
            // loop.
            auto states = DataService::loadCityStates(chapters.result()->front().chapter);
            loop.runUntilIdle();
            if (states.isDone() && !states.error()) p.chapterStates = states.result();
        }
        // The bundle is cleared once the data has been copied into the Pack.
        DataService::setAssetBundle(nullptr);
        return p;
    }();
    return loaded;
}

/// Every city owned by one faction: only the roads decide.
std::shared_ptr<GameState> allOwnedBy(const Pack& p, int faction) {
    // A state built from default fields, with only cities and owners filled: there are no
    // relations, so no faction is at war.
    auto state = std::make_shared<GameState>(GameState::Fields{});
    for (const City& c : p.cities) {
        state->cities.insert_or_assign(c.idx, c);
        state->cityStates.insert_or_assign(c.idx, CityState{.cityIdx = c.idx, .factionId = faction});
    }
    return state;
}

/// The chapter's owners, with every other faction at war with the owner of the first city (which marches):
/// marches home fall back to the relaxed pass, attacks cross enemy land.
std::shared_ptr<GameState> chapterAtWar(const Pack& p, int& marching) {
    auto state = std::make_shared<GameState>(GameState::Fields{});
    for (const City& c : p.cities) state->cities.insert_or_assign(c.idx, c);
    // The sorted set makes the marching faction the smallest owning id, or 1 when no city has an
    // owner.
    std::set<int> owners;
    for (const CityState& s : p.chapterStates) {
        state->cityStates.insert_or_assign(s.cityIdx, CityState{.cityIdx = s.cityIdx, .factionId = s.factionId});
        if (s.factionId) owners.insert(*s.factionId);
    }
    marching = owners.empty() ? 1 : *owners.begin();
    for (int other : owners) {
        if (other == marching) continue;
        FactionRelation war;
        // The smaller id is stored as side A and the larger as side B, under relationKey(marching,
        // other).
        war.factionAId = std::min(marching, other);
        war.factionBId = std::max(marching, other);
        war.relationValue = -100;
        war.isAtWar = true;
        state->factionRelations.insert_or_assign(relationKey(marching, other), war);
    }
    return state;
}

// Each round runs the search on every ordered pair of distinct cities: with n cities that is
// n*(n-1) calls, e.g. 100 cities give 9900.
template <class Search>
void allPairs(benchmark::State& st, const Pack& p, Search search) {
    std::int64_t routes = 0;
    for (auto _ : st) {
        for (const City& a : p.cities)
            for (const City& b : p.cities)
                if (a.idx != b.idx) routes += search(a.idx, b.idx) ? 1 : 0;
    }
    const auto pairs = static_cast<std::int64_t>(p.cities.size() * (p.cities.size() - 1));
    st.SetItemsProcessed(st.iterations() * pairs);
    st.counters["pairs"] = static_cast<double>(pairs);
    // routed is the number of pairs that found a route, averaged per round.
    st.counters["routed"] = static_cast<double>(routes) / static_cast<double>(st.iterations());
}

void BM_FindPathAllPairsOneOwner(benchmark::State& st) {
    if (!pack()) return st.SkipWithError("the asset pack is not there");
    // The service is built outside the timed loop, so only the searches are measured; faction 1
    // owns every city.
    PathFindingService paths(pack()->cities, allOwnedBy(*pack(), 1), pack()->roads);
    allPairs(st, *pack(), [&](int a, int b) { return paths.findPath(1, a, b).has_value(); });
}

void BM_FindPathAllPairsChapterAtWar(benchmark::State& st) {
    if (!pack() || pack()->chapterStates.empty()) return st.SkipWithError("the chapter data is not there");
    int marching = 1;
    // chapterAtWar sets marching through the reference, and the lambda below reads it by
    // reference.
    auto state = chapterAtWar(*pack(), marching);
    PathFindingService paths(pack()->cities, state, pack()->roads);
    allPairs(st, *pack(), [&](int a, int b) { return paths.findPath(marching, a, b).has_value(); });
}

void BM_FindRetreatPathAllPairs(benchmark::State& st) {
    if (!pack()) return st.SkipWithError("the asset pack is not there");
    PathFindingService paths(pack()->cities, allOwnedBy(*pack(), 1), pack()->roads);
    allPairs(st, *pack(), [&](int a, int b) { return paths.findRetreatPath(1, a, b).has_value(); });
}

/// Drawn lines of every pair: more keys than the cache holds, so most are built again.
void BM_GetDetailedPathAllPairs(benchmark::State& st) {
    if (!pack()) return st.SkipWithError("the asset pack is not there");
    // One service serves all rounds, so its cache persists, but there are more pairs than cached
    // keys.
    PathFindingService paths(pack()->cities, allOwnedBy(*pack(), 1), pack()->roads);
    allPairs(st, *pack(), [&](int a, int b) { return paths.getDetailedPath(1, a, b) != nullptr; });
}

/// Drawn lines served from the cache (fewer keys than it holds): each call still re-checks the route.
void BM_GetDetailedPathCachedWorkingSet(benchmark::State& st) {
    if (!pack()) return st.SkipWithError("the asset pack is not there");
    PathFindingService paths(pack()->cities, allOwnedBy(*pack(), 1), pack()->roads);
    const auto& cities = pack()->cities;
    // The number of origins is chosen so that origins*(n) stays within maxCachedPaths, e.g. 100
    // cities and 2000 keys give 20 origins and 1980 keys, and it is capped at the city count.
    const std::size_t origins = std::min<std::size_t>(cities.size(), PathFindingService::maxCachedPaths / cities.size());
    std::int64_t calls = 0;
    for (auto _ : st) {
        for (std::size_t i = 0; i < origins; ++i)
            for (const City& b : cities)
                if (cities[i].idx != b.idx) {
                    // DoNotOptimize keeps the call and its result from being discarded.
                    benchmark::DoNotOptimize(paths.getDetailedPath(1, cities[i].idx, b.idx));
                    ++calls;
                }
    }
    st.SetItemsProcessed(calls);
    // The cache size is read after every round has run.
    st.counters["cached"] = static_cast<double>(paths.cachedPathCount());
}

/// Drawn lines built from scratch (a new service, so an empty cache, every round).
void BM_GetDetailedPathAllPairsUncached(benchmark::State& st) {
    if (!pack()) return st.SkipWithError("the asset pack is not there");
    auto state = allOwnedBy(*pack(), 1);
    std::int64_t lines = 0;
    for (auto _ : st) {
        // A new service is made inside the timed loop, so each round starts with an empty cache
        // and also pays for construction.
        PathFindingService paths(pack()->cities, state, pack()->roads);
        for (const City& a : pack()->cities)
            for (const City& b : pack()->cities)
                if (a.idx != b.idx) lines += paths.getDetailedPath(1, a.idx, b.idx) != nullptr;
    }
    const auto pairs = static_cast<std::int64_t>(pack()->cities.size() * (pack()->cities.size() - 1));
    st.SetItemsProcessed(st.iterations() * pairs);
    // Marking the sum as used keeps the calls that produce it.
    benchmark::DoNotOptimize(lines);
}

}  // namespace

// All six benchmarks report in milliseconds, and each one skips itself when its data is not there.
BENCHMARK(BM_FindPathAllPairsOneOwner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPathAllPairsChapterAtWar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRetreatPathAllPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDetailedPathAllPairs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDetailedPathCachedWorkingSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDetailedPathAllPairsUncached)->Unit(benchmark::kMillisecond);
