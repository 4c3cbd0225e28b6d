/*
 * Draws text with drop shadows. A blurred shadow is the text drawn into an offscreen layer,
 * recoloured, blurred by three box passes each way, and cached by content. textBox and
 * shadowedTextBounds measure what drawShadowedText will cover. drawShadowedText draws the shadows
 * in the given order and the text itself last, on top. Layers are made at the painter's scale
 * rounded up to quarter steps, and are kept in one process-wide cache that holds up to 512 entries
 * and drops its least recently used half when full.
 */
#include "game/engine/text_shadow.hpp"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace th {

// Example: a blur radius of 4 gives a sigma of about 2.81; a zero or negative radius means no
// blur.
double blurSigma(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

namespace {

// One box pass of radius r over rows (horizontal) or columns, on the four premultiplied channels.
void boxPass(QImage& img, int r, bool horizontal) {
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const int span = 2 * r + 1;
    // The line is copied first because outputs are written back in place, while the running sum
    // must read the original pixels.
    std::vector<uint32_t> line(static_cast<std::size_t>(len));
    for (int l = 0; l < lines; ++l) {
        auto px = [&](int i) -> uint32_t& {
            return horizontal ? reinterpret_cast<uint32_t*>(img.scanLine(l))[i]
                              : reinterpret_cast<uint32_t*>(img.scanLine(i))[l];
        };
        for (int i = 0; i < len; ++i) line[static_cast<std::size_t>(i)] = px(i);
        // One running sum per byte of the pixel, covering the window from i-r to i+r.
        int sum[4] = {0, 0, 0, 0};
        auto addPixel = [&](int i, int sign) {
            // Pixels past the ends count as zero while the divisor stays span, so the edges fade
            // toward transparent.
            if (i < 0 || i >= len) return;
            const uint32_t v = line[static_cast<std::size_t>(i)];
            for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<int>((v >> (8 * c)) & 0xFF);
        };
        for (int i = -r; i <= r; ++i) addPixel(i, 1);
        for (int i = 0; i < len; ++i) {
            uint32_t out = 0;
            // Premultiplied channels average without colour bleeding out of transparent pixels.
            // Example: with r = 1, values 0, 90, 0 give 30 in the middle.
            for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>(std::clamp(sum[c] / span, 0, 255)) << (8 * c);
            px(i) = out;
            // Slides the window one step: the pixel entering on the right is added and the one
            // leaving on the left is subtracted.
            addPixel(i + r + 1, 1);
            addPixel(i - r, -1);
        }
    }
}

}  // namespace

QImage blurImage(const QImage& image, double sigma) {
    // The input is converted first, so even an unblurred result is premultiplied.
    QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!(sigma > 0) || img.isNull()) return img;
    // Three box passes of this radius have about the variance of the gaussian.
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
    return img;
}

namespace {

double runWidth(const TextRun& run) { return QFontMetricsF(run.font).horizontalAdvance(run.text); }

double runsHeight(const std::vector<TextRun>& runs) {
    double h = 0;
    // The height is that of the tallest run's font, not the runs added together.
    for (const auto& r : runs) h = std::max(h, QFontMetricsF(r.font).height());
    return h;
}

// Draws the runs side by side across `box`, each vertically centred in it.
void drawRuns(QPainter& painter, const QRectF& box, const std::vector<TextRun>& runs, const QColor& color) {
    double total = 0;
    for (const auto& r : runs) total += runWidth(r);
    // The runs start where their total width is centred in the box.
    double x = box.left() + (box.width() - total) / 2;
    painter.setPen(color);
    for (const auto& r : runs) {
        const double w = runWidth(r);
        painter.setFont(r.font);
        // Each run gets a box of its own width, and AlignCenter centres it vertically in the box's
        // height.
        painter.drawText(QRectF(x, box.top(), w, box.height()), Qt::AlignCenter, r.text);
        x += w;
    }
}

}  // namespace

QFont emojiFont(const QFont& base) {
    QFont f(base);
    // Only the family list changes; size, weight and the other attributes come from base.
    f.setFamilies({QStringLiteral("Noto Color Emoji")});
    return f;
}

QRectF textBox(const QFont& font, const QString& text, QPointF centre) { return textBox({{text, font}}, centre); }

QRectF textBox(const std::vector<TextRun>& runs, QPointF centre) {
    double w = 0;
    for (const auto& r : runs) w += runWidth(r);
    const QSizeF size(w, runsHeight(runs));
    // The width is the runs' widths added together and the height that of the tallest run; the box
    // is centred on centre.
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

QRectF shadowedTextBounds(const QRectF& box, std::initializer_list<TextShadow> shadows) {
    QRectF out = box;
    for (const auto& shadow : shadows) {
        // Example: a blur radius of 4 gives a sigma of about 2.81 and a margin of 9 on each side,
        // the same margin the blurred layer is drawn with.
        const double m = shadow.blurRadius > 0 ? std::ceil(3 * blurSigma(shadow.blurRadius)) : 0;
        out = out.united(box.translated(shadow.offset).adjusted(-m, -m, m, m));
    }
    return out;
}

void drawShadowedText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                      std::initializer_list<TextShadow> shadows) {
    drawShadowedText(painter, box, std::vector<TextRun>{{text, font}}, color, shadows);
}

