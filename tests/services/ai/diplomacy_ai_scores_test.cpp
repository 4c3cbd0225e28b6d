/*
 * Checks the planner's scoring functions directly on small hand-built worlds, without emitting
 * requests or waiting for answers. Each test wraps a world in a ScorePlanner, which builds the
 * state and a planner seeded with 7 and given an empty bus. Where the expansion term matters, the
 * test sets currentDay and lastExpansionDay. The expected scores are written as sums of the
 * separate terms, so a failing case points to the term that moved.
 */
#include <gtest/gtest.h>

#include "services/ai/ai_test_world.hpp"
#include "services/ai/diplomacy_ai.hpp"

using namespace th;
using test::AiWorld;
using test::normalRow;

namespace {

const AIPersonalityConfig& aggressiveRow() { return AIPersonalityConfig::forPersonality(AIPersonality::aggressive); }

// Members are initialised in declaration order, so state is built before the planner's context
// takes it.
struct ScorePlanner {
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    std::unique_ptr<DiplomacyAI> ai;

    explicit ScorePlanner(AiWorld world)
        : state(world.build()),
          ai(std::make_unique<DiplomacyAI>(AIPlannerContext{state, std::make_shared<async::Scope>(), {}, nullptr},
                                           AILogger::instance(), RandomSource(7))) {}
    const Faction& f(int id) const { return state->factions.at(id); }
};

/// Six factions each with one city except F (1: four cities) and T (2: two cities); only T borders F.
AiWorld workedWarWorld() {
    AiWorld w;
    w.faction(1, 5000, 24000, AIPersonality::aggressive, AIDifficulty::normal).faction(2, 5000, 12000);
    for (int id = 3; id <= 6; ++id) w.faction(id, 5000, 1000);
    w.city(0, 1).city(1, 1).city(2, 1).city(3, 1).city(10, 2).city(11, 2);
    for (int id = 3; id <= 6; ++id) w.city(20 + id, id);
    w.road(0, {1, 2, 3}).road(3, {10}).road(10, {11});
    w.relation(1, 2, -50);
    return w;
}

}  // namespace

// The values trace the piecewise scale. From 0 down to -80 each point adds 0.75 (-40 gives 30, -80
// gives 60), and below -80 each point adds 1 (-81 gives 61, -100 gives 80). Above 0 each point
// subtracts 1 up to 80, then 0.5 (100 gives -90). Adjacent cases meet at -40, -80 and 80, with no
// jump.
TEST(DiplomacyAIScoresTest, RelationWarScoreIsContinuousOverItsBands) {
    const std::vector<std::pair<int, double>> cases = {
        {0, 0},   {-40, 30}, {-80, 60}, {79, -79}, {80, -80}, {100, -90}, {-100, 80}, {-20, 15}, {-60, 45}, {-81, 61},
    };
    for (const auto& [relation, score] : cases)
        EXPECT_DOUBLE_EQ(DiplomacyAI::calculateRelationWarScore(relation), score) << relation;
}

// Expansion last peaked on day 100 and the current day is 300, so 200 idle days enter the total.
// The separate terms are checked first, so a change in the 82.6 total can be traced to one of
// them.
TEST(DiplomacyAIScoresTest, WorkedWarCaseScoresAboveTheThreshold) {
    ScorePlanner p(workedWarWorld());
    p.ai->currentDay = 300;
    p.ai->lastExpansionDay[1] = 100;  // a new peak 200 days ago: discount 0.75, +7.5

    EXPECT_NEAR(p.ai->calculateWorstNeighborBonus(p.f(1), p.f(2)), 15, 1e-9);
    EXPECT_NEAR(p.ai->calculateWeaknessPenalty(p.f(1)), 4, 1e-9);
    EXPECT_NEAR(p.ai->calculateEnvironmentThreatPenalty(p.f(1), 2), 0, 1e-9);
    EXPECT_NEAR(p.ai->evaluateWarDesirability(p.f(1), p.f(2), normalRow(), aggressiveRow()), 82.6, 1e-9);
}

