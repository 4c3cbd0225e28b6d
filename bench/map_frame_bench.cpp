// Map frames at 1920 x 1080 on the shipped map picture (a generated full-size one without it) with every
// city and 200 marching armies: steady, while zooming continuously (p95 counter), a new view (its first
// frame and the first frame with every tile decoded), and resident memory after the whole map has been
// seen at the smallest zoom.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <random>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "async/manual_loop.hpp"
#include "game/city_map_game.hpp"
#include "game/components/map_background_component.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "services/game_time_service.hpp"
#include "support/map_world_fixture.hpp"
#include "utils/app_logger.hpp"

using namespace th;
using th::bench::World;
using th::bench::mapPictureBundle;

namespace {



/// Resident memory of this process in megabytes (Linux), 0 elsewhere.
double residentMb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

/// A full-HD view at the start zoom on the map's middle with 200 armies walking around it.
bool openBusyView(World& w) {
    if (!w.open(mapPictureBundle(), {1920, 1080})) return false;
    const Vec2 centre{kMapWidth / 2, kMapHeight / 2};
    if (!w.addArmies(200, centre)) return false;
    w.game->centerOnWorld(centre.x, centre.y);
    w.game->update(0.5);
    return true;
}

void settle(World& w, QImage& target) {
    for (int i = 0; i < 3; ++i) {
        {
            QPainter p(&target);
            w.game->render(p);
        }
        for (const auto& c : w.world->children())
            if (auto bg = std::dynamic_pointer_cast<MapBackgroundComponent>(c)) bg->waitForPendingTiles();
    }
    for (int i = 0; i < 60; ++i) {
        QPainter p(&target);
        w.game->render(p);
    }
}

/// CPU time of the calling thread in milliseconds: on a shared machine the wall time mostly measures the load.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double p95(std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

/// Times frames (update + render) and reports the 95th percentiles of wall and main-thread CPU time.
template <typename Step>
void timedFrames(benchmark::State& st, World& w, QImage& target, Step step) {
    std::vector<double> ms;
    std::vector<double> cpu;
    for (auto _ : st) {
        const double c0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        step();
        w.game->update(1 / 60.0);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing, true);
        w.game->render(p);
        p.end();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(threadCpuMs() - c0);
    }
    st.counters["p95_ms"] = p95(ms);
    st.counters["p95_cpu_ms"] = p95(cpu);
}

void BM_FullHdFrameSteady(benchmark::State& st) {
    World w;
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    if (!openBusyView(w)) return st.SkipWithError("the real asset pack is not available");
    settle(w, target);
    timedFrames(st, w, target, [] {});
}
BENCHMARK(BM_FullHdFrameSteady)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_FullHdFrameZooming(benchmark::State& st) {
    World w;
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    if (!openBusyView(w)) return st.SkipWithError("the real asset pack is not available");
    settle(w, target);
    int i = 0;
    timedFrames(st, w, target, [&] {
        // A continuous Control-wheel zoom about the view's centre, in and out between the limits.
        const double dy = (i++ / 40) % 2 == 0 ? -12 : 12;
        w.game->handleWheel({0, dy}, {960, 540}, true);
    });
}
BENCHMARK(BM_FullHdFrameZooming)->Unit(benchmark::kMillisecond)->Iterations(300);

std::shared_ptr<MapBackgroundComponent> backgroundOf(World& w) {
    for (const auto& c : w.world->children())
        if (auto bg = std::dynamic_pointer_cast<MapBackgroundComponent>(c)) return bg;
    return nullptr;
}

/// Whether every tile the camera touches is decoded at the level the zoom draws (no fill, no stand-in).
bool viewComplete(const MapBackgroundComponent& bg, double zoom) {
    const bool halfLevel = zoom <= MapBackgroundComponent::kHalfLevelScale;
    for (const auto& [r, c] : bg.visibleTiles())
        if (halfLevel ? !bg.isTileDecoded(r, c) : !bg.isFullTileDecoded(r, c)) return false;
    return true;
}

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

