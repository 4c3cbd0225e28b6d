#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/frame_clock.hpp"
#include "async/event_loop.hpp"
#include "core/march_map_world.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/faction.hpp"

namespace th {

class CityMapGame;

namespace main_map {

/// Draws the open mini-map: the ground picture, a dot per city in its owner's colour and the camera's
/// visible area as a gold frame. Ground and dots are drawn once into a picture of the area's size and
/// reused, so a camera change only redraws the frame.
class MiniMapPainter {
public:
    /// One city's dot: its place as fractions of the map and its owner's colour.
    struct Dot {
        QPointF fraction;
        QColor color;
        bool operator==(const Dot&) const = default;
    };

    MiniMapPainter(std::shared_ptr<CityMapGame> game, std::shared_ptr<const std::vector<City>> cities,
                   std::shared_ptr<const std::vector<CityState>> cityStates,
                   std::shared_ptr<const std::vector<Faction>> factions, QImage background);

    /// The rectangle the map fills in an area of `size`.
    static QRectF computeMapRect(QSizeF size);

    /// Draws onto `painter` over (0, 0, size).
    void paint(QPainter& painter, QSizeF size);
    /// Makes the ground-and-dots picture for an area of `size` ahead of the first paint at that size;
    /// paints at other sizes (while the box animates) stretch it.
    void prepare(QSize size, double devicePixelRatio);
    /// Whether this painter, replacing `old`, would draw something else: other lists or another picture,
    /// or a camera that moved since `old` last drew.
    bool shouldRepaint(const MiniMapPainter& old) const;
    /// Whether the camera's visible rectangle differs from the one drawn last.
    bool cameraChanged() const;
    /// Keeps `old`'s ground-and-dots picture when it shows the same ground and dots.
    void adoptCache(const MiniMapPainter& old);

    const std::vector<Dot>& dots() const { return m_dots; }
    bool hasBackground() const { return !m_background.isNull(); }
    /// The camera rectangle of the last paint (empty before the first).
    const MapRect& drawnCameraRect() const { return m_drawnCamera; }
    /// Times the ground-and-dots picture was made.
    int baseBuilds() const { return m_baseBuilds; }

private:
    MapRect currentCamera() const;

    std::shared_ptr<CityMapGame> m_game;
    std::shared_ptr<const std::vector<City>> m_cities;
    std::shared_ptr<const std::vector<CityState>> m_cityStates;
    std::shared_ptr<const std::vector<Faction>> m_factions;
    QImage m_background;
    std::vector<Dot> m_dots;
    QPixmap m_base;
    QSize m_baseSize;
    MapRect m_drawnCamera;
    int m_baseBuilds = 0;
};

class MiniMapArea;
class MiniMapButton;
class MiniMapShadow;

}  // namespace main_map

/// The collapsible overview map in the bottom-left corner of the main map screen. Closed it is a round
/// map button; open it shows the whole map with the cities in their owners' colours and the camera's
/// area as a gold frame, with zoom and close buttons. A tap or drag on the open map centres the main
/// camera on the touched point. It places itself 16 from its parent's left and bottom edges.
class MiniMapOverlay : public QWidget {
public:
    /// What the screen hands over at each of its builds; the lists are the screen's fresh copies.
    struct Inputs {
        std::shared_ptr<CityMapGame> game;
        std::shared_ptr<const std::vector<City>> cities;
        std::shared_ptr<const std::vector<CityState>> cityStates;
        std::shared_ptr<const std::vector<Faction>> factions;
        /// Fully transparent and deaf to pointer input.
        bool hidden = false;
        /// Must be open.
        bool forceExpanded = false;
        /// Run after every tap or drag on the map.
        std::function<void()> onMapDrag;
    };

    static constexpr double kClosedSize = 44;
    static constexpr double kMargin = 16;
    /// The box's border plus the inset of the open content.
    static constexpr double kContentInset = 4;
    static constexpr int64_t kResizeMs = 220;
    static constexpr int64_t kFadeMs = 180;
    static constexpr const char* kBackgroundAsset = "assets/images/map_bk_mini.png";

    /// The open box on a screen `screenWidth` wide: a third of it within the overlay bounds, with the
    /// map's aspect ratio plus 5 in height.
    static QSizeF openSizeFor(double screenWidth);

    MiniMapOverlay(Inputs inputs, QWidget* parent);
    ~MiniMapOverlay() override;

    /// New inputs from a rebuild of the screen.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }

    bool isExpanded() const { return m_expanded; }
    /// Opens or closes the box (animated).
    void setExpanded(bool open);
    /// Whether the open content (map and buttons) is shown: open, and the box big enough for it.
    bool showsOpenContent() const;
    /// Raised on every repaint request of the open map.
    int repaintTick() const { return m_repaintTick; }
    /// Whether the ground picture has been loaded.
    bool hasBackground() const { return !m_background.isNull(); }
    main_map::MiniMapPainter* painter() const { return m_painter.get(); }
    QWidget* mapArea() const;
    QWidget* zoomInButton() const;
    QWidget* zoomOutButton() const;
    QWidget* closeButton() const;
    /// Puts the shadow and the box above the layers below them, the shadow right under the box.
    void raiseLayer();

    /// The opacity the box and its content are drawn with now.
    double paintOpacity() const { return m_opacity; }
    /// A tap or drag at `point` of a map area of `size`.
    void onMapGesture(QPointF point, QSizeF size);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listenTo(const std::shared_ptr<CityMapGame>& game);
    void onCameraChange();
    void bumpRepaint();
    void applyHidden(bool hidden, bool animate);
    void rebuildPainter();
    void startResize();
    void relayout();
    void retranslate();
    void loadBackground();
    QSizeF boxSize() const;

    Inputs m_inputs;
    bool m_expanded = false;
    int m_repaintTick = 0;
    QImage m_background;
    std::unique_ptr<main_map::MiniMapPainter> m_painter;
    std::weak_ptr<CityMapGame> m_listenedGame;
    uint64_t m_cameraListener = 0;
    // 0 closed .. 1 open, as the box's size and decoration stand now.
    double m_openness = 0;
    double m_opacity = 1;
    Animation m_resize;
    Animation m_fade;
    bool m_pressed = false;
    main_map::MiniMapArea* m_area = nullptr;
    main_map::MiniMapButton* m_zoomIn = nullptr;
    main_map::MiniMapButton* m_zoomOut = nullptr;
    main_map::MiniMapButton* m_close = nullptr;
    QPointer<main_map::MiniMapShadow> m_shadow;
    QPixmap m_icon;
    async::Timer m_loadTimer;
};

}  // namespace th
