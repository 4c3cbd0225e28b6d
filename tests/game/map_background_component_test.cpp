// The map background: the tile grid over the map frame, the tiles a camera touches, decoding only those
// from their own files or their part of the picture, the bound on kept tiles, and the plain fill without
// a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "async/manual_loop.hpp"
#include "game/city_map_game.hpp"
#include "game/components/map_background_component.hpp"
#include "game/engine/map_game.hpp"
#include "game/support/gui_app.hpp"

using namespace th;

namespace {

class MapBackgroundComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureGuiApp();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("assets/images"));
    }

    /// A picture a tenth of the map's size: red on the left half, blue on the right half.
    void writePicture() {
        QImage img(915, 598, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QPainter(&img).fillRect(0, 0, 457, 598, Qt::red);
        ASSERT_TRUE(img.save(m_dir.filePath(QStringLiteral("assets/images/map_bk.jpg")), "JPEG", 95));
    }

    /// A tenth-size picture with a colour ramp across it and a checkerboard of 80 map pixels over it.
    void writeTexturedPicture() {
        QImage img(915, 598, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(x * 255 / 915, y * 255 / 598, (x / 8 + y / 8) % 2 ? 200 : 40));
        ASSERT_TRUE(img.save(m_dir.filePath(QStringLiteral("assets/images/map_bk.jpg")), "JPEG", 95));
    }

    /// A picture of the map's own size, all red; tile files for rows 1 to 3 and columns 1 to 4 (what a
    /// 1280 × 800 view at (1000, 1000) touches), all green, with their description. `bytes` overrides the
    /// picture's length in the description.
    void writeTileFiles(qint64 bytes = -1) {
        const QString picture = m_dir.filePath(QStringLiteral("assets/images/map_bk.jpg"));
        QImage img(9150, 5975, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(picture, "JPEG", 50));
        img = QImage();
        QDir(m_dir.path()).mkpath(QStringLiteral("assets/images/map_tiles"));
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c) {
                const QRect cut(QPoint(512 * c - 8, 512 * r - 8), QPoint(512 * c + 519, 512 * r + 519));
                QImage full(cut.size(), QImage::Format_RGB32);
                full.fill(Qt::green);
                ASSERT_TRUE(full.save(tileFile("full", r, c), "JPEG", 95));
                QImage half(257, 257, QImage::Format_RGB32);
                half.fill(Qt::green);
                ASSERT_TRUE(half.save(tileFile("half", r, c), "JPEG", 95));
            }
        QFile manifest(m_dir.filePath(QStringLiteral("assets/images/map_tiles/manifest.json")));
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write(QStringLiteral(R"({"sourceWidth": 9150, "sourceHeight": 5975, "sourceBytes": %1,
                                        "tile": 512, "margin": 8, "columns": 18, "rows": 12})")
                           .arg(bytes >= 0 ? bytes : QFileInfo(picture).size())
                           .toUtf8());
    }

    QString tileFile(const char* level, int r, int c) const {
        return m_dir.filePath(QStringLiteral("assets/images/map_tiles/%1_%2_%3.jpg")
                                  .arg(QLatin1String(level))
                                  .arg(r, 2, 10, QLatin1Char('0'))
                                  .arg(c, 2, 10, QLatin1Char('0')));
    }

    std::shared_ptr<MapBackgroundComponent> load() {
        m_game = std::make_unique<MapGame>(m_dir.path());
        auto bg = std::make_shared<MapBackgroundComponent>();
        auto added = m_game->root().add(bg);
        m_loop.runUntilIdle();
        EXPECT_TRUE(added.isDone() && !added.hasError());
        return bg;
    }

    QImage renderView(Vec2 camera, double zoom, Vec2 view = {1280, 800}) {
        m_game->setViewportSize(view);
        m_game->setZoom(zoom);
        m_game->setCameraPosition(camera);
        QImage img(static_cast<int>(view.x), static_cast<int>(view.y), QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        m_game->render(p);
        return img;
    }

    async::ManualLoop m_loop;
    QTemporaryDir m_dir;
    std::unique_ptr<MapGame> m_game;
};

