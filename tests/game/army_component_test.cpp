// Army markers: walking speed in running game time, standing still while paused, frame steps that
// overshoot a point, arrivals, the faction colour and the drawn badge without a portrait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "async/manual_loop.hpp"
#include "game/components/army_component.hpp"
#include "game/engine/map_game.hpp"
#include "game/support/gui_app.hpp"
#include "game/support/small_map.hpp"

using namespace th;

namespace {

/// A game whose clock the test sets directly.
class ClockGame : public MapGame {
public:
    using MapGame::MapGame;
    // Both fields are read back through the two overrides, so a test can pause game time or change
    // its speed between frames.
    bool paused = false;
    double speed = 1;
    bool isGameTimePaused() const override { return paused; }
    double gameTimeSpeed() const override { return speed; }
};

using Path = ArmyComponent::Path;

// Wraps points in the shared, immutable path type that setMarchPath takes.
Path line(std::vector<Vec2> points) { return std::make_shared<const std::vector<Vec2>>(std::move(points)); }

class ArmyComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureGuiApp();
        ASSERT_TRUE(m_dir.isValid());
        // The game is rooted in a fresh temporary directory, which the portrait test fills with
        // assets before it creates a marker.
        m_game = std::make_unique<ClockGame>(m_dir.path());
    }

    // Builds a marker for the officer from the shared small-map state. Its callbacks append the
    // officer id to arrivals or taps. The task returned by root().add is detached, and the loop is
    // run until idle so the add has finished before the marker is used.
    std::shared_ptr<ArmyComponent> marker(int officerId, bool retreat = false) {
        auto m = std::make_shared<ArmyComponent>(
            retreat, state->officers.at(officerId), state->officerStates.at(officerId), state,
            [this](ArmyComponent& a) { arrivals.push_back(a.officer().id); }, [this](ArmyComponent& a) { taps.push_back(a.officer().id); });
        async::detach(m_game->root().add(m));
        m_loop.runUntilIdle();
        return m;
    }
    /// One frame of the 200 × 200 view on a transparent picture.
    QImage render() {
        QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        m_game->render(p);
        return img;
    }
    // Steps the game n times by dt seconds. With the default 0.1 s, ten frames are one second of
    // frame time.
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) m_game->update(dt);
    }

    async::ManualLoop m_loop;
    QTemporaryDir m_dir;
    std::unique_ptr<ClockGame> m_game;
    std::shared_ptr<GameState> state = test::makeSmallMapState();
    std::vector<int> arrivals;
    std::vector<int> taps;
};

TEST_F(ArmyComponentTest, WalksTwoHundredPixelsPerSecondTimesTheClockSpeed) {
    // At 200 px/s times the clock speed, ten 0.1 s frames move 100, 200, 400 and 800 px. All of
    // these fall short of the 5000 px end, so no arrival cuts the walk. A fresh marker is made for
    // each speed and removed at the end of the iteration.
    for (double speed : {0.5, 1.0, 2.0, 4.0}) {
        m_game->speed = speed;
        auto m = marker(1);
        m->setMarchPath(line({{0, 0}, {5000, 0}}), 0, true, 1);
        frames(10);  // one second
        EXPECT_NEAR(m->position().x, 200 * speed, 1e-6) << speed;
        EXPECT_NEAR(m->distanceMarched(), 200 * speed, 1e-6);
        EXPECT_DOUBLE_EQ(m->getCurrentMoveSpeed(), 200 * speed);
        m->removeFromParent();
    }
}

