#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "async/manual_loop.hpp"
#include "events/service_registry.hpp"
#include "pack/data_service.hpp"
#include "pack/scenario_init_data.hpp"
#include "sim/campaign_run.hpp"
#include "sim/real_pack.hpp"

using namespace th;

namespace {

struct CampaignRunTest : ::testing::Test {
    void SetUp() override {
        if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    }
    void TearDown() override { serviceRegistry().clear(); }
};

CampaignResult play(std::uint32_t seed, int days = 60, std::optional<int> player = std::nullopt,
                    HeadlessGameOptions::Answer answer = HeadlessGameOptions::Answer::Hosted) {
    return runCampaign(CampaignOptions{.chapter = 1, .days = days, .seed = seed, .playerFactionId = player,
                                       .answer = answer, .keepFinalState = true});
}

// One seed plays one campaign: the same report (timings aside) and the same saved state; another seed
// plays another.
TEST_F(CampaignRunTest, SeedFixesTheCampaign) {
    const CampaignResult a = play(7);
    const CampaignResult b = play(7);
    const CampaignResult c = play(8);
    EXPECT_EQ(a.toJson(false).dump(), b.toJson(false).dump());
    EXPECT_EQ(a.finalState, b.finalState);
    EXPECT_NE(a.finalState, c.finalState);
    EXPECT_TRUE(a.invariantsHeld()) << a.toJson().dump(2);
    EXPECT_EQ(a.daysPlayed, 60);
}

// The report names every faction once, with what it holds, and the timing of the computer's day.
TEST_F(CampaignRunTest, ReportListsFactionsCountsAndTimings) {
    const Json report = play(3, 30).toJson();
    ASSERT_FALSE(report["factions"].empty());
    int cities = 0;
    for (const Json& f : report["factions"]) {
        cities += f["cities"].get<int>();
        EXPECT_EQ(f["survived"].get<bool>(), f["cities"].get<int>() > 0);
        EXPECT_GE(f["troops"].get<int>(), 0);
    }
    EXPECT_GT(cities, 0);
    for (const char* key : {"wars", "peaces", "sieges", "fieldBattles", "cityCaptures", "officerCaptures"})
        EXPECT_TRUE(report["counts"].contains(key)) << key;
    EXPECT_TRUE(report["aiTimingsMs"].contains("daily_update"));
    EXPECT_TRUE(report["invariantFailures"].empty());
}

// A faction destroyed during the run stays in the report, in the chapter's order, as fallen: the chapter's
// factions, no more and no fewer, and at least as many fallen as the run destroyed.
TEST_F(CampaignRunTest, FallenFactionsStayInTheReport) {
    const CampaignResult r = play(42, 360);
    ASSERT_GT(r.stats.factionsDestroyed, 0) << "this seed should see a faction fall within a year";
    std::vector<std::pair<int, std::string>> chapterFactions;
    {
        async::ManualLoop loop;
        auto chapters = DataService::loadScenarioChapters();
        loop.runUntilIdle();
        for (const ScenarioChapter& c : *chapters.result())
            if (c.chapter == 1)
                for (const FactionInit& f : c.factions) chapterFactions.emplace_back(f.id, f.name);
    }
    std::vector<std::pair<int, std::string>> reported;
    int fallen = 0;
    for (const CampaignResult::FactionLine& f : r.factions) {
        reported.emplace_back(f.id, f.name);
        if (!f.survived) ++fallen;
    }
    EXPECT_EQ(reported, chapterFactions);
    EXPECT_GE(fallen, r.stats.factionsDestroyed);
    const Json report = r.toJson();
    ASSERT_EQ(report["factions"].size(), r.factions.size());
    EXPECT_EQ(std::ranges::count(report["factions"], false, [](const Json& f) { return f["survived"].get<bool>(); }),
              fallen);
}

// The timings cover every run of each step, to the microsecond: the per-faction supply step runs more
// often in two months than a bounded record would keep, and a day of the computer takes more than 0 ms.
TEST_F(CampaignRunTest, TimingsCoverTheWholeRunInFractionsOfAMillisecond) {
    const CampaignResult r = play(3, 60);
    const Json& timings = r.timings;
    ASSERT_TRUE(timings.contains("daily_update") && timings.contains("supply_processing"));
    EXPECT_EQ(timings["daily_update"]["count"].get<int>(), r.daysPlayed);
    EXPECT_GT(timings["supply_processing"]["count"].get<int>(), 1000);
    EXPECT_GT(timings["daily_update"]["p50"].get<double>(), 0.0);
    EXPECT_GE(timings["daily_update"]["p95"].get<double>(), timings["daily_update"]["p50"].get<double>());
    EXPECT_GE(timings["daily_update"]["max"].get<double>(), timings["daily_update"]["p95"].get<double>());
}

// A player's faction answered for by the computer, and a stand-in refusing every request: both play on.
TEST_F(CampaignRunTest, HostedAndRefusingPlayersComplete) {
    for (const auto answer : {HeadlessGameOptions::Answer::Hosted, HeadlessGameOptions::Answer::No}) {
        const CampaignResult r = play(11, 120, 1, answer);
        EXPECT_TRUE(r.invariantsHeld()) << r.toJson().dump(2);
        EXPECT_TRUE(r.daysPlayed == 120 || r.playerDefeated || r.oneFactionLeft);
    }
}

// A short run of every chapter: sound after every day.
TEST_F(CampaignRunTest, EveryChapterPlaysAMonthSoundly) {
    for (int chapter = 1; chapter <= 4; ++chapter) {
        const CampaignResult r = runCampaign(CampaignOptions{.chapter = chapter, .days = 30, .seed = 5});
        EXPECT_TRUE(r.invariantsHeld()) << "chapter " << chapter << ": " << r.toJson().dump(2);
        EXPECT_EQ(r.daysPlayed, 30) << chapter;
        serviceRegistry().clear();
    }
}

}  // namespace
