/*
 * Tests DiplomacyAI's neighbour ranking, expansion tracking and diplomat posting on hand-built
 * AiWorld games. NeighbourPlanner builds the state and a DiplomacyAI with a seeded RandomSource.
 * troopsForRatio sizes a faction's reserves so its power over faction 1's is a chosen ratio, and
 * neighbourWorld links such factions to faction 1's city 0 by road. Tables of cases then check the
 * tier each neighbour gets, and whether and to whom a diplomat is posted.
 */
#include <gtest/gtest.h>

#include "services/ai/ai_test_world.hpp"
#include "services/ai/diplomacy_ai.hpp"

using namespace th;
using test::AiWorld;

namespace {

struct NeighbourPlanner {
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    std::unique_ptr<DiplomacyAI> ai;

    explicit NeighbourPlanner(AiWorld world)
        : state(world.build()),
          ai(std::make_unique<DiplomacyAI>(AIPlannerContext{state, std::make_shared<async::Scope>(), {}, nullptr},
                                           AILogger::instance(), RandomSource(11))) {}
    const Faction& f(int id) const { return state->factions.at(id); }
};

/// Troops that give a one-city faction `ratio` times the power of faction 1 (one city, 60000 troops:
/// power 3.0).
int troopsForRatio(double ratio) { return static_cast<int>((3.0 * ratio - 0.6) * 25000 + 0.5); }

/// Faction 1 bordered by neighbours 2, 3 … of the given power ratios, plus far factions with a city.
AiWorld neighbourWorld(const std::vector<double>& ratios, int farFactions) {
    AiWorld w;
    w.faction(1, 5000, 60000).city(0, 1);
    int id = 2;
    for (double r : ratios) {
        w.faction(id, 5000, troopsForRatio(r)).city(id, id).road(0, {id});
        ++id;
    }
    // Far factions own a city with no road to faction 1, so they add to the count of factions with
    // cities without being neighbours.
    for (int i = 0; i < farFactions; ++i) w.faction(100 + i, 5000, 0).city(100 + i, 100 + i);
    return w;
}

}  // namespace

TEST(DiplomacyAINeighboursTest, TiersByPlaceAndRatio) {
    using T = FactionTier;
    struct Case {
        const char* name;
        std::vector<double> ratios;  // strongest first
        int farFactions;
        std::vector<T> tiers;
    };
    // From the table: a lone neighbour at 1.5 is a threat, while one at 1.0 is prey. The faction
    // count matters: ratios 1.0 and 0.5 give threat and diplomacy with five factions owning
    // cities, but threat and prey with four. With three neighbours a weaker top one (0.9) is
    // courted, while two weaker ones are both prey. Six neighbours fall into tiers of two.
    const std::vector<Case> cases = {
        {"one stronger", {1.5}, 0, {T::threat}},
        {"one equal is prey", {1.0}, 0, {T::prey}},
        {"two, equal first, many factions", {1.0, 0.5}, 2, {T::threat, T::diplomacy}},
        {"two, equal first, four factions", {1.0, 0.5}, 1, {T::threat, T::prey}},
        {"two, both weaker", {0.9, 0.5}, 5, {T::prey, T::prey}},
        {"four of 3, 2, 0.5, 0.2", {3, 2, 0.5, 0.2}, 0, {T::threat, T::diplomacy, T::diplomacy, T::prey}},
        {"three strong, five factions", {3, 2, 1.5}, 1, {T::threat, T::diplomacy, T::diplomacy}},
        {"three strong, four factions", {3, 2, 1.5}, 0, {T::threat, T::diplomacy, T::prey}},
        {"weaker top is courted", {0.9, 0.5, 0.2}, 0, {T::diplomacy, T::diplomacy, T::prey}},
        {"six: groups of two", {6, 5, 4, 3, 0.5, 0.2}, 0,
         {T::threat, T::threat, T::diplomacy, T::diplomacy, T::prey, T::prey}},
    };
    for (const Case& c : cases) {
        NeighbourPlanner p(neighbourWorld(c.ratios, c.farFactions));
        const auto ranking = p.ai->rankAdjacentFactions(p.f(1));
        ASSERT_EQ(ranking.size(), c.tiers.size()) << c.name;
        for (std::size_t i = 0; i < ranking.size(); ++i) {
            EXPECT_EQ(ranking[i].tier, c.tiers[i]) << c.name << " #" << i;
            // Ratios are listed strongest first, so ranking order runs from highest power to
            // lowest.
            EXPECT_NEAR(ranking[i].powerRatio, c.ratios[i], 1e-9) << c.name << " #" << i;
        }
    }
}