TEST_F(ArmyComponentTest, StandsStillWhilePausedAndGoesOnFromWhereItStood) {
    auto m = marker(1);
    m->setMarchPath(line({{0, 0}, {100, 0}}), 0, true, 1);
    frames(3);  // 60 px
    m_game->paused = true;
    frames(20);
    EXPECT_NEAR(m->position().x, 60, 1e-9);
    EXPECT_FALSE(m->arrived());
    EXPECT_TRUE(arrivals.empty());
    m_game->paused = false;
    // The two frames offer 40 px, exactly what remains from 60 to 100, so the marker stops on the
    // end point and reports its arrival.
    frames(2);  // 100: the end
    EXPECT_NEAR(m->position().x, 100, 1e-9);
    EXPECT_TRUE(m->arrived());
    EXPECT_EQ(arrivals, (std::vector<int>{1}));
    // Further frames leave it at the end and must not call the arrival callback again.
    frames(5);
    EXPECT_EQ(arrivals.size(), 1u) << "an arrived marker reports once";
}

TEST_F(ArmyComponentTest, AFrameStepPastAPointCarriesItsRemainderToTheFollowingPoints) {
    auto m = marker(1);
    m->setMarchPath(line({{0, 0}, {10, 0}, {20, 0}, {1000, 0}}), 0, true, 1);
    m_game->update(1.0);  // 200 px: past two points and 180 px along the third segment
    EXPECT_NEAR(m->position().x, 200, 1e-9);
    // Index 2 is the point at x 20, so the step passed both earlier points without dropping its
    // remainder at either one.
    EXPECT_EQ(m->pathIndex(), 2);
    EXPECT_NEAR(m->distanceMarched(), 200, 1e-9);
}

TEST_F(ArmyComponentTest, PaceOnADensePathFollowsTheClockSpeedWhateverTheFrameRate) {
    // Points every 3 px, as a road's march line has them: the distance after 2 s must be speed × 400.
    std::vector<Vec2> pts;
    // 2001 points make the path 6000 px long, so even the 800 px covered at speed 2 stays far from
    // the end.
    for (int i = 0; i <= 2000; ++i) pts.push_back({3.0 * i, 0});
    struct Case { double speed; double dt; };
    for (const Case c : {Case{1, 1 / 60.0}, Case{1, 1 / 144.0}, Case{2, 1 / 60.0}, Case{2, 1 / 30.0}}) {
        auto m = marker(1);
        m_game->speed = c.speed;
        m->setMarchPath(line(pts), 0, true, 1);
        // The frame counts that sum to two seconds are 120, 288, 120 and 60 for the four cases.
        // This gives 400, 400, 800 and 800 px however many 3 px points a frame crosses.
        const int n = static_cast<int>(std::lround(2.0 / c.dt));
        frames(n, c.dt);
        EXPECT_NEAR(m->position().x, 400 * c.speed, 1e-6) << c.speed << " @ " << c.dt;
        m->removeFromParent();
    }
}

TEST_F(ArmyComponentTest, AOnePointPathOrAPathBackToItsStartArrivesOnTheFirstRunningFrame) {
    for (auto path : {line({{50, 50}}), line({{50, 50}, {50, 50}})}) {
        arrivals.clear();
        auto m = marker(1);
        // Source and target are both city 0. The marker is placed on the single point at once,
        // before any frame runs.
        m->setMarchPath(path, 0, true, 0);
        EXPECT_EQ(m->position(), (Vec2{50, 50}));
        // A paused frame must not report arrival even with no distance left. The first running
        // frame does, however short it is.
        m_game->paused = true;
        m_game->update(0.1);
        EXPECT_TRUE(arrivals.empty());
        m_game->paused = false;
        m_game->update(0.016);
        EXPECT_EQ(arrivals, (std::vector<int>{1}));
        EXPECT_EQ(m->position(), (Vec2{50, 50}));
        m->removeFromParent();
    }
}

