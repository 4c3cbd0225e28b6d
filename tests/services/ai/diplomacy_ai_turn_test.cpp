// The diplomacy turn as a whole, the reaction to a declared war and the answers given for the player.
#include <gtest/gtest.h>

#include "core/game_events.hpp"
#include "services/ai/ai_test_world.hpp"
#include "services/ai/diplomacy_ai.hpp"
#include "services/ai/hosted_dialog_utils.hpp"
#include "services/ai/player_answers.hpp"
#include "services/ai/war_declaration_response.hpp"

using namespace th;
using test::AiWorld;

namespace {

struct TurnTest : ::testing::Test {
    async::ManualLoop loop;
    test::RequestRecorder<WarRequestEvent, PeaceRequestEvent> bus;
    std::shared_ptr<async::Scope> scope = std::make_shared<async::Scope>();
    std::shared_ptr<GameState> state;
    std::unique_ptr<DiplomacyAI> ai;

    void start(AiWorld world, std::uint32_t seed = 3) {
        state = world.build();
        ai = std::make_unique<DiplomacyAI>(state, AILogger::instance(), scope, RandomSource(seed));
    }
    Faction f(int id) const { return state->factions.at(id); }
};

/// 1 (strong) borders 2 at relation 10; 1 has an envoy fit for diplomacy, and 2 is far weaker.
AiWorld turnWorld(AIDifficulty difficulty = AIDifficulty::hard) {
    AiWorld w;
    w.faction(1, 5000, 50000, AIPersonality::aggressive, difficulty).faction(2, 5000, 0).faction(9);
    w.city(0, 1).city(1, 2).road(0, {1}).relation(1, 2, 10).player(9, false);
    for (int i = 0; i < 3; ++i) w.officer(10 + i, 1, 0, 30, 30, 80, 50);
    return w;
}

}  // namespace

TEST_F(TurnTest, RegularTurnPostsADiplomatAndDeclaresWar) {
    start(turnWorld());
    async::Task<void> turn = ai->makeDecisions(f(1), AIDifficulty::hard, AIPersonality::aggressive, 40);
    loop.runUntilIdle();
    EXPECT_TRUE(turn.isDone());
    EXPECT_EQ(ai->currentDay, 40);
    EXPECT_EQ(ai->lastExpansionDay.at(1), 40);
    EXPECT_EQ(ai->peakCityCount.at(1), 1);
    // 2 is prey (weaker, the only neighbour): no diplomat; war, since 1 dwarfs it.
    EXPECT_TRUE(state->diplomatAssignments.empty());
    EXPECT_TRUE(state->isAtWar(1, 2));
}

TEST_F(TurnTest, EmergencyTurnSendsNoDiplomat) {
    for (const bool emergency : {false, true}) {
        AiWorld w = turnWorld();
        // 2 is a threat now (a diplomat goes there at relation 20), and war is out of the question (20.7).
        w.fields.factions.at(2).reserveCavalry = 200000;
        w.relation(1, 2, 20);
        start(std::move(w));
        async::Task<void> turn = ai->makeDecisions(f(1), AIDifficulty::hard, AIPersonality::aggressive, 40, emergency);
        loop.runUntilIdle();
        EXPECT_TRUE(turn.isDone());
        EXPECT_EQ(state->diplomatAssignments.empty(), emergency);
        EXPECT_EQ(ai->lastExpansionDay.at(1), 40);  // ranked and tracked either way
        EXPECT_FALSE(state->isAtWar(1, 2));
    }
}

TEST_F(TurnTest, EasyTurnsAreSkippedAboutThreeInTen) {
    start(turnWorld(AIDifficulty::easy), 1234);
    int taken = 0;
    for (int i = 0; i < 1000; ++i) {
        ai->lastExpansionDay.clear();
        ai->peakCityCount.clear();
        ai->makeDecisions(f(1), AIDifficulty::easy, AIPersonality::aggressive, 5);  // day 5: no war possible
        EXPECT_EQ(ai->currentDay, 5);  // set even when the turn is skipped
        if (ai->lastExpansionDay.contains(1)) ++taken;
    }
    loop.runUntilIdle();
    EXPECT_GT(taken, 640);
    EXPECT_LT(taken, 760);
}

