#include "models/map_geometry.hpp"

#include "utils/num.hpp"

namespace th {

// The order of operations (subtract, multiply, divide, add) is part of the contract: callers compare
// positions computed here with positions computed elsewhere from the same formula.
Vec2 gridToWorld(double x, double y) {
    return {(x - 4.0) * 9070.0 / 366.0 + 40.0, (y - 9.0) * 5895.0 / 239.0 + 40.0};
}

Vec2 worldToGrid(double x, double y) {
    return {(x - 40.0) * 366.0 / 9070.0 + 4.0, (y - 40.0) * 239.0 / 5895.0 + 9.0};
}

GridPoint worldToGridRounded(Vec2 world) {
    const Vec2 g = worldToGrid(world);
    return {roundToInt(g.x), roundToInt(g.y)};
}

GridPoint worldToGridTruncated(Vec2 world) {
    const Vec2 g = worldToGrid(world);
    return {truncToInt(g.x), truncToInt(g.y)};
}

}  // namespace th
