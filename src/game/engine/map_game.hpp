#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/march_map_world.hpp"
#include "game/engine/component.hpp"
#include "game/engine/image_cache.hpp"
#include "game/engine/picture_budget.hpp"
#include "utils/change_notifier.hpp"
#include "utils/vec2.hpp"

class QPainter;

namespace th {

/// The 2D game object under the map view: the scene's root, a camera whose position is the map point
/// at the view's top-left corner and whose zoom is view pixels per map pixel, the view size, and the
/// image cache. Frames are explicit: the host calls update(dt) and render(painter).
class MapGame {
public:
    explicit MapGame(QString bundleRoot);
    virtual ~MapGame();
    MapGame(const MapGame&) = delete;
    MapGame& operator=(const MapGame&) = delete;

    Component& root() { return *m_root; }
    ImageCache& images() { return m_images; }
    /// The bound on the pictures that markers keep to draw faster; trimmed after every frame.
    PictureBudget& pictureBudget() { return m_pictureBudget; }
    /// Bytes of kept marker pictures allowed by default.
    static constexpr std::size_t kPictureBudgetBytes = std::size_t{48} << 20;
    /// Frames drawn so far; the one being drawn during render.
    std::uint64_t frameNumber() const { return m_frameNumber; }

    Vec2 cameraPosition() const { return m_cameraPosition; }
    void setCameraPosition(Vec2 p) { m_cameraPosition = p; }
    double zoom() const { return m_zoom; }
    void setZoom(double zoom) { m_zoom = zoom; }
    /// The view's size in view (logical) pixels; (0, 0) until the view is laid out.
    Vec2 viewportSize() const { return m_viewportSize; }
    void setViewportSize(Vec2 size) { m_viewportSize = size; }
    /// Pixels per logical pixel of the view, as the host reports it (1 by default).
    double devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(double ratio) { m_devicePixelRatio = ratio; }

    /// The camera's rectangle in map pixels (position, view size / zoom), not clipped to the map;
    /// none while the zoom or a view side is not positive.
    std::optional<MapRect> cameraRect() const;
    /// The camera's rectangle clipped to the map frame (0, 0, 9150, 5975); the empty rectangle at
    /// (0, 0) while the zoom or a view side is not positive or the camera looks past the map.
    MapRect visibleMapRect() const;

    /// One frame of the scene with the elapsed seconds.
    virtual void update(double dt);
    /// Draws the scene onto a painter in view pixels.
    virtual void render(QPainter& painter);
    /// Offers a tap at a view point to the scene, topmost component first; true when one took it.
    bool tapAt(Vec2 viewPoint);

    /// Takes one unit of the optional drawing work allowed per frame (making a picture that only speeds
    /// up later frames); false once this frame's units are used up.
    bool tryConsumeFrameWork();
    /// Work that may wait for whatever frames come: run after the frame's drawing with the units the
    /// drawing left, and dropped when none are left (it is asked for again by a later frame); it never
    /// asks for another frame.
    void addSpareFrameWork(std::function<void()> work);
    /// Whether the last frame had optional work left over (the next frame would draw more).
    bool frameWorkDeferred() const { return m_frameWorkDeferred; }
    /// Whether the zoom of the frame being drawn is the one the frame before had.
    bool isZoomSteady() const { return m_zoomSteady; }
    /// Units of optional work each frame allows.
    static constexpr int kFrameWorkUnits = 3;

    /// Something in the scene changed outside the frames (a marker added, removed or restyled): a view
    /// that stopped drawing because nothing moved draws again. Listeners are called synchronously.
    void sceneChanged() { m_sceneListeners.notify(); }
    uint64_t addSceneListener(std::function<void()> fn) { return m_sceneListeners.addListener(std::move(fn)); }
    void removeSceneListener(uint64_t id) { m_sceneListeners.removeListener(id); }

    /// Whether game time stands still (markers read it every frame).
    virtual bool isGameTimePaused() const { return false; }
    /// The day clock's speed factor.
    virtual double gameTimeSpeed() const { return 1.0; }

private:
    ImageCache m_images;
    PictureBudget m_pictureBudget{kPictureBudgetBytes};
    std::shared_ptr<Component> m_root;
    Vec2 m_cameraPosition;
    double m_zoom = 1.0;
    Vec2 m_viewportSize;
    double m_devicePixelRatio = 1.0;
    std::uint64_t m_frameNumber = 0;
    int m_frameWorkLeft = kFrameWorkUnits;
    bool m_frameWorkDeferred = false;
    double m_lastFrameZoom = 0;
    std::vector<std::function<void()>> m_spareWork;
    bool m_zoomSteady = false;
    struct SceneListeners : ChangeNotifier {
        void notify() { notifyListeners(); }
    } m_sceneListeners;
};

/// True when the square of side `side` centred on `centre` overlaps the game's camera rectangle with
/// positive area; true as well when there is no game or its zoom cannot be divided by.
bool isSquareVisible(const MapGame* game, Vec2 centre, double side);

}  // namespace th
