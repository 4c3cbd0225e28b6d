// The real map picture under the real map world: rendered frames at the largest and the smallest zoom show
// sea and land, and every road painted on the picture lies under the line that marching armies follow.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "game/components/map_background_component.hpp"
#include "game/support/map_world_harness.hpp"
#include "game/support/pack_game.hpp"
#include "models/map_geometry.hpp"

using namespace th;

namespace {

// Painted road styles: land roads have a vermilion core, water routes cream dashes on the river.
bool isRoadRed(QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return r > 170 && g < 110 && b < 95 && r - g > 80;
}
bool isRouteCream(QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return r > 210 && g > 215 && b > 170 && b < r + 4;
}
bool isWaterRoute(RoadType t) {
    return t == RoadType::majorWaterway || t == RoadType::waterway || t == RoadType::minorWaterway;
}
bool isDashed(RoadType t) { return t == RoadType::trail || isWaterRoute(t); }

// City markers (castle, flags, badge, label) cover the picture around a city's point.
constexpr double kCityClearance = 170;

struct Line {
    RoadType type;
    std::vector<Vec2> points;
};

class MapPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::realPackPresent()) GTEST_SKIP() << "the real asset pack is not there";
        const auto picture = test::realBundleRoot() / "assets" / "images" / "map_bk.jpg";
        if (!std::filesystem::exists(picture)) GTEST_SKIP() << "the map picture is not there";
        {
            async::ManualLoop buildLoop;
            state = test::buildRealPackGame(buildLoop);
        }
        ASSERT_TRUE(state);
        h = std::make_unique<test::MapWorldHarness>(state, test::realBundleRoot());
        ASSERT_TRUE(h->load());
        for (const auto& child : h->world->children())
            if (auto bg = std::dynamic_pointer_cast<MapBackgroundComponent>(child)) background = bg;
        ASSERT_TRUE(background && background->hasPicture());

        // Each road's line as the route finder builds it for a march over that road.
        auto roadsTask = DataService::loadRoads();
        h->loop.runUntilIdle();
        const std::vector<Road> roads = roadsTask.result();
        ASSERT_FALSE(roads.empty());
        for (const Road& r : roads) {
            const City& a = state->cities.at(r.fromCityIdx);
            const City& b = state->cities.at(r.toCityIdx);
            lines.push_back({r.roadType, r.getPathPoints(gridToWorld(a.x, a.y), gridToWorld(b.x, b.y))});
        }
        for (const auto& [idx, c] : state->cities) cityPoints.push_back(gridToWorld(c.x, c.y));
    }

    bool nearCity(Vec2 p) const {
        return std::any_of(cityPoints.begin(), cityPoints.end(),
                           [&](Vec2 c) { return p.distanceTo(c) < kCityClearance; });
    }

    /// A frame of the map game at `zoom` with the camera's top-left corner at `camera`, tiles decoded.
    QImage frame(Vec2 camera, double zoom, QSize view) {
        CityMapGame& game = h->game();
        game.setViewportSize({static_cast<double>(view.width()), static_cast<double>(view.height())});
        game.setZoom(zoom);
        game.setCameraPosition(camera);
        QImage img(view, QImage::Format_RGB32);
        for (int pass = 0; pass < 3; ++pass) {  // request the bands, wait, then draw a settled frame
            img.fill(Qt::black);
            QPainter p(&img);
            game.render(p);
            p.end();
            background->waitForPendingTiles();
        }
        return img;
    }

    /// Map pixels within `tolerance` of some road line of the wanted kind.
    QImage corridor(bool water, double tolerance) const {
        QImage mask(static_cast<int>(kMapWidth), static_cast<int>(kMapHeight), QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::white, 2 * tolerance, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const Line& l : lines) {
            if (isWaterRoute(l.type) != water) continue;
            QPainterPath path(QPointF(l.points.front().x, l.points.front().y));
            for (const Vec2& q : l.points) path.lineTo(q.x, q.y);
            p.drawPath(path);
        }
        return mask;
    }

    struct Stray {
        int red = 0;
        int cream = 0;
        int outside = 0;
        Vec2 first;
    };

    /// Every road-coloured pixel of the frame, outside the city markers, must lie in the corridor of a line.
    void countStray(const QImage& img, Vec2 camera, double zoom, const QImage& redOk, const QImage& creamOk,
                    Stray& s) const {
        for (int y = 0; y < img.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const bool red = isRoadRed(row[x]);
                const bool cream = !red && isRouteCream(row[x]);
                if (!red && !cream) continue;
                const Vec2 m{camera.x + (x + 0.5) / zoom, camera.y + (y + 0.5) / zoom};
                if (m.x < 0 || m.y < 0 || m.x >= kMapWidth || m.y >= kMapHeight || nearCity(m)) continue;
                const QImage& ok = red ? redOk : creamOk;
                (red ? s.red : s.cream)++;
                if (ok.constScanLine(static_cast<int>(m.y))[static_cast<int>(m.x)] == 0) {
                    if (s.outside++ == 0) s.first = m;
                }
            }
        }
    }

    std::shared_ptr<GameState> state;
    std::unique_ptr<test::MapWorldHarness> h;
    std::shared_ptr<MapBackgroundComponent> background;
    std::vector<Line> lines;
    std::vector<Vec2> cityPoints;
};

