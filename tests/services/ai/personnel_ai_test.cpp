/*
 * Tests PersonnelAI's recruitment of free and captive officers, together with
 * FreeOfficerRecruitmentService's score and price. RecruitPlanner builds a GameState from an
 * AiWorld and gives PersonnelAI a fixed RandomSource seed, so the outcome of each attempt repeats
 * from run to run. The table cases trace funds through one makeDecisions turn: a free officer is
 * hired first, then captives are tried best score first while funds and counts allow, and the ids
 * of failed captives are returned.
 */
#include <gtest/gtest.h>

#include "services/ai/ai_test_world.hpp"
#include "services/ai/personnel_ai.hpp"
#include "services/free_officer_recruitment_service.hpp"

using namespace th;
using test::AiWorld;

namespace {

// state is declared before ai, so it is already built when ai's constructor receives it.
struct RecruitPlanner {
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    PersonnelAI ai;

    explicit RecruitPlanner(AiWorld world) : state(world.build()), ai(state, AILogger::instance(), RandomSource(9)) {}
    const Faction& f(int id) const { return state->factions.at(id); }
    const OfficerState& officer(int id) const { return state->officerStates.at(id); }
};

/// A captive of faction 1 with all four abilities at `ability` (score = ability, cost = 5 × ability).
void captive(AiWorld& w, int id, int ability, int loyalty, std::optional<int> lastAttempt = std::nullopt) {
    w.officer(id, 1, 0, ability, ability, ability, ability, OfficerTaskStatus::standby,
              OfficerEmploymentStatus::captured);
    // Loyalty and the last attempt day are set through the world's fields because officer() takes
    // neither.
    w.fields.officerStates.at(id).loyalty = loyalty;
    w.fields.officerStates.at(id).lastRecruitAttemptDay = lastAttempt;
}

/// A free officer with all four abilities at `ability`.
void freeOfficer(AiWorld& w, int id, int ability) {
    w.officer(id, std::nullopt, std::nullopt, ability, ability, ability, ability, OfficerTaskStatus::standby,
              OfficerEmploymentStatus::free);
}

}  // namespace

TEST(PersonnelAITest, ScoreAndCost) {
    struct Case {
        int force, command, intelligence, politics;
        double score;
        int cost;
    };
    // The 30 and 40 rows both price at 200, so the price never drops below 200. The 91 and 100
    // rows show it is five times the ability above that.
    for (const Case c : {Case{80, 70, 60, 50, 67, 335}, Case{40, 40, 40, 40, 40, 200}, Case{30, 30, 30, 30, 30, 200},
                         Case{100, 100, 100, 100, 100, 500}, Case{91, 91, 91, 91, 91, 455}}) {
        const Officer o{.force = c.force, .command = c.command, .intelligence = c.intelligence, .politics = c.politics};
        EXPECT_NEAR(FreeOfficerRecruitmentService::score(o), c.score, 1e-9);
        EXPECT_EQ(FreeOfficerRecruitmentService::price(o), c.cost);
    }
}

