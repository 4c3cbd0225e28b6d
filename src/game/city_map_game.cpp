/*
 * Hosts the city map: holds the game state and time service, builds one CityMapWorld on load and
 * routes its taps and field-battle encounters to host callbacks read at call time. Every camera
 * move (centring, zoom buttons, wheel, pinch) goes through setZoom and setCameraPosition, then
 * clampCameraPosition keeps the view inside the map, then notifyCameraChange bumps a version and
 * tells listeners. isAnimating reports whether another frame is needed.
 */
#include "game/city_map_game.hpp"

#include <algorithm>
#include <stdexcept>

#include "game/components/battle_effect_component.hpp"
#include "game/components/map_background_component.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "services/game_time_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

CityMapGame::CityMapGame(std::shared_ptr<GameState> gameState, std::shared_ptr<GameTimeService> timeService,
                         QString bundleRoot)
    : MapGame(std::move(bundleRoot)),
      m_gameState(std::move(gameState)),
      m_timeService(std::move(timeService)),
      m_lastUpdateTime(async::wallNow()),
      m_lastRenderTime(m_lastUpdateTime) {
    // Only the state is required; a null time service reads as running at speed 1.0.
    if (!m_gameState) throw std::invalid_argument("CityMapGame needs a game state");
}

CityMapGame::~CityMapGame() {
    *m_alive = false;
    // The world may outlive the game in a caller's hands (or in its own unfinished load); it must not keep
    // running against it, nor load its markers against it.
    if (m_world) {
        m_world->removeFromParent();
        m_world->detachGame();
    }
}

async::Task<void> CityMapGame::load() {
    // load runs once: a second call returns at once, even while the first still awaits the world.
    if (m_loadStarted) co_return;
    m_loadStarted = true;
    // The game may be destroyed while its world loads (a screen closed on its load time-out).
    const async::AliveToken alive(m_alive);
    // The callbacks read the fields at call time, so the host may assign them after load starts.
    m_world = std::make_shared<CityMapWorld>(
        m_gameState,
        [this](const std::shared_ptr<ArmyComponent>& marker) {
            if (onArmyTapped) onArmyTapped(marker);
        },
        [this](const City& city) { handleCityTapped(city); },
        [this](const std::shared_ptr<ArmyComponent>& a, const std::shared_ptr<ArmyComponent>& b) {
            if (onFieldBattleEncounter) onFieldBattleEncounter(a, b);
        });
    co_await root().add(m_world);
    // The await may outlast the game; the token reads the flag the destructor clears, so nothing
    // after it touches this once the game is gone.
    if (!alive.alive()) co_return;
    setZoom(kStartZoom);
    centerOnCapital();
    if (onGameReady) onGameReady();
}

bool CityMapGame::isGameTimePaused() const { return m_timeService && m_timeService->isPaused(); }

double CityMapGame::gameTimeSpeed() const { return m_timeService ? m_timeService->speed() : 1.0; }

void CityMapGame::update(double dt) {
    m_lastUpdateTime = async::wallNow();
    MapGame::update(dt);
}

void CityMapGame::render(QPainter& painter) {
    MapGame::render(painter);
    m_lastRenderTime = async::wallNow();
}

void CityMapGame::clampCameraPosition() {
    const Vec2 view = viewportSize();
    const double z = zoom();
    // Largest camera coordinate that still fills the view: an 800-wide view at zoom 2 spans 400
    // world units, so maxX is kMapWidth minus 400; a view wider than the map clamps it to 0,
    // pinning the camera to the left edge.
    const double maxX = std::clamp(kMapWidth - view.x / z, 0.0, kMapWidth);
    const double maxY = std::clamp(kMapHeight - view.y / z, 0.0, kMapHeight);
    const Vec2 p = cameraPosition();
    setCameraPosition({std::clamp(p.x, 0.0, maxX), std::clamp(p.y, 0.0, maxY)});
}

void CityMapGame::centerOn(Vec2 point) {
    const Vec2 view = viewportSize();
    // The camera position is the view's top-left corner: an 800 by 600 view at zoom 2 shows 400 by
    // 300, so centring on (1000, 500) puts the camera at (800, 350) before clamping.
    setCameraPosition(point - Vec2{view.x / zoom() / 2, view.y / zoom() / 2});
    clampCameraPosition();
    notifyCameraChange();
}

void CityMapGame::notifyCameraChange() {
    // The version changes with every camera move, so a listener can tell whether the camera moved
    // since it last looked.
    ++m_cameraVersion;
    m_cameraListeners.notify();
}