TEST(DiplomacyAINeighboursTest, RankingIsEmptyWithoutCitiesOnEitherSide) {
    AiWorld w;
    w.faction(1).faction(2).faction(3).city(0, 1).city(1, 2).city(2, std::nullopt).road(0, {2});
    NeighbourPlanner p(std::move(w));
    EXPECT_TRUE(p.ai->rankAdjacentFactions(p.f(1)).empty());  // its only road leads to an empty city
    EXPECT_TRUE(p.ai->rankAdjacentFactions(p.f(3)).empty());  // no city at all
}

TEST(DiplomacyAINeighboursTest, RankingTextForm) {
    const FactionRanking r{.faction = Faction{.id = 2, .name = "刘备"}, .tier = FactionTier::threat, .power = 3.46,
                           .powerRatio = 1.234};
    // Power prints without decimals (3.46 as 3) and the ratio with two (1.234 as 1.23).
    EXPECT_EQ(r.debugString(), "刘备(层=threat, 力=3, 比=1.23)");
    EXPECT_EQ(r.copyWithTier(FactionTier::prey).tier, FactionTier::prey);
    EXPECT_EQ(debugText(FactionTier::diplomacy), "FactionTier.diplomacy");
}

TEST(DiplomacyAINeighboursTest, ExpansionClockKeepsTheDayOfTheFirstPeak) {
    AiWorld w;
    w.faction(1);
    for (int i = 0; i < 5; ++i) w.city(i, 1);
    w.city(9, std::nullopt);
    NeighbourPlanner p(std::move(w));
    const auto setOwner = [&](int idx, std::optional<int> owner) { p.state->cityStates.at(idx).factionId = owner; };

    p.ai->updateExpansionTracking(p.f(1), 100);
    setOwner(4, std::nullopt);
    p.ai->updateExpansionTracking(p.f(1), 150);
    setOwner(4, 1);
    // Day 100 sets the peak at 5 cities. Losing one on day 150 and retaking it on day 200 only
    // returns to the peak, so the expansion day stays 100.
    p.ai->updateExpansionTracking(p.f(1), 200);
    EXPECT_EQ(p.ai->lastExpansionDay.at(1), 100);
    EXPECT_EQ(p.ai->peakCityCount.at(1), 5);

    // The discount depends on days since the last expansion: under 90 gives 1.0, 90 to 179 gives
    // 0.9, 180 to 269 gives 0.75, and 270 gives 0.6. Each pair of rows pins one edge, e.g. day 189
    // (89 days) against day 190 (90 days).
    const std::vector<std::pair<int, double>> discounts = {
        {100, 1.0}, {189, 1.0}, {190, 0.9}, {279, 0.9}, {280, 0.75}, {369, 0.75}, {370, 0.6}};
    for (const auto& [day, discount] : discounts)
        EXPECT_DOUBLE_EQ(p.ai->getExpansionPressureDiscount(p.f(1), day), discount) << day;

    setOwner(9, 1);
    // City 9 makes six cities, above the peak of five, so day 400 becomes the expansion day.
    p.ai->updateExpansionTracking(p.f(1), 400);
    EXPECT_EQ(p.ai->lastExpansionDay.at(1), 400);
    EXPECT_DOUBLE_EQ(p.ai->getExpansionPressureDiscount(Faction{.id = 2}, 400), 1.0);  // never tracked
}

// ---- Diplomats ----

