#include "game/engine/screen_sprite.hpp"

#include <cmath>

namespace th {

namespace {

// Opening a painter on each new small picture cost more than drawing the sprite: sprites are drawn on one
// scratch picture whose painter stays open, and copied out of it.
struct SpriteScratch {
    QImage image;
    QPainter painter;
};

SpriteScratch& spriteScratch(QSize size) {
    // Made once and kept for the program's life; it grows when a larger sprite is asked for.
    static SpriteScratch* scratch = nullptr;
    if (!scratch || scratch->image.width() < size.width() || scratch->image.height() < size.height()) {
        const QSize room = scratch ? scratch->image.size().expandedTo(size) : size.expandedTo(QSize(256, 256));
        delete scratch;
        scratch = new SpriteScratch{QImage(room, QImage::Format_ARGB32_Premultiplied), {}};
        scratch->painter.begin(&scratch->image);
    }
    return *scratch;
}

}  // namespace

ScreenSprite renderSprite(const QRectF& bounds, double scale, QPointF phase, const std::function<void(QPainter&)>& draw) {
    const QRectF device(phase + bounds.topLeft() * scale, bounds.size() * scale);
    const QPoint origin(static_cast<int>(std::floor(device.left())) - 1, static_cast<int>(std::floor(device.top())) - 1);
    const QRect area(0, 0, static_cast<int>(std::ceil(device.right())) - origin.x() + 1,
                     static_cast<int>(std::ceil(device.bottom())) - origin.y() + 1);
    SpriteScratch& scratch = spriteScratch(area.size());
    QPainter& p = scratch.painter;
    p.save();
    p.setClipRect(area);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(area, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.translate(phase - QPointF(origin));
    p.scale(scale, scale);
    draw(p);
    p.restore();
    return ScreenSprite{scratch.image.copy(area), origin};
}

std::optional<SpritePlacement> spritePlacement(const QTransform& t, int phases) {
    if (t.type() > QTransform::TxScale || !(t.m11() > 0) || t.m11() != t.m22()) return std::nullopt;
    auto axis = [phases](double v, int& pixel, int& phase) {
        const double whole = std::floor(v);
        pixel = static_cast<int>(whole);
        phase = static_cast<int>(std::lround((v - whole) * phases));
        if (phase == phases) phase = 0, ++pixel;
    };
    SpritePlacement out;
    axis(t.dx(), out.pixel.rx(), out.phaseX);
    axis(t.dy(), out.pixel.ry(), out.phaseY);
    return out;
}

void blitSprite(QPainter& painter, QPoint pixel, const ScreenSprite& sprite) {
    const QTransform t = painter.transform();
    painter.resetTransform();
    painter.drawImage(pixel + sprite.origin, sprite.image);
    painter.setTransform(t);
}

}  // namespace th
