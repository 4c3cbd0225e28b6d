#pragma once

#include "utils/vec2.hpp"

namespace th {

/// The map picture's size in pixels.
inline constexpr double kMapWidth = 9150;
inline constexpr double kMapHeight = 5975;

/// A whole grid position, as stored in an army.
struct GridPoint {
    int x = 0;
    int y = 0;
    bool operator==(const GridPoint&) const = default;
};

/// Map pixels of a grid position: the grid box (4..370, 9..248) spread over the map inside a 40-pixel margin.
Vec2 gridToWorld(double x, double y);
/// Grid position (reals) of map pixels; the exact inverse of gridToWorld up to rounding.
Vec2 worldToGrid(double x, double y);
inline Vec2 worldToGrid(Vec2 world) { return worldToGrid(world.x, world.y); }

/// The grid point an army at these map pixels is stored at: each coordinate rounded, halves away from zero.
GridPoint worldToGridRounded(Vec2 world);
/// The grid point with each coordinate truncated toward zero (camera centring).
GridPoint worldToGridTruncated(Vec2 world);

}  // namespace th