TEST(PersonnelAITest, CaptivesAreTriedWhileFundsAndCountsAllow) {
    struct Case {
        const char* name;
        int funds;
        std::vector<std::tuple<int, int, int>> captives;  // id, ability, loyalty (0: sure win, 100: sure failure)
        std::optional<int> freeAbility;                     // a free officer hired first
        std::vector<int> won;
        std::vector<int> failed;
        int fundsAfter;
    };
    // For example, in "500 buys any captive" the 450 price leaves 50, so the second captive is
    // never tried. After a 450 free hire, 950 leaves 500 and the captive is still tried, while 900
    // leaves 450 and he is not.
    const std::vector<Case> cases = {
        {"a sure loss is listed", 5000, {{20, 50, 100}}, std::nullopt, {}, {20}, 5000},
        {"a win costs the hiring price", 5000, {{20, 90, 0}}, std::nullopt, {20}, {}, 5000 - 450},
        {"500 buys any captive, then funds stop", 500, {{20, 90, 0}, {21, 90, 0}}, std::nullopt, {20}, {}, 50},
        {"two wins at most", 5000, {{20, 50, 0}, {21, 60, 0}, {22, 70, 0}}, std::nullopt, {22, 21}, {}, 5000 - 350 - 300},
        {"best score first", 5000, {{20, 50, 100}, {21, 60, 0}}, std::nullopt, {21}, {20}, 5000 - 300},
        {"950 after a free hire of 450 still tries", 950, {{20, 40, 0}}, 90, {20}, {}, 300},
        {"900 after a free hire of 450 tries nobody", 900, {{20, 40, 0}}, 90, {}, {}, 450},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1, c.funds).city(0, 1);
        for (const auto& [id, ability, loyalty] : c.captives) captive(w, id, ability, loyalty);
        if (c.freeAbility) freeOfficer(w, 50, *c.freeAbility);
        RecruitPlanner p(std::move(w));
        // The turn must finish without running any loop, and its result is the list of captives
        // who refused.
        async::Task<std::vector<int>> turn = p.ai.makeDecisions(p.f(1), AIDifficulty::hard, 70);
        ASSERT_TRUE(turn.isDone()) << c.name;
        EXPECT_EQ(turn.result(), c.failed) << c.name;
        for (const auto& [id, ability, loyalty] : c.captives) {
            const bool won = std::find(c.won.begin(), c.won.end(), id) != c.won.end();
            EXPECT_EQ(p.officer(id).employmentStatus,
                      won ? OfficerEmploymentStatus::employed : OfficerEmploymentStatus::captured)
                << c.name << " " << id;
            // A won captive joins with loyalty 60, whatever his loyalty was before.
            if (won) { EXPECT_EQ(p.officer(id).loyalty, 60) << c.name; }
            // The turn itself lowers no loyalty: the scheduler does, once per personnel step.
            if (!won) { EXPECT_EQ(p.officer(id).loyalty, loyalty) << c.name; }
        }
        EXPECT_EQ(p.f(1).funds, c.fundsAfter) << c.name;
    }
}

TEST(PersonnelAITest, AFailedCaptiveWaitsThirtyDays) {
    AiWorld w;
    w.faction(1, 5000).city(0, 1);
    captive(w, 20, 50, 100);
    RecruitPlanner p(std::move(w));
    // A failure on day 70 records that day. On day 99, 29 days later, he is skipped; on day 100 he
    // is tried again.
    EXPECT_EQ(p.ai.recruitCapturedOfficers(p.f(1), 70), (std::vector<int>{20}));
    EXPECT_EQ(p.officer(20).lastRecruitAttemptDay, 70);
    EXPECT_TRUE(p.ai.recruitCapturedOfficers(p.f(1), 99).empty());
    EXPECT_EQ(p.ai.recruitCapturedOfficers(p.f(1), 100), (std::vector<int>{20}));
}

TEST(PersonnelAITest, NinetyNineOfficersHireOneAndTryNoCaptive) {
    AiWorld w;
    w.faction(1, 5000).city(0, 1);
    // Ninety-nine employed officers let the faction hire one more: 50 scores higher and is taken,
    // 51 is left free, and the captive is never tried, so no attempt day is recorded.
    for (int i = 0; i < 99; ++i) w.officer(100 + i, 1, 0, 10, 10, 10, 10);
    freeOfficer(w, 50, 60);
    freeOfficer(w, 51, 59);
    captive(w, 20, 50, 0);
    RecruitPlanner p(std::move(w));
    async::Task<std::vector<int>> turn = p.ai.makeDecisions(p.f(1), AIDifficulty::hard, 70);
    EXPECT_TRUE(turn.result().empty());
    EXPECT_EQ(p.officer(50).employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(p.officer(51).employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_EQ(p.officer(20).employmentStatus, OfficerEmploymentStatus::captured);
    EXPECT_FALSE(p.officer(20).lastRecruitAttemptDay);
}