// The common base is 9 + 3 - 20 = -8, and +60 for only two factions gives 52. Difficulty
// multiplies the summed score: 0.7 for hard and 1.5 for easy. The idle-expansion bonus is added
// after that scaling, as the hard case shows: 52 × 0.7 + 12 at 270 idle days. The bonus is 0 below
// 90 idle days, 3 at 90 and 7.5 at 180.
TEST(DiplomacyAIScoresTest, WarDesirabilityTerms) {
    // 1 and 2 border each other at relation 0 with one city and 1000 troops each: aggression +9, the
    // worst-neighbour bonus +3, the one-city weakness 20 (+5 in the lower half of four or five), and the
    // few-rivals term; rivals hold more troops and have no road.
    struct Case {
        const char* name;
        int rivals;
        AIDifficulty difficulty;
        int idleDays;  // days since the last new peak; -1: never tracked
        double expected;
    };
    const std::vector<Case> cases = {
        {"two factions +60", 0, AIDifficulty::normal, -1, 9 + 3 - 20 + 60},
        {"three factions +45", 1, AIDifficulty::normal, -1, 9 + 3 - 20 + 45},
        {"four factions +30", 2, AIDifficulty::normal, -1, 9 + 3 - 25 + 30},
        {"five factions nothing", 3, AIDifficulty::normal, -1, 9 + 3 - 25},
        {"hard scales, the expansion term does not", 0, AIDifficulty::hard, 270, 52 * 0.7 + 12},
        {"easy 1.5, 89 idle days add nothing", 0, AIDifficulty::easy, 89, 52 * 1.5},
        {"90 idle days +3", 0, AIDifficulty::normal, 90, 52 + 3},
        {"180 idle days +7.5", 0, AIDifficulty::normal, 180, 52 + 7.5},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1, 5000, 1000).faction(2, 5000, 1000).city(0, 1).city(1, 2).road(0, {1});
        // Each rival holds a city, no road and slightly more troops than the last (2000 + i), so
        // the troop ranking has no ties.
        for (int i = 0; i < c.rivals; ++i) w.faction(10 + i, 5000, 2000 + i).city(10 + i, 10 + i);
        ScorePlanner p(std::move(w));
        p.ai->currentDay = 400;
        if (c.idleDays >= 0) p.ai->lastExpansionDay[1] = 400 - c.idleDays;
        EXPECT_NEAR(p.ai->evaluateWarDesirability(p.f(1), p.f(2), AIDifficultyConfig::getConfig(c.difficulty),
                                                  aggressiveRow()),
                    c.expected, 1e-9)
            << c.name;
    }
}

// Without a road the score is 0, even at relation -100 against a target with no funds or troops.
TEST(DiplomacyAIScoresTest, ATargetWithoutARoadScoresZero) {
    AiWorld w;
    w.faction(1, 5000, 50000).faction(2, 0, 0).city(0, 1).city(1, 2).relation(1, 2, -100);
    ScorePlanner p(std::move(w));
    EXPECT_FALSE(p.ai->areFactionsAdjacent(1, 2));
    EXPECT_EQ(p.ai->evaluateWarDesirability(p.f(1), p.f(2), normalRow(), aggressiveRow()), 0);
}

// Faction 1 owns no city, since city 0 belongs to 2. Its 300 reserve troops plus an officer's army
// of 1000 and 500 still give 1800. Without cities, it borders nobody.
TEST(DiplomacyAIScoresTest, TotalTroopsCountReservesAndArmiesEvenWithoutCities) {
    AiWorld w;
    w.faction(1, 0, 300).city(0, 2).officer(5, 1, std::nullopt, 50, 50, 50, 50);
    ScorePlanner p(std::move(w));
    // The officer state is copied, changed and written back through updateOfficerState, so the
    // army is counted in the state the planner reads.
    OfficerState s = p.state->officerStates.at(5);
    s.army = Army{.mainForce = 1000, .vanguard = 500};
    p.state->updateOfficerState(s);
    EXPECT_EQ(p.ai->getFactionTotalTroops(p.f(1)), 1800);
    EXPECT_FALSE(p.ai->areFactionsAdjacent(1, 2));
}

TEST(DiplomacyAIScoresTest, WeaknessPenaltyByCitiesAndTroopPlace) {
    struct Case {
        int cities;   // of faction 1
        int troops;   // of faction 1; the others hold 4000, 3000 and 2000
        double expected;
    };
    // The penalty by city count is 20, 15, 8, 4, then 0 from five cities. To it is added a penalty
    // by troop rank among the four factions: 0 at the top or at 1/4, 5 at 2/4 and 15 at 3/4. One
    // city in last place gives 20 + 15 = 35.
    const std::vector<Case> cases = {
        {1, 5000, 20}, {2, 5000, 15}, {3, 5000, 8}, {4, 5000, 4}, {5, 5000, 0},
        {5, 3500, 0},  // second of four: 1/4
        {5, 2500, 5},  // third of four: 2/4
        {5, 1000, 15}, // last of four: 3/4
        {1, 1000, 35},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1, 5000, c.troops).faction(2, 5000, 4000).faction(3, 5000, 3000).faction(4, 5000, 2000);
        for (int i = 0; i < c.cities; ++i) w.city(i, 1);
        w.city(10, 2).city(11, 3).city(12, 4);
        ScorePlanner p(std::move(w));
        EXPECT_DOUBLE_EQ(p.ai->calculateWeaknessPenalty(p.f(1)), c.expected) << c.cities << " " << c.troops;
    }
}