TEST_F(TurnTest, PlayersTurnForgetsEveryPendingPeaceMark) {
    AiWorld w = turnWorld();
    w.player(1, true);
    start(std::move(w));
    ai->pendingPeaceRequests = {"peace_2->1", "peace_3->4"};
    ai->makeDecisions(f(1), AIDifficulty::hard, AIPersonality::aggressive, 5);
    EXPECT_TRUE(ai->pendingPeaceRequests.empty());
}

TEST_F(TurnTest, ClearCacheKeepsPeaceTreaties) {
    start(turnWorld());
    ai->setWarRequestCooldown(1, 2, 5);
    ai->setRecentPeaceTreaty(1, 2, 100);
    ai->dispatchMemory["1->2"] = 3;
    ai->lastExpansionDay[1] = 3;
    ai->currentDay = 50;
    ai->clearCache();
    EXPECT_TRUE(ai->warRequestCooldowns.empty());
    EXPECT_TRUE(ai->dispatchMemory.empty());
    EXPECT_TRUE(ai->lastExpansionDay.empty());
    EXPECT_EQ(ai->currentDay, 0);
    EXPECT_TRUE(ai->isPostPeaceWarOnCooldown(2, 1, 279));
}

// ---- War-declared reaction ----

TEST_F(TurnTest, WarDeclaredServesTheComputerSidesAttackerFirst) {
    struct Case {
        const char* name;
        int attacker, defender;
        bool playerComputerPlayed;
        std::vector<std::string> turns;
    };
    // The player is 1; 2 and 3 are computer factions, 3 with its switch off.
    const std::vector<Case> cases = {
        {"computer attacks the player, switch off", 2, 1, false, {"D2", "M2"}},
        {"computer attacks the player, switch on", 2, 1, true, {"D2", "M2", "D1", "M1"}},
        {"between computer factions, one switched off", 3, 2, false, {"D3", "M3", "D2", "M2"}},
        {"a side that is gone", 2, 7, false, {}},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1).faction(2).faction(3).city(0, 1).city(1, 2).city(2, 3).player(1, c.playerComputerPlayed);
        w.fields.factionAIEnabled.insert_or_assign(3, false);
        start(std::move(w));
        std::vector<std::string> turns;
        WarDeclarationResponse response(
            state,
            [&](Faction faction, int day) -> async::Task<void> {
                EXPECT_EQ(day, 33);
                turns.push_back("D" + std::to_string(faction.id));
                co_await async::yieldNow();
            },
            [&](Faction faction, AIDifficulty, int) -> async::Task<void> {
                turns.push_back("M" + std::to_string(faction.id));
                co_return;
            });
        async::Task<void> handled = response.handleWarDeclared(c.attacker, c.defender, 33);
        loop.runUntilIdle();
        EXPECT_TRUE(handled.isDone()) << c.name;
        EXPECT_EQ(turns, c.turns) << c.name;
    }
}

TEST_F(TurnTest, AFailedMilitaryTurnLeavesTheOtherSideServed) {
    AiWorld w;
    w.faction(1).faction(2).faction(3).city(0, 1).city(1, 2).city(2, 3).player(1, false);
    start(std::move(w));
    std::vector<int> served;
    WarDeclarationResponse response(
        state, [&](Faction faction, int) -> async::Task<void> {
            served.push_back(faction.id);
            return async::ready();
        },
        [&](Faction faction, AIDifficulty, int) -> async::Task<void> {
            if (faction.id == 2) return async::failed(std::runtime_error("行军失败"));
            served.push_back(-faction.id);
            return async::ready();
        });
    async::Task<void> handled = response.handleWarDeclared(2, 3, 40);
    loop.runUntilIdle();
    EXPECT_TRUE(handled.isDone());
    EXPECT_FALSE(handled.hasError());
    EXPECT_EQ(served, (std::vector<int>{2, 3, -3}));
}