TEST_F(MapBackgroundComponentTest, CutsTheMapIntoTilesOf512WithNarrowerLastOnes) {
    writePicture();
    auto bg = load();
    ASSERT_TRUE(bg->hasPicture());
    EXPECT_EQ(bg->columns(), 18);
    EXPECT_EQ(bg->rows(), 12);
    EXPECT_EQ(bg->priority(), -1000);
    EXPECT_EQ(bg->size(), (Vec2{9150, 5975}));
    EXPECT_EQ(bg->tileDestRect(0, 0), QRectF(QPointF(0, 0), QPointF(512.5, 512.5)));
    EXPECT_EQ(bg->tileDestRect(11, 17), QRectF(QPointF(8703.5, 5631.5), QPointF(9150, 5975)));
    // The source is one picture pixel wider on every side, clamped to the picture.
    const QRectF src = bg->tileSourceRect(0, 1);
    EXPECT_DOUBLE_EQ(src.left(), 512.0 / 9150 * 915 - 1);
    EXPECT_DOUBLE_EQ(src.top(), 0);
    EXPECT_DOUBLE_EQ(src.right(), 1024.0 / 9150 * 915 + 1);
    EXPECT_EQ(bg->decodedTileCount(), 0u);
}

TEST_F(MapBackgroundComponentTest, DecodesTheRowsTheCameraTouchesAndShowsAPlainFillMeanwhile) {
    writePicture();
    auto bg = load();
    const QImage first = renderView({1000, 1000}, 1.0);
    EXPECT_EQ(bg->visibleTiles().size(), 12u);  // columns 1..4, rows 1..3
    EXPECT_EQ(first.pixel(10, 10), QColor(0xE0, 0xD2, 0xB0).rgb()) << "not decoded yet: the plain fill";
    bg->waitForPendingTiles();
    const QImage img = renderView({1000, 1000}, 1.0);
    for (int r = 0; r < bg->rows(); ++r)
        for (int c = 0; c < bg->columns(); ++c)
            EXPECT_EQ(bg->isTileDecoded(r, c), r >= 1 && r <= 3) << r << "," << c;
    EXPECT_LT(qBlue(img.pixel(10, 10)), 80);
    EXPECT_GT(qRed(img.pixel(10, 10)), 180);
    // Map x 5000 is in the blue half.
    const QImage right = renderView({4900, 1000}, 1.0);
    EXPECT_GT(qBlue(right.pixel(200, 10)), 180);
}

bool isGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60; }
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60; }

TEST_F(MapBackgroundComponentTest, DecodesEachTileFromItsOwnFilesHalfOnesFirst) {
    writeTileFiles();
    auto bg = load();
    ASSERT_TRUE(bg->hasTileFiles());
    renderView({1000, 1000}, 1.0);
    bg->waitForPendingTiles();
    const QImage img = renderView({1000, 1000}, 1.0);
    for (const QPoint p : {QPoint(10, 10), QPoint(640, 400), QPoint(1270, 790)}) EXPECT_TRUE(isGreen(img.pixel(p))) << p.x();
    // Only the tiles in view, not their whole rows of the picture.
    for (int r = 0; r < bg->rows(); ++r)
        for (int c = 0; c < bg->columns(); ++c) {
            const bool inView = r >= 1 && r <= 3 && c >= 1 && c <= 4;
            EXPECT_EQ(bg->isFullTileDecoded(r, c), inView) << r << "," << c;
            EXPECT_EQ(bg->isTileDecoded(r, c), inView) << r << "," << c;
        }

    // A view at the half level reads the half files alone.
    auto small = load();
    renderView({1000, 1000}, 0.45, {500, 400});
    small->waitForPendingTiles();
    const QImage half = renderView({1000, 1000}, 0.45, {500, 400});
    EXPECT_TRUE(isGreen(half.pixel(250, 200)));
    EXPECT_EQ(small->fullTileCount(), 0u);
    EXPECT_GT(small->decodedTileCount(), 0u);
}

TEST_F(MapBackgroundComponentTest, APictureOfTheMapsOwnSizeIsCutOnWholePixels) {
    writeTileFiles();
    auto bg = load();
    // 3584 / 5975 × 5975 comes out a hair above 3584: such an edge must not widen a tile by a pixel.
    for (int r = 0; r < bg->rows(); ++r)
        for (int c = 0; c < bg->columns(); ++c) {
            const QRectF s = bg->tileSourceRect(r, c);
            for (const double edge : {s.left(), s.top(), s.right(), s.bottom()})
                EXPECT_EQ(edge, std::round(edge)) << r << "," << c;
        }
    EXPECT_EQ(bg->tileSourceRect(6, 3).height(), 514);
}

