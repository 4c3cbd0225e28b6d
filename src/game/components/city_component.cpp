/*
 * Draws the map marker of one city and keeps pictures of it so that most frames only copy pixels.
 * The constructor and onLoad set the position, colours, sprite flags and cache scale.
 * updateCachedData turns the city state and game state into the shown label, flag count, troop
 * total and faction colour, and flags a redraw only when one of them changed. render then chooses
 * one of three paths: the march-selection look drawn every frame, the cached picture (rebuilt on
 * demand, optionally copied at the screen's scale), or, off screen, dropping the screen copy and
 * scheduling spare-time rebuilds. Every picture kept is reported to the game's picture budget,
 * which may call dropPictures, and onRemove withdraws the marker from it.
 */
#include "game/components/city_component.hpp"
#include "game/engine/color.hpp"

#include <QFont>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "game/engine/first_character.hpp"
#include "game/engine/map_game.hpp"
#include "game/engine/text_shadow.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"

namespace th {

namespace {

const QColor kNoFactionFill = QColor::fromRgba(0xFF757575);
const QColor kWall = QColor::fromRgba(0xFFBDBDBD);
const QColor kWallOutline = QColor::fromRgba(0xFF616161);
const QColor kTower = QColor::fromRgba(0xFF757575);
const QColor kGate = QColor::fromRgba(0xFF654321);
const QColor kPlank = QColor::fromRgba(0xFF4E342E);
const QColor kBlack87 = QColor::fromRgba(0xDD000000);
const QColor kPole = QColor::fromRgba(0xFF616161);
const QColor kNoFactionPennant = QColor::fromRgba(0xFFF44336);
const QColor kBadgeGreen = QColor::fromRgba(0xFF388E3C);
const QColor kBadgeOrange = QColor::fromRgba(0xFFF57C00);
const QColor kBadgeRed = QColor::fromRgba(0xFFD32F2F);
const QColor kUnreachable = QColor::fromRgba(0xFF9E9E9E);
const QColor kReachable = QColor::fromRgba(0xFF4CAF50);
const QColor kGlow = QColor::fromRgba(0xFF69F0AE);
// File names looked up in the game's image store; a failed load leaves the drawn castle or gate in
// use for the rest of the process.
const QString kCitySpriteName = QStringLiteral("city.png");
const QString kCheckpointSpriteName = QStringLiteral("guanka.png");

using game::withOpacity;

// The two process-wide marker pictures; each is tried once per process.
struct Sprites {
    // Set before the load is tried, so a missing picture is not asked for again by later markers;
    // resetSpritesForTests clears them.
    bool cityTried = false;
    bool checkpointTried = false;
    std::optional<QImage> city;
    std::optional<QImage> checkpoint;
};
// Function-local static built on first call and shared by every marker in the process.
Sprites& sprites() {
    static Sprites s;
    return s;
}

// Gives nothing when there is no game yet or when the load throws a std::exception; that failure
// is remembered through the tried flags, not retried.
std::optional<QImage> tryLoadSprite(MapGame* game, const QString& name) {
    if (!game) return std::nullopt;
    try {
        return game->images().load(name);
    } catch (const std::exception&) {
        return std::nullopt;  // the drawn form stands in for good
    }
}

// Callers pass 600 for the label and 700 for the flag count and badge.
QFont markerFont(int weight) {
    QFont f;
    f.setPixelSize(15);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// The label gets both shadows; the excess-flag text and the badge get only the strong one, and
// contentBounds must name the same sets so the cache box covers them.
const TextShadow kStrongShadow{withOpacity(Qt::black, 0.8), {0, 0}, 2};
const TextShadow kSoftShadow{withOpacity(Qt::black, 0.6), {0.5, 0.5}, 0};

// The blurred glow ring of reachable cities, made once per castle side at twice the logical size.
const QImage& glowRing(double side) {
    // Keyed by the side in hundredths, so 112.5 and 112.504 share one picture (key 11250).
    static QMap<int, QImage> cache;
    const int key = static_cast<int>(std::lround(side * 100));
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    constexpr double kScale = 2;
    // For side 90: radius 98, extent 98 + 3 + 9 = 110, so the picture is 440 × 440 pixels at scale
    // 2.
    const double radius = side + 8;
    const double extent = radius + 3 + 9;  // stroke half-width and three sigmas of blur
    QImage img(static_cast<int>(std::ceil(2 * extent * kScale)), static_cast<int>(std::ceil(2 * extent * kScale)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(kScale, kScale);
        p.translate(extent, extent);
        p.setPen(QPen(withOpacity(kGlow, 0.3), 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), radius, radius);
    }
    // The blur sigma is given in picture pixels, 3 logical pixels × the scale of 2.
    return *cache.insert(key, blurImage(img, 3 * kScale));
}

}  // namespace

CityComponent::CityComponent(City city, std::optional<CityState> cityState, std::optional<Faction> faction,
                             std::shared_ptr<const GameState> gameState, std::function<void()> onTap)
    : m_city(std::move(city)),
      m_cityState(std::move(cityState)),
      m_faction(std::move(faction)),
      m_gameState(std::move(gameState)),
      m_onTap(std::move(onTap)) {
    // The marker's point is the city's grid cell in world coordinates; the anchor puts the local
    // origin there, which every draw routine relies on.
    setPosition(gridToWorld(m_city.x, m_city.y));
    setAnchor(Anchor::center);
    setPriority(kPriority);
    // Without a faction the court and roofs use the neutral grey.
    m_fillColor = m_faction ? QColor::fromRgba(m_faction->color) : kNoFactionFill;
}

double CityComponent::baseSize() const {
    // Type 4, the pass, falls under the default, so its castleSide is 90.
    switch (m_city.cityType) {
        case 1: return 45;
        case 2: return 52;
        default: return 36;
    }
}

// The largest box the look may use; for a medium city (side 112.5) that is 425 × 325, and for a
// pass (side 90) 380 × 315.
double CityComponent::cacheWidth() const { return 200 + 2 * castleSide(); }
double CityComponent::cacheHeight() const { return 2 * castleSide() + (isPass() ? 135 : 100); }

void CityComponent::resetSpritesForTests() { sprites() = Sprites{}; }

async::Task<void> CityComponent::onLoad() {
    Sprites& s = sprites();
    if (!s.cityTried) {
        s.cityTried = true;
        s.city = tryLoadSprite(game(), kCitySpriteName);
    }
    // The per-marker flags let drawBody skip a sprite even though the process-wide one exists, for
    // instance after resetSpritesForTests.
    m_hasCitySprite = s.city.has_value();
    if (!s.checkpointTried) {
        s.checkpointTried = true;
        s.checkpoint = tryLoadSprite(game(), kCheckpointSpriteName);
    }
    m_hasCheckpointSprite = s.checkpoint.has_value();
    m_fillColor = m_faction ? QColor::fromRgba(m_faction->color) : kNoFactionFill;
    m_rotation = 0;
    // Without a game the scale defaults to 2; NaN or infinite ratios also give 2, and others are
    // clamped, so 1.5 becomes 2 and 5 becomes 4.
    const double ratio = game() ? game()->devicePixelRatio() : 2.0;
    m_cacheScale = std::isfinite(ratio) ? std::clamp(ratio, 2.0, 4.0) : 2.0;
    // The shown data is computed here before the first draw; m_needsRedraw is set regardless of
    // whether it changed.
    updateCachedData();
    m_needsRedraw = true;
    co_return;
}

void CityComponent::onRemove() {
    m_cachedImage = QImage();
    m_screenImage = QImage();
    m_screenScale = 0;
    // Leaves no entry in the budget pointing at a removed marker.
    if (MapGame* g = game()) g->pictureBudget().forget(this);
}

// Called by the picture budget; m_needsRedraw stays as it was, but a null cached picture alone
// makes render and prepareOffScreen rebuild it.
void CityComponent::dropPictures() {
    m_cachedImage = QImage();
    m_screenImage = QImage();
    m_screenScale = 0;
}

std::size_t CityComponent::pictureBytes() const {
    return static_cast<std::size_t>(m_cachedImage.sizeInBytes()) + static_cast<std::size_t>(m_screenImage.sizeInBytes());
}

void CityComponent::reportPictures(std::uint64_t frame) {
    MapGame* g = game();
    if (!g) return;
    // shared_from_this needs the marker to be owned by a shared_ptr; the budget receives the total
    // of both pictures with the frame they were last drawn in.
    g->pictureBudget().use(std::static_pointer_cast<CityComponent>(shared_from_this()), pictureBytes(), frame);
}

bool CityComponent::updateCachedData() {
    // The label is the faction's first character when officers are stationed and the faction is
    // known, the city name when only an owner is known, and empty for an unowned city.
    const bool hasOfficers = m_cityState && !m_cityState->officers.empty();
    const bool hasOwner = m_faction.has_value() || (m_cityState && m_cityState->factionId.has_value());
    QString label;
    if (hasOfficers && m_faction)
        label = firstCharacter(QString::fromStdString(m_faction->displayName()));
    else if (hasOwner)
        label = QString::fromStdString(m_city.displayName());

    int flags = 0;
    int troops = 0;
    if (m_cityState && m_gameState) {
        // Officer ids whose state is missing are skipped rather than treated as errors.
        for (int id : m_cityState->officers) {
            auto it = m_gameState->officerStates.find(id);
            if (it == m_gameState->officerStates.end()) continue;
            const OfficerState& st = it->second;
            // Officers listed here but without an army or standing in another city add neither a
            // flag nor troops.
            if (!st.army || st.cityIdx != m_city.idx) continue;
            ++flags;
            troops += st.army->totalTroops();
        }
    }
    std::optional<QColor> color;
    if (m_faction) color = QColor::fromRgba(m_faction->color);

    // Returns false when nothing shown changed, so callers skip the costly rebuild; the colour is
    // compared too, so a faction recolour alone still forces one.
    if (label == m_labelText && flags == m_flagCount && troops == m_garrisonTroops && color == m_factionColor)
        return false;
    m_labelText = label;
    m_flagCount = flags;
    m_garrisonTroops = troops;
    m_factionColor = color;
    return true;
}

void CityComponent::updateCityState(const CityState& state, std::shared_ptr<const GameState> gameState) {
    m_cityState = state;
    // A null game state keeps the previous one instead of clearing it.
    if (gameState) m_gameState = std::move(gameState);
    if (state.factionId && m_gameState) {
        auto it = m_gameState->factions.find(*state.factionId);
        // The faction is replaced only when the game state knows the id and it differs from the
        // held one, so an unknown id keeps the old owner.
        if (it != m_gameState->factions.end() && (!m_faction || !(*m_faction == it->second))) {
            m_faction = it->second;
            m_fillColor = QColor::fromRgba(m_faction->color);
        }
    }
    if (updateCachedData()) m_needsRedraw = true;
}

void CityComponent::relabel() {
    if (updateCachedData()) m_needsRedraw = true;
}

QString CityComponent::formatNumber(int n) {
    // Values strictly between -1000 and 1000 are printed whole.
    if (n < 1000 && n > -1000) return QString::number(n);
    const bool negative = n < 0;
    // Widened before llabs so INT_MIN does not overflow.
    const long long a = std::llabs(static_cast<long long>(n));
    QString out;
    if (a < 10000) {
        // Rounds to tenths: 1234 gives (1234 + 50) / 100 = 12, shown as "1.2K"; 9960 gives 100,
        // shown as "10.0K".
        const long long tenths = (a + 50) / 100;
        out = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10) + u'K';
    } else {
        // 12500 gives (12500 + 500) / 1000 = 13, shown as "13K"; -1500 gives "-1.5K".
        out = QString::number((a + 500) / 1000) + u'K';
    }
    return negative ? u'-' + out : out;
}

bool CityComponent::containsLocalPoint(Vec2 p) const {
    // The tap area is the castle square even for a pass: side 90 gives ±45 around the city point.
    const double h = castleSide() / 2;
    return std::abs(p.x) <= h && std::abs(p.y) <= h;
}

bool CityComponent::onTapDown() {
    if (m_onTap) m_onTap();
    // The tap is always reported as handled, whether or not a callback was given.
    return true;
}

void CityComponent::render(QPainter& painter) {
    // The visibility square is twice the look's reach; base 36 gives a square of side 394.4.
    if (!isSquareVisible(game(), position(), 2 * (baseSize() * 2.7 + 100))) {
        // The screen copy is cheap to make again; only markers on screen keep one.
        if (!m_screenImage.isNull()) {
            m_screenImage = QImage();
            m_screenScale = 0;
            // Reported again so the budget sees the smaller byte count.
            reportPictures(m_lastDrawnFrame);
        }
        prepareOffScreen();
        return;
    }
    m_lastDrawnFrame = game() ? game()->frameNumber() : 0;
    // The march look pulses with wall time, so it is drawn directly each frame and never cached.
    if (m_isMarchMode) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        drawMarchOverlay(painter);
        drawContent(painter);
        return;
    }
    // A rebuild happens after a change of shown data or after the budget dropped the picture.
    if (m_needsRedraw || m_cachedImage.isNull()) {
        rebuildCache();
        m_needsRedraw = false;
    }
    // Picture allocation failed; nothing is drawn this frame.
    if (m_cachedImage.isNull()) return;
    drawCachedImage(painter);
    reportPictures(m_lastDrawnFrame);
}

void CityComponent::prepareOffScreen() {
    // The view at the smallest zoom the map allows, around the current view's centre.
    constexpr double kSmallestZoom = 0.4;
    MapGame* g = game();
    // Only while the zoom holds still, outside march mode, and when the picture is actually stale
    // or missing; the zoom test also rejects zero and NaN before dividing by it.
    if (!g || m_isMarchMode || !(m_needsRedraw || m_cachedImage.isNull()) || !g->isZoomSteady() || !(g->zoom() > 0))
        return;
    const Vec2 view = g->viewportSize();
    // The camera position is the view's top-left in world units, so half the viewport divided by
    // the zoom reaches the centre.
    const Vec2 centre = g->cameraPosition() + view / (2 * g->zoom());
    // With the margin that the on-screen test gives a marker.
    const double margin = baseSize() * 2.7 + 100;
    // With a 1000 × 800 viewport the reach is 1250 × 1000 world units plus the margin on each side
    // of the centre.
    const Vec2 reach = view / (2 * kSmallestZoom) + Vec2{margin, margin};
    const Vec2 p = position();
    if (std::abs(p.x - centre.x) > reach.x || std::abs(p.y - centre.y) > reach.y) return;
    // Pictures made ahead must never push the budget into dropping, or they would be made over and over.
    PictureBudget& budget = g->pictureBudget();
    // Stops at half the budget's maximum.
    if (budget.bytes() > budget.maxBytes() / 2) return;
    // Spare work: after what the frame draws, and it never keeps the full frame rate going.
    g->addSpareFrameWork([weak = std::weak_ptr<CityComponent>(std::static_pointer_cast<CityComponent>(shared_from_this()))] {
        const auto self = weak.lock();
        // Checked again because a normal draw may have rebuilt the picture before the spare work
        // ran.
        if (!self || !self->game() || !(self->m_needsRedraw || self->m_cachedImage.isNull())) return;
        self->rebuildCache();
        self->m_needsRedraw = false;
        self->m_lastDrawnFrame = self->game()->frameNumber();
        self->reportPictures(self->m_lastDrawnFrame);
    });
}

void CityComponent::drawCachedImage(QPainter& painter) {
    const QTransform& t = painter.transform();
    // Only a pure, positive, uniform scale can be drawn pixel for pixel; rotation, shear or
    // mirroring fall back to the scaled cached picture.
    const bool plainScale = t.type() <= QTransform::TxScale && t.m11() > 0 && t.m11() == t.m22();
    const double scale = t.m11();
    const QPointF topLeft = m_cacheRect.topLeft();
    // The screen copy is made only when the scale equals the previous frame's, so each zooming
    // frame does not make one, and only when the game still grants frame work.
    if (plainScale && (m_screenImage.isNull() || m_screenScale != scale) && scale == m_lastScale &&
        game() && game()->tryConsumeFrameWork()) {
        // Drawn afresh at the screen's scale rather than shrunk from the cached picture: shrinking thins
        // the label's strokes and washes out its shadow.
        QImage copy(std::max(1, static_cast<int>(std::ceil(m_cacheRect.width() * scale))),
                    std::max(1, static_cast<int>(std::ceil(m_cacheRect.height() * scale))),
                    QImage::Format_ARGB32_Premultiplied);
        if (!copy.isNull()) {
            copy.fill(Qt::transparent);
            {
                QPainter p(&copy);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setRenderHint(QPainter::TextAntialiasing, true);
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                p.scale(scale, scale);
                p.translate(-m_cacheRect.left(), -m_cacheRect.top());
                drawContent(p);
            }
            m_screenImage = std::move(copy);
            m_screenScale = scale;
        }
    }
    // Updated after the test above, so the first frame at a new scale draws scaled and the second
    // may make the copy.
    m_lastScale = scale;
    painter.save();
    if (plainScale && !m_screenImage.isNull() && m_screenScale == scale) {
        const QPointF device = t.map(topLeft);
        painter.resetTransform();
        // The device position is rounded to whole pixels so the copy is drawn 1:1 without
        // resampling.
        painter.drawImage(QPointF(std::round(device.x()), std::round(device.y())), m_screenImage);
    } else {
        // Smoothing without edge antialiasing: the two together make Qt draw a scaled picture far slower.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The cached picture holds m_cacheScale pixels per logical pixel, so the painter is scaled
        // down by that much and the position scaled up to match.
        painter.scale(1 / m_cacheScale, 1 / m_cacheScale);
        painter.drawImage(topLeft * m_cacheScale, m_cachedImage);
    }
    painter.restore();
}

void CityComponent::rebuildCache() {
    // Only the part of the cache box that the look draws on is kept, on whole pixels of the cache scale.
    const double s = m_cacheScale;
    const QRectF content = contentBounds();
    // Snapped outward to whole cache pixels: at scale 2 a left edge of -45.3 becomes floor(-90.6)
    // / 2 = -45.5.
    const QRectF area(QPointF(std::floor(content.left() * s) / s, std::floor(content.top() * s) / s),
                      QPointF(std::ceil(content.right() * s) / s, std::ceil(content.bottom() * s) / s));
    QImage image(std::max(1, static_cast<int>(std::lround(area.width() * s))),
                 std::max(1, static_cast<int>(std::lround(area.height() * s))), QImage::Format_ARGB32_Premultiplied);
    // Allocation failure leaves no pictures, so render draws nothing until the next attempt.
    if (image.isNull()) {
        m_cachedImage = QImage();
        m_screenImage = QImage();
        return;
    }
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.scale(s, s);
        p.translate(-area.left(), -area.top());
        drawContent(p);
    }
    m_cachedImage = std::move(image);
    m_cacheRect = area;
    // The screen copy showed the old look, so it is discarded and the scale reset to force a fresh
    // one.
    m_screenImage = QImage();
    m_screenScale = 0;
}

