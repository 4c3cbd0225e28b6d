// The shipped map tile files: they were cut from the shipped map picture as it is now, every one is there
// at its size, and views drawn from them show what views cut from the picture itself show.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "async/manual_loop.hpp"
#include "game/components/map_background_component.hpp"
#include "game/engine/map_game.hpp"
#include "game/support/gui_app.hpp"
#include "game/support/pack_game.hpp"

using namespace th;

namespace {

QString imagesDir() { return QString::fromStdString((test::realBundleRoot() / "assets" / "images").string()); }

class MapTilesTest : public ::testing::Test {
protected:
    // Decoding images needs a GUI application, so one is made first; a missing picture skips the
    // test, but a missing manifest fails it. Unreadable JSON gives an empty object, whose values
    // read as zero or empty and so fail the asserts below.
    void SetUp() override {
        test::ensureGuiApp();
        if (!QFile::exists(imagesDir() + QStringLiteral("/map_bk.jpg"))) GTEST_SKIP() << "the map picture is not there";
        QFile f(imagesDir() + QStringLiteral("/map_tiles/manifest.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the map tile files are missing: run tools/map_tiles";
        manifest = QJsonDocument::fromJson(f.readAll()).object();
    }

    QJsonObject manifest;
};

TEST_F(MapTilesTest, WereCutFromTheShippedPictureAndAreAllThere) {
    QFile picture(imagesDir() + QStringLiteral("/map_bk.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    const QByteArray bytes = picture.readAll();
    // The manifest keeps the hex SHA-256 of the picture's raw bytes, so changing any byte of
    // map_bk.jpg fails this check even when its pixels look the same.
    EXPECT_EQ(manifest.value(QStringLiteral("sourceSha256")).toString(),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
        << "map_bk.jpg changed since its tiles were cut: rerun tools/map_tiles/make_map_tiles.py";
    EXPECT_EQ(manifest.value(QStringLiteral("sourceBytes")).toInteger(), bytes.size());
    const int columns = manifest.value(QStringLiteral("columns")).toInt();
    const int rows = manifest.value(QStringLiteral("rows")).toInt();
    // With 512-pixel tiles over a 9150 x 5975 picture: 17 x 512 = 8704 < 9150 <= 9216 gives 18
    // columns, and 11 x 512 = 5632 < 5975 <= 6144 gives 12 rows.
    ASSERT_EQ(columns, 18);
    ASSERT_EQ(rows, 12);
    const int margin = manifest.value(QStringLiteral("margin")).toInt();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const auto name = [&](const char* level) {
                return QStringLiteral("%1/map_tiles/%2_%3_%4.jpg")
                    .arg(imagesDir(), QLatin1String(level))
                    .arg(r, 2, 10, QLatin1Char('0'))
                    .arg(c, 2, 10, QLatin1Char('0'));
            };
            // A full tile is its 512 square grown by `margin` on every side and clipped to the
            // picture. For example, column 0 spans x 0 to 511 + margin, and column 17 spans x 8704
            // - margin to 9149, which is 446 + margin wide.
            const QRect cut(QPoint(std::max(0, 512 * c - margin), std::max(0, 512 * r - margin)),
                            QPoint(std::min(9150, 512 * (c + 1) + margin) - 1, std::min(5975, 512 * (r + 1) + margin) - 1));
            // A half tile is its square grown by one pixel on each side, clipped, then halved with
            // rounding up. A middle column is 514 wide and gives 257, column 0 is 513 wide and
            // also gives 257, and column 17 is 447 wide (8703 to 9149) and gives 224.
            const QRect area(QPoint(std::max(0, 512 * c - 1), std::max(0, 512 * r - 1)),
                             QPoint(std::min(9150, 512 * (c + 1) + 1) - 1, std::min(5975, 512 * (r + 1) + 1) - 1));
            EXPECT_EQ(QImageReader(name("full")).size(), cut.size()) << r << "," << c;
            EXPECT_EQ(QImageReader(name("half")).size(), QSize((area.width() + 1) / 2, (area.height() + 1) / 2))
                << r << "," << c;
        }
}

/// A background alone under a game of the given bundle, drawn until every tile it shows is decoded.
struct Background {
    // Adding the component returns a task, and running the loop until idle lets it finish; it must
    // end done and without an error.
    explicit Background(const QString& root) : game(std::make_unique<MapGame>(root)) {
        bg = std::make_shared<MapBackgroundComponent>();
        auto added = game->root().add(bg);
        loop.runUntilIdle();
        EXPECT_TRUE(added.isDone() && !added.hasError());
    }
    // Each pass draws, then blocks until the tiles that pass asked for are decoded. This way the
    // last of the three frames is drawn from decoded tiles rather than from what was still
    // missing.
    QImage view(Vec2 camera, double zoom) {
        game->setViewportSize({1280, 800});
        game->setZoom(zoom);
        game->setCameraPosition(camera);
        QImage img(1280, 800, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 3; ++i) {
            img.fill(Qt::black);
            QPainter p(&img);
            game->render(p);
            p.end();
            bg->waitForPendingTiles();
        }
        return img;
    }
    // Declared before game and bg, so the loop is built before them and destroyed after them.
    async::ManualLoop loop;
    std::unique_ptr<MapGame> game;
    std::shared_ptr<MapBackgroundComponent> bg;
};

TEST_F(MapTilesTest, ViewsDrawnFromTheTilesMatchViewsCutFromThePicture) {
    // A bundle holding only a link to the picture and no map_tiles folder, so its background has
    // no tile files and must draw from the picture itself.
    QTemporaryDir plain;
    ASSERT_TRUE(QDir(plain.path()).mkpath(QStringLiteral("assets/images")));
    ASSERT_TRUE(QFile::link(imagesDir() + QStringLiteral("/map_bk.jpg"),
                            plain.filePath(QStringLiteral("assets/images/map_bk.jpg"))));
    Background tiled(QString::fromStdString(test::realBundleRoot().string()));
    Background cut(plain.path());
    ASSERT_TRUE(tiled.bg->hasTileFiles());
    ASSERT_FALSE(cut.bg->hasTileFiles());
    // Corners and the middle: the full tiles are the picture's own pixels.
    for (const Vec2 camera : {Vec2{0, 0}, Vec2{7870, 5175}, Vec2{4000, 2600}})
        EXPECT_TRUE(tiled.view(camera, 1.0) == cut.view(camera, 1.0)) << camera.x << "," << camera.y;
    // The half tiles were reduced (by an area average, not Qt's own filter) and encoded ahead of time: the
    // same picture up to a couple of levels in 255 on average.
    const QImage a = tiled.view({2000, 1500}, 0.45);
    const QImage b = cut.view({2000, 1500}, 0.45);
    ASSERT_EQ(a.size(), b.size());
    // `sum` adds the absolute difference of every colour channel, so the mean below divides by
    // 1280 x 800 x 3 = 3,072,000 samples; `worst` bounds the single largest channel difference.
    // Alpha is not compared.
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += std::abs(d);
                worst = std::max(worst, std::abs(d));
            }
        }
    EXPECT_LT(sum / (a.width() * a.height() * 3.0), 2.5);
    EXPECT_LT(worst, 64);
}

}  // namespace