TEST_F(MapBackgroundComponentTest, TileFilesThatDoNotMatchThePictureAreNotUsed) {
    writeTileFiles(12345);  // the picture changed since the tiles were cut
    auto bg = load();
    EXPECT_FALSE(bg->hasTileFiles());
    renderView({1000, 1000}, 1.0);
    bg->waitForPendingTiles();
    EXPECT_TRUE(isRed(renderView({1000, 1000}, 1.0).pixel(640, 400)));
}

TEST_F(MapBackgroundComponentTest, ATileWhoseFileFailsIsCutFromThePicture) {
    writeTileFiles();
    // Tile (1, 1) lies under view point (10, 10); its full file is damaged.
    QFile broken(tileFile("full", 1, 1));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    auto bg = load();
    ASSERT_TRUE(bg->hasTileFiles());
    for (int i = 0; i < 3; ++i) {
        renderView({1000, 1000}, 1.0);
        bg->waitForPendingTiles();
    }
    const QImage img = renderView({1000, 1000}, 1.0);
    EXPECT_TRUE(isRed(img.pixel(10, 10)));
    EXPECT_TRUE(isGreen(img.pixel(640, 400)));
    EXPECT_TRUE(bg->isFullTileDecoded(1, 1));
    EXPECT_FALSE(bg->hasPendingTiles());
}

TEST_F(MapBackgroundComponentTest, TilesDrawnOnWholeScreenPixelsLeaveNoSeams) {
    writePicture();
    auto bg = load();
    const Vec2 camera{123.37, 77.9};  // a view wholly in the red half, at a fractional position
    renderView(camera, CityMapGame::kStartZoom);
    bg->waitForPendingTiles();
    QImage img;
    for (int frame = 0; frame < 10; ++frame) img = renderView(camera, CityMapGame::kStartZoom);
    int stray = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) stray += qRed(img.pixel(x, y)) < 180 || qBlue(img.pixel(x, y)) > 80;
    EXPECT_EQ(stray, 0);
}

TEST_F(MapBackgroundComponentTest, AViewTouchingTheRightEdgeEndsAtTheLastColumn) {
    writePicture();
    auto bg = load();
    renderView({9150 - 1280, 0}, 1.0);
    const auto tiles = bg->visibleTiles();
    ASSERT_FALSE(tiles.empty());
    int maxColumn = 0;
    for (auto [r, c] : tiles) maxColumn = std::max(maxColumn, c);
    EXPECT_EQ(maxColumn, 17);
}

TEST_F(MapBackgroundComponentTest, KeepsABoundedNumberOfDecodedTiles) {
    writePicture();
    auto bg = load();
    for (double x = 0; x < 9150; x += 1500) {
        for (double y = 0; y < 5975; y += 1000) {
            renderView({x, y}, 0.4);
            bg->waitForPendingTiles();
            renderView({x, y}, 0.4);
            for (auto [r, c] : bg->visibleTiles()) ASSERT_TRUE(bg->isTileDecoded(r, c)) << "the view is kept";
        }
    }
    EXPECT_LE(bg->decodedTileCount(), MapBackgroundComponent::kMaxDecodedTiles);
    EXPECT_GT(bg->decodedTileCount(), 0u);
    bg->removeFromParent();
    EXPECT_EQ(bg->decodedTileCount(), 0u);
    EXPECT_EQ(bg->columns(), 0);
}

TEST_F(MapBackgroundComponentTest, AFullHdViewAtTheSmallestZoomKeepsEveryTileItShows) {
    writePicture();
    auto bg = load();
    const Vec2 view{1920, 1080};
    EXPECT_GT(MapBackgroundComponent::decodedTileCap(view.x, view.y), MapBackgroundComponent::kMaxDecodedTiles);
    EXPECT_EQ(MapBackgroundComponent::decodedTileCap(0, 0), MapBackgroundComponent::kMaxDecodedTiles);
    for (Vec2 camera : {Vec2{400, 400}, Vec2{3000, 2500}}) {  // 11 x 7 tiles each
        renderView(camera, 0.4, view);
        bg->waitForPendingTiles();
        renderView(camera, 0.4, view);
        const auto tiles = bg->visibleTiles();
        EXPECT_GT(tiles.size(), MapBackgroundComponent::kMaxDecodedTiles);
        for (auto [r, c] : tiles) ASSERT_TRUE(bg->isTileDecoded(r, c)) << r << "," << c;
        EXPECT_LE(bg->decodedTileCount(), MapBackgroundComponent::decodedTileCap(view.x, view.y));
    }
}

