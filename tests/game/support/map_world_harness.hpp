#pragma once

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "async/manual_loop.hpp"
#include "game/city_map_game.hpp"
#include "game/support/gui_app.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "services/game_time_service.hpp"

namespace th::test {

/// Distance from p to the nearest segment of a polyline (to its point when it has only one).
inline double distanceToLine(Vec2 p, const std::vector<Vec2>& line) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec2 a = line[i];
        const Vec2 ab = line[i + 1] - a;
        const double len2 = ab.x * ab.x + ab.y * ab.y;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0, 1.0) : 0;
        best = std::min(best, p.distanceTo(a + ab * t));
    }
    if (line.size() == 1) best = p.distanceTo(line[0]);
    return best;
}

/// A map game on a manual loop: frames and virtual wall-clock time advance together.
class MapWorldHarness {
public:
    /// `bundleRoot` holds "assets/" (roads.json under the pack folder, pictures under images/).
    MapWorldHarness(std::shared_ptr<GameState> state, const std::filesystem::path& bundleRoot) : m_state(std::move(state)) {
        ensureGuiApp();
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(bundleRoot));
        m_clock = std::make_shared<GameTimeService>(GameDate{std::chrono::year{184} / 1 / 1});
        m_game = std::make_unique<CityMapGame>(m_state, m_clock, QString::fromStdString(bundleRoot.string()));
        m_game->setViewportSize({1280, 800});
    }
    ~MapWorldHarness() {
        m_game.reset();
        loop.runUntilIdle();
    }

    /// Loads the map; true when the load finished without error.
    bool load() {
        auto t = m_game->load();
        loop.runUntilIdle();
        if (!t.isDone() || t.hasError()) return false;
        world = m_game->cityMapWorld();
        return true;
    }

    /// One frame of dt seconds: wall time moves, the scene updates, the queued work runs.
    void frame(double dt) {
        loop.advance(static_cast<int64_t>(std::llround(dt * 1000)));
        m_game->update(dt);
        loop.runUntilIdle();
    }
    /// Frames of dt seconds until `seconds` have passed.
    void run(double seconds, double dt = 1.0 / 60) {
        for (double t = 0; t < seconds - 1e-9; t += dt) frame(dt);
    }

    /// The finished value of a task after the loop has gone idle.
    template <class T>
    T settle(async::Task<T> task) {
        loop.runUntilIdle();
        return task.result();
    }

    /// Destroys the map game (the screen closed); the harness's frames must not run after this.
    void destroyGame() { m_game.reset(); }

    GameState& state() { return *m_state; }
    const std::shared_ptr<GameState>& statePtr() { return m_state; }
    GameTimeService& clock() { return *m_clock; }
    CityMapGame& game() { return *m_game; }

    async::ManualLoop loop;
    std::shared_ptr<CityMapWorld> world;

private:
    std::shared_ptr<GameState> m_state;
    std::shared_ptr<GameTimeService> m_clock;
    std::unique_ptr<CityMapGame> m_game;
};

/// Writes a road list as "roads.json" of a bundle folder.
inline void writeRoads(const std::filesystem::path& bundleRoot, const std::vector<Road>& roads) {
    const auto dir = bundleRoot / std::string(DataService::dataFolder);
    std::filesystem::create_directories(dir);
    Json list = Json::array();
    for (const auto& r : roads) list.push_back(r.toJson());
    std::ofstream(dir / "roads.json") << list.dump(2);
}

}  // namespace th::test