QRectF CityComponent::labelBox() const {
    QRectF box = textBox(markerFont(600), m_labelText, {0, 0});
    // A pass puts its label below the gate, whose drawn bottom is at 16.875.
    if (isPass()) box.moveTop(21.875);
    return box;
}

QRectF CityComponent::excessFlagsBox() const {
    const double S = castleSide();
    const int maxFlags = isPass() ? 1 : kMaxCastleFlags;
    // Shows only the flags beyond the limit: a castle with 6 flags shows "+2".
    return textBox(markerFont(700), u'+' + QString::number(m_flagCount - maxFlags), {S / 2 + 30, -S / 2 - 20});
}

QRectF CityComponent::badgeBox() const {
    const double S = castleSide();
    const QFont font = markerFont(700);
    // Centred on the badge's middle at S / 2 + 40, matching drawTroopBadge.
    return textBox({{QStringLiteral("\u2694\uFE0F"), emojiFont(font)}, {formatNumber(m_garrisonTroops), font}},
                   {S / 2 + 40, 0});
}

QRectF CityComponent::contentBounds() const {
    const double S = castleSide();
    QRectF r;
    if (m_city.cityType >= 0 && m_city.cityType <= 3) {
        // The wall with its outline, the roofs above it and the gate planks below it.
        r = QRectF(QPointF(-S / 2 - 0.6, -0.55 * S), QPointF(S / 2 + 0.6, 0.59 * S + 0.3));
        if (m_rotation != 0) {
            // A rotated castle may turn any corner anywhere, so the bound becomes the square
            // around the circle through the farthest corner.
            const double radius = std::hypot(r.right(), std::max(-r.top(), r.bottom()));
            r = QRectF(-radius, -radius, 2 * radius, 2 * radius);
        }
    } else if (isPass()) {
        // The 60 × 33.75 gate plus half its 2-pixel outline on each side.
        r = QRectF(-31, -17.875, 62, 35.75);
    }
    if (!m_labelText.isEmpty()) r = r.united(shadowedTextBounds(labelBox(), {kStrongShadow, kSoftShadow}));
    const int maxFlags = isPass() ? 1 : kMaxCastleFlags;
    const int shown = std::min(m_flagCount, maxFlags);
    const QPointF feet[4] = {{0, -S / 2 + 25}, {S / 2 - 3.75, 0}, {0, S / 2}, {-S / 2 + 3.75, 0}};
    for (int i = 0; i < shown; ++i)
        r = r.united(QRectF(QPointF(feet[i].x() - 1.875, feet[i].y() - 35.25),
                            QPointF(feet[i].x() + 22.125, feet[i].y())));
    if (m_flagCount > maxFlags) r = r.united(shadowedTextBounds(excessFlagsBox(), {kStrongShadow}));
    if (m_garrisonTroops > 0) {
        // The badge's rounded box, 70 × 25 centred at S / 2 + 40.
        r = r.united(QRectF(S / 2 + 5, -12.5, 70, 25));
        r = r.united(shadowedTextBounds(badgeBox(), {kStrongShadow}));
    }
    // A pixel for antialiased edges; nothing outside the cache box is kept.
    r = r.adjusted(-1, -1, 1, 1);
    const double w = cacheWidth();
    const double h = cacheHeight();
    // Anything beyond the cache box is cut away, so an extremely long label is clipped.
    return r.intersected(QRectF(-w / 2, -h / 2, w, h));
}

