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
#include "support/map_world_fixture.hpp"
#include "utils/app_logger.hpp"

using namespace th;
using th::bench::ensureApp;
using th::bench::World;
using th::bench::pictureBundle;
using th::bench::plainBundle;

namespace {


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
        async::detach(game.root().add(bg));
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
