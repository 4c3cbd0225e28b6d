/*
 * Draws the corner mini-map and runs its opening and closing. MiniMapOverlay keeps the inputs and
 * a MiniMapPainter that is rebuilt whenever the inputs or the background change. It owns a map
 * area and three buttons, plus a shadow widget it places in the parent. The painter caches the
 * ground and the city dots as one pixmap and draws the camera frame over it on each paint.
 * Openness, animated between 0 and 1, drives the box's size, corner radius, colour and shadow, and
 * relayout places every part from it; taps and drags on the area move the game camera, and the
 * game's camera listener asks for a repaint when the view moved.
 */
#include "screens/main_map/mini_map_overlay.hpp"
#include "app/frame_clock.hpp"

#include <QEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "app/app_platform.hpp"
#include "app/icons.hpp"
#include "game/city_map_game.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "models/map_geometry.hpp"
#include "widgets/entry_widgets.hpp"
#include "theme/style.hpp"
#include "utils/debug_console.hpp"

namespace th {

namespace {

const QColor kMapGround = QColor::fromRgba(0xFF1A120A);
const QColor kOpenBox = withOpacity(QColor::fromRgba(0xFF2C1810), 0.95);
const QColor kClosedBox = QColor::fromRgba(0xFF3A2419);
const QColor kFrameGold = QColor::fromRgba(0xFFFFD54F);
const QColor kDotOutline = QColor::fromRgba(0xCCFFFFFF);
const QColor kButtonBox = withOpacity(QColor::fromRgba(0xFF2C1810), 0.7);
const QColor kButtonIcon = QColor::fromRgba(0xFFD4A574);
// Radius in logical pixels of each city dot in the cached base.
constexpr double kDotRadius = 2;
constexpr double kBorderWidth = 1.5;
constexpr double kContentRadius = 10;
constexpr int kButtonSize = 28;
constexpr int kButtonIconSize = 18;
constexpr int kButtonGap = 4;
constexpr int kButtonInset = 8;
// The open content replaces the closed one only once the growing box can hold it.
constexpr int kOpenContentMinWidth = 160;
constexpr int kOpenContentMinHeight = 80;
// Room around the box for its shadow (blur plus offset at the open size).
constexpr int kShadowRoom = 26;

// Linear blend: t = 0 gives a, t = 1 gives b; e.g. lerp(22, 14, 0.5) is 18, the corner radius of a
// half-open box.
double lerp(double a, double b, double t) { return a + (b - a) * t; }
// Blends every channel, alpha included, in floating point, so a half-open box gets the midpoint
// colour.
QColor lerp(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF(), t)), float(lerp(a.greenF(), b.greenF(), t)),
                            float(lerp(a.blueF(), b.blueF(), t)), float(lerp(a.alphaF(), b.alphaF(), t)));
}

}  // namespace