void CityComponent::drawContent(QPainter& painter) const {
    // Later parts paint over earlier ones: flags over the label, the badge over everything.
    drawBody(painter);
    drawLabel(painter);
    drawFlags(painter);
    if (m_garrisonTroops > 0) drawTroopBadge(painter);
}

void CityComponent::drawBody(QPainter& painter) const {
    const double S = castleSide();
    const Sprites& s = sprites();
    if (m_city.cityType >= 0 && m_city.cityType <= 3) {
        // Castle types use the city picture when both the process-wide image and this marker's
        // flag are present, otherwise the drawn castle.
        if (!(m_hasCitySprite && s.city)) {
            drawCastle(painter);
            return;
        }
        painter.save();
        // The rotation is stored in radians and QPainter rotates in degrees.
        painter.rotate(m_rotation * 180 / std::numbers::pi);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(-S / 2, -S / 2, S, S), *s.city);
        if (m_faction) {
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(withOpacity(QColor::fromRgba(m_faction->color), 0.6));
            // A translucent faction disc over the picture marks the owner; an unowned city shows
            // the bare picture.
            painter.drawEllipse(QPointF(0, 0), 16.25, 16.25);
        }
        painter.restore();
    } else if (m_city.cityType == 4) {
        const QRectF gate(-30, -16.875, 60, 33.75);
        if (m_hasCheckpointSprite && s.checkpoint) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(gate, *s.checkpoint);
            if (m_faction) {
                painter.setPen(QPen(Qt::white, 1));
                painter.setBrush(withOpacity(QColor::fromRgba(m_faction->color), 0.6));
                painter.drawEllipse(QPointF(0, 0), 8.75, 8.75);
            }
            painter.restore();
        } else {
            painter.setPen(QPen(Qt::black, 2));
            painter.setBrush(m_fillColor);
            // Without the pass picture, the gate rectangle is filled with the owner's colour or
            // the neutral grey.
            painter.drawRect(gate);
        }
    }
}

