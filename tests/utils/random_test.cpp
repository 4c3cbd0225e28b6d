// RandomSource: seeded sequences repeat, reals stay in [0, 1), whole numbers cover both ends.
#include <gtest/gtest.h>

#include "utils/random.hpp"

#include <set>

using namespace th;

TEST(RandomSourceTest, SameSeedSameSequence) {
    RandomSource a(7);
    RandomSource b(7);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.nextDouble(), b.nextDouble());
        EXPECT_EQ(a.nextInt(-5, 5), b.nextInt(-5, 5));
    }
    // The well-known first draw of the standard 32-bit Mersenne Twister seeded with 42.
    EXPECT_DOUBLE_EQ(RandomSource(42).nextDouble(), 0.3745401188473625);
}

TEST(RandomSourceTest, RangesAreRespected) {
    RandomSource r(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const double d = r.nextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        const int n = r.nextInt(3, 6);
        ASSERT_GE(n, 3);
        ASSERT_LE(n, 6);
        seen.insert(n);
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    EXPECT_EQ(r.nextInt(4, 4), 4);
    EXPECT_EQ(r.nextInt(9, 2), 9);
}
