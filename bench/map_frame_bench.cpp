// Map frames at 1920 x 1080 on a generated full-size map picture with every city and 200 marching armies:
// steady, while zooming continuously (p95 counter), the first frame of a new view, and resident memory
// after the whole map has been seen at the smallest zoom.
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
#include <vector>

#include "async/manual_loop.hpp"
#include "game/city_map_game.hpp"
#include "game/components/map_background_component.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "services/game_time_service.hpp"
#include "utils/app_logger.hpp"

using namespace th;

namespace {

std::filesystem::path bundleRoot() { return std::filesystem::path(TH_ASSETS_DIR).parent_path(); }

void ensureApp() {
    if (!logger().isInitialized()) logger().init(false);  // silent: the benchmark measures, it does not log
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "map_frame_bench";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

/// A folder with a generated 9150 x 5975 map picture (textured, so that decoding costs what a real one does).
const QString& pictureBundle() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    static bool made = false;
    if (!made) {
        made = true;
        QDir(dir.path()).mkpath(QStringLiteral("assets/images"));
        QImage img(9150, 5975, QImage::Format_RGB32);
        std::mt19937 rng(11);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int n = static_cast<int>(rng() % 24);
                line[x] = qRgb(180 + n + (x / 300) % 20, 160 + n + (y / 200) % 30, 120 + n);
            }
        }
        img.save(dir.filePath(QStringLiteral("assets/images/map_bk.jpg")), "JPEG", 85);
    }
    return path;
}

/// A folder without pictures: the map is a plain fill.
const QString& plainBundle() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

/// A loaded map world of the pack's first chapter, driven by a manual loop.
struct World {
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    std::shared_ptr<GameTimeService> clock;
    std::unique_ptr<CityMapGame> game;
    std::shared_ptr<CityMapWorld> world;
    int factionA = 0;
    int factionB = 0;

    bool open(const QString& imagesRoot) {
        ensureApp();
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(bundleRoot()));
        auto build = []() -> async::Task<std::shared_ptr<GameState>> {
            const auto chapters = co_await DataService::loadScenarioChapters();
            const ScenarioChapter& c = chapters->front();
            GameState::RawData raw;
            raw.factions = co_await DataService::loadFactions(c.chapter);
            raw.cities = *co_await DataService::loadCities();
            raw.cityStates = co_await DataService::loadCityStates(c.chapter);
            raw.officerStates = co_await DataService::loadOfficerStates(c.chapter);
            raw.officers = co_await DataService::loadOfficers(c.chapter);
            raw.scenario.chapter = c.chapter;
            raw.scenario.startDate = c.startDate;
            raw.selectedFactionId = raw.factions.front().id;
            co_return std::make_shared<GameState>(GameState::fromRawData(raw));
        };
        auto t = build();
        loop.runUntilIdle();
        if (!t.isDone() || t.hasError()) return false;
        state = t.result();
        auto it = state->factions.begin();
        factionA = it->first;
        factionB = (++it)->first;
        state->declareWar(factionA, factionB, 0, "bench");
        clock = std::make_shared<GameTimeService>(GameDate{std::chrono::year{190} / 1 / 1});
        game = std::make_unique<CityMapGame>(state, clock, imagesRoot);
        game->setViewportSize({1920, 1080});
        auto loaded = game->load();
        loop.runUntilIdle();
        if (!loaded.isDone() || loaded.hasError()) return false;
        world = game->cityMapWorld();
        return true;
    }

    /// Starts `count` armies of the two warring factions on a grid of points 300 px apart (none meet),
    /// or around `centre` when given (spread 90 px apart, so that a view holds them).
    bool addArmies(int count, std::optional<Vec2> centre = std::nullopt) {
        const int columns = centre ? 10 : 28;
        const double spacing = centre ? 90 : 300;
        const City& from = state->cities.begin()->second;
        auto next = std::next(state->cities.begin());
        const int target = next->first;
        for (int i = 0; i < count; ++i) {
            const int id = 800000 + i;
            Officer o;
            o.id = id;
            o.avatarPath = "assets/officers/none.png";
            OfficerState s;
            s.officerId = id;
            s.factionId = i % 2 == 0 ? factionA : factionB;
            s.employmentStatus = OfficerEmploymentStatus::employed;
            s.cityIdx = from.idx;
            Army a;
            a.mainForce = 1000;
            s.army = a;
            const Vec2 origin = centre ? *centre - Vec2{columns * spacing / 2, 5 * spacing} : Vec2{150, 150};
            const Vec2 p = origin + Vec2{(i % columns) * spacing, (i / columns) * spacing};
            auto t = world->startMarch(o, s, target, {}, {.startDisplayPosition = p});
            loop.runUntilIdle();
            if (!t.isDone() || t.result() != MarchStartResult::started) return false;
            // A long straight leg through its point, so that the army is still walking when drawn.
            world->armyComponent(id)->setMarchPath(
                std::make_shared<const std::vector<Vec2>>(std::vector<Vec2>{p, p + Vec2{3000, 800}}), from.idx, false,
                target);
        }
        return world->armyComponents().size() == static_cast<std::size_t>(count);
    }
};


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
    if (!w.open(pictureBundle())) return false;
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

/// Times frames (update + render) and reports the 95th percentile next to the mean.
template <typename Step>
void timedFrames(benchmark::State& st, World& w, QImage& target, Step step) {
    std::vector<double> ms;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        w.game->update(1 / 60.0);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing, true);
        w.game->render(p);
        p.end();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) st.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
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

void BM_FirstFrameOfANewView(benchmark::State& st) {
    World w;
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    if (!openBusyView(w)) return st.SkipWithError("the real asset pack is not available");
    settle(w, target);
    int i = 0;
    const std::vector<Vec2> spots{{1200, 900}, {7800, 4800}, {1500, 5000}, {8000, 1200}, {4500, 3000}};
    for (auto _ : st) {
        const Vec2 s = spots[static_cast<std::size_t>(i++) % spots.size()];
        w.game->centerOnWorld(s.x, s.y);
        QPainter p(&target);
        w.game->render(p);
    }
}
BENCHMARK(BM_FirstFrameOfANewView)->Unit(benchmark::kMillisecond)->Iterations(10);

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
}
BENCHMARK(BM_WholeMapAtTheSmallestZoomResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
