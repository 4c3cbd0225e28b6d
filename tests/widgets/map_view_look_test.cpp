// The map as the player sees it at full HD in every locale, at the opening zoom and the smallest one:
// frames drawn from the pictures the map keeps (screen copies of tiles and markers) show what the first
// frame, scaled by the painter, showed. The frames are left under screenshots/map/ for review.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/support/widget_app.hpp"
#include "game/city_map_game.hpp"
#include "game/components/map_background_component.hpp"
#include "game/support/pack_game.hpp"
#include "i18n/locale_settings.hpp"
#include "widgets/map_view_widget.hpp"

namespace th {
namespace {

struct Difference {
    double mean = 0;        // mean absolute difference per channel
    double farShare = 0;    // share of pixels with a channel more than 96 apart
};

Difference compare(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    long far = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) {
            const int d[3] = {std::abs(qRed(p[c]) - qRed(q[c])), std::abs(qGreen(p[c]) - qGreen(q[c])),
                              std::abs(qBlue(p[c]) - qBlue(q[c]))};
            sum += d[0] + d[1] + d[2];
            far += d[0] > 96 || d[1] > 96 || d[2] > 96;
        }
    }
    const double n = static_cast<double>(x.width()) * x.height();
    return {sum / (3 * n), far / n};
}

TEST(MapViewLookTest, FramesFromKeptPicturesShowWhatTheFirstFrameShowedInEveryLocale) {
    test::ensureWidgetApp();
    if (!test::realPackPresent()) GTEST_SKIP() << "the real pack is missing";
    std::filesystem::create_directories(std::filesystem::path(TH_SCREENSHOT_DIR) / "map");
    const auto& locales = test::fourLocales();
    for (const auto& [locale, tag] : locales) {
        SCOPED_TRACE(tag);
        LocaleSettings::setLocale(locale);
        async::ManualLoop loop;
        auto state = test::buildRealPackGame(loop);
        ASSERT_TRUE(state);
        auto game =
            std::make_shared<CityMapGame>(state, nullptr, QString::fromStdString(test::realBundleRoot().string()));
        auto view = std::make_unique<MapViewWidget>(game);
        view->resize(1920, 1080);
        view->show();
        loop.runUntilIdle();
        std::shared_ptr<MapBackgroundComponent> bg;
        for (const auto& c : game->cityMapWorld()->children())
            if (auto b = std::dynamic_pointer_cast<MapBackgroundComponent>(c)) bg = b;
        ASSERT_TRUE(bg);
        for (const char* zoom : {"start", "smallest"}) {
            SCOPED_TRACE(zoom);
            if (std::string(zoom) == "smallest")
                for (int i = 0; i < 4; ++i) game->zoomOut();
            view->grab();
            bg->waitForPendingTiles();
            view->grab();  // the markers make their pictures; the zoom is now steady
            const QImage first = view->grab().toImage();
            for (int frame = 0; frame < 400 && game->frameWorkDeferred(); ++frame) view->grab();
            EXPECT_FALSE(game->frameWorkDeferred());
            const QImage kept =
                test::saveScreenshot(view.get(), std::string("map/map_view_") + zoom + "_" + tag);
            const Difference d = compare(first, kept);
            EXPECT_LT(d.mean, 4.0);
            EXPECT_LT(d.farShare, 0.01);
        }
        view.reset();
        game.reset();
    }
    LocaleSettings::setLocale(AppLocale::zhCn);
}

}  // namespace
}  // namespace th
