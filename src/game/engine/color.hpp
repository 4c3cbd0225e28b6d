#pragma once

#include <QColor>

#include <cmath>

namespace th::game {

/// `c` with its alpha set to `opacity` (0..1), rounded to the nearest of the 256 steps.
inline QColor withOpacity(QColor c, double opacity) {
    c.setAlpha(static_cast<int>(std::lround(opacity * 255)));
    return c;
}

}  // namespace th::game