/// A view whose map picture has not been decoded yet, at the start zoom (argument 0) or zoomed out that many
/// steps: each run draws a spot (ten distinct ones in turn) until everything else on it is ready, then
/// puts a new background in the old one's place, so that no tile is decoded. Reports the first drawn frame
/// and the first frame with every visible tile decoded at the level the zoom draws (frames drawn every 4 ms
/// meanwhile, as the host does while tiles are pending): wall time, main-thread CPU and the whole process's
/// CPU (the decoding threads' too).
void BM_NewView(benchmark::State& st) {
    World w;
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    if (!openBusyView(w)) return st.SkipWithError("the real asset pack is not available");
    for (int k = 0; k < st.range(0); ++k) w.game->zoomOut();
    const std::vector<Vec2> spots{{1200, 900},  {7800, 4800}, {1500, 5000}, {8000, 1200}, {4500, 3000},
                                  {3000, 2500}, {6200, 2000}, {2600, 4300}, {5800, 4400}, {4500, 1100}};
    std::vector<double> first, firstCpu, complete, completeCpu, completeProcess, frames;
    std::size_t i = 0;
    for (auto _ : st) {
        st.PauseTiming();
        const Vec2 s = spots[i++ % spots.size()];
        w.game->centerOnWorld(s.x, s.y);
        settle(w, target);
        backgroundOf(w)->removeFromParent();
        auto bg = std::make_shared<MapBackgroundComponent>();
        auto added = w.world->add(bg);
        w.loop.runUntilIdle();
        if (!added.isDone() || added.hasError()) return st.SkipWithError("the background did not load");
        st.ResumeTiming();
        const double c0 = threadCpuMs();
        const double p0 = processCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        int n = 0;
        for (;; ++n) {
            w.game->update(1 / 60.0);
            {
                QPainter p(&target);
                w.game->render(p);
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (n == 0) {
                first.push_back(ms);
                firstCpu.push_back(threadCpuMs() - c0);
            }
            if (viewComplete(*bg, w.game->zoom()) || n > 5000) {
                complete.push_back(ms);
                completeCpu.push_back(threadCpuMs() - c0);
                completeProcess.push_back(processCpuMs() - p0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        frames.push_back(n + 1);
        st.PauseTiming();
        bg->waitForPendingTiles();
        st.ResumeTiming();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    st.counters["first_ms"] = median(first);
    st.counters["first_cpu_ms"] = median(firstCpu);
    st.counters["complete_ms"] = median(complete);
    st.counters["complete_max_ms"] = complete.empty() ? 0 : *std::max_element(complete.begin(), complete.end());
    st.counters["complete_cpu_ms"] = median(completeCpu);
    st.counters["complete_process_cpu_ms"] = median(completeProcess);
    st.counters["frames"] = median(frames);
    st.counters["tile_files"] = backgroundOf(w)->hasTileFiles() ? 1 : 0;
    st.counters["tiles"] = static_cast<double>(backgroundOf(w)->decodedTileCount());
    st.counters["full_tiles"] = static_cast<double>(backgroundOf(w)->fullTileCount());
}
BENCHMARK(BM_NewView)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WholeMapAtTheSmallestZoomResidentMemory(benchmark::State& st) {
    World w;
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    if (!openBusyView(w)) return st.SkipWithError("the real asset pack is not available");
    for (int k = 0; k < 4; ++k) w.game->zoomOut();
    for (auto _ : st) {
        // Sweep the whole map at the smallest zoom, so that every city marker and tile has been on screen.
        for (double x = 0; x < kMapWidth; x += 1500)
            for (double y = 0; y < kMapHeight; y += 1000) {
                w.game->centerOnWorld(x, y);
                settle(w, target);
            }
    }
    st.counters["resident_MB"] = residentMb();
    st.counters["marker_pictures_MB"] = static_cast<double>(w.game->pictureBudget().bytes()) / (1 << 20);
    for (const auto& c : w.world->children())
        if (auto bg = std::dynamic_pointer_cast<MapBackgroundComponent>(c)) {
            st.counters["tiles"] = static_cast<double>(bg->decodedTileCount());
            st.counters["full_tiles"] = static_cast<double>(bg->fullTileCount());
        }
}
BENCHMARK(BM_WholeMapAtTheSmallestZoomResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