// ---- Answers for the player ----

TEST_F(TurnTest, AnswersForThePlayer) {
    // The player's faction 1 (aggressive, hard) borders 2; the pair is at war and 1 is poor and small.
    AiWorld w;
    w.faction(1, 1500, 12000, AIPersonality::aggressive, AIDifficulty::easy).faction(2, 5000, 24000);
    w.city(0, 1).city(1, 1).city(2, 2).city(3, 2).city(4, 2).city(5, 2).road(0, {2}).player(1, true);
    w.relation(1, 2, -100, true, 0);
    start(std::move(w));
    PlayerAnswers answers(state, *ai);
    // Peace: the worked case, 65 from the player's side; 2's side: 50 - 10.5 (cities) - 6 (troops) = 33.5.
    EXPECT_TRUE(answers.decidePeaceRequestForPlayer(2));
    EXPECT_FALSE(answers.evaluatePlayerPeaceRequest(2));
    EXPECT_FALSE(answers.decideWarRequestForPlayer(7));
    EXPECT_FALSE(answers.decidePeaceRequestForPlayer(7));
    EXPECT_FALSE(answers.evaluatePlayerPeaceRequest(7));

    // War is judged with the hard row, whatever the faction's own level: at relation 0 the score
    // (-1.8 - 1.35 + 9 + 3 - 15 + 60) × 0.7 = 37.7 is a no, where the easy row (× 1.5) would say yes.
    state->factionRelations.erase(relationKey(1, 2));
    EXPECT_FALSE(answers.decideWarRequestForPlayer(2));
    EXPECT_GT(ai->evaluateWarDesirability(f(1), f(2), AIDifficultyConfig::getConfig(AIDifficulty::easy),
                                          AIPersonalityConfig::forPersonality(AIPersonality::aggressive)),
              45);
}

TEST_F(TurnTest, APeaceScoreOfExactlySixtyIsRefused) {
    // 2 toward 1: equal cities and troops, rich, one war: 50, plus 10 for the hostile neighbour 3.
    AiWorld w;
    w.faction(1, 5000).faction(2, 5000).faction(3, 5000).city(0, 1).city(1, 2).city(2, 3).road(1, {0, 2});
    w.relation(1, 2, -100, true, 0).relation(2, 3, -31).player(1, false);
    start(std::move(w));
    state->factions.at(1).reserveCavalry = 1000;
    state->factions.at(2).reserveCavalry = 1000;
    ASSERT_DOUBLE_EQ(ai->evaluatePeaceDesirability(f(2), f(1)), 60);
    EXPECT_FALSE(PlayerAnswers(state, *ai).evaluatePlayerPeaceRequest(2));
}

TEST(HostedDialogUtilsTest, ReadsTheRegisteredGame) {
    serviceRegistry().unregister<GameState>();
    EXPECT_FALSE(HostedDialogUtils::isHostedPlayerMode());
    EXPECT_FALSE(HostedDialogUtils::isAllAIMode());

    AiWorld w;
    w.faction(1).faction(2).city(0, 1).city(1, 2).player(1, true);
    auto state = w.build();
    serviceRegistry().registerSingleton<GameState>(state);
    EXPECT_TRUE(HostedDialogUtils::isHostedPlayerMode());
    EXPECT_TRUE(HostedDialogUtils::isAllAIMode());
    state->setFactionAIEnabled(1, false);
    EXPECT_FALSE(HostedDialogUtils::isHostedPlayerMode());
    EXPECT_FALSE(HostedDialogUtils::isAllAIMode());
    state->factionAIEnabled.erase(1);
    EXPECT_FALSE(HostedDialogUtils::isHostedPlayerMode());
    serviceRegistry().unregister<GameState>();
}