// Wall square of side S, a court of 0.7 S, four corner towers of side S / 4 centred at ±3 S / 8
// and a gate with two planks at the bottom; for S = 90 the towers are 22.5 wide at ±33.75.
void CityComponent::drawCastle(QPainter& painter) const {
    const double S = castleSide();
    painter.save();
    painter.rotate(m_rotation * 180 / std::numbers::pi);

    painter.setPen(QPen(kWallOutline, 1.2));
    painter.setBrush(kWall);
    painter.drawRect(QRectF(-S / 2, -S / 2, S, S));

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fillColor);
    painter.drawRect(QRectF(-0.35 * S, -0.35 * S, 0.7 * S, 0.7 * S));

    const double t = S / 4;
    const double offsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& o : offsets) {
        const double cx = o[0] * 3 * S / 8;
        const double cy = o[1] * 3 * S / 8;
        painter.setPen(QPen(kBlack87, 0.8));
        painter.setBrush(kTower);
        painter.drawRect(QRectF(cx - t / 2, cy - t / 2, t, t));
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fillColor);
        // The roof's base lies on the tower's top edge at cy - S / 8, its apex 0.05 S higher.
        const QPointF roof[3] = {{cx - 0.0375 * S, cy - S / 8}, {cx + 0.0375 * S, cy - S / 8}, {cx, cy - 0.175 * S}};
        painter.drawPolygon(roof, 3);
    }

    painter.setPen(QPen(kBlack87, 1.0));
    painter.setBrush(kGate);
    // The gate is centred at 0.41 S with height 0.18 S, so it spans 0.32 S to 0.5 S.
    painter.drawRect(QRectF(-0.15 * S, 0.41 * S - 0.09 * S, 0.3 * S, 0.18 * S));

    painter.setPen(QPen(kPlank, 0.6));
    painter.drawLine(QPointF(-0.12 * S, 0.41 * S), QPointF(-0.12 * S, 0.59 * S));
    painter.drawLine(QPointF(0.12 * S, 0.41 * S), QPointF(0.12 * S, 0.59 * S));
    painter.restore();
}