namespace {

/// Faction 1 (balanced unless told) with `officers` employed officers, the first of intelligence 80 and
/// the rest unfit, bordering 2 (a threat) and 3 (a middle power) with five factions owning cities.
struct DiplomatCase {
    const char* name;
    int officers = 6;
    int funds = 1000;
    AIPersonality personality = AIPersonality::balanced;
    int relationThreat = 0;    // with 2
    int relationCourted = 70;  // with 3; 70 keeps it out
    int day = 100;
    std::optional<int> lastPostingTo2;  // day of the dispatch memory
    // This many officers from 11 onward start already on a diplomacy task.
    int alreadyPosted = 0;
    // Empty means no posting is expected.
    std::optional<int> expectedTarget;
};

AiWorld diplomatWorld(const DiplomatCase& c) {
    AiWorld w;
    // Power: 1 has 3.0; 2 has ratio 3, 3 ratio 2, 4 ratio 0.5 (three neighbours: threat, diplomacy, bottom).
    w.faction(1, c.funds, 60000, c.personality).city(0, 1);
    w.faction(2, 5000, troopsForRatio(3)).city(2, 2).faction(3, 5000, troopsForRatio(2)).city(3, 3);
    w.faction(4, 5000, troopsForRatio(0.5)).city(4, 4).faction(5).city(5, 5);
    w.road(0, {2, 3, 4});
    w.relation(1, 2, c.relationThreat).relation(1, 3, c.relationCourted);
    // Officer 10 is the only able diplomat, so any posting in these cases sends him.
    for (int i = 0; i < c.officers; ++i)
        w.officer(10 + i, 1, 0, 30, 30, i == 0 ? 80 : 40, 50,
                  i > 0 && i <= c.alreadyPosted ? OfficerTaskStatus::diplomacy : OfficerTaskStatus::standby);
    return w;
}

}  // namespace

TEST(DiplomacyAINeighboursTest, DiplomatPostingCases) {
    // From the table: the threat is approached below 30 for balanced but not at 30, at 35 for
    // defensive but not at 40, and not at 35 for aggressive. The courted power is approached below
    // 60 but not at 60, and is chosen even over a threat at −80. Two officers allow no diplomat,
    // nine allow a third, and twelve stop at three. Funds of 499 post nobody where 1000 do. A
    // posting 60 days back allows another; 59 days back does not.
    const std::vector<DiplomatCase> cases = {
        {.name = "threat below 30", .relationThreat = 29, .expectedTarget = 2},
        {.name = "threat at 30, balanced", .relationThreat = 30},
        {.name = "threat at 35, defensive", .personality = AIPersonality::defensive, .relationThreat = 35,
         .expectedTarget = 2},
        {.name = "threat at 35, aggressive", .personality = AIPersonality::aggressive, .relationThreat = 35},
        {.name = "threat at 40, defensive", .personality = AIPersonality::defensive, .relationThreat = 40},
        {.name = "courted at 59", .relationThreat = 50, .relationCourted = 59, .expectedTarget = 3},
        {.name = "courted at 60", .relationThreat = 50, .relationCourted = 60},
        {.name = "courting before defence", .relationThreat = -80, .relationCourted = 50, .expectedTarget = 3},
        {.name = "two officers: limit 0", .officers = 2, .relationThreat = 0},
        {.name = "funds 499", .funds = 499, .relationThreat = 0},
        {.name = "posted 60 days ago", .relationThreat = 0, .day = 100, .lastPostingTo2 = 40, .expectedTarget = 2},
        {.name = "posted 59 days ago", .relationThreat = 0, .day = 100, .lastPostingTo2 = 41},
        {.name = "limit 3 reached with 12 officers", .officers = 12, .relationThreat = 0, .alreadyPosted = 3},
        {.name = "third diplomat with 9 officers", .officers = 9, .relationThreat = 0, .alreadyPosted = 2,
         .expectedTarget = 2},
    };
    // Indexed by static_cast<int>(personality), so this order must match AIPersonality's values.
    const AIPersonalityConfig* rows[] = {&AIPersonalityConfig::forPersonality(AIPersonality::aggressive),
                                         &AIPersonalityConfig::forPersonality(AIPersonality::defensive),
                                         &AIPersonalityConfig::forPersonality(AIPersonality::balanced)};
    for (const DiplomatCase& c : cases) {
        NeighbourPlanner p(diplomatWorld(c));
        // The memory is keyed as from->to and holds the day of the last posting there.
        if (c.lastPostingTo2) p.ai->dispatchMemory["1->2"] = *c.lastPostingTo2;
        const auto ranking = p.ai->rankAdjacentFactions(p.f(1));
        // Confirms the world gave the intended tiers before any posting is judged.
        ASSERT_EQ(ranking[0].tier, FactionTier::threat) << c.name;
        ASSERT_EQ(ranking[1].tier, FactionTier::diplomacy) << c.name;
        const std::size_t before = p.state->diplomatAssignments.size();
        p.ai->manageDiplomatAssignments(p.f(1), ranking, *rows[static_cast<int>(c.personality)], c.day);
        if (!c.expectedTarget) {
            EXPECT_EQ(p.state->diplomatAssignments.size(), before) << c.name;
            continue;
        }
        ASSERT_EQ(p.state->diplomatAssignments.size(), before + 1) << c.name;
        EXPECT_TRUE(p.state->hasDiplomatTo(1, *c.expectedTarget)) << c.name;
        EXPECT_EQ(p.state->officerStates.at(10).taskStatus, OfficerTaskStatus::diplomacy) << c.name;
        // A posting records its day in the memory under the same key form.
        EXPECT_EQ(p.ai->dispatchMemory.at("1->" + std::to_string(*c.expectedTarget)), c.day) << c.name;
    }
}