TEST_F(MapBackgroundComponentTest, SmallZoomsKeepHalfTilesAndZoomingInBringsTheFullOnesBack) {
    writePicture();
    auto bg = load();
    const Vec2 camera{1000, 1000};  // wholly in the red half
    renderView(camera, 0.4);
    bg->waitForPendingTiles();
    const QImage small = renderView(camera, 0.4);
    for (auto [r, c] : bg->visibleTiles()) {
        EXPECT_TRUE(bg->isTileDecoded(r, c));
        EXPECT_FALSE(bg->isFullTileDecoded(r, c)) << r << "," << c;
    }
    EXPECT_GT(qRed(small.pixel(10, 10)), 180);
    // Zoomed in, the half tile stands in (no plain fill) until the full one has been decoded.
    const QImage standIn = renderView(camera, 1.0);
    EXPECT_GT(qRed(standIn.pixel(10, 10)), 180);
    EXPECT_LT(qBlue(standIn.pixel(10, 10)), 80);
    bg->waitForPendingTiles();
    renderView(camera, 1.0);
    for (auto [r, c] : bg->visibleTiles()) EXPECT_TRUE(bg->isFullTileDecoded(r, c)) << r << "," << c;
    // Back at the small zoom the full tiles go after a while; the half ones stay.
    for (std::uint64_t i = 0; i <= MapBackgroundComponent::kFullTileKeepFrames + 1; ++i) renderView(camera, 0.4);
    EXPECT_EQ(bg->fullTileCount(), 0u);
    for (auto [r, c] : bg->visibleTiles()) EXPECT_TRUE(bg->isTileDecoded(r, c));
}

TEST_F(MapBackgroundComponentTest, FramesWhileTheZoomMovesShowWhatSteadyFramesShow) {
    writeTexturedPicture();
    auto bg = load();
    const Vec2 camera{1000, 700};
    // Below the middle level the moving frames shrink the middle copy, above it the full tile.
    for (double zoom : {0.55, 0.7, 0.9}) {
        SCOPED_TRACE(zoom);
        renderView(camera, zoom);
        bg->waitForPendingTiles();
        renderView(camera, 1.0);
        const QImage moving = renderView(camera, zoom);
        for (auto [r, c] : bg->visibleTiles()) {
            ASSERT_TRUE(bg->isFullTileDecoded(r, c)) << r << "," << c;
            EXPECT_TRUE(bg->isMidTileDecoded(r, c)) << r << "," << c;
        }
        QImage steady;
        for (int frame = 0; frame < 40 && (frame == 0 || m_game->frameWorkDeferred()); ++frame)
            steady = renderView(camera, zoom);
        ASSERT_FALSE(m_game->frameWorkDeferred());
        double sum = 0;
        long far = 0;
        for (int y = 0; y < moving.height(); ++y)
            for (int x = 0; x < moving.width(); ++x) {
                const QRgb a = moving.pixel(x, y);
                const QRgb b = steady.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                sum += d;
                far += d > 96;
            }
        const double n = static_cast<double>(moving.width()) * moving.height();
        // Edges differ (unsmoothed against smoothed); a misplaced or misscaled copy moves whole squares.
        EXPECT_LT(sum / n, 14.0);
        EXPECT_LT(static_cast<double>(far) / n, 0.01);
    }
    // The middle copies go with the full tiles once the zoom has stayed small for a while.
    for (std::uint64_t i = 0; i <= MapBackgroundComponent::kFullTileKeepFrames + 1; ++i) renderView(camera, 0.4);
    for (auto [r, c] : bg->visibleTiles()) EXPECT_FALSE(bg->isMidTileDecoded(r, c)) << r << "," << c;
}

TEST_F(MapBackgroundComponentTest, DrawsNothingBeforeTheViewHasASize) {
    writePicture();
    auto bg = load();
    m_game->setViewportSize({0, 0});
    EXPECT_TRUE(bg->visibleTiles().empty());
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    m_game->render(p);
    EXPECT_EQ(bg->decodedTileCount(), 0u);
}

TEST_F(MapBackgroundComponentTest, WithoutAPictureTheMapIsAPlainFill) {
    auto bg = load();
    EXPECT_FALSE(bg->hasPicture());
    EXPECT_EQ(bg->columns(), 18);
    const QImage img = renderView({0, 0}, 1.0);
    EXPECT_NE(img.pixel(640, 400), QColor(Qt::black).rgb());
    EXPECT_EQ(bg->decodedTileCount(), 0u);
}

}  // namespace
