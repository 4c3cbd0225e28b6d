#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <initializer_list>
#include <vector>

class QPainter;

namespace th {

/// A shadow under drawn text: colour, offset and blur radius (in the painter's units).
struct TextShadow {
    QColor color;
    QPointF offset;
    double blurRadius = 0;
};

/// The gaussian sigma that a blur radius stands for.
double blurSigma(double blurRadius);

/// Blurs a premultiplied ARGB picture with three box passes approximating a gaussian of `sigma` pixels.
QImage blurImage(const QImage& image, double sigma);

/// A piece of one line of text in its own font (an emoji in the colour emoji font, say).
struct TextRun {
    QString text;
    QFont font;
};

/// The box of one line of text in that font, centred on `centre`.
QRectF textBox(const QFont& font, const QString& text, QPointF centre);
/// The box of runs laid out left to right, centred on `centre`.
QRectF textBox(const std::vector<TextRun>& runs, QPointF centre);

/// The area that text in `box` covers with its shadows (blurred ones spread three sigmas).
QRectF shadowedTextBounds(const QRectF& box, std::initializer_list<TextShadow> shadows);

/// Draws one line of text centred in `box`: the shadows first, in order, then the text itself. A blurred
/// shadow is blurred once per text, font and resolution and kept for later draws.
void drawShadowedText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                      std::initializer_list<TextShadow> shadows);
/// The same for runs laid out left to right and centred in `box`.
void drawShadowedText(QPainter& painter, const QRectF& box, const std::vector<TextRun>& runs, const QColor& color,
                      std::initializer_list<TextShadow> shadows);

/// The font of colour emoji at the size of `base`.
QFont emojiFont(const QFont& base);

}  // namespace th