TEST_F(ArmyComponentTest, ANewLegRestartsTheMarchedDistanceOnlyWhenItIsAFirstSegment) {
    auto m = marker(1);
    m->setMarchPath(line({{0, 0}, {100, 0}}), 0, true, 1);
    frames(10);
    ASSERT_TRUE(m->arrived());
    // A continuing leg (first flag false) clears arrived and sets the new cities but keeps the 100
    // px already marched, so one 0.1 s frame brings it to 120. Passing true again resets the
    // distance to 0 and puts the marker on the new start.
    m->setMarchPath(line({{100, 0}, {200, 0}}), 1, false, 2);
    EXPECT_FALSE(m->arrived());
    EXPECT_EQ(m->fromCityIdx(), 1);
    EXPECT_EQ(m->targetCityIdx(), 2);
    frames(1);
    EXPECT_DOUBLE_EQ(m->distanceMarched(), 120);
    m->setMarchPath(line({{0, 0}, {100, 0}}), 0, true, 1);
    EXPECT_EQ(m->distanceMarched(), 0);
    EXPECT_EQ(m->position(), (Vec2{0, 0}));
}

TEST_F(ArmyComponentTest, TakesItsFactionsColourAndRedWithoutAKnownFaction) {
    // Officer 4 takes its faction's colour, and officer 7 takes the fallback colour.
    EXPECT_EQ(marker(4)->factionColor(), QColor::fromRgba(0xFF1E88E5));
    EXPECT_EQ(marker(7)->factionColor(), QColor::fromRgba(0xFFF44336));  // no faction
    // The state is edited before marker() reads it. Faction id 42 is treated as unknown, so the
    // new marker gets the same fallback colour as officer 7.
    OfficerState lost = state->officerStates.at(1);
    lost.factionId = 42;
    state->officerStates[1] = lost;
    EXPECT_EQ(marker(1)->factionColor(), QColor::fromRgba(0xFFF44336));
}

TEST_F(ArmyComponentTest, WithoutAPortraitDrawsTheBadgeAndAnArrowTowardItsNextPoint) {
    auto m = marker(4);
    EXPECT_FALSE(m->hasPortrait());
    m->setMarchPath(line({{500, 500}, {900, 500}}), 4, true, 3);
    // With zoom 1 and a 200 × 200 viewport, the camera position is the view's top-left in map
    // units. Camera 400,400 therefore puts map point 500,500 at view pixel 100,100.
    m_game->setViewportSize({200, 200});
    m_game->setZoom(1);
    m_game->setCameraPosition({400, 400});
    const QImage img = render();
    // The disc in the faction's colour at 0.8, away from the character.
    const QColor disc = img.pixelColor(100 - 14, 100 + 2);
    EXPECT_GT(disc.blue(), 150);
    EXPECT_LT(disc.red(), 100);
    // The arrow stands east of the marker, 25 to 35 pixels from its centre.
    const QColor arrow = img.pixelColor(100 + 30, 100);
    EXPECT_GT(arrow.red(), 200);
    EXPECT_GT(arrow.green(), 200);
    // The pixel 30 px west, on the side away from the next point, stays untouched.
    EXPECT_EQ(qAlpha(img.pixel(100 - 30, 100)), 0);
}

