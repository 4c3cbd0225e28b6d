// Shadowed text: blurred shadows are made once and reused, so a reused shadow must be the one for this
// text, colour and blur.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "game/engine/text_shadow.hpp"
#include "game/support/gui_app.hpp"

using namespace th;

namespace {

struct Ink {
    long alpha = 0;
    long red = 0;
    long blue = 0;
};

// Only the shadow is visible: the text itself is drawn transparent.
Ink shadowOf(const QString& text, QColor colour, double blur, double scale = 1) {
    QImage img(200, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.scale(scale, scale);
        QFont font;
        font.setPixelSize(15);
        drawShadowedText(p, textBox(font, text, {50, 15}), text, font, Qt::transparent, {{colour, {0, 0}, blur}});
    }
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            ink.alpha += qAlpha(px);
            ink.red += qRed(px);
            ink.blue += qBlue(px);
        }
    return ink;
}

TEST(TextShadowTest, AReusedShadowBelongsToItsTextColourAndBlur) {
    test::ensureGuiApp();
    // Same-width digits give the same box, so only the key tells these shadows apart.
    const Ink ones = shadowOf(QStringLiteral("1111"), Qt::black, 2);
    const Ink eights = shadowOf(QStringLiteral("8888"), Qt::black, 2);
    EXPECT_GT(eights.alpha, ones.alpha);
    EXPECT_EQ(shadowOf(QStringLiteral("1111"), Qt::black, 2).alpha, ones.alpha);

    const Ink red = shadowOf(QStringLiteral("8888"), Qt::red, 2);
    const Ink blue = shadowOf(QStringLiteral("8888"), Qt::blue, 2);
    EXPECT_GT(red.red, red.blue);
    EXPECT_GT(blue.blue, blue.red);

    // A wider blur spreads the same ink over more pixels, so its darkest pixel is lighter.
    auto darkest = [](const QString& t, double blur) {
        QImage img(200, 60, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            QFont font;
            font.setPixelSize(15);
            drawShadowedText(p, textBox(font, t, {50, 15}), t, font, Qt::transparent, {{Qt::black, {0, 0}, blur}});
        }
        int peak = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) peak = std::max(peak, qAlpha(img.pixel(x, y)));
        return peak;
    };
    EXPECT_GT(darkest(QStringLiteral("8888"), 1), darkest(QStringLiteral("8888"), 6));
    EXPECT_GT(darkest(QStringLiteral("8888"), 6), 0);

    // At twice the scale the shadow covers four times the pixels.
    const Ink big = shadowOf(QStringLiteral("8888"), Qt::black, 2, 2);
    EXPECT_NEAR(static_cast<double>(big.alpha) / eights.alpha, 4.0, 0.6);
}

}  // namespace
