#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "async/event_loop.hpp"
#include "async/scope.hpp"
#include "core/march_map_world.hpp"
#include "game/engine/map_game.hpp"
#include "game/worlds/city_map_world.hpp"
#include "utils/change_notifier.hpp"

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
    /// Factor of one zoom-button step.
    static constexpr double kZoomStep = 1.3;
    /// View pixels of wheel turn that zoom by the whole factor (with Control or Meta held).
    static constexpr double kWheelDivisor = 500;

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
    /// Calls `fn` synchronously after every raise of cameraVersion; returns an id for removal.
    uint64_t addCameraListener(std::function<void()> fn) { return m_cameraListeners.addListener(std::move(fn)); }
    void removeCameraListener(uint64_t id) { m_cameraListeners.removeListener(id); }

    /// Centres the camera on a grid point of the game data.
    void centerOnArmyPosition(int gridX, int gridY);
    /// One zoom step in or out about the view's top-left corner.
    void zoomIn();
    void zoomOut();
    /// A wheel turn of (dx, dy) view pixels with the pointer at `pointer`: zooms about the pointer while
    /// `zoomModifier` (Control or Meta) is held, else pans and reports a map drag.
    void handleWheel(Vec2 delta, Vec2 pointer, bool zoomModifier);
    /// A drag (one pointer, scale 1) or pinch (two pointers) with its focal point in view pixels and its
    /// scale factor since the gesture began.
    void handleScaleStart(Vec2 focalPoint);
    void handleScaleUpdate(Vec2 focalPoint, double scale);
    void handleScaleEnd();
    /// Whether a gesture is under way.
    bool isGestureActive() const { return m_scaleStartFocalPoint.has_value(); }
    /// Whether the next frames would differ from this one without input: markers walk, effects play,
    /// pictures are still being made or loaded.
    bool isAnimating() const;

    /// Centres the camera on a city's map point.
    void centerOnCity(const City& city);
    /// Centres the camera on a map point; nothing while the zoom or a view side is not positive.
    void centerOnWorld(double x, double y);

private:
    void centerOn(Vec2 point);
    void centerOnCapital();
    void clampCameraPosition();
    void notifyCameraChange();
    void setZoomClamped(double zoom);
    void handleCityTapped(const City& city);

    std::shared_ptr<GameState> m_gameState;
    std::shared_ptr<GameTimeService> m_timeService;
    std::shared_ptr<CityMapWorld> m_world;
    async::WallTime m_lastUpdateTime;
    async::WallTime m_lastRenderTime;
    int m_cameraVersion = 0;
    struct CameraListeners : ChangeNotifier {
        void notify() { notifyListeners(); }
    } m_cameraListeners;
    double m_scaleStartZoom = 1.0;
    std::optional<Vec2> m_scaleStartFocalPoint;
    std::optional<Vec2> m_scaleStartPosition;
    bool m_loadStarted = false;
    // Cleared on destruction; the load checks it after its wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
