/*
 * Drives the frames of one map view. update walks the scene tree; render draws it under the camera
 * transform and then spends leftover work units on queued spare work; tapAt maps a view point into
 * map pixels before dispatching it. Each render resets the frame's work budget and its zoom
 * steadiness, and trims the picture budget last, after the frame's drawing has reported its
 * pictures.
 */
#include "game/engine/map_game.hpp"

#include <QPainter>

#include <algorithm>

#include "models/map_geometry.hpp"

namespace th {

MapGame::MapGame(QString bundleRoot) : m_images(std::move(bundleRoot)), m_root(std::make_shared<Component>()) {
    m_root->becomeRoot(this);
}

// Clears the game pointer through the whole tree, since components may outlive this object.
MapGame::~MapGame() { m_root->detachGame(); }

std::optional<MapRect> MapGame::cameraRect() const {
    // The checks are written as !(x > 0) so NaN is refused as well. Example: camera (100, 200),
    // view (800, 600) and zoom 2 give (100, 200, 500, 500).
    if (!(m_zoom > 0) || !(m_viewportSize.x > 0) || !(m_viewportSize.y > 0)) return std::nullopt;
    return MapRect{m_cameraPosition.x, m_cameraPosition.y, m_cameraPosition.x + m_viewportSize.x / m_zoom,
                   m_cameraPosition.y + m_viewportSize.y / m_zoom};
}

MapRect MapGame::visibleMapRect() const {
    const auto cam = cameraRect();
    if (!cam) return {};
    const MapRect r{std::max(cam->left, 0.0), std::max(cam->top, 0.0), std::min(cam->right, kMapWidth),
                    std::min(cam->bottom, kMapHeight)};
    // Clipping to the map frame can leave nothing when the camera looks past the map; that case
    // becomes the empty rectangle at (0, 0).
    return r.isEmpty() ? MapRect{} : r;
}

void MapGame::update(double dt) { m_root->updateTree(dt); }

void MapGame::addSpareFrameWork(std::function<void()> work) { m_spareWork.push_back(std::move(work)); }

bool MapGame::tryConsumeFrameWork() {
    if (m_frameWorkLeft <= 0) {
        m_frameWorkDeferred = true;
        return false;
    }
    --m_frameWorkLeft;
    return true;
}

void MapGame::render(QPainter& painter) {
    ++m_frameNumber;
    m_frameWorkLeft = kFrameWorkUnits;
    m_frameWorkDeferred = false;
    // Compared with the zoom of the previous frame before that value is overwritten.
    m_zoomSteady = m_zoom == m_lastFrameZoom;
    m_lastFrameZoom = m_zoom;
    painter.save();
    painter.scale(m_zoom, m_zoom);
    painter.translate(-m_cameraPosition.x, -m_cameraPosition.y);
    m_root->renderTree(painter);
    painter.restore();
    // The queue is taken before any work runs, so work that queues more lands in a later frame.
    auto spare = std::move(m_spareWork);
    m_spareWork.clear();
    const bool deferred = m_frameWorkDeferred;
    for (auto& work : spare) {
        if (!tryConsumeFrameWork()) break;
        work();
    }
    // Running out of units during spare work does not count as deferred, because spare work never
    // asks for another frame.
    m_frameWorkDeferred = deferred;
    m_pictureBudget.trim(m_frameNumber);
}

bool MapGame::tapAt(Vec2 viewPoint) {
    if (!(m_zoom > 0)) return false;
    // Example: view point (400, 300), zoom 2 and camera (100, 200) give map point (300, 350).
    return m_root->dispatchTap(m_cameraPosition + viewPoint / m_zoom);
}

bool isSquareVisible(const MapGame* game, Vec2 centre, double side) {
    if (!game || !(game->zoom() > 0)) return true;
    const Vec2 cam = game->cameraPosition();
    const Vec2 view = game->viewportSize() / game->zoom();
    const double h = side / 2;
    // The comparisons are strict: a square that only touches the camera's edge is not visible.
    return centre.x - h < cam.x + view.x && centre.x + h > cam.x && centre.y - h < cam.y + view.y &&
           centre.y + h > cam.y;
}

}  // namespace th
