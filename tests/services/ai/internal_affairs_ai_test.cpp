/*
 * Tests InternalAffairsAI's crisis rating, civil-officer candidate filter, city priority formula,
 * posting, and reassignment or recall of civil officers. AffairsPlanner builds a GameState from an
 * AiWorld and runs the AI over that same shared state, seeded with a fixed RandomSource so that
 * its random choices repeat from run to run. Tests adjust city and officer figures on the built
 * state and then call a single AI method, comparing the result or the officers' new state against
 * table cases.
 */
#include <gtest/gtest.h>

#include "services/ai/ai_test_world.hpp"
#include "services/ai/internal_affairs_ai.hpp"

using namespace th;
using test::AiWorld;
using test::balancedRow;

namespace {

// state is declared before ai on purpose: members are initialised in declaration order, and ai's
// initialiser reads state.
struct AffairsPlanner {
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    InternalAffairsAI ai;

    explicit AffairsPlanner(AiWorld world) : state(world.build()), ai(state, AILogger::instance(), RandomSource(5)) {}
    // The returned reference points into state->factions and stays valid only while that container
    // does not reallocate or rehash.
    const Faction& f(int id) const { return state->factions.at(id); }
    /// Sets a city's development figures (production max 1000, troops max 10000).
    void develop(int idx, int productivity, int rise, int disaster, int troops) {
        // The figures go straight into the city state, so the AI's next call reads them with no
        // rebuild.
        CityState& s = state->cityStates.at(idx);
        s.productivity = productivity;
        s.riseRate = rise;
        s.disasterRate = disaster;
        s.troops = troops;
    }
    const OfficerState& officer(int id) const { return state->officerStates.at(id); }
};

}  // namespace

TEST(InternalAffairsAITest, EconomicCrisisLevel) {
    struct Case {
        std::vector<int> rises;
        int funds;
        int level;
    };
    // {-20,-20} gives 1 and {-21,-21} gives 2, so a rise of exactly -20 does not count as damaged;
    // a faction with no cities rates 0 even with no funds.
    const std::vector<Case> cases = {
        {{-20, 10, 10}, 1000, 0}, {{-20, -20}, 1000, 1}, {{-21, -21}, 1000, 2},  // both damaged: more than half
        {{-30, 30, -90}, 400, 3},                       // mean -30, poor, two of three damaged
        {{-40, -40}, 1000, 2},  {{-41, 0}, 1000, 1},    // mean -20.5; one damaged of two is not above half
        {{-61, -61}, 100, 3},   {{10, 10}, 499, 1},     {{}, 0, 0},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1, c.funds);
        // Cities 0..n-1 are all owned by faction 1; their rise rates are set after build, on the
        // built state.
        for (std::size_t i = 0; i < c.rises.size(); ++i) w.city(static_cast<int>(i), 1);
        AffairsPlanner p(std::move(w));
        for (std::size_t i = 0; i < c.rises.size(); ++i) p.state->cityStates.at(static_cast<int>(i)).riseRate = c.rises[i];
        EXPECT_EQ(p.ai.assessEconomicCrisis(p.f(1)), c.level) << testing::PrintToString(c.rises) << " " << c.funds;
    }
}

TEST(InternalAffairsAITest, CandidatesByPoliticsAndMartialAbilities) {
    AiWorld w;
    w.faction(1).faction(2).city(0, 1);
    // The fourth, fifth and last figures are force, command and politics, as the trailing comments
    // name them.
    w.officer(10, 1, 0, 60, 65, 50, 59)    // politics 59: only in a crisis
        .officer(11, 1, 0, 75, 50, 50, 80)  // force 75: only in a crisis
        .officer(12, 1, 0, 50, 80, 50, 90)  // command 80: never
        .officer(13, 1, 0, 50, 50, 50, 60)  // always
        .officer(14, 1, 0, 50, 50, 50, 44)  // politics 44: never
        .officer(15, 1, 0, 50, 50, 50, 90, OfficerTaskStatus::onExpedition)
        .officer(16, 1, 0, 50, 50, 50, 90, OfficerTaskStatus::standby, OfficerEmploymentStatus::captured)
        .officer(17, 2, 0, 50, 50, 50, 90);
    AffairsPlanner p(std::move(w));
    // Outside a crisis only officer 13 qualifies; a crisis adds 10 and 11. Officers 15 (on
    // expedition), 16 (captured) and 17 (another faction) never do, and the list comes back in
    // ascending id order.
    EXPECT_EQ(p.ai.getCivilOfficerCandidates(p.f(1), false), (std::vector<int>{13}));
    EXPECT_EQ(p.ai.getCivilOfficerCandidates(p.f(1), true), (std::vector<int>{10, 11, 13}));
}

