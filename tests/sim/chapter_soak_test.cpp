#include <gtest/gtest.h>

#include "events/service_registry.hpp"
#include "sim/chapter_run_checks.hpp"
#include "sim/real_pack.hpp"

using namespace th;

namespace {

// Chapter 1 with every faction run by the computer for two years (720 days) at top speed: sound after
// every day, every capital valid, one settlement per faction and cycle. Labelled "soak".
TEST(ChapterSoakTest, ChapterOnePlaysTwoYears) {
    if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    test::playChapter(1, 720);
}

}  // namespace