TEST_F(ArmyComponentTest, TheArrowIsThreeRoundCappedLinesAndTurnsWithTheLeg) {
    auto m = marker(4);
    // East for 20 pixels, then south-west: one 0.1 s frame at 200 px/s reaches the corner.
    m->setMarchPath(line({{500, 500}, {520, 500}, {220, 800}}), 4, true, 3);
    m_game->setViewportSize({200, 200});
    m_game->setZoom(1);
    m_game->setCameraPosition({420, 400});
    // Draws the expected arrow along the unit direction u. It has a 10 px shaft starting 25 px
    // out, plus two 5 px barbs at its tip turned by ±0.5 rad. Both use a round-capped 2 px pen
    // with antialiasing.
    auto reference = [](QPointF centre, QPointF u) {
        QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(QColor::fromRgba(0xFFFFEB3B), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        auto turned = [](QPointF w, double a) {
            return QPointF(w.x() * std::cos(a) - w.y() * std::sin(a), w.x() * std::sin(a) + w.y() * std::cos(a));
        };
        const QPointF a = centre + u * 25;
        const QPointF b = a + u * 10;
        p.drawLine(a, b);
        p.drawLine(b, b - turned(u, -0.5) * 5);
        p.drawLine(b, b - turned(u, 0.5) * 5);
        return img;
    };
    const struct {
        QPointF centre;  // view pixels
        QPointF direction;
    } stops[] = {{{80, 100}, {1, 0}}, {{100, 100}, {-0.7071067811865476, 0.7071067811865476}}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.direction.x());
        const QImage drawn = render();
        const QImage expected = reference(stop.centre, stop.direction);
        // Outside the body, within the arrow's reach, only the arrow is drawn.
        double sum = 0;
        int worst = 0;
        int n = 0;
        int lit = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                // Only the band 23 to 40 px from the centre is compared. It holds the 25 to 35 px
                // arrow with its caps and leaves out the body.
                const double r = std::hypot(x + 0.5 - stop.centre.x(), y + 0.5 - stop.centre.y());
                if (r < 23 || r > 40) continue;
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                // Each pixel's difference is its largest channel gap. lit counts pixels where the
                // reference arrow is over half opaque, which shows that the compared band actually
                // contains an arrow.
                const int d = std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                        std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                sum += d;
                worst = std::max(worst, d);
                ++n;
                lit += qAlpha(b) > 128;
            }
        // An average gap under 2 of 255 and no pixel off by 100 or more tolerate edge shading but
        // not a missing or misplaced stroke.
        EXPECT_GT(lit, 15);
        EXPECT_LT(sum / n, 2.0);
        EXPECT_LT(worst, 100);
        // Advances the marker to the corner for the second stop.
        frames(1);
    }
}

namespace {

/// The coverage-weighted centre and total coverage of a picture's drawn pixels.
struct Coverage {
    double x = 0;
    double y = 0;
    double mass = 0;
};

// Sums over the inclusive rectangle, weighting each pixel centre by its alpha. An area with no
// drawn pixel keeps x and y at 0 instead of dividing by zero.
Coverage coverageOf(const QImage& img, const QRect& area) {
    Coverage c;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int a = qAlpha(img.pixel(x, y));
            c.x += (x + 0.5) * a;
            c.y += (y + 0.5) * a;
            c.mass += a;
        }
    if (c.mass > 0) c.x /= c.mass, c.y /= c.mass;
    return c;
}

}  // namespace