TEST(InternalAffairsAITest, CityPriorities) {
    struct Case {
        const char* name;
        int productionMax;
        double troopsMax;
        int productivity, rise, disaster, troops, cityType;
        bool frontline;
        int crisis;
        double expected;  // priority with the balanced focus 0.5 unless a crisis raises it
    };
    // Worked example: the half-developed large city halves the four development terms from 40, 30,
    // 15, 15 to 20, 15, 7.5, 7.5, keeps the type-2 bonus of 30, and 80 times the 0.5 focus gives
    // 40.
    const std::vector<Case> cases = {
        {"undeveloped medium", 1000, 10000, 0, 0, 0, 0, 1, false, 0, (40 + 30 + 15 + 15 + 20) * 0.5},
        {"half developed large", 1000, 10000, 500, 50, 50, 5000, 2, false, 0, (20 + 15 + 7.5 + 7.5 + 30) * 0.5},
        {"no production max: P = 1", 0, 10000, 0, 0, 0, 0, 0, false, 0, (30 + 15 + 15 + 10) * 0.5},
        {"no troops max: T = 1", 1000, 0, 0, 0, 0, 0, 0, false, 0, (40 + 30 + 15 + 10) * 0.5},
        {"negative rise and big disaster terms", 1000, 10000, 0, -50, 150, 0, 4, false, 0, (40 + 45 - 7.5 + 15) * 0.5},
        {"frontline halves", 1000, 10000, 0, 0, 0, 0, 1, true, 0, (40 + 30 + 15 + 15 + 20) * 0.5 * 0.5},
        {"crisis 2 raises the factor to 0.7", 1000, 10000, 0, 0, 0, 0, 1, false, 2, (40 + 30 + 15 + 15 + 20) * 0.7},
        {"crisis 1 keeps 0.5", 1000, 10000, 0, 0, 0, 0, 1, false, 1, (40 + 30 + 15 + 15 + 20) * 0.5},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1).faction(2).city(0, 1, c.cityType).city(1, 2);
        // A road to city 1, which faction 2 owns, is what makes city 0 a frontline city.
        if (c.frontline) w.road(0, {1});
        AffairsPlanner p(std::move(w));
        p.state->cities.at(0).productionMax = c.productionMax;
        p.state->cities.at(0).troopsMax = c.troopsMax;
        p.develop(0, c.productivity, c.rise, c.disaster, c.troops);
        // Only city 0 belongs to faction 1, so the list must hold exactly that one entry.
        const auto list = p.ai.getCitiesNeedingCivilOfficers(p.f(1), balancedRow(), c.crisis);
        ASSERT_EQ(list.size(), 1u) << c.name;
        EXPECT_NEAR(list[0].priority, c.expected, 1e-9) << c.name;
        EXPECT_EQ(list[0].frontline, c.frontline) << c.name;
    }
}

