#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace th {

/// Icons of the Material Icons font, by the names the screens use ("close", "warning", "language").
class Icons {
public:
    /// Loads the icon font (from the system, else from the game's data folder); true when it is there.
    static bool ensureLoaded(const QString& dataDir = {});
    static bool available();
    /// The font at a pixel size.
    static QFont font(int pixelSize);
    /// The glyph of a name; a null character for an unknown name.
    static QChar glyph(const QString& name);
    /// Draws the icon centred in `rect`, tinted; draws nothing for an unknown name or without the font.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, int pixelSize);
    /// The icon as a cached pixmap of `pixelSize` (device-pixel ratio 1 unless given).
    static QPixmap pixmap(const QString& name, int pixelSize, const QColor& color, qreal dpr = 1.0);
};

}  // namespace th
