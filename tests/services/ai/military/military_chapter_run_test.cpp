#include <gtest/gtest.h>

#include "military_war_run.hpp"
#include "sim/real_pack.hpp"

using namespace th;

// Chapter 3, every faction run by the computer and every pair of neighbours at war, for one game year:
// sound after every day, no captive at the head of an army, one queued order per officer at most, and
// cities changing hands through the computer's attacks.
TEST(MilitaryChapterRunTest, ChapterThreeYearOfWar) {
    if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    const test::WarRunResult result = test::playChapterAtWar(3, 360);
    EXPECT_EQ(result.daysPlayed, 360);
    EXPECT_GT(result.citiesChangedHands, 0);
}

// Chapter 1, every faction run by the computer, two game years: a year of war between all neighbours, then
// peace everywhere. Sound after every day; at the end every army is disbanded into the reserves or on its
// way home, but for those of a faction that meets nobody and still has empty cities to take, and those
// standing in a city from which no road through open cities leads home.
TEST(MilitaryChapterRunTest, ChapterOneYearOfWarThenAYearOfPeace) {
    if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    const test::WarRunResult result = test::playChapterAtWar(1, 720, true, 360);
    EXPECT_EQ(result.daysPlayed, 720);
    EXPECT_GT(result.armiesWhenPeaceWasMade, 0);
    EXPECT_GT(result.factionsAtPeace, 0);
    EXPECT_EQ(result.armiesAtPeace, 0);
}

// The campaign of seed 121: the war leaves armies in cities from which no road through cities open to them
// leads home. At peace those cities' neighbours are closed to them, and they stay; every other army of a
// faction at peace still goes home.
TEST(MilitaryChapterRunTest, ArmyCutOffFromItsCapitalStaysAfterThePeace) {
    if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    const test::WarRunResult result = test::playChapterAtWar(1, 720, true, 360, 121u);
    EXPECT_EQ(result.daysPlayed, 720);
    EXPECT_GT(result.armiesCutOffFromHome, 0) << "the campaign no longer cuts an army off: pick another seed";
    EXPECT_EQ(result.armiesAtPeace, 0);
}
