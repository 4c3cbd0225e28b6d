#include "game/engine/map_game.hpp"

#include <QPainter>

#include <algorithm>

#include "models/map_geometry.hpp"

namespace th {

MapGame::MapGame(QString bundleRoot) : m_images(std::move(bundleRoot)), m_root(std::make_shared<Component>()) {
    m_root->becomeRoot(this);
}

MapGame::~MapGame() { m_root->detachGame(); }

std::optional<MapRect> MapGame::cameraRect() const {
    if (!(m_zoom > 0) || !(m_viewportSize.x > 0) || !(m_viewportSize.y > 0)) return std::nullopt;
    return MapRect{m_cameraPosition.x, m_cameraPosition.y, m_cameraPosition.x + m_viewportSize.x / m_zoom,
                   m_cameraPosition.y + m_viewportSize.y / m_zoom};
}

MapRect MapGame::visibleMapRect() const {
    const auto cam = cameraRect();
    if (!cam) return {};
    const MapRect r{std::max(cam->left, 0.0), std::max(cam->top, 0.0), std::min(cam->right, kMapWidth),
                    std::min(cam->bottom, kMapHeight)};
    return r.isEmpty() ? MapRect{} : r;
}

void MapGame::update(double dt) { m_root->updateTree(dt); }

bool MapGame::tryConsumeFrameWork() {
    // A time bound as well as a count: one unit can cost a few times another (a marker against a tile),
    // and a frame that rests after a zoom must not take much longer than the zooming frames before it.
    const auto now = std::chrono::steady_clock::now();
    const bool first = m_frameWorkLeft == kFrameWorkUnits;
    if (m_frameWorkLeft <= 0 ||
        (!first && std::chrono::duration<double, std::milli>(now - m_frameWorkStart).count() >= kFrameWorkMs)) {
        m_frameWorkDeferred = true;
        return false;
    }
    if (first) m_frameWorkStart = now;
    --m_frameWorkLeft;
    return true;
}

void MapGame::render(QPainter& painter) {
    ++m_frameNumber;
    m_frameWorkLeft = kFrameWorkUnits;
    m_frameWorkDeferred = false;
    m_zoomSteady = m_zoom == m_lastFrameZoom;
    m_lastFrameZoom = m_zoom;
    painter.save();
    painter.scale(m_zoom, m_zoom);
    painter.translate(-m_cameraPosition.x, -m_cameraPosition.y);
    m_root->renderTree(painter);
    painter.restore();
    m_pictureBudget.trim(m_frameNumber);
}

bool MapGame::tapAt(Vec2 viewPoint) {
    if (!(m_zoom > 0)) return false;
    return m_root->dispatchTap(m_cameraPosition + viewPoint / m_zoom);
}

bool isSquareVisible(const MapGame* game, Vec2 centre, double side) {
    if (!game || !(game->zoom() > 0)) return true;
    const Vec2 cam = game->cameraPosition();
    const Vec2 view = game->viewportSize() / game->zoom();
    const double h = side / 2;
    return centre.x - h < cam.x + view.x && centre.x + h > cam.x && centre.y - h < cam.y + view.y &&
           centre.y + h > cam.y;
}

}  // namespace th
