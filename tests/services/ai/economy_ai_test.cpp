/*
 * Checks EconomyAI's monthly settlement on states built by hand. Each test gives faction 1 a
 * single city, runs processMonthlyProduction to the end on a manual loop, and compares the faction
 * record the state holds afterward. The cases pin down several things: the worked numbers at two
 * difficulties, how output is split among cavalry, archers and spearmen by map region, rise-rate
 * scaling, the bounds on funds, which officers are paid, and that the settlement writes onto the
 * state's current record.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"
#include "services/ai/economy_ai.hpp"

using namespace th;

namespace {

/// Faction 1 with one city (index 0) at a grid position the test chooses, and `officers` employed officers.
struct EconomyAITest : ::testing::Test {
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;

    // Replaces the whole state on every call, so a loop may rebuild freely. The city is always
    // index 0 and owned by faction 1, and the officers get ids 100 and up, all placed in that
    // city.
    void build(int x, int y, CityState city, Faction faction, int officers) {
        GameState::Fields f;
        City c = test::cityNamed(0, "城");
        c.x = x;
        c.y = y;
        f.cities.insert_or_assign(0, c);
        city.cityIdx = 0;
        city.factionId = 1;
        f.cityStates.insert_or_assign(0, city);
        faction.id = 1;
        f.factions.insert_or_assign(1, faction);
        for (int i = 0; i < officers; ++i)
            f.officerStates.insert_or_assign(100 + i, test::officerOf(100 + i, 1, 0));
        state = std::make_shared<GameState>(std::move(f));
    }

    // The faction is read again after the loop drains, because the settlement updates the state
    // rather than the record passed in.
    Faction settle(AIDifficulty difficulty) {
        EconomyAI economy(state);
        auto task = economy.processMonthlyProduction(state->factions.at(1), difficulty);
        loop.runUntilIdle();
        EXPECT_TRUE(task.isDone());
        return state->factions.at(1);
    }
};

TEST_F(EconomyAITest, WorkedExampleAtNormalAndHardDifficulty) {
    struct Case {
        AIDifficulty difficulty;
        int funds, cavalry, archers, spearmen;
    };
    // Each funds column is written as the starting 1000 followed by the row's income and charge
    // terms. The hard row adds 144 and pays 900, while the normal row only pays 780.
    for (const Case c : {Case{AIDifficulty::normal, 1000 - 780, 48, 36, 36},
                         Case{AIDifficulty::hard, 1000 + 144 - 900, 58, 43, 43}}) {
        build(100, 50, CityState{.troops = 20000, .productivity = 1000, .riseRate = 20},
              Faction{.funds = 1000, .reserveCavalry = 10000}, 12);
        const Faction after = settle(c.difficulty);
        EXPECT_EQ(after.funds, c.funds);
        EXPECT_EQ(after.reserveCavalry, 10000 + c.cavalry);
        EXPECT_EQ(after.reserveArcher, c.archers);
        EXPECT_EQ(after.reserveSpearman, c.spearmen);
    }
}

TEST_F(EconomyAITest, OutputSplitsByRegion) {
    struct Case {
        int output;
        int x, y;
        int cavalry, archers, spearmen;
    };
    // productivity = output × 10 with riseRate 0; north (y < 120), south-west, south-east.
    const Case cases[] = {
        {1, 100, 50, 0, 0, 1},   {1, 100, 150, 0, 0, 1},  {1, 200, 150, 0, 0, 1},  {2, 100, 50, 1, 1, 0},
        {5, 100, 50, 2, 2, 1},   {5, 100, 150, 2, 2, 1},  {5, 200, 150, 2, 2, 1},  {7, 100, 50, 3, 2, 2},
        {7, 100, 150, 2, 3, 2},  {7, 191, 120, 2, 2, 3},  {7, 190, 120, 2, 3, 2},  {7, 191, 119, 3, 2, 2},
    };
    // With riseRate 0 the funds gain is productivity / 10, so 70 gives 7. The rows with an output
    // of 7 probe the borders: (191,119) counts as north, (190,120) as south-west and (191,120) as
    // south-east. The unit left after 2 of each type goes to cavalry, archers or spearmen
    // respectively. Outputs 1 and 5 split the same in all three regions.
    for (const Case& c : cases) {
        build(c.x, c.y, CityState{.productivity = c.output * 10}, Faction{.funds = 0}, 0);
        const Faction after = settle(AIDifficulty::normal);
        EXPECT_EQ(after.funds, c.output) << c.output << " at " << c.x << "," << c.y;
        EXPECT_EQ(after.reserveCavalry, c.cavalry) << c.output << " at " << c.x << "," << c.y;
        EXPECT_EQ(after.reserveArcher, c.archers) << c.output << " at " << c.x << "," << c.y;
        EXPECT_EQ(after.reserveSpearman, c.spearmen) << c.output << " at " << c.x << "," << c.y;
    }
}

TEST_F(EconomyAITest, RiseRateScalesOutputAndNeverBelowZero) {
    // Productivity 10000 gives 1000 at riseRate 0, so the rate works as a percentage: -99 leaves
    // 1000 × 1 / 100 = 10, and -100 leaves nothing.
    build(100, 50, CityState{.productivity = 10000, .riseRate = -100}, Faction{.funds = 0}, 0);
    EXPECT_EQ(settle(AIDifficulty::normal).funds, 0);
    build(100, 50, CityState{.productivity = 10000, .riseRate = -99}, Faction{.funds = 0}, 0);
    EXPECT_EQ(settle(AIDifficulty::normal).funds, 10);
}

TEST_F(EconomyAITest, FundsStayWithinTheirBounds) {
    // The three officers alone cost 150 against 30 funds and no output, and funds stop at 0. The
    // second case adds 1000 to 999999990 and stops at 999999999.
    build(100, 50, CityState{.troops = 100000}, Faction{.funds = 30}, 3);
    EXPECT_EQ(settle(AIDifficulty::normal).funds, 0);
    build(100, 50, CityState{.productivity = 10000}, Faction{.funds = 999999990}, 0);
    EXPECT_EQ(settle(AIDifficulty::normal).funds, 999999999);
}

TEST_F(EconomyAITest, OnlyEmployedOfficersAreCharged) {
    build(100, 50, CityState{}, Faction{.funds = 1000}, 0);
    const OfficerEmploymentStatus notCharged[] = {OfficerEmploymentStatus::captured, OfficerEmploymentStatus::free,
                                                  OfficerEmploymentStatus::pending, OfficerEmploymentStatus::dead};
    int id = 1;
    // Each employed officer costs 50 whatever his task, so the three employed ones give 1000 -
    // 150. The four statuses looped here cost nothing.
    for (auto status : notCharged) state->updateOfficerState(test::officerOf(id++, 1, 0, OfficerTaskStatus::standby, status));
    for (auto task : {OfficerTaskStatus::onExpedition, OfficerTaskStatus::civilAffairs, OfficerTaskStatus::diplomacy})
        state->updateOfficerState(test::officerOf(id++, 1, 0, task));
    EXPECT_EQ(settle(AIDifficulty::normal).funds, 1000 - 150);
}

TEST_F(EconomyAITest, FactionWithoutCityStatesKeepsItsRecord) {
    build(100, 50, CityState{.productivity = 1000}, Faction{.funds = 700}, 2);
    // With its only city moved to faction 2, faction 1 has no city states. Its record is left
    // exactly as it was, with no output and no charge for its two officers.
    state->cityStates.at(0).factionId = 2;
    const Faction before = state->factions.at(1);
    EXPECT_EQ(settle(AIDifficulty::normal), before);
}

TEST_F(EconomyAITest, WritesOntoTheRecordHeldNotTheOneHandedIn) {
    build(100, 50, CityState{.productivity = 1000}, Faction{.funds = 1000, .reserveArcher = 500}, 0);
    const Faction stale = state->factions.at(1);
    // Something spent reserves and funds after the caller read the record.
    state->updateFaction(stale.copyWith({.funds = 10, .reserveArcher = 0}));
    // The stale record says 1000 funds and 500 archers, while the state says 10 and 0. The
    // expected 110 and 30 are the state's values plus this month's 100 and 30; working from the
    // stale record would give 1100 and 530.
    EconomyAI economy(state);
    auto task = economy.processMonthlyProduction(stale, AIDifficulty::normal);
    loop.runUntilIdle();
    EXPECT_EQ(state->factions.at(1).funds, 110);
    EXPECT_EQ(state->factions.at(1).reserveArcher, 30);
}

}  // namespace
