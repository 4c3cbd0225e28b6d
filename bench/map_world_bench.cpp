// The map world's per-frame costs on the real asset pack: the encounter scan with 200 marching armies,
// and one full render at 1280 x 800 with every city, 100 marching armies and the tiled map picture.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <random>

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
    static char name[] = "map_world_bench";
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
        game->setViewportSize({1280, 800});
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

void BM_EncounterScan200Armies(benchmark::State& st) {
    World w;
    if (!w.open(plainBundle()) || !w.addArmies(200)) {
        st.SkipWithError("the real asset pack is not available");
        return;
    }
    // Paused game time: markers stand still, the frame is the queue step and the all-pairs scan.
    w.clock->addPauseReason("bench");
    for (auto _ : st) w.game->update(1.0 / 60);
    st.counters["armies"] = static_cast<double>(w.world->armyComponents().size());
}
BENCHMARK(BM_EncounterScan200Armies)->Unit(benchmark::kMicrosecond);

void renderBench(benchmark::State& st, const QString& imagesRoot) {
    World w;
    if (!w.open(imagesRoot)) {
        st.SkipWithError("the real asset pack is not available");
        return;
    }
    // The busiest view: centred on the city with the most other cities in a 1280 x 800 view at the start zoom.
    const Vec2 half = Vec2{1280, 800} / CityMapGame::kStartZoom / 2;
    Vec2 centre;
    int best = -1;
    for (const auto& [idx, a] : w.state->cities) {
        const Vec2 pa = gridToWorld(a.x, a.y);
        int n = 0;
        for (const auto& [jdx, b] : w.state->cities) {
            const Vec2 pb = gridToWorld(b.x, b.y);
            n += std::abs(pb.x - pa.x) < half.x && std::abs(pb.y - pa.y) < half.y;
        }
        if (n > best) {
            best = n;
            centre = pa;
        }
    }
    if (!w.addArmies(100, centre)) {
        st.SkipWithError("armies could not be started");
        return;
    }
    w.game->centerOnWorld(centre.x, centre.y);
    w.game->update(0.5);  // armies walk a little: arrows and portraits in place
    QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
    auto frame = [&] {
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing, true);
        w.game->render(p);
    };
    frame();  // marker pictures built and the view's bands requested, as on the first frame on screen
    for (const auto& c : w.world->children())
        if (auto bg = std::dynamic_pointer_cast<MapBackgroundComponent>(c)) bg->waitForPendingTiles();
    for (int i = 0; i < 12; ++i) frame();  // a steady zoom: screen copies made a few per frame
    for (auto _ : st) frame();
    int citiesOnScreen = 0;
    const MapRect view = w.game->cameraWorldViewRect();
    for (const auto& m : w.world->cityComponents()) citiesOnScreen += view.contains(m->position()) ? 1 : 0;
    st.counters["citiesOnScreen"] = citiesOnScreen;
    st.counters["armies"] = static_cast<double>(w.world->armyComponents().size());
}

void BM_RenderFrame1280x800(benchmark::State& st) { renderBench(st, pictureBundle()); }
BENCHMARK(BM_RenderFrame1280x800)->Unit(benchmark::kMicrosecond);

void BM_RenderFrame1280x800PlainMap(benchmark::State& st) { renderBench(st, plainBundle()); }
BENCHMARK(BM_RenderFrame1280x800PlainMap)->Unit(benchmark::kMicrosecond);

// A view whose background is not decoded yet, until its tiles are on screen (3 bands for 12 tiles at zoom 1).
void BM_BackgroundColdView(benchmark::State& st) {
    ensureApp();
    async::ManualLoop loop;
    MapGame game(pictureBundle());
    game.setViewportSize({1280, 800});
    game.setCameraPosition({4000, 2500});
    QImage target(1280, 800, QImage::Format_RGB32);
    for (auto _ : st) {
        auto bg = std::make_shared<MapBackgroundComponent>();
        game.root().add(bg);
        loop.runUntilIdle();
        {
            QPainter p(&target);
            game.render(p);
        }
        bg->waitForPendingTiles();
        {
            QPainter p(&target);
            game.render(p);
        }
        st.counters["tiles"] = static_cast<double>(bg->decodedTileCount());
        bg->removeFromParent();
    }
}
BENCHMARK(BM_BackgroundColdView)->Unit(benchmark::kMillisecond);

}  // namespace