TEST(DiplomacyAIScoresTest, EnvironmentThreatCountsStrongNeighboursOtherThanTheTarget) {
    AiWorld w;
    // 1 borders 2 (the target), 3 (twice its troops, hostile), 4 (1.5 times its cities) and 5 (weaker).
    w.faction(1, 5000, 10000).faction(2, 5000, 10000).faction(3, 5000, 20000).faction(4, 5000, 0).faction(5, 5000, 0);
    w.city(0, 1).city(1, 1).city(2, 2).city(3, 3).city(4, 4).city(5, 4).city(6, 4).city(7, 5);
    // Only city 0 has roads, so every neighbour borders 1 through that single city.
    w.road(0, {2, 3, 4, 7});
    w.relation(1, 3, -30).relation(1, 2, -75);
    ScorePlanner p(std::move(w));
    // 3: (2 - 1) * 7 + 5; 4: (1.5 - 1) * 7; two counted: +8. Target at -75: × max(1 - 0.5, 0.3).
    EXPECT_NEAR(p.ai->calculateEnvironmentThreatPenalty(p.f(1), 2), (7 + 5 + 3.5 + 8) * 0.5, 1e-9);
}

// Faction 1 borders 2 and 3 and is at war with 4 and 5, neither of which it borders.
TEST(DiplomacyAIScoresTest, IneffectiveWarAndWorstNeighbour) {
    AiWorld w;
    w.faction(1).faction(2).faction(3).faction(4).faction(5);
    w.city(0, 1).city(1, 2).city(2, 3).city(3, 4).city(4, 5).road(0, {1, 2});
    w.relation(1, 2, -10).relation(1, 3, -30).relation(1, 4, -100, true).relation(1, 5, -100, true);
    ScorePlanner p(std::move(w));
    EXPECT_EQ(p.ai->calculateIneffectiveWarBonus(p.f(1)), 25);  // 4 and 5 are at war and far away
    EXPECT_EQ(p.ai->calculateWorstNeighborBonus(p.f(1), p.f(3)), 8);   // the worst neighbour
    EXPECT_EQ(p.ai->calculateWorstNeighborBonus(p.f(1), p.f(2)), 0);   // -10 > -30 + 5
}

TEST(DiplomacyAIScoresTest, PeaceDesirabilityCases) {
    struct Case {
        const char* name;
        int ownCities, otherCities, ownTroops, otherTroops, funds, extraWars;
        bool hostileBigNeighbour;
        double expected;
    };
    // Relative to the equal, rich baseline of 50: funds under 2000 add 8 and under 500 add 15. One
    // or two extra wars add 18 or 30. A hostile neighbour with at least as many cities adds 10.
    const std::vector<Case> cases = {
        {"equal and rich", 2, 2, 10000, 10000, 2000, 0, false, 50},
        {"funds 1999", 2, 2, 10000, 10000, 1999, 0, false, 58},
        {"funds 499", 2, 2, 10000, 10000, 499, 0, false, 65},
        {"worked case", 2, 4, 12000, 24000, 1500, 0, false, 65},
        {"two wars", 2, 2, 10000, 10000, 2000, 1, false, 68},
        {"three wars", 2, 2, 10000, 10000, 2000, 2, false, 80},
        {"hostile neighbour at least as big", 2, 2, 10000, 10000, 2000, 0, true, 60},
        {"overwhelming", 6, 2, 40000, 10000, 2000, 0, false, 50 - 1.7 * 15 - 2.5 * 12 - 25},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1, c.funds, c.ownTroops).faction(2, 5000, c.otherTroops).faction(3).faction(4).faction(5);
        int idx = 0;
        for (int i = 0; i < c.ownCities; ++i) w.city(idx++, 1);
        for (int i = 0; i < c.otherCities; ++i) w.city(idx++, 2);
        w.relation(1, 2, -100, true, 0);
        for (int i = 0; i < c.extraWars; ++i) w.relation(1, 3 + i, -100, true, 0);
        // Faction 5 holds as many cities as faction 1 and borders it.
        for (int i = 0; i < c.ownCities; ++i) w.city(50 + i, 5);
        if (c.hostileBigNeighbour) w.road(0, {50}).relation(1, 5, -31);
        ScorePlanner p(std::move(w));
        EXPECT_NEAR(p.ai->evaluatePeaceDesirability(p.f(1), p.f(2)), c.expected, 1e-9) << c.name;
    }
}
