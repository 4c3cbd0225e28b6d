#include "game/components/army_component.hpp"
#include "game/engine/color.hpp"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "game/engine/map_game.hpp"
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

// An arrow filled ahead of time for one direction, screen scale and quarter-pixel phase of the marker's box
// on the screen: filling the antialiased outline cost each marker more than the rest of its frame, and while
// the zoom holds still every marker on the same road draws the same few.
struct ArrowSprite {
    QImage image;
    QPoint origin;  // of the picture, from the whole screen pixel at or before the box's origin
};

const ArrowSprite& arrowSprite(Vec2 u, double scale, int quarterX, int quarterY) {
    using Key = std::tuple<long long, long long, long long, int, int>;
    static std::map<Key, ArrowSprite> sprites;
    constexpr std::size_t kMaxSprites = 4096;
    const Key key{std::llround(u.x * 1e6), std::llround(u.y * 1e6), std::llround(scale * 1e6), quarterX, quarterY};
    if (auto it = sprites.find(key); it != sprites.end()) return it->second;
    if (sprites.size() >= kMaxSprites) sprites.clear();
    const QPainterPath& outline = arrowOutline(u);
    const QPointF phase(quarterX / 4.0, quarterY / 4.0);
    const QRectF b = outline.boundingRect();
    const QRectF device(phase + b.topLeft() * scale, b.size() * scale);
    const QPoint origin(static_cast<int>(std::floor(device.left())) - 1, static_cast<int>(std::floor(device.top())) - 1);
    QImage img(static_cast<int>(std::ceil(device.right())) - origin.x() + 1,
               static_cast<int>(std::ceil(device.bottom())) - origin.y() + 1, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(phase - QPointF(origin));
        p.scale(scale, scale);
        p.fillPath(outline, kArrowYellow);
    }
    return sprites.emplace(key, ArrowSprite{std::move(img), origin}).first->second;
}

void drawArrow(QPainter& painter, Vec2 u, bool zoomSteady) {
    const QTransform t = painter.transform();
    if (!zoomSteady || t.type() > QTransform::TxScale || !(t.m11() > 0) || t.m11() != t.m22()) {
        // While the zoom moves every frame has a scale of its own: nothing drawn ahead would be used again.
        painter.fillPath(arrowOutline(u), kArrowYellow);
        return;
    }
    double x = std::floor(t.dx());
    double y = std::floor(t.dy());
    int qx = static_cast<int>(std::lround((t.dx() - x) * 4));
    int qy = static_cast<int>(std::lround((t.dy() - y) * 4));
    if (qx == 4) qx = 0, x += 1;
    if (qy == 4) qy = 0, y += 1;
    const ArrowSprite& sprite = arrowSprite(u, t.m11(), qx, qy);
    painter.resetTransform();
    painter.drawImage(QPoint(static_cast<int>(x), static_cast<int>(y)) + sprite.origin, sprite.image);
    painter.setTransform(t);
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
    const QImage& body = bodyImage(factionColor());
    painter.drawImage(QRectF(-kBodyMargin, -kBodyMargin, kSize + 2 * kBodyMargin, kSize + 2 * kBodyMargin), body);
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (!m_path || m_pathIndex >= static_cast<int>(m_path->size()) - 1) return;
    const Vec2 v = (*m_path)[static_cast<std::size_t>(m_pathIndex + 1)] - position();
    const double len = v.length();
    if (len < 0.1) return;
    const MapGame* g = game();
    drawArrow(painter, v / len, !g || g->isZoomSteady());
}

bool ArmyComponent::onTapDown() {
    if (m_onTap) m_onTap(*this);
    return true;
}

}  // namespace th
