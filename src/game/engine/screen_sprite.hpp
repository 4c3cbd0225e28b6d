#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <optional>

namespace th {

/// A picture drawn ahead of time at one screen scale, to be copied onto whole screen pixels.
struct ScreenSprite {
    QImage image;
    QPoint origin;  // of the picture, from the whole screen pixel at or before the drawn box's origin
};

/// Where a box lands on the screen under a plain scale: the whole pixel at or before its origin and the
/// sub-pixel phase in steps of 1/phases on each axis.
struct SpritePlacement {
    QPoint pixel;
    int phaseX = 0;
    int phaseY = 0;
};

/// The placement of the painter's origin; none under a rotation, a shear or an uneven scale.
std::optional<SpritePlacement> spritePlacement(const QTransform& t, int phases);

/// The logical area `bounds` drawn by `draw` at screen `scale`, shifted right and down by `phase` pixels.
/// `draw` gets a painter set up for it; what it changes of the painter's state is undone afterwards.
ScreenSprite renderSprite(const QRectF& bounds, double scale, QPointF phase, const std::function<void(QPainter&)>& draw);

/// Copies `sprite` unscaled to the screen, its box's origin at `pixel`; the painter's transform is kept.
void blitSprite(QPainter& painter, QPoint pixel, const ScreenSprite& sprite);

}  // namespace th
