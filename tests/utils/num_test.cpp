// Rounding and guarded real-to-integer conversions that every rule shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "utils/num.hpp"

using namespace th;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// Halves round away from zero (2.5 to 3, -2.5 to -3), while truncation always drops toward zero
// (-7.9 to -7).
TEST(NumTest, RoundsHalvesAwayFromZeroAndTruncatesTowardZero) {
    struct Case {
        double in;
        int rounded;
        int truncated;
    };
    const Case cases[] = {
        {2.5, 3, 2},   {-2.5, -3, -2}, {2.4999, 2, 2}, {-2.4999, -2, -2}, {0.5, 1, 0},
        {-0.5, -1, 0}, {399.6, 400, 399}, {100.49, 100, 100}, {100.5, 101, 100}, {-7.9, -8, -7},
        // The largest double below 0.5 must not round up (floor(x + 0.5) would).
        {0.49999999999999994, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundToInt(c.in), c.rounded) << c.in;
        EXPECT_EQ(truncToInt(c.in), c.truncated) << c.in;
    }
}

TEST(NumTest, GuardsNaNAndOverflow) {
    // NaN gives 0, or the fallback passed in (-1 here).
    EXPECT_EQ(roundToInt(kNaN), 0);
    EXPECT_EQ(truncToInt(kNaN, -1), -1);
    // Out-of-range input saturates at the type's limits instead of wrapping.
    EXPECT_EQ(roundToInt(kInf), kMax);
    EXPECT_EQ(truncToInt(-kInf), kMin);
    EXPECT_EQ(roundToInt(1e12), kMax);
    EXPECT_EQ(roundToInt(-1e12), kMin);
    // 2147483646.6 rounds to 2147483647, which is exactly int's maximum, not an overflow.
    EXPECT_EQ(roundToInt(2147483646.6), kMax);
    // The template argument picks the result type, with the same saturation at int64 limits; 5e9
    // fits and comes back exactly.
    EXPECT_EQ(roundToInt<std::int64_t>(1e30), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(roundToInt<std::int64_t>(-1e30), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(roundToInt<std::int64_t>(5e9), 5000000000LL);
}

TEST(NumTest, ClampsWithoutWrapping) {
    EXPECT_EQ(clampToInt(std::int64_t{kMax} + 1), kMax);
    EXPECT_EQ(clampToInt(std::int64_t{kMin} - 1), kMin);
    EXPECT_EQ(clampToInt(-5), -5);
    // 999999999 + 999999999 is 1999999998 in int64, which clamps to the upper bound 999999999.
    EXPECT_EQ(clampInt(std::int64_t{999999999} + 999999999, 0, 999999999), 999999999);
    EXPECT_EQ(clampInt(-1, 0, 10), 0);
    EXPECT_EQ(clampInt(7, 0, 10), 7);
    // Here NaN gives 0, the lower bound.
    EXPECT_EQ(clampReal(kNaN, 0, 1), 0);
    EXPECT_EQ(clampReal(1.5, 0, 1), 1);
    EXPECT_EQ(clampReal(-kInf, -2, 1), -2);
}

}  // namespace

TEST(NumTest, FixedDecimalsWritesExactlyTheDigitsAsked) {
    struct Case {
        double v;
        int decimals;
        const char* text;
    };
    // 2.345 as a double is slightly below 2.345, so it gives "2.3". -1.25 gives "-1.2". 0.96 with
    // no decimals rounds to "1". 1e20 is written in full, with no exponent.
    for (const Case& c : {Case{2.345, 1, "2.3"}, Case{0.05, 2, "0.05"}, Case{-1.25, 1, "-1.2"}, Case{7, 2, "7.00"},
                          Case{1e20, 1, "100000000000000000000.0"}, Case{0.96, 0, "1"}})
        EXPECT_EQ(fixedDecimals(c.v, c.decimals), c.text) << c.v;
    // The largest double has 309 integer digits; with the point and one decimal that is 311
    // characters.
    EXPECT_EQ(fixedDecimals(1.7976931348623157e308, 1).size(), 311u) << "the largest double is written whole";
}

