#include "game/components/army_component.hpp"
#include "game/engine/color.hpp"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "game/engine/map_game.hpp"
#include "game/engine/screen_sprite.hpp"
#include "models/game_state.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {
const QColor kNoFactionRed = QColor::fromRgba(0xFFF44336);
const QColor kArrowYellow = QColor::fromRgba(0xFFFFEB3B);
// The body is drawn ahead of time at this many pixels per map pixel.
constexpr double kBodyScale = 2;
// Room around the 40-pixel box for the ring's stroke.
constexpr double kBodyMargin = 2;

using game::withOpacity;

// The direction arrow's outline in the marker's box for a unit direction: three lines of width 2 with round
// ends. Stroking them anew every frame cost more than the rest of the marker, and a marker keeps its direction
// along a whole stretch of road, so outlines are kept by direction (a bounded set). The key rounds the
// direction to a millionth, which moves the arrow's tip by far less than a pixel.
const QPainterPath& arrowOutline(Vec2 u) {
    static std::map<std::pair<long long, long long>, QPainterPath> outlines;
    constexpr std::size_t kMaxOutlines = 1024;
    const std::pair<long long, long long> key{std::llround(u.x * 1e6), std::llround(u.y * 1e6)};
    if (auto it = outlines.find(key); it != outlines.end()) return it->second;
    if (outlines.size() >= kMaxOutlines) outlines.clear();
    constexpr double kBox = ArmyComponent::kSize;
    const Vec2 c{kBox / 2, kBox / 2};
    const Vec2 a = c + u * (kBox / 2 + 5);
    const Vec2 b = a + u * 10;
    auto turned = [](Vec2 w, double angle) {
        return Vec2{w.x * std::cos(angle) - w.y * std::sin(angle), w.x * std::sin(angle) + w.y * std::cos(angle)};
    };
    const Vec2 h1 = b - turned(u, -0.5) * 5;
    const Vec2 h2 = b - turned(u, 0.5) * 5;
    QPainterPath lines;
    for (const Vec2& end : {a, h1, h2}) {
        lines.moveTo(b.x, b.y);
        lines.lineTo(end.x, end.y);
    }
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    stroker.setCapStyle(Qt::RoundCap);
    return outlines.emplace(key, stroker.createStroke(lines)).first->second;
}

// Arrows are filled ahead of time per direction, screen scale and quarter-pixel phase: filling the antialiased
// outline cost each marker more than the rest of its frame, and while the zoom holds still every marker on
// the same road draws the same few.
constexpr int kArrowPhases = 4;

const ScreenSprite& arrowSprite(Vec2 u, double scale, int phaseX, int phaseY) {
    using Key = std::tuple<long long, long long, long long, int, int>;
    static std::map<Key, ScreenSprite> sprites;
    constexpr std::size_t kMaxSprites = 4096;
    const Key key{std::llround(u.x * 1e6), std::llround(u.y * 1e6), std::llround(scale * 1e6), phaseX, phaseY};
    if (auto it = sprites.find(key); it != sprites.end()) return it->second;
    if (sprites.size() >= kMaxSprites) sprites.clear();
    const QPainterPath& outline = arrowOutline(u);
    const QPointF phase(phaseX / double(kArrowPhases), phaseY / double(kArrowPhases));
    ScreenSprite sprite = renderSprite(outline.boundingRect(), scale, phase, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(outline, kArrowYellow);
    });
    return sprites.emplace(key, std::move(sprite)).first->second;
}

// Bodies drawn ahead in one frame, all markers together: the first frames at a new zoom would otherwise make
// one for every marker at once (each a new picture), and the others are drawn scaled meanwhile.
constexpr int kBodySpritesPerFrame = 24;

bool mayMakeBodySprite(const MapGame* game) {
    static const MapGame* lastGame = nullptr;
    static std::uint64_t lastFrame = 0;
    static int made = 0;
    if (!game) return true;
    if (game != lastGame || game->frameNumber() != lastFrame) {
        lastGame = game;
        lastFrame = game->frameNumber();
        made = 0;
    }
    return made++ < kBodySpritesPerFrame;
}