void CityMapGame::setZoomClamped(double z) { setZoom(std::clamp(z, kMinZoom, kMaxZoom)); }

void CityMapGame::centerOnArmyPosition(int gridX, int gridY) { centerOn(gridToWorld(gridX, gridY)); }

void CityMapGame::zoomIn() {
    setZoomClamped(zoom() * kZoomStep);
    clampCameraPosition();
    notifyCameraChange();
}

void CityMapGame::zoomOut() {
    setZoomClamped(zoom() / kZoomStep);
    clampCameraPosition();
    notifyCameraChange();
}

void CityMapGame::handleWheel(Vec2 delta, Vec2 pointer, bool zoomModifier) {
    // A zero or NaN zoom would make the divisions below meaningless, so the wheel is ignored then.
    if (!(zoom() > 0)) return;
    if (zoomModifier) {
        // Zooming about the pointer: the world point under it is taken before and after the zoom
        // change and the camera shifts by the difference, so that point stays put; a positive
        // delta.y lowers the zoom.
        const Vec2 before = cameraPosition() + pointer / zoom();
        setZoomClamped(zoom() * (1 - delta.y / kWheelDivisor));
        const Vec2 after = cameraPosition() + pointer / zoom();
        setCameraPosition(cameraPosition() - (after - before));
        clampCameraPosition();
        notifyCameraChange();
        return;
    }
    setCameraPosition(cameraPosition() + delta / zoom());
    clampCameraPosition();
    notifyCameraChange();
    if (onMapDrag) onMapDrag();
}

void CityMapGame::handleScaleStart(Vec2 focalPoint) {
    m_scaleStartZoom = zoom();
    m_scaleStartFocalPoint = focalPoint;
    m_scaleStartPosition = cameraPosition();
}

void CityMapGame::handleScaleUpdate(Vec2 focalPoint, double scale) {
    // Updates outside a gesture do nothing, since handleScaleEnd resets the start point and
    // position.
    if (!m_scaleStartFocalPoint || !m_scaleStartPosition || !(m_scaleStartZoom > 0)) return;
    const double z = std::clamp(m_scaleStartZoom * scale, kMinZoom, kMaxZoom);
    // The map point that was under the focal point when the gesture began stays under it.
    const Vec2 anchor = *m_scaleStartPosition + *m_scaleStartFocalPoint / m_scaleStartZoom;
    setZoom(z);
    setCameraPosition(anchor - focalPoint / z);
    clampCameraPosition();
    notifyCameraChange();
    if (onMapDrag) onMapDrag();
}

void CityMapGame::handleScaleEnd() {
    m_scaleStartFocalPoint.reset();
    m_scaleStartPosition.reset();
}

bool CityMapGame::isAnimating() const {
    if (frameWorkDeferred()) return true;
    // Until the world is mounted, a frame is wanted only once load has begun.
    if (!m_world || !m_world->isMounted()) return m_loadStarted;
    if (!m_world->pendingMarches().empty() && !isGameTimePaused()) return true;
    for (const auto& child : m_world->children()) {
        if (!child->isLoaded()) return true;
        if (dynamic_cast<const BattleEffectComponent*>(child.get())) return true;
        if (const auto* bg = dynamic_cast<const MapBackgroundComponent*>(child.get()); bg && bg->hasPendingTiles())
            return true;
    }
    // While time is paused, moving armies alone do not keep frames coming.
    if (isGameTimePaused()) return false;
    for (const auto& army : m_world->armyComponents())
        if (!army->arrived()) return true;
    return false;
}

void CityMapGame::centerOnCity(const City& city) { centerOn(gridToWorld(city.x, city.y)); }

void CityMapGame::centerOnWorld(double x, double y) {
    const Vec2 view = viewportSize();
    if (!(zoom() > 0) || !(view.x > 0) || !(view.y > 0)) return;
    centerOn({x, y});
}

void CityMapGame::centerOnCapital() {
    const auto faction = m_gameState->selectedFaction();
    if (!faction || faction->capital.empty() || m_gameState->cities.empty()) return;
    // When no city bears the capital's simplified name, the first city in the map's order is
    // centred on.
    const City* chosen = &m_gameState->cities.begin()->second;
    for (const auto& [idx, city] : m_gameState->cities) {
        if (city.nameSimp == faction->capital) {
            chosen = &city;
            break;
        }
    }
    centerOnCity(*chosen);
}

void CityMapGame::handleCityTapped(const City& city) {
    logger().d("点击城池: " + city.nameSimp);
    if (onCityTapped) onCityTapped(city);
}

}  // namespace th