TEST(DiplomacyAINeighboursTest, DiplomatTargetsSkipWarPreyPostedAndPickTheLowestRelation) {
    AiWorld w;
    // Five factions with cities; 1 borders 2, 3, 4, 5 with ratios giving tiers threat, diplomacy, diplomacy, prey.
    w.faction(1, 5000, 60000).city(0, 1);
    w.faction(2, 5000, troopsForRatio(3)).city(2, 2).faction(3, 5000, troopsForRatio(2)).city(3, 3);
    w.faction(4, 5000, troopsForRatio(0.5)).city(4, 4).faction(5, 5000, troopsForRatio(0.2)).city(5, 5);
    w.road(0, {2, 3, 4, 5});
    // Relations are set so the lowest among allowed targets (−10) differs from the lowest overall
    // (−100 at war, −90 for the prey).
    w.relation(1, 2, -100, true).relation(1, 3, 20).relation(1, 4, -10).relation(1, 5, -90);
    w.officer(10, 1, 0, 30, 30, 70, 50).officer(11, 1, 0, 30, 30, 60, 50).officer(12, 1, 0, 30, 30, 60, 50);
    NeighbourPlanner p(std::move(w));
    const auto ranking = p.ai->rankAdjacentFactions(p.f(1));
    ASSERT_EQ(ranking.back().tier, FactionTier::prey);

    p.ai->manageDiplomatAssignments(p.f(1), ranking, AIPersonalityConfig::forPersonality(AIPersonality::balanced), 50);
    EXPECT_TRUE(p.state->hasDiplomatTo(1, 4));  // -10 before 20; 2 at war, 5 prey

    // Three employed officers allow one diplomat: the next turn posts nobody.
    p.ai->manageDiplomatAssignments(p.f(1), ranking, AIPersonalityConfig::forPersonality(AIPersonality::balanced), 50);
    EXPECT_FALSE(p.state->hasDiplomatTo(1, 3));  // three officers: limit 1
}

TEST(DiplomacyAINeighboursTest, CaptivesAreNeverSentAsDiplomats) {
    AiWorld w;
    w.faction(1, 5000, 60000).city(0, 1).faction(2, 5000, troopsForRatio(3)).city(2, 2).road(0, {2});
    w.relation(1, 2, 0);
    // The cleverest standby officer of faction 1 is its captive; he must be passed over.
    w.officer(10, 1, 0, 30, 30, 95, 50, OfficerTaskStatus::standby, OfficerEmploymentStatus::captured);
    w.officer(11, 1, 0, 30, 30, 60, 50).officer(12, 1, 0, 80, 80, 20, 20).officer(13, 1, 0, 80, 80, 20, 20);
    NeighbourPlanner p(std::move(w));
    p.ai->manageDiplomatAssignments(p.f(1), p.ai->rankAdjacentFactions(p.f(1)),
                                    AIPersonalityConfig::forPersonality(AIPersonality::balanced), 30);
    const auto posting = p.state->getDiplomatBetween(1, 2);
    ASSERT_TRUE(posting);
    // With the captive skipped, officer 11's intelligence of 60 beats the 20 of officers 12 and
    // 13, so he is sent.
    EXPECT_EQ(posting->officerId, 11);
    // Being passed over leaves the captive's status as it was.
    EXPECT_EQ(p.state->officerStates.at(10).employmentStatus, OfficerEmploymentStatus::captured);
}
