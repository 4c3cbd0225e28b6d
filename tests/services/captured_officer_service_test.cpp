// Captives: the recruitment chance, the 30-day cooldown, recruiting, releasing, executing and the loyalty batch.
#include <gtest/gtest.h>

#include "game/support/small_map.hpp"
#include "services/captured_officer_service.hpp"

using namespace th;

namespace {

// The service holds the shared game state and a pointer to the fixture's generator. state and
// random are declared before service so they are built first.
class CapturedOfficerServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Officer 4 of faction 2 is faction 1's captive, held since day 3, last located in city 4.
        captive(4, 70);
    }
    // Rewrites an officer as faction 1's captive, taken from faction 2 on day 3. Its army is
    // cleared and the day of its last recruitment attempt is optional.
    void captive(int id, int loyalty, std::optional<int> lastAttempt = std::nullopt) {
        state->updateOfficerState(state->officerStates.at(id).copyWith({
            .factionId = 1,
            .employmentStatus = OfficerEmploymentStatus::captured,
            .taskStatus = OfficerTaskStatus::standby,
            .army = clear,
            .loyalty = loyalty,
            .originalFactionId = 2,
            .capturedDay = 3,
            .lastRecruitAttemptDay = lastAttempt,
            .capturedFromFactionName = std::string("刘备"),
        }));
    }
    const OfficerState& officerState(int id) const { return state->officerStates.at(id); }

    std::shared_ptr<GameState> state = test::makeSmallMapState();
    RandomSource random{11};
    CapturedOfficerService service{state, &random};
};

// The figures match 1 − loyalty ÷ 100 clamped to 0 to 1: 60 gives 0.4, 150 gives 0 and −5 gives 1.
TEST_F(CapturedOfficerServiceTest, TheChanceFallsWithLoyaltyWithinZeroAndOne) {
    const std::vector<std::pair<int, double>> cases = {{100, 0.0}, {0, 1.0}, {60, 0.4}, {150, 0.0}, {-5, 1.0}};
    for (const auto& [loyalty, rate] : cases) EXPECT_DOUBLE_EQ(CapturedOfficerService::calculateSuccessRate(loyalty), rate) << loyalty;
}

// canRecruit returns nothing when an attempt is allowed and the refusal text otherwise. Officer 1
// is not a captive, and faction 2 is not the captor.
TEST_F(CapturedOfficerServiceTest, OnlyTheCaptorMayTryAndNotTwiceWithinThirtyDays) {
    EXPECT_EQ(CapturedOfficerService::canRecruit(officerState(1), 1, 0), "该武将不是被俘状态");
    EXPECT_EQ(CapturedOfficerService::canRecruit(officerState(4), 2, 0), "该武将不是被你俘虏的");
    EXPECT_EQ(CapturedOfficerService::canRecruit(officerState(4), 1, 0), std::nullopt);

    const auto refused = service.attemptRecruit(0, 4, 2);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.successRate, 0);
    EXPECT_EQ(refused.message, "该武将不是被你俘虏的");
    EXPECT_EQ(service.attemptRecruit(0, 99, 1), RecruitCapturedResult::refused("找不到该武将"));
    EXPECT_EQ(officerState(4).lastRecruitAttemptDay, std::nullopt) << "a refusal stores nothing";
}

// Loyalty 100 gives a rate of 0, so the attempt fails. The result reports loyalty lowered to 90,
// and day 10 is stored.
TEST_F(CapturedOfficerServiceTest, AFailedAttemptOnDay10AllowsTheNextOnDay40) {
    captive(4, 100);  // never joins
    const auto first = service.attemptRecruit(10, 4, 1);
    EXPECT_EQ(first, RecruitCapturedResult::rejected(90, 0.0));
    EXPECT_EQ(officerState(4).lastRecruitAttemptDay, 10);

    // Day 39 is 29 days after day 10, one short of 30. The 0.1 is the rate at the loyalty of 90
    // now held.
    const auto early = service.attemptRecruit(39, 4, 1);
    EXPECT_EQ(early, RecruitCapturedResult::onCooldown(1, 0.1));
    EXPECT_EQ(early.message, "距上次招降尚需等待 1 天");
    EXPECT_EQ(CapturedOfficerService::canRecruit(officerState(4), 1, 39), "距上次招降尚需等待 1 天");
    EXPECT_EQ(officerState(4).loyalty, 90) << "nothing stored while cooling down";

    // Loyalty is back at 100 and the last attempt is on day 10, so day 40 is exactly 30 days on
    // and the attempt goes ahead.
    captive(4, 100, 10);
    const auto again = service.attemptRecruit(40, 4, 1);
    EXPECT_FALSE(again.message);
    EXPECT_EQ(again.loyalty, 90);
    EXPECT_EQ(officerState(4).lastRecruitAttemptDay, 40);
}