TEST(InternalAffairsAITest, RearCityBeforeFrontlineAndStaffedOrDevelopedCitiesLeftOut) {
    AiWorld w;
    w.faction(1).faction(2).city(0, 1).city(1, 1).city(2, 1).city(3, 1).city(9, 2).road(0, {9});
    w.officer(10, 1, 2, 50, 50, 50, 80, OfficerTaskStatus::civilAffairs);
    AffairsPlanner p(std::move(w));
    // At 95 percent of every maximum, the city counts as developed and drops out. City 2 is left
    // out because officer 10 already governs it.
    p.develop(3, 950, 95, 95, 9500);  // fully developed
    const auto list = p.ai.getCitiesNeedingCivilOfficers(p.f(1), balancedRow(), 0);
    ASSERT_EQ(list.size(), 2u);
    // Cities 0 and 1 have the same base score; city 0's frontline halving puts it behind the rear
    // city.
    EXPECT_EQ(list[0].cityIdx, 1);  // the same base: the rear city first
    EXPECT_EQ(list[1].cityIdx, 0);
    EXPECT_EQ(p.ai.identifyFrontlineCities(1), (std::set<int>{0}));
}

TEST(InternalAffairsAITest, PostingMatchesPoliticsToPriority) {
    struct Case {
        int candidates;
        int cities;
        int posted;
    };
    // One case has fewer officers than cities and one has more, and in both the number posted is
    // the smaller count, 3.
    for (const Case c : {Case{3, 5, 3}, Case{5, 3, 3}}) {
        AiWorld w;
        w.faction(1, 5000, 0, AIPersonality::balanced, AIDifficulty::hard);
        for (int i = 0; i < c.cities; ++i) w.city(i, 1, i % 3);  // types 0, 1, 2, 0, 1: large cities first
        // Politics rises with the id (60, 65, 70, ...), so the last officer is the best
        // politician.
        for (int i = 0; i < c.candidates; ++i) w.officer(10 + i, 1, 0, 30, 30, 50, 60 + i * 5);
        AffairsPlanner p(std::move(w));
        // Taken before the turn, so the order reflects priorities before anyone is posted.
        const auto needy = p.ai.getCitiesNeedingCivilOfficers(p.f(1), balancedRow(), 0);
        async::Task<void> turn = p.ai.makeDecisions(p.f(1), AIDifficulty::hard, AIPersonality::balanced, 3);
        // The turn finishes without the loop running, so every posting is visible right after the
        // call.
        EXPECT_TRUE(turn.isDone());
        int posted = 0;
        for (int i = 0; i < c.candidates; ++i)
            if (p.officer(10 + i).taskStatus == OfficerTaskStatus::civilAffairs) ++posted;
        EXPECT_EQ(posted, c.posted);
        // The best politician (the last officer) serves the neediest city, the next the second.
        EXPECT_EQ(p.officer(10 + c.candidates - 1).cityIdx, needy[0].cityIdx);
        EXPECT_EQ(p.officer(10 + c.candidates - 2).cityIdx, needy[1].cityIdx);
        // Only the officer's own state moves; no city list takes him in.
        for (int i = 0; i < c.cities; ++i)
            if (i != 0) { EXPECT_TRUE(p.state->cityStates.at(i).officers.empty()); }
    }
}

TEST(InternalAffairsAITest, ReassignmentMovesOrRecallsCivilOfficers) {
    struct Case {
        const char* name;
        int officerCityDev;  // development of the officer's city in percent (all four ratios alike)
        int targetDev;       // development of the other, staffless city
        bool cityLost;
        std::optional<int> expectedCity;
        OfficerTaskStatus expectedTask;
    };
    // The capital is city 0 (city 1 is the officer's, city 2 the needy one, city 3 belongs to faction 2).
    const std::vector<Case> cases = {
        {"0.80 against 0.50: moves", 80, 50, false, 2, OfficerTaskStatus::civilAffairs},
        {"0.80 against 0.60: stays", 80, 60, false, 1, OfficerTaskStatus::civilAffairs},
        {"0.74 never moves", 74, 0, false, 1, OfficerTaskStatus::civilAffairs},
        {"fully developed: home", 90, 0, false, 0, OfficerTaskStatus::standby},
        {"city lost: home", 50, 0, true, 0, OfficerTaskStatus::standby},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1).faction(2).city(0, 1).city(1, 1).city(2, 1).city(3, 2);
        w.officer(10, 1, 1, 30, 30, 50, 80, OfficerTaskStatus::civilAffairs);
        AffairsPlanner p(std::move(w));
        // Sets all four figures to the same percentage of their maxima: 80 gives productivity 800,
        // rise 80, disaster 80 and troops 8000.
        const auto dev = [&](int idx, int pct) { p.develop(idx, pct * 10, pct, pct, pct * 100); };
        dev(0, 100);
        dev(1, c.officerCityDev);
        dev(2, c.targetDev);
        // Handing city 1 to faction 2 leaves the officer governing a city his faction no longer
        // owns.
        if (c.cityLost) p.state->cityStates.at(1).factionId = 2;
        p.ai.reassignCivilOfficers(p.f(1), balancedRow(), 0);
        // An expected city of 0 means the officer was sent home to the capital.
        EXPECT_EQ(p.officer(10).cityIdx, c.expectedCity) << c.name;
        EXPECT_EQ(p.officer(10).taskStatus, c.expectedTask) << c.name;
    }
}