void drawArrow(QPainter& painter, Vec2 u, bool zoomSteady) {
    const auto placed = zoomSteady ? spritePlacement(painter.transform(), kArrowPhases) : std::nullopt;
    if (!placed) {
        // While the zoom moves every frame has a scale of its own: nothing drawn ahead would be used again.
        painter.fillPath(arrowOutline(u), kArrowYellow);
        return;
    }
    blitSprite(painter, placed->pixel, arrowSprite(u, painter.transform().m11(), placed->phaseX, placed->phaseY));
}
}  // namespace

ArmyComponent::ArmyComponent(bool isRetreat, Officer officer, OfficerState officerState,
                             std::shared_ptr<const GameState> gameState, ArrivedCallback onArrived, TapCallback onTap)
    : m_officer(std::move(officer)),
      m_officerState(std::move(officerState)),
      m_gameState(std::move(gameState)),
      m_isRetreat(isRetreat),
      m_onArrived(std::move(onArrived)),
      m_onTap(std::move(onTap)) {
    setSize({kSize, kSize});
    setAnchor(Anchor::center);
    setPriority(kPriority);
}

async::Task<void> ArmyComponent::onLoad() {
    if (MapGame* g = game()) {
        try {
            m_portrait = g->images().loadAsset(m_officer.avatarPath,
                                               QSize(static_cast<int>(kSize * 4), static_cast<int>(kSize * 4)));
        } catch (const std::exception& e) {
            logger().e("武将头像加载失败: " + m_officer.avatarPath, e);
        }
    }
    // Made now rather than in the frame that first shows the marker: a zoom out brings many into view at once.
    bodyImage(factionColor());
    co_return;
}

void ArmyComponent::setMarchPath(Path path, std::optional<int> fromCityIdx, bool isFirstSegment,
                                 std::optional<int> targetCityIdx) {
    m_path = std::move(path);
    m_pathIndex = 0;
    m_arrived = false;
    m_fromCityIdx = fromCityIdx;
    m_targetCityIdx = targetCityIdx;
    if (isFirstSegment) m_distanceMarched = 0;
    if (m_path && !m_path->empty()) setPosition(m_path->front());
}

double ArmyComponent::getCurrentMoveSpeed() const {
    const MapGame* g = game();
    return (g ? g->gameTimeSpeed() : 1.0) * kBaseSpeed;
}

void ArmyComponent::update(double dt) {
    const MapGame* g = game();
    if ((g && g->isGameTimePaused()) || m_arrived || !m_path || m_path->empty()) return;
    const auto& points = *m_path;
    const int last = static_cast<int>(points.size()) - 1;
    // The step's remainder carries on to the following path points: dropping it at each point would tie the
    // pace to the frame rate and the spacing of the points (speed 2 would not be twice speed 1).
    double step = getCurrentMoveSpeed() * dt;
    while (m_pathIndex < last && step > 0) {
        const Vec2 next = points[static_cast<std::size_t>(m_pathIndex + 1)];
        const Vec2 here = position();
        const double d = here.distanceTo(next);
        if (d <= step) {
            m_distanceMarched += d;
            step -= d;
            setPosition(next);
            ++m_pathIndex;
        } else {
            m_distanceMarched += step;
            setPosition(here + (next - here) * (step / d));
            step = 0;
        }
    }
    if (m_pathIndex >= last) {
        m_arrived = true;
        // A copy runs: the callback may give this marker its next leg, which replaces m_onArrived while
        // the call is still under way.
        if (const ArrivedCallback callback = m_onArrived) callback(*this);
    }
}

QColor ArmyComponent::factionColor() const {
    if (!m_officerState.factionId || !m_gameState) return kNoFactionRed;
    auto it = m_gameState->factions.find(*m_officerState.factionId);
    if (it == m_gameState->factions.end()) return kNoFactionRed;
    return QColor::fromRgba(it->second.color);
}

