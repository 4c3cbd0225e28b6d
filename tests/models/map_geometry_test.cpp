// The grid-to-map mapping, its inverse and how an army's drawn position is stored back on the grid.
#include <gtest/gtest.h>

#include "models/map_geometry.hpp"

using namespace th;

namespace {

TEST(MapGeometryTest, WorkedPoints) {
    struct Case {
        Vec2 grid;
        Vec2 world;
    };
    const Case cases[] = {
        {{4, 9}, {40, 40}},
        {{370, 248}, {9110, 5935}},
        {{187, 128.5}, {4575, 2987.5}},  // the middle of the grid box is the middle of the map
        {{100.5, 9}, {(100.5 - 4) * 9070 / 366 + 40, 40}},
    };
    for (const auto& c : cases) {
        const Vec2 w = gridToWorld(c.grid.x, c.grid.y);
        EXPECT_DOUBLE_EQ(w.x, c.world.x);
        EXPECT_DOUBLE_EQ(w.y, c.world.y);
        const Vec2 g = worldToGrid(c.world);
        EXPECT_DOUBLE_EQ(g.x, c.grid.x);
        EXPECT_DOUBLE_EQ(g.y, c.grid.y);
    }
    EXPECT_EQ(worldToGrid(40, 40), (Vec2{4, 9}));
    EXPECT_EQ(worldToGrid(9110, 5935), (Vec2{370, 248}));
}

TEST(MapGeometryTest, StoredArmyPositionRoundsHalvesAwayFromZero) {
    struct Case {
        double gridX, gridY;
        GridPoint rounded;
        GridPoint truncated;
    };
    const Case cases[] = {
        {100.5, 100.5, {101, 101}, {100, 100}},
        {100.49, 100.49, {100, 100}, {100, 100}},
        {7.5, 20.7, {8, 21}, {7, 20}},
        {4, 9, {4, 9}, {4, 9}},
        {-2.5, -0.4, {-3, 0}, {-2, 0}},  // off the map: halves still go away from zero
    };
    for (const auto& c : cases) {
        const Vec2 drawn = gridToWorld(c.gridX, c.gridY);
        EXPECT_EQ(worldToGridRounded(drawn), c.rounded) << c.gridX << "," << c.gridY;
        EXPECT_EQ(worldToGridTruncated(drawn), c.truncated) << c.gridX << "," << c.gridY;
    }
}

TEST(MapGeometryTest, NonFiniteMapPositionStoresAsZeroInsteadOfGarbage) {
    const GridPoint p = worldToGridRounded({std::nan(""), 40});
    EXPECT_EQ(p, (GridPoint{0, 9}));
}

}  // namespace