TEST_F(ArmyComponentTest, MarkersDrawnAheadWhileTheZoomHoldsMatchTheOnesDrawnWhileItMoves) {
    auto m = marker(4);
    // Game time is paused so the marker stays on its fractional point while the zoom and camera
    // change.
    m_game->paused = true;
    m_game->setViewportSize({200, 200});
    const struct {
        double zoom;
        Vec2 at;  // the marker's map point: fractions of a screen pixel
        Vec2 toward;
    } cases[] = {{1.0, {500.3, 500.7}, {900, 620}}, {1 / 1.3, {500.55, 499.1}, {300, 800}}, {0.4, {501.9, 500.45}, {500, 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        m->setMarchPath(line({c.at, c.toward}), 4, true, 3);
        m_game->setZoom(c.zoom);
        // Centres the marker in the view, since 100 view pixels span 100 / zoom map units from the
        // top-left camera point.
        m_game->setCameraPosition(c.at - Vec2{100, 100} / c.zoom);
        // Rendering once at a slightly different zoom and then returning makes the next render a
        // frame with a new zoom and the one after it a repeat of the same zoom.
        m_game->setZoom(c.zoom * 1.01);
        render();
        m_game->setZoom(c.zoom);
        const QImage moving = render();  // a new zoom: scaled and filled in the frame
        const QImage steady = render();  // the same zoom again: body and arrow drawn ahead
        ASSERT_FALSE(moving.isNull());
        int worst = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const QRgb a = moving.pixel(x, y);
                const QRgb b = steady.pixel(x, y);
                worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        // Placed on quarter pixels: the body and the arrow each lie within an eighth of a pixel of where they
        // are drawn while the zoom moves, and cover the same area.
        const int half = static_cast<int>(std::ceil(22 * c.zoom)) + 2;
        for (const QRect area : {QRect(100 - half, 100 - half, 2 * half, 2 * half), QRect(0, 0, 200, 200)}) {
            const Coverage a = coverageOf(moving, area);
            const Coverage b = coverageOf(steady, area);
            ASSERT_GT(a.mass, 0);
            // In both the box and the whole view, the coverage centres may differ by under 0.18 px
            // and the total coverage by half a percent.
            EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 0.18);
            EXPECT_NEAR(b.mass / a.mass, 1.0, 0.005);
        }
        EXPECT_LT(worst, 100);
    }
}

TEST_F(ArmyComponentTest, BodiesDrawnAheadAreKeptUnderThePictureBudgetAndMadeAgainOnceDropped) {
    auto m = marker(4);
    m_game->paused = true;
    m_game->setViewportSize({200, 200});
    m->setMarchPath(line({{500.3, 500.6}, {900, 500}}), 4, true, 3);
    m_game->setCameraPosition({400, 400});
    render();
    // The second render repeats the zoom of the first, so it is the steady frame, and the budget
    // then holds the pictures kept for it.
    const QImage first = render();
    const std::size_t kept = m_game->pictureBudget().bytes();
    EXPECT_GT(kept, 0u);

    // A budget with no room drops them after a frame that did not draw the marker.
    m_game->pictureBudget().setMaxBytes(0);
    m_game->setCameraPosition({4000, 4000});
    render();
    EXPECT_EQ(m_game->pictureBudget().bytes(), 0u);
    m_game->pictureBudget().setMaxBytes(MapGame::kPictureBudgetBytes);
    m_game->setCameraPosition({400, 400});
    // After the budget is restored, one render at the old view followed by a repeat must give back
    // the same image and the same byte count as before the drop.
    render();
    EXPECT_EQ(render(), first);
    EXPECT_EQ(m_game->pictureBudget().bytes(), kept);

    // Removing the marker releases its kept pictures from the budget.
    m->removeFromParent();
    EXPECT_EQ(m_game->pictureBudget().bytes(), 0u);
}

TEST_F(ArmyComponentTest, APortraitFromTheBundleIsShownInsteadOfTheBadge) {
    QDir(m_dir.path()).mkpath(QStringLiteral("assets/officers"));
    QImage portrait(300, 300, QImage::Format_RGB32);
    portrait.fill(QColor(255, 255, 0));
    // Officer 4's portrait is found once this file exists under the game's directory. The solid
    // fill means any pixel drawn from it is easy to identify.
    ASSERT_TRUE(portrait.save(m_dir.filePath(QStringLiteral("assets/officers/missing_4.png"))));
    auto m = marker(4);
    EXPECT_TRUE(m->hasPortrait());
    m->setMarchPath(line({{500, 500}}), 4, true, 4);
    m_game->setViewportSize({200, 200});
    m_game->setCameraPosition({400, 400});
    const QImage img = render();
    EXPECT_EQ(img.pixelColor(100, 100), QColor(255, 255, 0));
}

TEST_F(ArmyComponentTest, PortraitPathsThatLeaveTheBundleAreRefused) {
    Officer o = state->officers.at(1);
    o.avatarPath = "../../etc/passwd";
    state->officers[1] = o;
    auto m = marker(1);
    EXPECT_FALSE(m->hasPortrait());
}

TEST_F(ArmyComponentTest, ATapReportsTheMarker) {
    auto m = marker(5);
    m->setMarchPath(line({{300, 300}}), 4, true, 4);
    m_game->setViewportSize({1000, 1000});
    // The tap at offset (15, −15) from the marker hits and the tap at (25, 0) misses. Only the hit
    // reaches the tap callback.
    EXPECT_TRUE(m_game->tapAt({315, 285}));
    EXPECT_FALSE(m_game->tapAt({325, 300}));
    EXPECT_EQ(taps, (std::vector<int>{5}));
}

}  // namespace
