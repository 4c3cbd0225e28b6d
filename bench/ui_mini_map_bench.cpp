// The open mini-map's paint at its largest size (272 x 180) on the real ground picture with every city of
// the first chapter: a frame after a camera change (the ground and dots reused), and the one-time making of
// the ground-and-dots picture that a new size or a capture costs.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "models/map_geometry.hpp"
#include "screens/main_map/mini_map_overlay.hpp"
#include "support/map_world_fixture.hpp"

using namespace th;
using th::bench::World;

namespace {

struct MiniMapBench {
    World w;
    QImage ground;
    std::unique_ptr<main_map::MiniMapPainter> painter;

    bool open() {
        if (!w.open(bench::plainBundle(), {1920, 1080})) return false;
        ground = QImage(QString::fromStdString((std::filesystem::path(TH_ASSETS_DIR) / "images/map_bk_mini.png").string()));
        if (ground.isNull()) return false;
        ground = ground.convertToFormat(QImage::Format_RGB32);
        auto cities = std::make_shared<std::vector<City>>();
        for (const auto& [idx, c] : w.state->cities) cities->push_back(c);
        auto states = std::make_shared<std::vector<CityState>>();
        for (const auto& [idx, s] : w.state->cityStates) states->push_back(s);
        auto factions = std::make_shared<std::vector<Faction>>();
        for (const auto& [id, f] : w.state->factions) factions->push_back(f);
        // The bench's world owns the game; the painter only looks at it.
        std::shared_ptr<CityMapGame> game(w.game.get(), [](CityMapGame*) {});
        painter = std::make_unique<main_map::MiniMapPainter>(game, cities, states, factions, ground);
        return true;
    }
};

constexpr QSize kArea(272, 180);

void BM_MiniMapFrameAfterACameraChange(benchmark::State& st) {
    MiniMapBench b;
    if (!b.open()) return st.SkipWithError("the real asset pack is not available");
    QImage target(kArea, QImage::Format_ARGB32_Premultiplied);
    b.painter->prepare(kArea, 1.0);
    int i = 0;
    for (auto _ : st) {
        b.w.game->centerOnWorld(1000 + (i++ % 70) * 100, 3000);
        QPainter p(&target);
        b.painter->paint(p, QSizeF(kArea));
    }
    st.counters["ground_builds"] = b.painter->baseBuilds();
}
BENCHMARK(BM_MiniMapFrameAfterACameraChange)->Unit(benchmark::kMicrosecond);

void BM_MiniMapGroundAndDotsPicture(benchmark::State& st) {
    MiniMapBench b;
    if (!b.open()) return st.SkipWithError("the real asset pack is not available");
    int i = 0;
    for (auto _ : st) {
        // A size one pixel off each time, so every round makes the picture anew.
        b.painter->prepare(QSize(kArea.width() - (i++ % 2), kArea.height()), 1.0);
    }
}
BENCHMARK(BM_MiniMapGroundAndDotsPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