TEST_F(MapPictureTest, ThePictureHasTheMapsSize) {
    QImageReader reader(QString::fromStdString((test::realBundleRoot() / "assets/images/map_bk.jpg").string()));
    EXPECT_EQ(reader.size(), QSize(9150, 5975));
    EXPECT_EQ(reader.format(), "jpeg");
}

TEST_F(MapPictureTest, AtFullZoomEveryPaintedRoadLiesUnderItsMarchLine) {
    const QImage redOk = corridor(false, 5.0);
    const QImage creamOk = corridor(true, 5.0);
    const QSize view(2048, 2048);
    Stray stray;
    // Road pixels seen across the whole map, and for each road the painted centre across its line.
    std::map<const Line*, std::pair<int, int>> hits;  // samples with the road found centred / samples
    double worstOffset = 0;
    for (int cy = 0; cy < static_cast<int>(kMapHeight); cy += view.height()) {
        for (int cx = 0; cx < static_cast<int>(kMapWidth); cx += view.width()) {
            const Vec2 camera{static_cast<double>(cx), static_cast<double>(cy)};
            const QImage img = frame(camera, 1.0, view);
            countStray(img, camera, 1.0, redOk, creamOk, stray);
            for (const Line& l : lines) {
                for (std::size_t i = 1; i + 1 < l.points.size(); i += 2) {
                    const Vec2 p = l.points[i];
                    const Vec2 local = p - camera;
                    if (local.x < 26 || local.y < 26 || local.x >= view.width() - 26 || local.y >= view.height() - 26)
                        continue;
                    if (nearCity(p)) continue;
                    Vec2 dir = l.points[i + 1] - l.points[i - 1];
                    const double len = dir.length();
                    if (len == 0) continue;
                    const Vec2 tangent = dir * (1 / len);
                    const Vec2 normal{-tangent.y, tangent.x};
                    // Across the line, at the sample or, for dashes, at the nearest dash along the line: the
                    // painted stroke there is the run of road pixels nearest to the line (another road's stroke
                    // crossing the profile makes a run of its own).
                    std::optional<double> offset;
                    const int reach = isDashed(l.type) ? 14 : 0;
                    for (int a = 0; a <= 2 * reach && !offset; ++a) {
                        const double along = (a % 2 == 0 ? 1 : -1) * ((a + 1) / 2);
                        int runStart = 0;
                        bool inRun = false;
                        for (int k = -11; k <= 11; ++k) {
                            bool hit = false;
                            if (k <= 10) {
                                const Vec2 q = local + tangent * along + normal * static_cast<double>(k);
                                const QRgb c =
                                    img.pixel(static_cast<int>(std::floor(q.x)), static_cast<int>(std::floor(q.y)));
                                hit = k >= -10 && (isWaterRoute(l.type) ? isRouteCream(c) : isRoadRed(c));
                            }
                            if (hit && !inRun) runStart = k;
                            if (!hit && inRun) {
                                const double centre = (runStart + k - 1) / 2.0;
                                if (!offset || std::abs(centre) < *offset) offset = std::abs(centre);
                            }
                            inRun = hit;
                        }
                    }
                    auto& [centred, samples] = hits[&l];
                    ++samples;
                    if (offset) {
                        worstOffset = std::max(worstOffset, *offset);
                        if (*offset <= 1.5) ++centred;
                    }
                }
            }
        }
    }
    EXPECT_GT(stray.red, 20000) << "the roads are painted";
    EXPECT_GT(stray.cream, 2000) << "the water routes are painted";
    EXPECT_EQ(stray.outside, 0) << "first stray road pixel at map " << stray.first.x << ", " << stray.first.y;
    int roadsMeasured = 0;
    for (const auto& [line, counts] : hits) {
        const auto [centred, samples] = counts;
        if (samples < 3) continue;  // a short road mostly under its cities
        ++roadsMeasured;
        const double share = static_cast<double>(centred) / samples;
        EXPECT_GE(share, 0.8)
            << "road from " << line->points.front().x << ", " << line->points.front().y << " to "
            << line->points.back().x << ", " << line->points.back().y;
    }
    EXPECT_GT(roadsMeasured, 60);
    RecordProperty("worst_centre_offset_px", std::to_string(worstOffset));
}

