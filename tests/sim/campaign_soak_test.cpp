#include <gtest/gtest.h>

#include <iostream>

#include "events/service_registry.hpp"
#include "sim/campaign_run.hpp"
#include "sim/real_pack.hpp"

using namespace th;

namespace {

// Chapters 1 to 4, every faction run by the computer, five game years or until one faction is left, the
// invariants checked after every day. Labelled "soak"; the report goes to the test's output so that a run
// shows whether the map moved (captures, destroyed factions).
class CampaignSoakTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    }
    void TearDown() override { serviceRegistry().clear(); }
};

TEST_P(CampaignSoakTest, FiveYearsStaySound) {
    const CampaignResult r = runCampaign(CampaignOptions{.chapter = GetParam(), .days = 5 * 360, .seed = 20261214});
    std::cout << r.toJson().dump(2) << "\n";
    EXPECT_TRUE(r.invariantsHeld());
    EXPECT_TRUE(r.daysPlayed == 5 * 360 || r.oneFactionLeft);
}

INSTANTIATE_TEST_SUITE_P(Chapters, CampaignSoakTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