// Loyalty 0 gives a rate of 1.0. On joining, loyalty becomes 60 and the capture fields are
// cleared.
TEST_F(CapturedOfficerServiceTest, ACaptiveWithoutLoyaltyAlwaysJoins) {
    captive(4, 0, 2);
    EXPECT_EQ(service.attemptRecruit(40, 4, 1), RecruitCapturedResult::succeeded(1.0));
    const OfficerState& s = officerState(4);
    EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(s.factionId, 1);
    EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
    EXPECT_EQ(s.loyalty, 60);
    EXPECT_EQ(s.originalFactionId, std::nullopt);
    EXPECT_EQ(s.capturedDay, std::nullopt);
    EXPECT_EQ(s.lastRecruitAttemptDay, std::nullopt);
    EXPECT_EQ(s.cityIdx, 4) << "kept";
    EXPECT_EQ(s.capturedFromFactionName, "刘备") << "kept";
}

// A second generator with the same seed predicts the service's draw. Success means that draw fell
// below 0.5, the rate at loyalty 50.
TEST_F(CapturedOfficerServiceTest, TheDrawComesFromTheGivenGenerator) {
    captive(4, 50);
    RandomSource replay(11);
    const double draw = replay.nextDouble();
    const auto result = service.attemptRecruit(0, 4, 1);
    EXPECT_EQ(result.success, draw < 0.5);
    // The two generators agree on the next draw only if the service took exactly one.
    EXPECT_EQ(random.nextDouble(), replay.nextDouble()) << "the borrowed generator moved on by one draw";
}

TEST_F(CapturedOfficerServiceTest, ThePlannersAttemptKeepsLoyaltyUntilTheBatchLowersIt) {
    captive(4, 100);
    captive(5, 5);
    // With the last argument false, the failed attempt leaves loyalty at 100 but still stores the
    // day.
    EXPECT_EQ(service.attemptRecruit(7, 4, 1, false), RecruitCapturedResult::rejected(100, 0.0));
    EXPECT_EQ(officerState(4).lastRecruitAttemptDay, 7);

    service.decreaseLoyaltyBatch({4, 5, 1, 99});
    EXPECT_EQ(officerState(4).loyalty, 90);
    EXPECT_EQ(officerState(5).loyalty, 0) << "never below 0";
    EXPECT_EQ(officerState(1).loyalty, 100) << "not a captive";

    // A failed attempt with the decrease reports the loyalty now held.
    captive(6, 5);
    random = RandomSource(1);
    // The copy peeks at the next draw without consuming it. Draws are discarded until the next one
    // is at least 0.95, so an attempt at rate 0.95 (loyalty 5) must fail.
    while (true) {  // the first draw of this sequence must not fall below 0.95
        RandomSource probe = random;
        if (probe.nextDouble() >= 0.95) break;
        random.nextDouble();
    }
    // The failed attempt lowers loyalty 5 to 0, clamped, and reports that value.
    EXPECT_EQ(service.attemptRecruit(0, 6, 1), RecruitCapturedResult::rejected(0, 0.95));
}

TEST_F(CapturedOfficerServiceTest, ReleaseKeepsLoyaltyAndExecutionEndsEverything) {
    service.releaseCaptive(4);
    EXPECT_EQ(officerState(4).employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_EQ(officerState(4).factionId, std::nullopt);
    EXPECT_EQ(officerState(4).loyalty, 70);
    EXPECT_EQ(officerState(4).cityIdx, 4);
    EXPECT_EQ(officerState(4).originalFactionId, std::nullopt);
    EXPECT_EQ(officerState(4).capturedDay, std::nullopt);

    captive(5, 40);
    service.executeCaptive(5);
    EXPECT_EQ(officerState(5).employmentStatus, OfficerEmploymentStatus::dead);
    EXPECT_EQ(officerState(5).factionId, std::nullopt);
    EXPECT_EQ(officerState(5).loyalty, 0);
    EXPECT_EQ(officerState(5).cityIdx, std::nullopt);

    service.releaseCaptive(99);  // unknown ids are skipped
    service.executeCaptive(99);
    EXPECT_EQ(state->officerStates.count(99), 0u);
}

}  // namespace
