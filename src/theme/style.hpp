#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace th {

/// A colour with its alpha set to the fraction `opacity`; red, green and blue unchanged.
QColor withOpacity(QColor color, double opacity);

/// A colour as a style sheet's "rgba(r,g,b,a)" text with alpha 0..255 (by default the colour's own).
inline QString cssRgba(const QColor& c, int alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}
inline QString cssRgba(const QColor& c) { return cssRgba(c, c.alpha()); }

/// The recurring colours of the brown-and-gold look.
namespace palette {
inline const QColor pageBackground = QColor::fromRgba(0xFF2C1810);
inline const QColor gold = QColor::fromRgba(0xFFD4A574);
inline const QColor mutedText = QColor::fromRgba(0xFFBCA58A);
inline const QColor lightText = QColor::fromRgba(0xFFF0D9B5);
}  // namespace palette

/// A drop shadow: colour, offset, blur radius and spread.
struct BoxShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    double spread = 0;
};

/// Named style values shared by the screens and dialogs.
struct C {
    static const QColor btnBorder;
    static const QColor cardBorder;
    static const QColor sortBtnBorder;
    static const QColor sortBtnBg;
    static const QColor dateBorder;
    static const QColor panelOverlay;
    static const BoxShadow cardShadow;
    /// The left decorative bar beside the date display, top centre to bottom centre of `rect`.
    static QLinearGradient decoBarLeft(const QRectF& rect);
    static QLinearGradient decoBarRight(const QRectF& rect);
};

/// Width bounds of the main map screen's floating overlays (logical pixels).
struct UIConfig {
    static constexpr double overlayMinWidth = 200.0;
    static constexpr double overlayMaxWidth = 280.0;
};

/// Width tiers by which screens and larger dialogs choose their layout; compared by index.
enum class LayoutTier { compact = 0, medium = 1, expanded = 2 };

/// The tier of an available width: from 1200 expanded, from 840 medium, else compact (NaN too).
LayoutTier layoutTierForWidth(double width);

}  // namespace th
