/*
 * Checks that MilitaryWorld gives the same answers with an IndexScope open as without one, and
 * that the index drops an officer who leaves an expedition. The fixture loads the real asset pack,
 * declares war across every link between cities of different factions, and then runs days so that
 * armies are marching. ask() gathers every query a turn's phases make, over all cities and
 * factions, into one Answers value that can be compared with ==. The answers from outside any
 * scope serve as the reference.
 */
#include <gtest/gtest.h>

#include <vector>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "services/ai/military/military_world.hpp"
#include "sim/headless_game.hpp"
#include "sim/real_pack.hpp"

using namespace th;

namespace {

/// Chapter 1 after 120 days with every pair of neighbours at war: armies on the road everywhere.
struct MilitaryWorldIndexTest : ::testing::Test {
    async::ManualLoop loop;
    std::unique_ptr<HeadlessGame> game;
    PendingMarchQueue queue;

    void SetUp() override {
        // Without the real pack the whole fixture is skipped, so neither test runs or builds a
        // game.
        if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
        game = std::make_unique<HeadlessGame>(loop, HeadlessGameOptions{.chapter = 1, .seed = 3});
        game->start();
        GameState& state = *game->state();
        for (const auto& [idx, cs] : state.cityStates) {
            // A city needs an owner to wage war and a static entry in state.cities to have links,
            // so cities lacking either are passed over.
            if (!cs.factionId || !state.cities.contains(idx)) continue;
            for (int link : state.cities.at(idx).links) {
                const auto other = state.getCityState(link);
                // Each link is seen from both of its ends, and the isAtWar check keeps the second
                // visit from declaring the same war again.
                if (other && other->factionId && *other->factionId != *cs.factionId &&
                    !state.isAtWar(*cs.factionId, *other->factionId))
                    state.declareWar(*cs.factionId, *other->factionId, 0, "测试开战");
            }
        }
        // The days after the declarations give the AI time to put armies on the road, which the
        // first test then asserts.
        game->runDays(120);
    }

    void TearDown() override {
        game.reset();
        // The next test of this program may read another pack.
        DataService::clearCachesForTests();
        DataService::setAssetBundle(nullptr);
    }

    /// The answers a turn's phases ask for, over every city and every faction.
    struct Answers {
        std::vector<std::vector<int>> boundFor;
        std::vector<bool> underAttack, dangerous, ownBound, route;
        std::vector<int> distances;
        bool operator==(const Answers&) const = default;
    };

    // Each vector is filled in the containers' iteration order, which is the same in both calls on
    // an unchanged state, so comparing them element by element is meaningful.
    static Answers ask(MilitaryWorld& world) {
        const GameState& state = world.game();
        Answers a;
        for (const auto& [idx, city] : state.cities) {
            a.boundFor.push_back(world.armiesBoundFor(idx));
            for (const auto& [factionId, faction] : state.factions) {
                a.underAttack.push_back(world.isUnderEnemyAttack(factionId, idx));
                a.dangerous.push_back(world.isDangerousCity(idx, factionId, -1));
                a.ownBound.push_back(world.hasOwnArmyBoundFor(factionId, idx));
            }
        }
        // Distances and routes are asked only from owned cities, because the owner of the starting
        // city is the faction passed in.
        for (const auto& [from, cs] : state.cityStates) {
            if (!cs.factionId) continue;
            for (const auto& [to, city] : state.cities) {
                a.distances.push_back(world.bfsDistance(from, to, *cs.factionId));
                a.route.push_back(world.canFindMarchRoute(from, to, *cs.factionId));
            }
        }
        return a;
    }
};

TEST_F(MilitaryWorldIndexTest, IndexedAnswersMatchAWalkOfTheGameState) {
    // No scope is open yet, so these answers come from walking the game state and act as the
    // reference.
    MilitaryWorld world(game->state(), queue);
    const Answers walked = ask(world);
    std::size_t onTheRoad = 0;
    for (const auto& list : walked.boundFor) onTheRoad += list.size();
    // If nothing were marching, index and walk would agree trivially and the test would prove
    // nothing.
    ASSERT_GT(onTheRoad, 0u) << "the state has no army on the road to compare";

    // While the scope object lives, queries go through the index; the comparisons must therefore
    // happen inside its lifetime.
    const MilitaryWorld::IndexScope scope(world);
    EXPECT_TRUE(ask(world) == walked);
    // Asked twice within the scope: the memorised answers are the same.
    EXPECT_TRUE(ask(world) == walked);
}

TEST_F(MilitaryWorldIndexTest, AnArmyTakenOffTheRoadLeavesTheIndex) {
    MilitaryWorld world(game->state(), queue);
    GameState& state = *game->state();
    const MilitaryWorld::IndexScope scope(world);
    std::optional<int> marching;
    for (const auto& [id, st] : state.officerStates)
        if (st.taskStatus == OfficerTaskStatus::onExpedition && st.targetCityIdx) marching = id;
    ASSERT_TRUE(marching);
    const int target = *state.officerStates.at(*marching).targetCityIdx;
    const std::vector<int> before = world.armiesBoundFor(target);  // builds the index
    ASSERT_NE(std::find(before.begin(), before.end(), *marching), before.end());

    // As a disbanding inside a turn does: the officer waits on standby.
    state.updateOfficerState(state.officerStates.at(*marching).copyWith({.taskStatus = OfficerTaskStatus::standby}));
    // This is the same scope, so the index has already been built; the officer must still vanish
    // from the list, and the size must drop by exactly one so that no other army is lost with him.
    const std::vector<int> after = world.armiesBoundFor(target);
    EXPECT_EQ(std::find(after.begin(), after.end(), *marching), after.end());
    EXPECT_EQ(after.size(), before.size() - 1);
}

}  // namespace
