#pragma once

#include <functional>
#include <memory>

#include "async/event_loop.hpp"
#include "async/scope.hpp"
#include "core/march_map_world.hpp"
#include "game/engine/map_game.hpp"
#include "game/worlds/city_map_world.hpp"

namespace th {

class GameState;
class GameTimeService;

/// The map view's game object: it makes and hosts the map world, owns the camera, reads the day clock
/// for the markers, and is the one object through which the rest of the system reaches the map.
/// The host assigns the callbacks right after construction; each is skipped while unset.
class CityMapGame : public MapGame, public MarchMapGame {
public:
    /// Zoom bounds and the zoom the map opens with.
    static constexpr double kMinZoom = 0.4;
    static constexpr double kMaxZoom = 1.0;
    static constexpr double kStartZoom = 1 / 1.3;

    /// `bundleRoot` is the folder that holds "assets/".
    CityMapGame(std::shared_ptr<GameState> gameState, std::shared_ptr<GameTimeService> timeService, QString bundleRoot);
    ~CityMapGame() override;

    std::function<void(const City&)> onCityTapped;
    std::function<void(const std::shared_ptr<ArmyComponent>&)> onArmyTapped;
    std::function<void(const std::shared_ptr<ArmyComponent>&, const std::shared_ptr<ArmyComponent>&)>
        onFieldBattleEncounter;
    std::function<void()> onGameReady;
    std::function<void()> onMapDrag;

    /// Makes the world, waits for its load (background, roads, cities), sets the start zoom, centres
    /// on the player's capital and calls onGameReady. Runs once; a failed world load fails it.
    async::Task<void> load();

    const std::shared_ptr<GameState>& gameState() const { return m_gameState; }
    const std::shared_ptr<GameTimeService>& timeService() const { return m_timeService; }
    /// The world; set at the start of load, so a caller may meet it partly loaded.
    const std::shared_ptr<CityMapWorld>& cityMapWorld() const { return m_world; }

    // MarchMapGame
    std::shared_ptr<MarchMapWorld> mapWorld() const override { return m_world; }
    MapRect cameraWorldViewRect() const override { return visibleMapRect(); }

    bool isGameTimePaused() const override;
    double gameTimeSpeed() const override;

    /// Stamps lastUpdateTime, then runs the frame.
    void update(double dt) override;
    /// Draws the frame, then stamps lastRenderTime.
    void render(QPainter& painter) override;
    async::WallTime lastUpdateTime() const { return m_lastUpdateTime; }
    async::WallTime lastRenderTime() const { return m_lastRenderTime; }
    /// Raised by one on every camera change.
    int cameraVersion() const { return m_cameraVersion; }

    /// Centres the camera on a city's map point.
    void centerOnCity(const City& city);
    /// Centres the camera on a map point; nothing while the zoom or a view side is not positive.
    void centerOnWorld(double x, double y);

private:
    void centerOn(Vec2 point);
    void centerOnCapital();
    void clampCameraPosition();
    void notifyCameraChange() { ++m_cameraVersion; }
    void handleCityTapped(const City& city);

    std::shared_ptr<GameState> m_gameState;
    std::shared_ptr<GameTimeService> m_timeService;
    std::shared_ptr<CityMapWorld> m_world;
    async::WallTime m_lastUpdateTime;
    async::WallTime m_lastRenderTime;
    int m_cameraVersion = 0;
    bool m_loadStarted = false;
    // Cleared on destruction; the load checks it after its wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