namespace main_map {

// ---- MiniMapPainter ----

MiniMapPainter::MiniMapPainter(std::shared_ptr<CityMapGame> game, std::shared_ptr<const std::vector<City>> cities,
                               std::shared_ptr<const std::vector<CityState>> cityStates,
                               std::shared_ptr<const std::vector<Faction>> factions, QImage background)
    : m_game(std::move(game)),
      m_cities(std::move(cities)),
      m_cityStates(std::move(cityStates)),
      m_factions(std::move(factions)),
      m_background(std::move(background)) {
    // Indexes city states by city and factions by id, so each city's colour takes two lookups; the
    // maps hold pointers into the shared vectors and are used only inside this constructor.
    std::unordered_map<int, const CityState*> statesByCity;
    if (m_cityStates)
        for (const auto& s : *m_cityStates) statesByCity.emplace(s.cityIdx, &s);
    std::unordered_map<int, const Faction*> factionsById;
    if (m_factions)
        for (const auto& f : *m_factions) factionsById.emplace(f.id, &f);
    // Without cities there are no dots, but the other lists are still kept for shouldRepaint's
    // comparisons.
    if (!m_cities) return;
    m_dots.reserve(m_cities->size());
    for (const auto& city : *m_cities) {
        const Vec2 p = gridToWorld(city.x, city.y);
        QColor color = Qt::white;
        // A city stays white when it has no state, its state has no faction, or the faction id is
        // unknown.
        if (auto s = statesByCity.find(city.idx); s != statesByCity.end() && s->second->factionId)
            if (auto f = factionsById.find(*s->second->factionId); f != factionsById.end())
                color = QColor::fromRgba(f->second->color);
        // Each city is stored as a fraction of the world size, clamped to 0..1, so the dots fit
        // any box size; e.g. a city at world x = kMapWidth / 4 sits a quarter of the way across.
        m_dots.push_back({QPointF(std::clamp(p.x / kMapWidth, 0.0, 1.0), std::clamp(p.y / kMapHeight, 0.0, 1.0)),
                          color});
    }
}

// The map fills the whole given size from the origin; a negative size clamps to an empty
// rectangle.
QRectF MiniMapPainter::computeMapRect(QSizeF size) {
    return QRectF(0, 0, std::max(0.0, size.width()), std::max(0.0, size.height()));
}

MapRect MiniMapPainter::currentCamera() const { return m_game ? m_game->cameraWorldViewRect() : MapRect{}; }

// Compares the live camera with the one recorded by the last paint.
bool MiniMapPainter::cameraChanged() const { return !(currentCamera() == m_drawnCamera); }

// The lists are compared by pointer, not by contents, so fresh copies always count as a change;
// the background is compared by Qt cache key, and the camera against what the old painter last
// drew.
bool MiniMapPainter::shouldRepaint(const MiniMapPainter& old) const {
    return m_cities != old.m_cities || m_cityStates != old.m_cityStates || m_factions != old.m_factions ||
           m_background.cacheKey() != old.m_background.cacheKey() || !(currentCamera() == old.m_drawnCamera);
}

// The build counter always carries over; the pixmap carries over only when the dots and the
// background are equal, so a new painter with the same cities keeps the base instead of drawing it
// again.
void MiniMapPainter::adoptCache(const MiniMapPainter& old) {
    m_baseBuilds = old.m_baseBuilds;
    if (m_dots != old.m_dots || m_background.cacheKey() != old.m_background.cacheKey()) return;
    m_base = old.m_base;
    m_baseSize = old.m_baseSize;
}

// A base already built for this logical size and device pixel ratio is kept.
void MiniMapPainter::prepare(QSize size, double devicePixelRatio) {
    if (size.isEmpty()) return;
    if (!m_base.isNull() && m_baseSize == size && m_base.devicePixelRatio() == devicePixelRatio) return;
    // Rounds the device size up; e.g. 300 by 200 at ratio 1.5 gives 450 by 300, and a width of 301
    // gives 452.
    const QSize pixels(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)));
    QPixmap base(pixels);
    base.setDevicePixelRatio(devicePixelRatio);
    const QRectF rect = computeMapRect(QSizeF(size));
    {
        QPainter p(&base);
        if (m_background.isNull()) {
            // Until a background is loaded the base is plain ground colour; loadBackground later
            // brings the picture in through a new painter.
            p.fillRect(rect, kMapGround);
        } else {
            // Scaled once here, so no paint ever touches the full picture.
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels) / devicePixelRatio),
                        m_background.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        p.setRenderHint(QPainter::Antialiasing);
        // The outline is drawn first and the fill over it at the same radius, so only the outer
        // half of the 0.8-px pen shows around the faction colour.
        for (const Dot& dot : m_dots) {
            const QPointF c(rect.left() + dot.fraction.x() * rect.width(), rect.top() + dot.fraction.y() * rect.height());
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kDotOutline, 0.8));
            p.drawEllipse(c, kDotRadius, kDotRadius);
            p.setPen(Qt::NoPen);
            p.setBrush(dot.color);
            p.drawEllipse(c, kDotRadius, kDotRadius);
        }
    }
    m_base = base;
    m_baseSize = size;
    // Counts rebuilds; adoptCache carries the count across painters.
    ++m_baseBuilds;
}

