/*
 * Derives the shared translucent gold and black style values from the palette, and maps an
 * available width to a layout tier.
 */
#include "theme/style.hpp"

namespace th {

QColor withOpacity(QColor color, double opacity) {
    // Only alpha is replaced, not scaled: the palette colours start opaque, so 0.3 means 30%
    // opacity.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

const QColor C::btnBorder = withOpacity(palette::gold, 0.3);
const QColor C::cardBorder = withOpacity(palette::gold, 0.2);
const QColor C::sortBtnBorder = withOpacity(palette::gold, 0.2);
const QColor C::sortBtnBg = withOpacity(palette::gold, 0.08);
const QColor C::dateBorder = withOpacity(palette::gold, 0.6);
const QColor C::panelOverlay = withOpacity(Qt::black, 0.3);
const BoxShadow C::cardShadow{withOpacity(Qt::black, 0.3), QPointF(0, 2), 8, 0};

namespace {
// The gradient runs vertically through the rect's horizontal centre, so only its height matters;
// stop 0 is the top opacity and stop 1 the bottom one.
QLinearGradient bar(const QRectF& rect, double top, double bottom) {
    QLinearGradient g(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
    g.setColorAt(0, withOpacity(palette::gold, top));
    g.setColorAt(1, withOpacity(palette::gold, bottom));
    return g;
}
}  // namespace

QLinearGradient C::decoBarLeft(const QRectF& rect) { return bar(rect, 0.8, 0.3); }
QLinearGradient C::decoBarRight(const QRectF& rect) { return bar(rect, 0.3, 0.8); }

// Thresholds are inclusive: 1200 gives expanded, 1199 medium, 839 compact; NaN fails both
// comparisons.
LayoutTier layoutTierForWidth(double width) {
    if (width >= 1200) return LayoutTier::expanded;
    if (width >= 840) return LayoutTier::medium;
    return LayoutTier::compact;
}

}  // namespace th