namespace {

// Blurred shadow layers by what they show, so that a label's blur is computed once and then only drawn.
// Text, fonts, colour, blur and the resolution bucket make the key; the box follows from the text.
struct ShadowLayer {
    QImage image;
    QSizeF logical;
    double margin = 0;
    std::uint64_t lastUsed = 0;
};

class ShadowLayerCache {
public:
    static constexpr std::size_t kMaxEntries = 512;

    const ShadowLayer& get(const std::vector<TextRun>& runs, const QSizeF& boxSize, const TextShadow& shadow,
                           double scale) {
        // The shadow's offset is left out of the key, since it only moves where the layer is
        // drawn.
        QString key = QString::number(shadow.color.rgba(), 16) + u'|' + QString::number(shadow.blurRadius) + u'|' +
                      QString::number(scale) + u'|' + QString::number(boxSize.width()) + u'x' +
                      QString::number(boxSize.height());
        for (const auto& r : runs) key += u'|' + r.font.key() + u'|' + r.text;
        // The clock advances on every lookup, so lastUsed values are unique and order the entries
        // by last use.
        ++m_clock;
        if (auto it = m_layers.find(key); it != m_layers.end()) {
            it->lastUsed = m_clock;
            return *it;
        }
        // At 512 entries, half of them go before the new one is added.
        if (static_cast<std::size_t>(m_layers.size()) >= kMaxEntries) dropOldestHalf();
        ShadowLayer& layer = m_layers[key];
        layer = render(runs, boxSize, shadow, scale);
        layer.lastUsed = m_clock;
        return layer;
    }

private:
    static ShadowLayer render(const std::vector<TextRun>& runs, const QSizeF& boxSize, const TextShadow& shadow,
                              double scale) {
        ShadowLayer out;
        const double sigma = blurSigma(shadow.blurRadius);
        // Three sigmas of margin on each side leave room for the blur to spread.
        out.margin = std::ceil(3 * sigma);
        out.logical = QSizeF(boxSize.width() + 2 * out.margin, boxSize.height() + 2 * out.margin);
        QImage layer(static_cast<int>(std::ceil(out.logical.width() * scale)),
                     static_cast<int>(std::ceil(out.logical.height() * scale)), QImage::Format_ARGB32_Premultiplied);
        // A zero-sized box gives a null image; the layer comes back empty and drawShadowedText
        // skips it.
        if (layer.isNull()) return out;
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::TextAntialiasing, true);
            lp.scale(scale, scale);
            drawRuns(lp, QRectF(QPointF(out.margin, out.margin), boxSize), runs, shadow.color);
            // A colour glyph keeps its own colours: turn everything drawn into the shadow's colour.
            lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            lp.fillRect(QRectF(QPointF(0, 0), out.logical), shadow.color);
        }
        // The sigma is multiplied by the layer's scale, so the blur spans the same logical
        // distance at any resolution.
        out.image = blurImage(layer, sigma * scale);
        return out;
    }

    void dropOldestHalf() {
        std::vector<std::uint64_t> ages;
        ages.reserve(m_layers.size());
        for (const auto& layer : std::as_const(m_layers)) ages.push_back(layer.lastUsed);
        auto mid = ages.begin() + static_cast<std::ptrdiff_t>(ages.size() / 2);
        std::nth_element(ages.begin(), mid, ages.end());
        // The cut is the median age and strictly older entries go; with unique ages that is
        // exactly half, 256 of 512.
        const std::uint64_t cut = *mid;
        m_layers.removeIf([cut](const auto& entry) { return entry.value().lastUsed < cut; });
    }

    QHash<QString, ShadowLayer> m_layers;
    std::uint64_t m_clock = 0;
};

ShadowLayerCache& shadowLayers() {
    // One cache serves every call in the program.
    static ShadowLayerCache cache;
    return cache;
}

// Shadow layers are made at a quarter-step resolution at or above the painter's, so that a zoom moving
// through many scales reuses a handful of layers (a blurred layer shows no scaling).
double layerScale(const QPainter& painter) {
    // The length of the transform's first column gives its scale, even under rotation.
    const double s = std::hypot(painter.transform().m11(), painter.transform().m12());
    // Example: a scale of 1.3 becomes 1.5 and 0.5 becomes 1; the small tolerance keeps an exact
    // 1.25 at 1.25 despite rounding error.
    return std::max(1.0, std::ceil(s * 4 - 1e-9) / 4);
}

}  // namespace

void drawShadowedText(QPainter& painter, const QRectF& box, const std::vector<TextRun>& runs, const QColor& color,
                      std::initializer_list<TextShadow> shadows) {
    for (const auto& shadow : shadows) {
        // An unblurred shadow is the text drawn again at the offset in the shadow colour, with no
        // layer.
        if (!(shadow.blurRadius > 0)) {
            drawRuns(painter, box.translated(shadow.offset), runs, shadow.color);
            continue;
        }
        const ShadowLayer& layer = shadowLayers().get(runs, box.size(), shadow, layerScale(painter));
        if (layer.image.isNull()) continue;
        // The layer includes its margin, so it is placed that far up and left of the shifted box
        // and drawn at its logical size.
        const QRectF target(box.topLeft() + shadow.offset - QPointF(layer.margin, layer.margin), layer.logical);
        painter.save();
        // The layer is made at or above the painter's scale and drawn down to it, so smooth
        // filtering is turned on.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, layer.image);
        painter.restore();
    }
    // The text itself is drawn last, above every shadow.
    drawRuns(painter, box, runs, color);
}

}  // namespace th