void MiniMapPainter::paint(QPainter& painter, QSizeF size) {
    const QRectF rect = computeMapRect(size);
    // Records the camera even when nothing gets drawn, so cameraChanged compares against this
    // paint.
    m_drawnCamera = currentCamera();
    if (rect.isEmpty()) return;
    // Builds the base at the painted size if relayout has not prepared one yet.
    if (m_base.isNull()) prepare(size.toSize(), painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    if (!m_base.isNull()) {
        painter.save();
        // A size other than the prepared one only lasts while the box animates.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Stretches the cached base into rect without smoothing, which keeps the scaling cheap
        // while the box grows.
        painter.drawPixmap(rect, m_base, QRectF(m_base.rect()));
        painter.restore();
    }
    const MapRect& cam = m_drawnCamera;
    // An empty camera, as when there is no game, leaves the map without a frame.
    if (cam.isEmpty()) return;
    // The camera's world edges become fractions of the map, clamped, so a view that reaches past
    // the map gets a frame cut at the border; e.g. left = kMapWidth / 2 puts the frame's left edge
    // at mid-width.
    const double l = std::clamp(cam.left / kMapWidth, 0.0, 1.0);
    const double r = std::clamp(cam.right / kMapWidth, 0.0, 1.0);
    const double t = std::clamp(cam.top / kMapHeight, 0.0, 1.0);
    const double b = std::clamp(cam.bottom / kMapHeight, 0.0, 1.0);
    const QRectF frame(QPointF(rect.left() + l * rect.width(), rect.top() + t * rect.height()),
                       QPointF(rect.left() + r * rect.width(), rect.top() + b * rect.height()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A faint fill, then a 2-px white line under a 1.8-px line in kFrameGold, keeps the frame
    // visible on any ground.
    painter.fillRect(frame, withOpacity(kFrameGold, 0.12));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Qt::white, 0.8), 2));
    painter.drawRect(frame);
    painter.setPen(QPen(kFrameGold, 1.8));
    painter.drawRect(frame);
    painter.restore();
}

// ---- The overlay's parts ----