TEST(InternalAffairsAITest, RecalledOfficersGoOnlyToTheirOwnFactionsCities) {
    struct Case {
        const char* name;
        std::string capital;
        std::optional<int> capitalOwner;  // owner of the city named as capital (city 5)
        std::optional<int> home;
    };
    // City 0 belongs to faction 2, so every fallback lands on city 1, the lowest-indexed city that
    // faction 1 owns.
    const std::vector<Case> cases = {
        {"capital held", "城5", 1, 5},
        {"capital lost to another faction: first own city", "城5", 2, 1},
        {"capital names no city: first own city", "无名", 1, 1},
        {"no capital name: first own city", "", 1, 1},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1).faction(2).city(0, 2).city(1, 1).city(5, c.capitalOwner);
        w.officer(10, 1, 1, 30, 30, 50, 80, OfficerTaskStatus::civilAffairs);
        AffairsPlanner p(std::move(w));
        p.state->factions.at(1).capital = c.capital;
        // Fully developed, so the officer is recalled in every case and only his destination
        // varies.
        p.develop(1, 1000, 100, 100, 10000);  // fully developed: the officer is recalled
        p.ai.reassignCivilOfficers(p.f(1), balancedRow(), 0);
        EXPECT_EQ(p.officer(10).taskStatus, OfficerTaskStatus::standby) << c.name;
        EXPECT_EQ(p.officer(10).cityIdx, c.home) << c.name;
    }
}

TEST(InternalAffairsAITest, CrisisTurnNeverSkipsNorReassigns) {
    AiWorld w;
    w.faction(1, 400, 0, AIPersonality::balanced, AIDifficulty::easy).city(0, 1).city(1, 1).city(2, 1);
    w.officer(10, 1, 0, 30, 30, 50, 80, OfficerTaskStatus::civilAffairs).officer(11, 1, 0, 30, 30, 50, 50);
    AffairsPlanner p(std::move(w));
    p.develop(0, 1000, 100, 100, 10000);  // developed, would be recalled outside a crisis
    p.state->cityStates.at(1).riseRate = -30;
    p.state->cityStates.at(2).riseRate = -60;
    // Funds of 400 plus two of three cities shrinking rate level 2, which also lets officer 11's
    // politics of 50 qualify.
    ASSERT_EQ(p.ai.assessEconomicCrisis(p.f(1)), 2);  // poor, two of three cities shrinking
    // Easy skips three turns in ten outside a crisis; a crisis posts on every one of twenty turns.
    for (int turn = 0; turn < 20; ++turn) {
        // Officer 11 is reset to standby before each turn, so every one of the twenty turns must
        // post him again.
        p.state->updateOfficerState(p.officer(11).copyWith({.taskStatus = OfficerTaskStatus::standby, .cityIdx = 0}));
        // The decision task completes on the spot, so the checks that follow see its result
        // without running a loop.
        async::detach(p.ai.makeDecisions(p.f(1), AIDifficulty::easy, AIPersonality::balanced, 3));
        EXPECT_EQ(p.officer(11).taskStatus, OfficerTaskStatus::civilAffairs);
        EXPECT_EQ(p.officer(10).taskStatus, OfficerTaskStatus::civilAffairs);
    }
}