void CityComponent::drawLabel(QPainter& painter) const {
    if (m_labelText.isEmpty()) return;
    drawShadowedText(painter, labelBox(), m_labelText, markerFont(600), Qt::white, {kStrongShadow, kSoftShadow});
}

void CityComponent::drawFlags(QPainter& painter) const {
    if (m_flagCount <= 0) return;
    const double S = castleSide();
    const int maxFlags = isPass() ? 1 : kMaxCastleFlags;
    // Flag feet in order top, right, bottom, left; a pass shows only the first one.
    const QPointF feet[4] = {{0, -S / 2 + 25}, {S / 2 - 3.75, 0}, {0, S / 2}, {-S / 2 + 3.75, 0}};
    // Unowned cities get red pennants so their flags still show.
    const QColor pennant = m_faction ? QColor::fromRgba(m_faction->color) : kNoFactionPennant;
    const int shown = std::min(m_flagCount, maxFlags);
    for (int i = 0; i < shown; ++i) {
        const double x = feet[i].x();
        const double y = feet[i].y();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kPole);
        painter.drawRect(QRectF(QPointF(x - 1.875, y - 35), QPointF(x + 1.875, y)));
        const QPointF tri[3] = {{x + 1.875, y - 35}, {x + 21.875, y - 22.5}, {x + 1.875, y - 10}};
        painter.setPen(QPen(withOpacity(Qt::black, 0.6), 0.5));
        painter.setBrush(pennant);
        painter.drawPolygon(tri, 3);
    }
    if (m_flagCount > maxFlags) {
        const QString text = u'+' + QString::number(m_flagCount - maxFlags);
        drawShadowedText(painter, excessFlagsBox(), text, markerFont(700), Qt::white, {kStrongShadow});
    }
}