TEST_F(MapPictureTest, AtTheSmallestZoomTheWholeMapShowsSeaLandAndRoadsOnTheirLines) {
    const double zoom = CityMapGame::kMinZoom;
    // Screen-sized frames (the background keeps a bounded number of tiles), stitched into one overview.
    const QSize view(1600, 1000);
    QImage img(static_cast<int>(std::ceil(kMapWidth * zoom)), static_cast<int>(std::ceil(kMapHeight * zoom)),
               QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        for (int vy = 0; vy < img.height(); vy += view.height())
            for (int vx = 0; vx < img.width(); vx += view.width())
                p.drawImage(vx, vy, frame({vx / zoom, vy / zoom}, zoom, view));
    }
    EXPECT_TRUE(img.save(QString::fromStdString((test::testOutputDir() / "map_picture_overview.png").string())));

    // The sea east of the coast is blue, the plain around Luoyang is not.
    auto at = [&](double lon, double lat) {
        const Vec2 m{(lon - 95.0) * 9070.0 / 31.0 + 40.0, (42.6 - lat) * 5895.0 / 23.0 + 40.0};
        return img.pixel(static_cast<int>(m.x * zoom), static_cast<int>(m.y * zoom));
    };
    const QRgb sea = at(124.0, 30.0);
    EXPECT_GT(qBlue(sea), qRed(sea) + 30);
    const QRgb land = at(113.5, 34.4);
    EXPECT_GT(qRed(land), qBlue(land));

    // Stray road pixels: a screen pixel stands for 2.5 map pixels, so the corridor widens by that much.
    Stray stray;
    countStray(img, {0, 0}, zoom, corridor(false, 5.0 + 1 / zoom), corridor(true, 5.0 + 1 / zoom), stray);
    EXPECT_GT(stray.red, 3000);
    EXPECT_GT(stray.cream, 300);
    EXPECT_EQ(stray.outside, 0) << "first stray road pixel at map " << stray.first.x << ", " << stray.first.y;

    // Each solid road still shows along its line.
    for (const Line& l : lines) {
        if (isDashed(l.type)) continue;
        int samples = 0, seen = 0;
        for (std::size_t i = 0; i < l.points.size(); i += 3) {
            const Vec2 p = l.points[i];
            if (nearCity(p)) continue;
            ++samples;
            const int vx = static_cast<int>(p.x * zoom), vy = static_cast<int>(p.y * zoom);
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = img.valid(vx + dx, vy + dy) && isRoadRed(img.pixel(vx + dx, vy + dy));
            seen += found;
        }
        if (samples >= 3) {
            EXPECT_GE(seen, samples * 8 / 10) << "road at " << l.points.front().x << ", " << l.points.front().y;
        }
    }
}

}  // namespace
