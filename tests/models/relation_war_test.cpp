// A war begun by a relation falling to -100 on a known day: like a declared one.
#include <gtest/gtest.h>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"
#include "models/relation_war.hpp"

using namespace th;

namespace {

struct RelationWarTest : ::testing::Test {
    async::ManualLoop loop;
    std::shared_ptr<GameState> state = std::make_shared<GameState>(test::smallGameState());
    std::vector<std::string> calls;

    RelationWarTest() {
        state->setOnWarStateChanged([this](int a, int b, bool atWar, const std::string& reason) {
            calls.push_back("war-state " + std::to_string(a) + "," + std::to_string(b) + " " +
                            (atWar ? "war" : "peace") + " " + reason);
        });
        state->setOnWarDeclared([this](int a, int b, int day) -> async::Task<void> {
            calls.push_back("declared " + std::to_string(a) + "," + std::to_string(b) + " day " + std::to_string(day));
            co_return;
        });
    }
    void setRelation(int a, int b, int value) {
        state->factionRelations.insert_or_assign(
            relationKey(a, b), FactionRelation{.factionAId = std::min(a, b), .factionBId = std::max(a, b),
                                               .relationValue = value});
    }
};

// The war gets its start day and both war callbacks, the declared one after the step; a pair already at
// war keeps its start day and tells nobody again; above -100 nothing begins.
TEST_F(RelationWarTest, ReachingMinusHundredOnADayBeginsAWarLikeADeclaredOne) {
    setRelation(1, 2, -90);
    adjustFactionRelationOnDay(state, 2, 1, -30, "外交疏远", 120);
    calls.push_back("same step");
    loop.runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"war-state 2,1 war 外交疏远", "same step", "declared 2,1 day 120"}));
    const auto r = state->getFactionRelation(1, 2);
    EXPECT_TRUE(r->isAtWar);
    EXPECT_EQ(r->warStartDay, 120);
    EXPECT_EQ(r->relationValue, -100);

    calls.clear();
    adjustFactionRelationOnDay(state, 1, 2, -15, "拒绝停战请求", 200);
    loop.runUntilIdle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(state->getFactionRelation(1, 2)->warStartDay, 120);

    setRelation(1, 3, -50);
    adjustFactionRelationOnDay(state, 1, 3, -20, "外交疏远", 210);
    loop.runUntilIdle();
    EXPECT_FALSE(state->isAtWar(1, 3));
    EXPECT_TRUE(calls.empty());
}

TEST_F(RelationWarTest, ANoticeForAStateThatIsGoneDoesNothing) {
    setRelation(1, 2, -95);
    adjustFactionRelationOnDay(state, 1, 2, -10, "外交疏远", 5);
    state.reset();
    loop.runUntilIdle();
    EXPECT_EQ(calls, std::vector<std::string>{"war-state 1,2 war 外交疏远"});
}

}  // namespace
