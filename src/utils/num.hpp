#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>

namespace th {

/// Nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
inline double roundHalfAwayFromZero(double v) { return std::round(v); }

/// Drops the fraction toward zero (2.7 -> 2, -2.7 -> -2).
inline double truncateTowardZero(double v) { return std::trunc(v); }

/// Converts an already whole real to I: NaN gives `fallback`, values beyond I's range clamp to its ends.
template <std::integral I = int>
I wholeToInt(double v, I fallback = 0) {
    if (std::isnan(v)) return fallback;
    // Compare in reals: the ends of I may not be exact reals, but `>=` on the rounded-up end is still safe.
    if (v >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    if (v <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    return static_cast<I>(v);
}

/// Real to integer, halves away from zero; NaN gives `fallback`, overflow clamps.
template <std::integral I = int>
I roundToInt(double v, I fallback = 0) {
    return wholeToInt<I>(roundHalfAwayFromZero(v), fallback);
}

/// Real to integer, fraction dropped toward zero; NaN gives `fallback`, overflow clamps.
template <std::integral I = int>
I truncToInt(double v, I fallback = 0) {
    return wholeToInt<I>(truncateTowardZero(v), fallback);
}

/// Narrows a wide integer into I, clamping to I's range instead of wrapping.
template <std::integral I = int>
    requires(std::numeric_limits<I>::digits <= 63)
constexpr I clampToInt(std::int64_t v) {
    if (v > static_cast<std::int64_t>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    return static_cast<I>(v);
}

/// Clamps v to lo..hi, computed in 64 bits so that sums near the int limits cannot wrap first.
constexpr int clampInt(std::int64_t v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : static_cast<int>(v));
}

/// Clamps a real to lo..hi; NaN gives lo, so no NaN leaves this helper.
constexpr double clampReal(double v, double lo, double hi) {
    if (v != v) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}

/// A real written with exactly `decimals` digits after the point (2.345, 1 -> "2.3"), for logs and reports.
inline std::string fixedDecimals(double v, int decimals) {
    std::array<char, 512> buf{};  // the largest double has 309 digits before the point
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc{}) return "-";
    return std::string(buf.data(), res.ptr);
}

}  // namespace th