const QImage& ArmyComponent::bodyImage(const QColor& color) {
    if (!m_body.isNull() && m_bodyColor == color) return m_body;
    const double logical = kSize + 2 * kBodyMargin;
    QImage img(static_cast<int>(logical * kBodyScale), static_cast<int>(logical * kBodyScale),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.scale(kBodyScale, kBodyScale);
        p.translate(kBodyMargin, kBodyMargin);
        const QPointF centre(kSize / 2, kSize / 2);
        const double r = kSize / 2;
        if (!m_portrait.isNull()) {
            QPainterPath clip;
            clip.addEllipse(centre, r, r);
            p.save();
            p.setClipPath(clip);
            p.drawImage(QRectF(0, 0, kSize, kSize), m_portrait);
            p.restore();
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withOpacity(color, 0.8), 3));
            p.drawEllipse(centre, r, r);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(color, 0.8));
            p.drawEllipse(centre, r, r);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::white, 2));
            p.drawEllipse(centre, r, r);
            QFont font;
            font.setPixelSize(20);
            font.setWeight(QFont::Bold);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("军"));
        }
    }
    m_body = std::move(img);
    m_bodyColor = color;
    return m_body;
}

void ArmyComponent::render(QPainter& painter) {
    if (!isSquareVisible(game(), position(), 1.5 * kSize)) return;
    // A scaled picture needs smoothing, not edge antialiasing: with both, Qt takes a far slower path.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const MapGame* g = game();
    const bool zoomSteady = !g || g->isZoomSteady();
    drawBody(painter, zoomSteady);
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (!m_path || m_pathIndex >= static_cast<int>(m_path->size()) - 1) return;
    const Vec2 v = (*m_path)[static_cast<std::size_t>(m_pathIndex + 1)] - position();
    const double len = v.length();
    if (len < 0.1) return;
    drawArrow(painter, v / len, zoomSteady);
}

void ArmyComponent::drawBody(QPainter& painter, bool zoomSteady) {
    const QImage& body = bodyImage(factionColor());
    const QRectF box(-kBodyMargin, -kBodyMargin, kSize + 2 * kBodyMargin, kSize + 2 * kBodyMargin);
    const auto placed = zoomSteady ? spritePlacement(painter.transform(), kBodyPhases) : std::nullopt;
    if (!placed) {
        painter.drawImage(box, body);
        return;
    }
    // Scaling the body with smoothing every frame cost more than the rest of the view; a marker on the march
    // passes through every quarter-pixel phase, so it keeps all of them for the scale on the screen.
    const double scale = painter.transform().m11();
    if (scale != m_bodySpriteScale || body.cacheKey() != m_bodySpriteSource) {
        dropPictures();
        m_bodySpriteScale = scale;
        m_bodySpriteSource = body.cacheKey();
    }
    ScreenSprite& sprite = m_bodySprites[static_cast<std::size_t>(placed->phaseY * kBodyPhases + placed->phaseX)];
    if (sprite.image.isNull() && !mayMakeBodySprite(game())) {
        painter.drawImage(box, body);
        return;
    }
    if (sprite.image.isNull()) {
        const QPointF phase(placed->phaseX / double(kBodyPhases), placed->phaseY / double(kBodyPhases));
        sprite = renderSprite(box, scale, phase, [&](QPainter& p) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(box, body);
        });
        m_bodySpriteBytes += static_cast<std::size_t>(sprite.image.sizeInBytes());
    }
    blitSprite(painter, placed->pixel, sprite);
    // Under the map's picture budget: the markers drawn longest ago give theirs up first.
    if (MapGame* g = game())
        g->pictureBudget().use(std::static_pointer_cast<ArmyComponent>(shared_from_this()), m_bodySpriteBytes,
                               g->frameNumber());
}

void ArmyComponent::dropPictures() {
    m_bodySprites = {};
    m_bodySpriteScale = 0;
    m_bodySpriteBytes = 0;
}

void ArmyComponent::onRemove() {
    dropPictures();
    if (MapGame* g = game()) g->pictureBudget().forget(this);
}

bool ArmyComponent::onTapDown() {
    if (m_onTap) m_onTap(*this);
    return true;
}

}  // namespace th
