// Saving, loading and listing saves of the largest game of the real asset pack, in a temporary
// documents folder on the machine's own disk (every write forced to it):
// - BM_SaveBlocksTheLoop: the time the caller's thread is held by a save (the state's save form and
//   the start of the write); "durable_ms" is the time until the file is on the disk and the save reported.
// - BM_LoadBytesToRunningState: a save file read, parsed, rebuilt against the chapter's data and checked.
// - BM_ListSaves/N/MB: the save list of N saves, each padded with MB megabytes inside its game state
//   (0: ordinary saves).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "services/documents_folder.hpp"
#include "services/game_save_service.hpp"
#include "support/pack_chapter.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {

struct SaveFixture {
    async::ManualLoop loop;
    GameState::RawData raw;
    std::optional<GameState> state;
    fs::path dir = fs::temp_directory_path() / ("th_save_bench_" + std::to_string(::getpid()));
    std::shared_ptr<SaveStorage> storage = std::make_shared<SaveStorage>(std::make_shared<FixedDocumentsFolder>(dir));

    SaveFixture() {
        raw = bench::loadLargestChapter(loop, bench::moreOfficers);
        state.emplace(GameState::fromRawData(raw));
    }
    ~SaveFixture() { fs::remove_all(dir); }

    void clearSaves() {
        fs::remove_all(dir / "saves");
        fs::create_directories(dir / "saves");
    }
    GameSaveMetadata save() {
        GameSaveService service(storage);
        auto task = service.saveGame(GameDate(std::chrono::days(0)), *state);
        return bench::runToEnd(loop, task);
    }
};

SaveFixture* fixture(benchmark::State& st) {
    if (!bench::packPresent()) {
        st.SkipWithError("asset pack not present");
        return nullptr;
    }
    static std::optional<SaveFixture> f;
    if (!f) f.emplace();
    return &*f;
}

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void BM_SaveBlocksTheLoop(benchmark::State& st) {
    SaveFixture* f = fixture(st);
    if (!f) return;
    f->clearSaves();
    double durable = 0;
    for (auto _ : st) {
        GameSaveService service(f->storage);
        const auto start = std::chrono::steady_clock::now();
        auto task = service.saveGame(GameDate(std::chrono::days(0)), *f->state);
        const double held = msSince(start);
        f->loop.runUntilIdle();
        durable += msSince(start);
        if (!task.isDone() || task.hasError()) {
            st.SkipWithError("the save failed");
            return;
        }
        st.SetIterationTime(held / 1000.0);
    }
    st.counters["durable_ms"] = durable / static_cast<double>(st.iterations());
}
BENCHMARK(BM_SaveBlocksTheLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_LoadBytesToRunningState(benchmark::State& st) {
    SaveFixture* f = fixture(st);
    if (!f) return;
    f->clearSaves();
    const std::string id = f->save().id;
    st.counters["file_kb"] = static_cast<double>(fs::file_size(f->storage->fileFor(id))) / 1024.0;
    for (auto _ : st) {
        GameSaveService service(f->storage);
        auto task = service.loadGame(f->state->cities, f->state->officers, id);
        f->loop.runUntilIdle();
        if (!task.isDone() || !task.result()) {
            st.SkipWithError("the load failed");
            return;
        }
    }
}
BENCHMARK(BM_LoadBytesToRunningState)->Unit(benchmark::kMillisecond);

void BM_ListSaves(benchmark::State& st) {
    SaveFixture* f = fixture(st);
    if (!f) return;
    f->clearSaves();
    const int count = static_cast<int>(st.range(0));
    const std::size_t padding = static_cast<std::size_t>(st.range(1)) << 20;
    Json file = Json::parse(std::ifstream(f->storage->fileFor(f->save().id)));
    if (padding) file["gameState"]["padding"] = std::string(padding, 'x');
    const std::string text = file.dump();
    f->clearSaves();
    for (int i = 0; i < count; ++i) std::ofstream(f->storage->fileFor("save_" + std::to_string(1000 + i))) << text;
    for (auto _ : st) {
        GameSaveService service(f->storage);
        auto task = service.listSaves();
        f->loop.runUntilIdle();
        if (task.result().size() != static_cast<std::size_t>(count)) {
            st.SkipWithError("not every save was listed");
            return;
        }
    }
    st.counters["file_kb"] = static_cast<double>(text.size()) / 1024.0;
    f->clearSaves();
}
BENCHMARK(BM_ListSaves)->Args({200, 0})->Args({20, 15})->Unit(benchmark::kMillisecond);

}  // namespace
