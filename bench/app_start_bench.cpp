// Program start to the first painted frame: the shipped Tarnhollow program under the offscreen
// platform, ended by the host right after its first frame. Wall time covers process start, loading
// libapp from data/, the game's start-up and the first paint; "first_frame_rendered_ms" is the host's own
// figure (rendered, before an X screen would show it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void BM_StartToFirstFrame(benchmark::State& state) {
    const std::string command = "env QT_QPA_PLATFORM=offscreen TH_EXIT_AFTER_FIRST_FRAME=1 XDG_CONFIG_HOME=/tmp/"
                                "th_start_bench " TH_GAME_DIR "/Tarnhollow 2>/dev/null";
    double firstFrameSum = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FILE* out = popen(command.c_str(), "r");
        if (!out) {
            state.SkipWithError("cannot start the program");
            return;
        }
        char line[256];
        double firstFrame = -1;
        while (std::fgets(line, sizeof line, out)) std::sscanf(line, "first frame rendered after %lf ms", &firstFrame);
        const int rc = pclose(out);
        const auto end = std::chrono::steady_clock::now();
        if (rc != 0 || firstFrame < 0) {
            state.SkipWithError("the program did not report its first frame");
            return;
        }
        firstFrameSum += firstFrame;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["first_frame_rendered_ms"] = benchmark::Counter(firstFrameSum / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