void CityComponent::drawTroopBadge(QPainter& painter) const {
    const double S = castleSide();
    const QPointF centre(S / 2 + 40, 0);
    // Below 5000 troops green, below 10000 orange, otherwise red; 7200 gives an orange "7.2K".
    const QColor fill = m_garrisonTroops < 5000 ? kBadgeGreen : (m_garrisonTroops < 10000 ? kBadgeOrange : kBadgeRed);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(centre.x() - 35, centre.y() - 12.5, 70, 25), 7.5, 7.5);
    const QFont font = markerFont(700);
    const std::vector<TextRun> runs{{QStringLiteral("\u2694\uFE0F"), emojiFont(font)},
                                    {formatNumber(m_garrisonTroops), font}};
    drawShadowedText(painter, badgeBox(), runs, Qt::white, {kStrongShadow});
}

void CityComponent::drawMarchOverlay(QPainter& painter) const {
    const double S = castleSide();
    // An unreachable city is covered by a half-transparent grey disc of radius S + 5, and no glow
    // is drawn.
    if (!m_isReachable) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(kUnreachable, 0.5));
        painter.drawEllipse(QPointF(0, 0), S + 5, S + 5);
        return;
    }
    using namespace std::chrono;
    const double t =
        static_cast<double>(duration_cast<milliseconds>(async::wallNow().time_since_epoch()).count()) / 1000.0;
    // The sine term runs from 0 to 1, so the ring's opacity swings between 0.4 and 0.7 about every
    // 1.57 seconds.
    const double opacity = std::clamp(0.4 + 0.3 * (std::sin(4 * t) + 1) / 2, 0.0, 1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(kReachable, opacity), 3));
    painter.drawEllipse(QPointF(0, 0), S + 5, S + 5);
    const QImage& glow = glowRing(S);
    // The glow picture is made at twice the logical size, so half its width halved again gives the
    // logical extent.
    const double extent = glow.width() / 2.0 / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(-extent, -extent, 2 * extent, 2 * extent), glow);
    painter.restore();
}

}  // namespace th
