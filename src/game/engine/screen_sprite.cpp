#include "game/engine/screen_sprite.hpp"

#include <cmath>

namespace th {

ScreenSprite renderSprite(const QRectF& bounds, double scale, QPointF phase, const std::function<void(QPainter&)>& draw) {
    const QRectF device(phase + bounds.topLeft() * scale, bounds.size() * scale);
    const QPoint origin(static_cast<int>(std::floor(device.left())) - 1, static_cast<int>(std::floor(device.top())) - 1);
    QImage img(static_cast<int>(std::ceil(device.right())) - origin.x() + 1,
               static_cast<int>(std::ceil(device.bottom())) - origin.y() + 1, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.translate(phase - QPointF(origin));
        p.scale(scale, scale);
        draw(p);
    }
    return ScreenSprite{std::move(img), origin};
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
