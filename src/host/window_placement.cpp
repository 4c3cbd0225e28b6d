/*
 * Turns a frame given in 96-DPI logical pixels into device pixels and chooses whose DPI applies.
 * initialWindowFrame picks the monitor nearest to the fixed starting origin and scales the
 * starting frame by that monitor's DPI.
 */
#include "host/window_placement.hpp"

#include <cstdint>

namespace th::host {

namespace {

int scaled(int value, int dpi) {
    // Integer arithmetic: exact truncation toward zero, no rounding surprises from 1.25 or 1.75.
    return static_cast<int>(static_cast<std::int64_t>(value) * dpi / MonitorArea::kBaseDpi);
}

/// Squared distance from `p` to the monitor's area (0 inside it).
std::int64_t distanceSquared(PixelPoint p, const MonitorArea& m) {
    auto axis = [](std::int64_t v, std::int64_t lo, std::int64_t len) -> std::int64_t {
        // hi is the last pixel inside the area: x = 2000 on a 1920-wide monitor starting at 0
        // gives 2000 - 1919 = 81. A length of zero or less counts as a single pixel at lo.
        const std::int64_t hi = lo + (len > 0 ? len - 1 : 0);
        if (v < lo) return lo - v;
        if (v > hi) return v - hi;
        return 0;
    };
    const std::int64_t dx = axis(p.x, m.left, m.width);
    const std::int64_t dy = axis(p.y, m.top, m.height);
    return dx * dx + dy * dy;
}

}  // namespace

WindowFrame scaleToDpi(PixelPoint logicalOrigin, PixelSize logicalSize, int dpi) {
    if (dpi <= 0) dpi = MonitorArea::kBaseDpi;
    return {{scaled(logicalOrigin.x, dpi), scaled(logicalOrigin.y, dpi)},
            {scaled(logicalSize.width, dpi), scaled(logicalSize.height, dpi)}};
}

int nearestMonitor(PixelPoint point, const std::vector<MonitorArea>& monitors) {
    int best = -1;
    std::int64_t bestDistance = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t d = distanceSquared(point, monitors[i]);
        // best < 0 takes the first monitor unconditionally, so a one-element list always returns
        // 0.
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

WindowFrame initialWindowFrame(const std::vector<MonitorArea>& monitors) {
    const int index = nearestMonitor(kInitialWindowOrigin, monitors);
    const int dpi = index < 0 ? MonitorArea::kBaseDpi : monitors[static_cast<std::size_t>(index)].dpi;
    return scaleToDpi(kInitialWindowOrigin, kInitialWindowSize, dpi);
}

}  // namespace th::host
