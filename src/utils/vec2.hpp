#pragma once

#include <cmath>

namespace th {

/// A 2D point or offset in reals (map pixels or grid units, as the caller says).
struct Vec2 {
    double x = 0;
    double y = 0;

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(double k) const { return {x * k, y * k}; }
    constexpr Vec2 operator/(double k) const { return {x / k, y / k}; }
    constexpr bool operator==(const Vec2&) const = default;

    /// Euclidean length.
    double length() const { return std::sqrt(x * x + y * y); }
    /// Euclidean distance to another point.
    double distanceTo(Vec2 o) const { return (o - *this).length(); }
    /// Squared distance, for comparing distances without a square root.
    constexpr double squaredDistanceTo(Vec2 o) const {
        const Vec2 d = o - *this;
        return d.x * d.x + d.y * d.y;
    }
};

}  // namespace th