/// The open map: paints the overlay's painter and turns taps and drags into camera moves.
class MiniMapArea : public QWidget {
public:
    explicit MiniMapArea(MiniMapOverlay* overlay) : QWidget(overlay), m_overlay(overlay) {
        setObjectName("miniMapArea");
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Opacity comes from the overlay, so the area fades along with it; at zero nothing is
        // drawn.
        if (m_overlay->paintOpacity() <= 0) return;
        QPainter p(this);
        p.setOpacity(m_overlay->paintOpacity());
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kContentRadius, kContentRadius);
        // Clips to kContentRadius so the map's corners follow the inner rounded box.
        p.setClipPath(clip);
        p.fillRect(rect(), kMapGround);
        if (auto* painter = m_overlay->painter()) painter->paint(p, QSizeF(size()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
        // A press moves the camera at once; any button other than the left one goes on to QWidget.
        m_overlay->onMapGesture(e->position(), QSizeF(size()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Moves with the left button held keep recentring the camera, so a drag pulls the view
        // along.
        if (!(e->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(e);
        m_overlay->onMapGesture(e->position(), QSizeF(size()));
    }

private:
    // A plain pointer is enough here, because the area is the overlay's child and is deleted with
    // it.
    MiniMapOverlay* m_overlay;
};

/// A small square button over the open map: an icon in gold on a dark translucent box.
class MiniMapButton : public QPushButton {
public:
    MiniMapButton(const char* icon, const char* name, MiniMapOverlay* overlay)
        : QPushButton(overlay), m_icon(QString::fromLatin1(icon)), m_overlay(overlay) {
        setObjectName(name);
        setFixedSize(kButtonSize, kButtonSize);
        setCursor(Qt::PointingHandCursor);
        // Takes no focus, so a click does not pull keyboard focus away from the map.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_overlay->paintOpacity() <= 0) return;
        QPainter p(this);
        p.setOpacity(m_overlay->paintOpacity());
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half of the 0.5-px pen, so the border stays inside the button.
        const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        p.setPen(QPen(C::cardBorder, 0.5));
        p.setBrush(kButtonBox);
        p.drawRoundedRect(r, 6, 6);
        if (isDown() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 240, 200, isDown() ? 50 : 25));
            p.drawRoundedRect(r, 6, 6);
        }
        Icons::paint(p, r, m_icon, kButtonIcon, kButtonIconSize);
    }

private:
    QString m_icon;
    MiniMapOverlay* m_overlay;
};

/// The box's drop shadow, beside the box under it so that it takes no input.
class MiniMapShadow : public QWidget {
public:
    // Parented to the overlay's parent, not to the overlay, so it can reach beyond the box and sit
    // beneath it; it reads the overlay only through a QPointer.
    MiniMapShadow(MiniMapOverlay* overlay, QWidget* parent) : QWidget(parent), m_overlay(overlay) {
        setObjectName("miniMapShadow");
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    /// Follows the box: its rectangle in the parent, how open it is.
    void follow(const QRect& box, double openness, double radius) {
        m_openness = openness;
        m_radius = radius;
        // Grows the box by kShadowRoom on each side, leaving 26 px for the blur and the offset.
        setGeometry(box.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_overlay || m_overlay->paintOpacity() <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Offset and blur grow with openness: 4 and 8 px when closed, 8 and 18 px when open.
        const double dy = lerp(4, 8, m_openness);
        const double blur = lerp(8, 18, m_openness);
        // Shrinks back to the box's own rectangle and moves it down by dy.
        const QRectF box = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom + dy, -kShadowRoom, -kShadowRoom + dy);
        // Rings of falling strength stand in for a blur: a few fills, no picture to keep.
        constexpr int kRings = 6;
        const double total = 0.3 * m_overlay->paintOpacity();
        for (int i = 0; i < kRings; ++i) {
            // Ring i spreads blur/2 × (1 − i/6); with a blur of 18 the rings spread 9, 7.5, 6,
            // 4.5, 3 and 1.5 px, and their equal alphas stack up toward the middle.
            const double spread = blur / 2 * (1 - double(i) / kRings);
            p.setBrush(withOpacity(Qt::black, total / kRings));
            p.drawRoundedRect(box.adjusted(-spread, -spread, spread, spread), m_radius + spread, m_radius + spread);
        }
    }

private:
    QPointer<MiniMapOverlay> m_overlay;
    double m_openness = 0;
    double m_radius = 22;
};

}  // namespace main_map

// ---- MiniMapOverlay ----

QSizeF MiniMapOverlay::openSizeFor(double screenWidth) {
    // A third of the screen width, clamped to the UIConfig range, with the height taken from the
    // map's aspect plus 5 px; e.g. a 900-px screen gives a width of 297 before clamping.
    const double w = std::clamp(screenWidth * 0.33, UIConfig::overlayMinWidth, UIConfig::overlayMaxWidth);
    return {w, w * kMapHeight / kMapWidth + 5};
}

MiniMapOverlay::MiniMapOverlay(Inputs inputs, QWidget* parent) : QWidget(parent), m_inputs(std::move(inputs)) {
    setObjectName("miniMap");
    setCursor(Qt::PointingHandCursor);
    m_icon = entry::assetPixmap("assets/images/icon_map.png");
    m_area = new main_map::MiniMapArea(this);
    m_zoomIn = new main_map::MiniMapButton("add", "miniMapZoomIn", this);
    m_zoomOut = new main_map::MiniMapButton("remove", "miniMapZoomOut", this);
    m_close = new main_map::MiniMapButton("keyboard_arrow_down", "miniMapClose", this);
    connect(m_zoomIn, &QPushButton::clicked, this, [this] {
        if (auto game = m_inputs.game) game->zoomIn();
    });
    connect(m_zoomOut, &QPushButton::clicked, this, [this] {
        if (auto game = m_inputs.game) game->zoomOut();
    });
    connect(m_close, &QPushButton::clicked, this, [this] { setExpanded(false); });
    // Without a parent there is no shadow and no resize watch, and relayout returns early.
    if (parent) {
        m_shadow = new main_map::MiniMapShadow(this, parent);
        // Stacked under the overlay, so the shadow never covers the box.
        m_shadow->stackUnder(this);
        // Watches the parent's resizes so the box stays in the bottom-left corner.
        parent->installEventFilter(this);
    }
    listenTo(m_inputs.game);
    // A forced open skips the animation, so the box starts at full size.
    if (m_inputs.forceExpanded) {
        m_expanded = true;
        m_openness = 1;
    }
    // The hidden state is applied without a fade, since nothing has been shown yet to fade from.
    applyHidden(m_inputs.hidden, false);
    rebuildPainter();
    retranslate();
    relayout();
    QPointer<MiniMapOverlay> self(this);
    // Reads the background on a zero timeout after construction, so building the screen does not
    // wait on the file; the QPointer drops the call if the overlay is deleted first, and the
    // destructor cancels the timer.
    m_loadTimer = async::setTimeout(0, [self] {
        if (self) self->loadBackground();
    });
}

MiniMapOverlay::~MiniMapOverlay() {
    m_loadTimer.cancel();
    // Removes the camera listener while the game still exists.
    listenTo(nullptr);
    // The shadow belongs to the parent, so the overlay deletes it itself.
    delete m_shadow;
}

QWidget* MiniMapOverlay::mapArea() const { return m_area; }
QWidget* MiniMapOverlay::zoomInButton() const { return m_zoomIn; }
QWidget* MiniMapOverlay::zoomOutButton() const { return m_zoomOut; }
QWidget* MiniMapOverlay::closeButton() const { return m_close; }

void MiniMapOverlay::listenTo(const std::shared_ptr<CityMapGame>& game) {
    auto old = m_listenedGame.lock();
    // Already listening to this same game means nothing to do; a null game registers nothing.
    if (old == game && (m_cameraListener != 0 || !game)) return;
    if (old && m_cameraListener) old->removeCameraListener(m_cameraListener);
    m_cameraListener = 0;
    m_listenedGame = game;
    if (!game) return;
    QPointer<MiniMapOverlay> self(this);
    m_cameraListener = game->addCameraListener([self] {
        if (self) self->onCameraChange();
    });
}

void MiniMapOverlay::setInputs(Inputs inputs) {
    // Keeps the old inputs so the changes can be compared.
    const Inputs old = std::exchange(m_inputs, std::move(inputs));
    if (old.game != m_inputs.game) listenTo(m_inputs.game);
    if (old.hidden != m_inputs.hidden) applyHidden(m_inputs.hidden, true);
    rebuildPainter();
    // A step that forces the box open opens it; when hiding ends and no step forces it open, the
    // box closes.
    if (m_inputs.forceExpanded && !m_expanded) setExpanded(true);
    if (old.hidden && !m_inputs.hidden && !m_inputs.forceExpanded) setExpanded(false);
}

void MiniMapOverlay::setExpanded(bool open) {
    // Asking for the current state does nothing, so a running animation is not restarted.
    if (open == m_expanded) return;
    m_expanded = open;
    startResize();
    relayout();  // closing shows the closed content at once
    // A hidden overlay skips the repaint request.
    if (open && !m_inputs.hidden) bumpRepaint();
}

bool MiniMapOverlay::showsOpenContent() const {
    // The open content waits until the box reaches 160 by 80, so an opening box shows the icon
    // first and the map once it fits.
    return m_expanded && width() >= kOpenContentMinWidth && height() >= kOpenContentMinHeight;
}

void MiniMapOverlay::onCameraChange() {
    // A closed or hidden mini-map ignores camera moves.
    if (!m_expanded || m_inputs.hidden) return;
    bumpRepaint();
}

void MiniMapOverlay::bumpRepaint() {
    ++m_repaintTick;
    // Only a camera that moved since the last paint needs the map drawn again.
    if (m_painter && m_painter->cameraChanged()) m_area->update();
}

void MiniMapOverlay::applyHidden(bool hidden, bool animate) {
    // A hidden overlay lets clicks through to the map below at once, even while it is still fading
    // out.
    setAttribute(Qt::WA_TransparentForMouseEvents, hidden);
    // The fade starts from the current opacity, so turning back in the middle of a fade does not
    // jump.
    const double from = m_opacity;
    const double to = hidden ? 0 : 1;
    auto apply = [this](double opacity) {
        m_opacity = opacity;
        update();
        m_area->update();
        for (QWidget* b : {static_cast<QWidget*>(m_zoomIn), static_cast<QWidget*>(m_zoomOut),
                           static_cast<QWidget*>(m_close)})
            b->update();
        if (m_shadow) m_shadow->update();
    };
    if (!animate) {
        m_fade.stop();
        apply(to);
        return;
    }
    // Each step blends from the opacity at the start toward the target.
    m_fade.start(kFadeMs, Curve::linear, [apply, from, to](double v) { apply(lerp(from, to, v)); });
}

void MiniMapOverlay::rebuildPainter() {
    auto fresh = std::make_unique<main_map::MiniMapPainter>(m_inputs.game, m_inputs.cities, m_inputs.cityStates,
                                                            m_inputs.factions, m_background);
    // The first painter always repaints; later ones repaint only when shouldRepaint finds a
    // change.
    const bool repaint = !m_painter || fresh->shouldRepaint(*m_painter);
    // Takes over the old cache before the old painter is dropped.
    if (m_painter) fresh->adoptCache(*m_painter);
    m_painter = std::move(fresh);
    // relayout runs before the repaint, so the new painter gets its base prepared at the settled
    // size.
    relayout();
    if (repaint) m_area->update();
}

void MiniMapOverlay::startResize() {
    const double from = m_openness;
    const double to = m_expanded ? 1 : 0;
    // Starts from the present openness, so closing during an opening turns back from where the box
    // is; easeOutCubic makes the size move fast at first and then settle.
    m_resize.start(kResizeMs, Curve::linear, [this, from, to](double v) {
        m_openness = lerp(from, to, easeOutCubic(v));
        relayout();
    });
}

QSizeF MiniMapOverlay::boxSize() const {
    const QSizeF open = openSizeFor(parentWidget() ? parentWidget()->width() : 0);
    // Blends from a kClosedSize square to the open size; e.g. at openness 0.5 each side is halfway
    // between the two.
    return {lerp(kClosedSize, open.width(), m_openness), lerp(kClosedSize, open.height(), m_openness)};
}

void MiniMapOverlay::relayout() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    const QSizeF box = boxSize();
    const int w = qRound(box.width());
    const int h = qRound(box.height());
    // Anchored kMargin from the parent's left and bottom edges, so the box grows up and to the
    // right.
    const QRect geometry(int(kMargin), parent->height() - int(kMargin) - h, w, h);
    setGeometry(geometry);
    // Corners shrink from 22 to 14 px as the box opens.
    const double radius = lerp(22, 14, m_openness);
    if (m_shadow) m_shadow->follow(geometry, m_openness, radius);

    const bool open = showsOpenContent();
    m_area->setVisible(open);
    m_zoomIn->setVisible(open);
    m_zoomOut->setVisible(open);
    m_close->setVisible(open);
    if (open) {
        const int inset = int(kContentInset);
        // The area fills the box minus kContentInset on each side.
        const QRect area(inset, inset, w - 2 * inset, h - 2 * inset);
        m_area->setGeometry(area);
        const int top = area.top() + kButtonInset;
        m_zoomIn->move(area.left() + kButtonInset, top);
        m_zoomOut->move(area.left() + kButtonInset + kButtonSize + kButtonGap, top);
        // area.right() + 1 is the exclusive right edge, so the close button sits kButtonInset from
        // it.
        m_close->move(area.right() + 1 - kButtonInset - kButtonSize, top);
        // Raised above the area so the buttons get the clicks.
        m_zoomIn->raise();
        m_zoomOut->raise();
        m_close->raise();
    }
    // The ground and dots are drawn once for the size the open map settles at, when first needed.
    if (m_painter && m_expanded) {
        const QSizeF open = openSizeFor(parent->width());
        // Prepares the base at the final open size even during the animation, so it is drawn once
        // and not at every step of the growth.
        const QSize settled(qRound(open.width()) - 2 * int(kContentInset), qRound(open.height()) - 2 * int(kContentInset));
        m_painter->prepare(settled, devicePixelRatioF());
    }
    update();
}

void MiniMapOverlay::raiseLayer() {
    // The shadow first and then the box, so the box ends up on top.
    if (m_shadow) m_shadow->raise();
    raise();
}

void MiniMapOverlay::onMapGesture(QPointF point, QSizeF size) {
    const QRectF rect = main_map::MiniMapPainter::computeMapRect(size);
    // Half-open bounds: a point on the right or bottom edge counts as outside.
    const bool inside = point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
                        point.y() < rect.bottom();
    if (!inside) return;
    const double fx = std::clamp((point.x() - rect.left()) / rect.width(), 0.0, 1.0);
    const double fy = std::clamp((point.y() - rect.top()) / rect.height(), 0.0, 1.0);
    // The fractions scale back to world units; e.g. a press at the area's centre centres the
    // camera on the middle of the map.
    if (auto game = m_inputs.game) game->centerOnWorld(fx * kMapWidth, fy * kMapHeight);
    auto onDrag = m_inputs.onMapDrag;  // it may rebuild the overlay
    if (onDrag) onDrag();
}

void MiniMapOverlay::paintEvent(QPaintEvent*) {
    if (m_opacity <= 0) return;
    QPainter p(this);
    p.setOpacity(m_opacity);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double radius = lerp(22, 14, m_openness);
    const QRectF box = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2);
    p.setPen(QPen(C::dateBorder, kBorderWidth));
    p.setBrush(lerp(kClosedBox, kOpenBox, m_openness));
    p.drawRoundedRect(box, radius, radius);
    // Once the open content shows, the area covers the middle and no icon is drawn; without an
    // icon asset only the box is drawn.
    if (showsOpenContent() || m_icon.isNull()) return;
    // A 40-px icon centred in the box.
    const QRectF icon(QPointF(width() / 2.0 - 20, height() / 2.0 - 20), QSizeF(40, 40));
    p.drawPixmap(icon, m_icon, QRectF(m_icon.rect()));
}

void MiniMapOverlay::mousePressEvent(QMouseEvent* e) {
    // A press counts toward a tap only while the closed content shows; any other press goes on to
    // QWidget.
    m_pressed = e->button() == Qt::LeftButton && !showsOpenContent();
    if (!m_pressed) QWidget::mousePressEvent(e);
}

void MiniMapOverlay::mouseReleaseEvent(QMouseEvent* e) {
    // A tap needs a left-button press and a left-button release, with the release inside the box.
    const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    if (tap && !m_expanded) setExpanded(true);
}

void MiniMapOverlay::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    // The base handler still runs afterward, so ordinary change handling is kept.
    QWidget::changeEvent(e);
}

bool MiniMapOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Returns the base result, so the parent's resize goes on as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, event);
}

void MiniMapOverlay::retranslate() {
    const auto& texts = t().miniMap;
    m_zoomIn->setToolTip(entry::qs(texts.zoomIn));
    m_zoomOut->setToolTip(entry::qs(texts.zoomOut));
    m_close->setToolTip(entry::qs(texts.close));
}

void MiniMapOverlay::loadBackground() {
    const auto file = AppPlatform::dataDir() / kBackgroundAsset;
    QImageReader reader(QString::fromStdString(file.string()));
    QImage image = reader.read();
    if (image.isNull()) {
        // A failed read keeps the plain ground and prints the reader's error.
        debugPrint("小地图背景图加载失败: " + reader.errorString().toStdString());
        return;
    }
    // Converted to RGB32 before it becomes a painter input; its new cache key makes shouldRepaint
    // see a change.
    m_background = image.convertToFormat(QImage::Format_RGB32);
    rebuildPainter();
}

}  // namespace th
