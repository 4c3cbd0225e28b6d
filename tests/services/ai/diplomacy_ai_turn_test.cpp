// The diplomacy turn as a whole, the reaction to a declared war and the answers given for the player.
#include <gtest/gtest.h>

#include "events/game_events.hpp"
#include "services/ai/ai_test_world.hpp"
#include "services/ai/diplomacy_ai.hpp"
#include "services/ai/hosted_dialog_utils.hpp"
#include "events/officer_events.hpp"
#include "services/ai/faction_ai_manager.hpp"

using namespace th;
using test::AiWorld;

namespace {

struct TurnTest : ::testing::Test {
    async::ManualLoop loop;
    test::RequestRecorder<WarRequestEvent, PeaceRequestEvent> bus;
    std::shared_ptr<async::Scope> scope = std::make_shared<async::Scope>();
    std::shared_ptr<GameState> state;
    std::unique_ptr<DiplomacyAI> ai;

    // A question still waiting for the player ends with the game, as it does when the game is torn down.
    void TearDown() override {
        scope->cancel();
        loop.runUntilIdle();
    }

    void start(AiWorld world, std::uint32_t seed = 3) {
        state = world.build();
        ai = std::make_unique<DiplomacyAI>(AIPlannerContext{state, scope, bus.bus, nullptr}, AILogger::instance(),
                                           RandomSource(seed));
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
        async::detach(ai->makeDecisions(f(1), AIDifficulty::easy, AIPersonality::aggressive, 5));  // day 5: no war possible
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
    async::detach(ai->makeDecisions(f(1), AIDifficulty::hard, AIPersonality::aggressive, 5));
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

// ---- Answers for the player (the manager's, over this planner) ----

namespace {

std::shared_ptr<FactionAIManager> managerOver(std::shared_ptr<GameState> state) {
    return std::make_shared<FactionAIManager>(state, nullptr, nullptr,
                                              FactionAIManagerOptions{.random = RandomSource(5)});
}

}  // namespace

TEST_F(TurnTest, AnswersForThePlayer) {
    // The player's faction 1 (aggressive, easy) borders 2; the pair is at war and 1 is poor and small.
    AiWorld w;
    w.faction(1, 1500, 12000, AIPersonality::aggressive, AIDifficulty::easy).faction(2, 5000, 24000);
    w.city(0, 1).city(1, 1).city(2, 2).city(3, 2).city(4, 2).city(5, 2).road(0, {2}).player(1, true);
    w.relation(1, 2, -100, true, 0);
    start(std::move(w));
    auto manager = managerOver(state);
    // Peace: the worked case, 65 from the player's side; 2's side: 50 - 10.5 (cities) - 6 (troops) = 33.5.
    EXPECT_TRUE(manager->decidePeaceRequestForPlayer(2));
    EXPECT_FALSE(manager->evaluatePlayerPeaceRequest(2));
    EXPECT_FALSE(manager->decideWarRequestForPlayer(7));
    EXPECT_FALSE(manager->decidePeaceRequestForPlayer(7));
    EXPECT_FALSE(manager->evaluatePlayerPeaceRequest(7));

    // War is judged with the hard row, whatever the faction's own level: at relation 0 the score
    // (-1.8 - 1.35 + 9 + 3 - 15 + 60) × 0.7 = 37.7 is a no, where the easy row (× 1.5) would say yes.
    state->factionRelations.erase(relationKey(1, 2));
    EXPECT_FALSE(manager->decideWarRequestForPlayer(2));
    EXPECT_GT(ai->evaluateWarDesirability(f(1), f(2), AIDifficultyConfig::getConfig(AIDifficulty::easy),
                                          AIPersonalityConfig::forPersonality(AIPersonality::aggressive)),
              45);
    manager->dispose();
}

TEST_F(TurnTest, APeaceScoreOfExactlySixtyIsRefused) {
    // 2 toward 1: equal cities and troops, rich, one war: 50, plus 10 for the hostile neighbour 3.
    AiWorld w;
    w.faction(1, 5000, 1000).faction(2, 5000, 1000).faction(3, 5000).city(0, 1).city(1, 2).city(2, 3);
    w.road(1, {0, 2}).relation(1, 2, -100, true, 0).relation(2, 3, -31).player(1, false);
    start(std::move(w));
    ASSERT_DOUBLE_EQ(ai->evaluatePeaceDesirability(f(2), f(1)), 60);
    auto manager = managerOver(state);
    EXPECT_FALSE(manager->evaluatePlayerPeaceRequest(2));
    manager->dispose();
}

TEST_F(TurnTest, ThePlayersHiresAreAnnouncedInOrderWithOneDate) {
    struct Case {
        int funds;
        std::vector<int> hired;
    };
    for (const Case& c : {Case{2000, {50, 51}}, Case{499, {}}}) {
        test::RequestRecorder<PlayerAutoRecruitedEvent> hires;
        AiWorld w;
        w.faction(1, c.funds).city(0, 1).player(1, false);
        w.officer(51, std::nullopt, std::nullopt, 60, 60, 60, 60, OfficerTaskStatus::standby,
                  OfficerEmploymentStatus::free);
        w.officer(50, std::nullopt, std::nullopt, 70, 70, 70, 70, OfficerTaskStatus::standby,
                  OfficerEmploymentStatus::free);
        // The player's captives are never tried by the automatic hiring.
        w.officer(20, 1, 0, 90, 90, 90, 90, OfficerTaskStatus::standby, OfficerEmploymentStatus::captured);
        w.fields.officerStates.at(20).loyalty = 0;
        start(std::move(w));
        auto manager = std::make_shared<FactionAIManager>(
            state, nullptr, nullptr, FactionAIManagerOptions{.eventBus = hires.bus, .random = RandomSource(5)});
        auto day = manager->onDailyUpdate(7);
        loop.runAll(1000);
        ASSERT_TRUE(day.isDone());
        auto& events = hires.of<PlayerAutoRecruitedEvent>();
        ASSERT_EQ(events.size(), c.hired.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].officerId, c.hired[i]);
            EXPECT_EQ(events[i].factionName, "势力1");
            EXPECT_EQ(events[i].date, events[0].date);
            EXPECT_EQ(events[i].loyalty, state->officerStates.at(c.hired[i]).loyalty);
            EXPECT_EQ(state->officerStates.at(c.hired[i]).cityIdx, 0);
        }
        EXPECT_EQ(state->officerStates.at(20).employmentStatus, OfficerEmploymentStatus::captured);
        manager->dispose();
    }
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
