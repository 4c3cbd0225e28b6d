// Requests to the player in virtual time: answers yes, no, late, twice, none, after tear-down and
// after a faction's destruction.
#include <gtest/gtest.h>

#include <algorithm>

#include "events/game_events.hpp"
#include "services/ai/ai_test_world.hpp"
#include "services/ai/diplomacy_ai.hpp"

using namespace th;
using test::AiWorld;
using test::balancedRow;
using test::normalRow;

namespace {

// One year of virtual time in milliseconds (365 × 86,400,000). Advancing by it runs well past
// every time-out these requests use.
constexpr std::int64_t oneYearMs = 31'536'000'000;

// The defensive personality row. The joint-war tests use it because the requester, faction 2, is
// built defensive in those worlds.
const AIPersonalityConfig& defensiveRow() { return AIPersonalityConfig::forPersonality(AIPersonality::defensive); }

// Each test builds a world with start and calls a planner step that returns a task. The step runs
// on a manually driven loop, so virtual time passes only when the test advances it. The recorder
// keeps every emitted request event, grouped by type, so a test can read an event and call its
// onResponse as the player would.
struct RequestsTest : ::testing::Test {
    async::ManualLoop loop;
    test::RequestRecorder<WarRequestEvent, PeaceRequestEvent, PeaceRejectedEvent, JointWarRequestEvent> bus;
    // The planner context shares this scope. Cancelling it ends any wait still open. A test that
    // cancels it must make a new scope before calling start again, or the new planner would begin
    // with a scope that is already cancelled.
    std::shared_ptr<async::Scope> scope = std::make_shared<async::Scope>();
    std::shared_ptr<GameState> state;
    std::unique_ptr<DiplomacyAI> ai;

    // A question still waiting for the player ends with the game, as it does when the game is torn down.
    void TearDown() override {
        scope->cancel();
        // Running the loop after the cancel lets cancelled coroutines finish on the loop before
        // the fixture's members are destroyed.
        loop.runUntilIdle();
    }

    // Each call replaces both the game state and the planner, seeded with 3 so random choices
    // repeat from run to run. The loop and the recorder are not replaced, so virtual time keeps
    // running across calls and recorded events pile up. Tests therefore clear the event lists they
    // check.
    void start(AiWorld world) {
        state = world.build();
        ai = std::make_unique<DiplomacyAI>(AIPlannerContext{state, scope, bus.bus, nullptr}, AILogger::instance(),
                                           RandomSource(3));
    }
    // Returns a copy of the faction, and throws std::out_of_range if the id is absent.
    Faction f(int id) const { return state->factions.at(id); }
    std::vector<WarRequestEvent>& wars() { return bus.of<WarRequestEvent>(); }
    std::vector<PeaceRequestEvent>& peaces() { return bus.of<PeaceRequestEvent>(); }
    std::vector<JointWarRequestEvent>& jointWars() { return bus.of<JointWarRequestEvent>(); }
    std::vector<PeaceRejectedEvent>& rejections() { return bus.of<PeaceRejectedEvent>(); }
    // Lists the history reasons of the 1–2 style relation in the order they were recorded. The
    // list is empty when there is no relation or it has no history.
    std::vector<std::string> reasons(int a, int b) const {
        std::vector<std::string> out;
        const auto r = state->getFactionRelation(a, b);
        if (r && r->history)
            for (const auto& h : *r->history) out.push_back(h.reason);
        return out;
    }
};

// ---- War requested by the player's faction under the computer ----

/// Player 1 (computer-played) and 2 with a city each and a road: war score 49 with the normal row.
AiWorld warWorld() {
    AiWorld w;
    w.faction(1).faction(2).city(0, 1).city(1, 2).road(0, {1}).relation(1, 2, 0).player(1, true);
    return w;
}

// The planner wants war for the player's computer-played faction, so it asks the player first. The
// player may answer yes, no, twice, not at all, or only after the 10 s wait has ended. Without an
// answer, the planner decides alone when the wait ends. A refusal stores a cooldown keyed "1->2"
// holding the request's day.
TEST_F(RequestsTest, WarRequestAnswers) {
    struct Case {
        const char* name;
        std::vector<bool> answers;   // given 1 s into the wait, in order
        std::int64_t answerAfterMs;  // when the answers come
        bool war;
        bool cooldown;
    };
    const std::vector<Case> cases = {
        {"yes", {true}, 1000, true, false},
        {"no", {false}, 1000, false, true},
        {"yes then no", {true, false}, 1000, true, false},
        {"no answer: re-evaluated after 10 s", {}, 0, true, false},
        {"late no after the time-out", {false}, 10'001, true, false},
    };
    // Each case rebuilds the state and the planner. The war list is cleared because the recorder
    // keeps events from earlier cases.
    for (const Case& c : cases) {
        start(warWorld());
        wars().clear();
        // The loop's clock does not restart between cases, so waits are measured from t0 and not
        // from zero.
        const std::int64_t t0 = loop.nowMs();
        async::Task<void> step = ai->considerDeclareWar(f(1), normalRow(), balancedRow(), 40);
        loop.runUntilIdle();
        ASSERT_EQ(wars().size(), 1u) << c.name;
        EXPECT_EQ(wars()[0].targetFactionId, 2);
        EXPECT_EQ(wars()[0].targetFactionName, "势力2");
        if (c.answers.empty()) {
            // One millisecond before the 10 s time-out, nothing has been decided yet.
            loop.advanceTo(t0 + 9'999);
            EXPECT_FALSE(state->isAtWar(1, 2)) << c.name;
        } else {
            loop.advanceTo(t0 + c.answerAfterMs);
            // Only the first answer counts. In "yes then no" the war stands after the second
            // answer.
            for (bool a : c.answers) wars()[0].onResponse(a);
        }
        // Twenty seconds covers the time-out in every case, so each step must be finished here.
        loop.advance(20'000);
        EXPECT_TRUE(step.isDone()) << c.name;
        EXPECT_EQ(state->isAtWar(1, 2), c.war) << c.name;
        if (c.war) { EXPECT_EQ(state->getFactionRelation(1, 2)->warStartDay, 40) << c.name; }
        // A cooldown appears only when the player refuses in time. Yes, a time-out and a late no
        // all leave none.
        EXPECT_EQ(ai->warRequestCooldowns.contains("1->2"), c.cooldown) << c.name;
        if (c.cooldown) { EXPECT_EQ(ai->warRequestCooldowns.at("1->2"), 40); }
    }
}

// When nobody answers, the score is computed again at the 10 s time-out and not reused from the
// moment of asking. The relation is raised halfway through the wait, so the late score fails. The
// step then leaves a cooldown for day 40, just as a refusal does.
TEST_F(RequestsTest, WarTimeOutDecidesOnTheScoreAtThatMoment) {
    start(warWorld());
    async::Task<void> step = ai->considerDeclareWar(f(1), normalRow(), balancedRow(), 40);
    loop.advance(5'000);
    state->adjustFactionRelation(1, 2, 80, "测试");  // friends now: the score falls far below 45
    loop.advance(5'000);
    EXPECT_TRUE(step.isDone());
    EXPECT_FALSE(state->isAtWar(1, 2));
    EXPECT_EQ(ai->warRequestCooldowns.at("1->2"), 40);
}

// Three answers that arrive after the request has lost its ground: after the scope is cancelled,
// after the target faction is removed, and after the planner itself is destroyed.
TEST_F(RequestsTest, WarAnswerAfterTearDownOrDestructionChangesNothing) {
    // Tear-down: the wait ends with the game; a later yes finds nothing to do.
    start(warWorld());
    async::Task<void> step = ai->considerDeclareWar(f(1), normalRow(), balancedRow(), 40);
    loop.runUntilIdle();
    // Cancelling ends the wait at once. The yes that follows must neither start a war nor leave a
    // cooldown.
    scope->cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(step.isDone());
    wars()[0].onResponse(true);
    loop.advance(oneYearMs);
    EXPECT_FALSE(state->isAtWar(1, 2));
    EXPECT_TRUE(ai->warRequestCooldowns.empty());

    // The target is destroyed while the player thinks: no war and no relation record for it.
    scope = std::make_shared<async::Scope>();
    start(warWorld());
    wars().clear();
    step = ai->considerDeclareWar(f(1), normalRow(), balancedRow(), 40);
    loop.runUntilIdle();
    // Destruction is simulated by removing the faction, freeing its only city and erasing the
    // relation. A yes after that must not create the relation record again.
    state->factions.erase(2);
    state->cityStates.at(1).factionId = std::nullopt;
    state->factionRelations.erase(relationKey(1, 2));
    wars()[0].onResponse(true);
    loop.runUntilIdle();
    EXPECT_TRUE(step.isDone());
    EXPECT_FALSE(state->factionRelations.contains(relationKey(1, 2)));

    // The planner is gone (the manager disposed) while the game still runs: the answer is dropped.
    scope = std::make_shared<async::Scope>();
    start(warWorld());
    wars().clear();
    step = ai->considerDeclareWar(f(1), normalRow(), balancedRow(), 40);
    loop.runUntilIdle();
    // The recorded event outlives the planner. Calling its callback afterwards checks that the
    // answer does not reach the destroyed object.
    ai.reset();
    wars()[0].onResponse(true);
    loop.advance(20'000);
    EXPECT_FALSE(state->isAtWar(1, 2));
}

// The gates a computer faction passes before declaring war on its own. Faction 9 is the human
// player, so no question is asked and each step ends without advancing time. An empty target means
// no new war anywhere, and a set target names the one faction that must be newly at war.
TEST_F(RequestsTest, WarStepGates) {
    struct Case {
        const char* name;
        int day;
        std::function<void(AiWorld&)> tweak;
        std::function<void(DiplomacyAI&)> memory;
        std::optional<int> target;
    };
    // 1 (computer, not the player, far stronger) borders 2 and 3 (2 first); 4 is far away. 2 and 3 score
    // the same, far above 45.
    const auto base = [] {
        AiWorld w;
        w.faction(1, 5000, 5000).faction(2).faction(3).faction(4).faction(9);
        w.city(0, 1).city(1, 2).city(2, 3).city(3, 4).road(0, {1, 2}).player(9, false);
        return w;
    };
    // The days that decide each case are read from these values. Day 9 is refused and day 10 is
    // allowed. A cooldown set on day 11 still blocks on day 40 (29 days), while one set on day 10
    // does not (30 days). A peace set on day 221 still blocks on day 400 (179 days), while one set
    // on day 220 does not (180 days). The peace is stored with the factions in the order 2, 1 and
    // still blocks 1 attacking 2. When a target is blocked, the equal-scoring 3 is chosen instead.
    const std::vector<Case> cases = {
        {"day 9 is protected", 9, {}, {}, std::nullopt},
        {"day 10: the first of equals", 10, {}, {}, 2},
        {"two wars already", 40, [](AiWorld& w) { w.relation(1, 4, -100, true).relation(1, 3, -100, true); }, {},
         std::nullopt},
        {"one war with a neighbour", 40, [](AiWorld& w) { w.relation(1, 3, -100, true); }, {}, std::nullopt},
        {"one war far away", 40, [](AiWorld& w) { w.relation(1, 4, -100, true); }, {}, 2},
        {"refused 29 days ago", 40, {}, [](DiplomacyAI& ai) { ai.setWarRequestCooldown(1, 2, 11); }, 3},
        {"refused 30 days ago", 40, {}, [](DiplomacyAI& ai) { ai.setWarRequestCooldown(1, 2, 10); }, 2},
        {"peace 179 days ago", 400, {}, [](DiplomacyAI& ai) { ai.setRecentPeaceTreaty(2, 1, 221); }, 3},
        {"peace 180 days ago", 400, {}, [](DiplomacyAI& ai) { ai.setRecentPeaceTreaty(2, 1, 220); }, 2},
        {"a faction without cities is no target", 40,
         [](AiWorld& w) { w.fields.cityStates.at(1).factionId = std::nullopt; }, {}, 3},
    };
    for (const Case& c : cases) {
        AiWorld w = base();
        if (c.tweak) c.tweak(w);
        start(std::move(w));
        if (c.memory) c.memory(*ai);
        // Wars are counted over every relation, because the tweaks add wars of their own. A chosen
        // target must add exactly one war to that count.
        const std::size_t warsBefore = std::count_if(state->factionRelations.begin(), state->factionRelations.end(),
                                                     [](const auto& kv) { return kv.second.isAtWar; });
        async::Task<void> step = ai->considerDeclareWar(f(1), normalRow(), balancedRow(), c.day);
        loop.runUntilIdle();
        EXPECT_TRUE(step.isDone()) << c.name;
        const std::size_t warsAfter = std::count_if(state->factionRelations.begin(), state->factionRelations.end(),
                                                    [](const auto& kv) { return kv.second.isAtWar; });
        if (!c.target) {
            EXPECT_EQ(warsAfter, warsBefore) << c.name;
            continue;
        }
        EXPECT_EQ(warsAfter, warsBefore + 1) << c.name;
        EXPECT_TRUE(state->isAtWar(1, *c.target)) << c.name;
        // The reason recorded last on the relation with the new target.
        EXPECT_EQ(reasons(1, *c.target).back(), "AI决策宣战") << c.name;
    }
}

// ---- Peace ----

/// Player 1 (three cities) at war since day 0 with computer faction 2 (one city, funds 400, no troops),
/// which wants peace: 86.2 toward 1.
AiWorld peaceWorld(bool playerComputerPlayed) {
    AiWorld w;
    w.faction(1, 5000).faction(2, 400).city(0, 1).city(1, 1).city(2, 1).city(3, 2).road(0, {3});
    w.relation(1, 2, -100, true, 0).player(1, playerComputerPlayed);
    return w;
}

// A computer faction proposing peace to a human player does not hold up its turn. The proposal
// stays in pendingPeaceRequests under "peace_2->1" until it is answered, or until the planner
// answers it itself once the year has passed. After peace, war requests between the two sit on
// cooldown through day 229, and war after peace is blocked through day 379 but allowed on day 380.
// A refusal records a peace cooldown at the proposal's day 200.
TEST_F(RequestsTest, PeaceProposalToThePlayerIsAnsweredWheneverHeLikes) {
    struct Case {
        const char* name;
        std::vector<bool> answers;
        std::int64_t answerAtMs;
        bool peace;
        int relation;  // after all
    };
    const std::vector<Case> cases = {
        {"yes after ten days", {true}, 864'000'000, true, -10},
        {"no", {false}, 1000, false, -100},
        {"yes twice", {true, true}, 1000, true, -10},
        {"no answer for a year: the planner answers", {}, 0, true, -10},
    };
    for (const Case& c : cases) {
        start(peaceWorld(false));
        peaces().clear();
        async::Task<void> step = ai->considerMakePeace(f(2), 200);
        loop.runUntilIdle();
        EXPECT_TRUE(step.isDone()) << c.name;  // the turn does not wait for the player
        ASSERT_EQ(peaces().size(), 1u) << c.name;
        EXPECT_EQ(peaces()[0].requesterFactionId, 2);
        EXPECT_EQ(peaces()[0].targetFactionId, 1);
        EXPECT_EQ(peaces()[0].otherPartyId(1), 2);
        EXPECT_TRUE(ai->pendingPeaceRequests.contains("peace_2->1")) << c.name;
        if (!c.answers.empty()) {
            // Advance is relative, so each answer comes that long after the proposal.
            loop.advance(c.answerAtMs);
            for (bool a : c.answers) peaces()[0].onResponse(a);
        }
        loop.advance(oneYearMs);
        EXPECT_EQ(state->isAtWar(1, 2), !c.peace) << c.name;
        EXPECT_EQ(state->getFactionRelationValue(1, 2), c.relation) << c.name;
        EXPECT_FALSE(ai->pendingPeaceRequests.contains("peace_2->1")) << c.name;
        if (c.peace) {
            EXPECT_EQ(reasons(1, 2), (std::vector<std::string>{"托管玩家同意停战", "停战后关系改善"})) << c.name;
            EXPECT_TRUE(ai->isWarRequestOnCooldown(1, 2, 229) && ai->isWarRequestOnCooldown(2, 1, 229)) << c.name;
            EXPECT_TRUE(ai->isPostPeaceWarOnCooldown(1, 2, 379)) << c.name;
            EXPECT_FALSE(ai->isPostPeaceWarOnCooldown(1, 2, 380)) << c.name;
            EXPECT_FALSE(ai->peaceRequestCooldowns.contains("peace_2->1")) << c.name;
        } else {
            EXPECT_EQ(reasons(1, 2), (std::vector<std::string>{"拒绝停战请求"})) << c.name;
            EXPECT_EQ(ai->peaceRequestCooldowns.at("peace_2->1"), 200) << c.name;
        }
    }
}

// The steps are detached because a proposal to a human never waits for the answer. The day-300
// call sends nothing while the first proposal is pending. Once the first proposal is refused, the
// day-301 call may send a second one.
TEST_F(RequestsTest, UnansweredProposalBlocksTheNextOneUntilAnswered) {
    start(peaceWorld(false));
    async::detach(ai->considerMakePeace(f(2), 200));
    loop.runUntilIdle();
    async::detach(ai->considerMakePeace(f(2), 300));  // the 60-day cooldown is over, the first proposal still waits
    loop.runUntilIdle();
    EXPECT_EQ(peaces().size(), 1u);
    peaces()[0].onResponse(false);
    loop.runUntilIdle();
    async::detach(ai->considerMakePeace(f(2), 301));  // refused on the proposal's day 200: the cooldown is over
    loop.runUntilIdle();
    EXPECT_EQ(peaces().size(), 2u);
}

// A yes after the scope is cancelled keeps the war, even a year later. A yes after the proposer is
// removed leaves the relation exactly as it was, compared field by field through operator==.
TEST_F(RequestsTest, PeaceAnswerAfterTearDownOrDestructionChangesNothing) {
    start(peaceWorld(false));
    async::detach(ai->considerMakePeace(f(2), 200));
    loop.runUntilIdle();
    scope->cancel();
    peaces()[0].onResponse(true);
    loop.advance(oneYearMs);
    EXPECT_TRUE(state->isAtWar(1, 2));

    scope = std::make_shared<async::Scope>();
    start(peaceWorld(false));
    peaces().clear();
    async::detach(ai->considerMakePeace(f(2), 200));
    loop.runUntilIdle();
    // A copy of the relation is taken before the removal, so the equality check compares against
    // the state at the moment the proposal was made.
    const FactionRelation before = *state->getFactionRelation(1, 2);
    state->factions.erase(2);
    peaces()[0].onResponse(true);
    loop.runUntilIdle();
    EXPECT_EQ(*state->getFactionRelation(1, 2), before);
}

// The planner wants peace for the player's own computer-played faction, so it first asks the
// player to authorise the proposal, and the turn waits. Once authorised, faction 2 judges the
// proposal. Its refusal emits a PeaceRejectedEvent and records a refusal reason. If no answer
// comes within 10 s, the planner goes ahead only because peace is still desirable.
TEST_F(RequestsTest, HostedPlayerIsAskedToAuthoriseHisOwnProposal) {
    struct Case {
        const char* name;
        int otherTroops;  // 0: 2 accepts (77); 1000: 2 refuses (its troops dwarf 1's)
        std::optional<bool> answer;
        bool peace;
        bool rejectedEvent;
    };
    // 1 (the player's, computer-played) and 2 have a city each; 1 has funds 400 and wants peace (77).
    const std::vector<Case> cases = {
        {"authorised, accepted", 0, true, true, false},
        {"authorised, refused", 1000, true, false, true},
        {"not authorised", 0, false, false, false},
        {"no answer in 10 s: still desirable, so asked", 0, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1, 400).faction(2, 400, c.otherTroops).city(0, 1).city(1, 2).road(0, {1});
        w.relation(1, 2, -100, true, 0).player(1, true);
        start(std::move(w));
        peaces().clear();
        rejections().clear();
        async::Task<void> step = ai->considerMakePeace(f(1), 200);
        loop.runUntilIdle();
        ASSERT_EQ(peaces().size(), 1u) << c.name;
        EXPECT_EQ(peaces()[0].otherPartyId(1), 2) << c.name;  // the dialog's answer judges 1 against 2
        EXPECT_FALSE(step.isDone()) << c.name;                // the turn waits for the authorisation
        if (c.answer) peaces()[0].onResponse(*c.answer);
        // Ten seconds covers the authorisation time-out, so every case ends its step here.
        loop.advance(10'000);
        EXPECT_TRUE(step.isDone()) << c.name;
        EXPECT_EQ(state->isAtWar(1, 2), !c.peace) << c.name;
        EXPECT_EQ(rejections().size(), c.rejectedEvent ? 1u : 0u) << c.name;
        EXPECT_EQ(state->getFactionRelationValue(1, 2), c.peace ? -10 : -100) << c.name;
        EXPECT_TRUE(ai->pendingPeaceRequests.empty()) << c.name;
        if (c.peace) { EXPECT_EQ(reasons(1, 2).front(), "托管玩家请求停战成功") << c.name; }
        if (c.rejectedEvent) {
            EXPECT_EQ(rejections()[0].requesterFactionId, 1);
            EXPECT_EQ(rejections()[0].rejectingFactionId, 2);
            EXPECT_EQ(reasons(1, 2).back(), "拒绝停战请求");
        }
    }
}

// Between two computer factions no event is emitted, and the answer comes at once. A proposal
// needs 180 days of war: on day 200 a war from day 21 (179 days) is not proposed, and one from day
// 20 is. Only a refused proposal leaves a peace cooldown and a refusal reason.
TEST_F(RequestsTest, PeaceBetweenComputerFactions) {
    struct Case {
        const char* name;
        int warStart;
        int otherTroops;
        bool proposal;
        bool peace;
    };
    const std::vector<Case> cases = {
        {"war of 179 days", 21, 0, false, false},
        {"war of 180 days, accepted", 20, 0, true, true},
        {"refused", 20, 1000, true, false},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1, 400).faction(2, 400, c.otherTroops).faction(9).city(0, 1).city(1, 2);
        w.road(0, {1}).relation(1, 2, -100, true, c.warStart).player(9, false);
        start(std::move(w));
        async::Task<void> step = ai->considerMakePeace(f(1), 200);
        loop.runUntilIdle();
        EXPECT_TRUE(step.isDone()) << c.name;
        EXPECT_TRUE(peaces().empty()) << c.name;
        EXPECT_EQ(ai->peaceRequestCooldowns.contains("peace_1->2"), c.proposal && !c.peace) << c.name;
        EXPECT_EQ(state->isAtWar(1, 2), !c.peace) << c.name;
        if (c.proposal && !c.peace) { EXPECT_EQ(reasons(1, 2).back(), "拒绝停战请求") << c.name; }
        if (c.peace) {
            EXPECT_EQ(reasons(1, 2).front(), "AI双方协商停战") << c.name;
            EXPECT_EQ(state->getFactionRelationValue(1, 2), -10) << c.name;
        }
        EXPECT_TRUE(ai->pendingPeaceRequests.empty()) << c.name;
    }
}

// ---- Joint war ----

/// Computer faction 2 (defensive, poor and small: desirability 55, or 85 with a second war) at war with
/// 3; partner 1 likes 2 (relation 20) and hates 3 (relation -30). Nobody qualifies against 4.
AiWorld jointWarWorld(bool playerIsPartner, bool playerComputerPlayed, bool secondWar = false) {
    AiWorld w;
    w.faction(1, 5000, 10000).faction(2, 1000, 1000, AIPersonality::defensive).faction(3, 5000, 1000).faction(4);
    w.city(0, 1).city(1, 2).city(2, 3).city(3, 4).road(0, {2});
    w.relation(2, 3, -100, true, 0).relation(1, 2, 20).relation(1, 3, -30);
    if (secondWar) w.relation(2, 4, -100, true, 0);
    w.player(playerIsPartner ? 1 : 2, playerComputerPlayed);
    return w;
}

// Faction 2 asks the player's faction 1 to join its war on 3, and the step waits for the answer. A
// hosted player who is silent for 15 s counts as refusing. A human may answer at any time, and a
// year of silence also ends as a refusal. The relation of 2 with 1 starts at 20: it becomes 35 on
// yes and 10 on refusal, and every refusal keeps a cooldown under "joint_war_2->1->3".
TEST_F(RequestsTest, JointWarAskedOfThePlayer) {
    struct Case {
        const char* name;
        bool computerPlaysPlayer;
        std::optional<bool> answer;
        std::int64_t waitMs;
        bool war;
        int relation;  // 2 with 1 afterwards
    };
    const std::vector<Case> cases = {
        {"yes", false, true, 1000, true, 35},
        {"no", false, false, 1000, false, 10},
        {"hosted, no answer in 15 s: refused", true, std::nullopt, 15'000, false, 10},
        {"human, no answer for a year: refused", false, std::nullopt, oneYearMs, false, 10},
    };
    for (const Case& c : cases) {
        start(jointWarWorld(true, c.computerPlaysPlayer));
        jointWars().clear();
        async::Task<void> step = ai->considerRequestJointWar(f(2), defensiveRow(), 50);
        loop.runUntilIdle();
        ASSERT_EQ(jointWars().size(), 1u) << c.name;
        EXPECT_EQ(jointWars()[0].requesterName, "势力2");
        EXPECT_EQ(jointWars()[0].targetName, "势力1");
        EXPECT_EQ(jointWars()[0].enemyName, "势力3");
        EXPECT_TRUE(ai->pendingJointWarRequests.contains("joint_war_2->1->3")) << c.name;
        // The step is checked one millisecond before the wait would end. The answer is then given,
        // and the last millisecond passes.
        loop.advance(c.waitMs - 1);
        EXPECT_FALSE(step.isDone()) << c.name;
        if (c.answer) jointWars()[0].onResponse(*c.answer);
        loop.advance(1);
        loop.runUntilIdle();
        EXPECT_TRUE(step.isDone()) << c.name;
        EXPECT_EQ(state->isAtWar(1, 3), c.war) << c.name;
        EXPECT_EQ(state->getFactionRelationValue(1, 2), c.relation) << c.name;
        EXPECT_EQ(ai->jointWarRequestCooldowns.contains("joint_war_2->1->3"), !c.war) << c.name;
        EXPECT_TRUE(ai->pendingJointWarRequests.empty()) << c.name;
        if (c.war) { EXPECT_EQ(reasons(1, 3).back(), "响应势力2的协战请求") << c.name; }
    }
}

// The requester 2 is the player's computer-played faction, so the player must authorise the
// request before it reaches partner 1. Without an answer in 15 s, the request is sent only when
// its desirability is high enough: 85 sends it and 55 does not. The computer partner then accepts.
TEST_F(RequestsTest, JointWarOfThePlayersFactionNeedsHisAuthorisation) {
    struct Case {
        const char* name;
        bool secondWar;  // desirability 85 instead of 55
        std::optional<bool> answer;
        bool war;
    };
    // The partner 1's willingness: 20 / 2 + 30 / 3 + 20 (adjacent to 3) + 15 (5 times 3's troops) = 55.
    const std::vector<Case> cases = {
        {"authorised", false, true, true},
        {"not authorised", false, false, false},
        {"time-out, desirability 55: not sent", false, std::nullopt, false},
        {"time-out, desirability 85: sent", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        start(jointWarWorld(false, true, c.secondWar));
        jointWars().clear();
        async::Task<void> step = ai->considerRequestJointWar(f(2), defensiveRow(), 50);
        loop.runUntilIdle();
        // The authorisation question must have been emitted before any answer can be given.
        ASSERT_FALSE(jointWars().empty()) << c.name;
        if (c.answer) jointWars()[0].onResponse(*c.answer);
        loop.advance(15'000);
        EXPECT_EQ(state->isAtWar(1, 3), c.war) << c.name;
        EXPECT_EQ(state->getFactionRelationValue(1, 2), c.war ? 35 : 20) << c.name;  // no authorisation: no change
        // A refusal to authorise keeps the cooldown; an accepted request clears it.
        EXPECT_EQ(ai->jointWarRequestCooldowns.contains("joint_war_2->1->3"), !c.war) << c.name;
        EXPECT_TRUE(ai->pendingJointWarRequests.empty()) << c.name;
        EXPECT_TRUE(step.isDone()) << c.name;
    }
}

// The enemy is removed while the human partner is still thinking. The later yes must not create a
// 1–3 relation, must leave the 2–1 relation at 20 and must clear the pending request.
TEST_F(RequestsTest, JointWarAnswerAfterTheEnemyIsDestroyed) {
    start(jointWarWorld(true, false));
    async::detach(ai->considerRequestJointWar(f(2), defensiveRow(), 50));
    loop.runUntilIdle();
    state->factions.erase(3);
    state->cityStates.at(2).factionId = std::nullopt;
    state->factionRelations.erase(relationKey(1, 3));
    state->factionRelations.erase(relationKey(2, 3));
    jointWars()[0].onResponse(true);
    loop.runUntilIdle();
    EXPECT_FALSE(state->factionRelations.contains(relationKey(1, 3)));
    EXPECT_EQ(state->getFactionRelationValue(1, 2), 20);
    EXPECT_TRUE(ai->pendingJointWarRequests.empty());
}

}  // namespace

namespace {

// Between computer factions the partner answers at once and no event is emitted. A request is sent
// only when the requester's relation with the partner is at least 20 and the partner is hostile to
// the enemy. The partner accepts only when its willingness is above 30. The world has no roads, so
// the partner gets no bonus for bordering the enemy.
TEST_F(RequestsTest, JointWarBetweenComputerFactions) {
    struct Case {
        const char* name;
        int relRequesterPartner;
        int relPartnerEnemy;
        int partnerTroops;  // the enemy holds 3000
        bool secondWar;     // the requester is also at war with 4 (+30 instead of the defensive +15)
        bool asked;
        bool accepted;
    };
    // Requester 2 (funds 1000, 1000 troops: +20 +20) at war with 3. Partner 1 has funds 5000 and no road to 3.
    // Willingness: relation / 2 + |hate| / 3, -20 when under 3000 troops, +15 above 1.2 times the enemy's.
    const std::vector<Case> cases = {
        {"relation 20 qualifies", 20, -60, 3000, false, true, false},    // 10 + 20 = 30: refused
        {"relation 19 does not", 19, -60, 3000, false, false, false},
        {"partner neutral to the enemy does not", 40, 0, 3000, false, false, false},
        {"willing above 30", 22, -60, 3000, false, true, true},          // 11 + 20 = 31
        {"a strong partner", 20, -60, 4000, false, true, true},          // 30 + 15
        {"a weak partner", 60, -60, 2999, false, true, false},           // 30 + 20 - 20
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1, 5000, c.partnerTroops).faction(2, 1000, 1000, AIPersonality::defensive).faction(3, 5000, 3000);
        w.faction(4).faction(9).city(0, 1).city(1, 2).city(2, 3).city(3, 4).player(9, false);
        w.relation(2, 3, -100, true, 0).relation(1, 2, c.relRequesterPartner).relation(1, 3, c.relPartnerEnemy);
        start(std::move(w));
        async::Task<void> step = ai->considerRequestJointWar(f(2), defensiveRow(), 50);
        loop.runUntilIdle();
        EXPECT_TRUE(step.isDone()) << c.name;
        EXPECT_TRUE(jointWars().empty()) << c.name;
        const bool cooldown = ai->jointWarRequestCooldowns.contains("joint_war_2->1->3");
        EXPECT_EQ(state->isAtWar(1, 3), c.accepted) << c.name;
        EXPECT_EQ(cooldown, c.asked && !c.accepted) << c.name;
        // The relation of 2 with 1 rises by 15 on acceptance, falls by 10 on refusal, and is
        // unchanged when no request was sent.
        const int expected = c.relRequesterPartner + (c.accepted ? 15 : c.asked ? -10 : 0);
        EXPECT_EQ(state->getFactionRelationValue(1, 2), expected) << c.name;
        if (c.asked && !c.accepted) { EXPECT_EQ(reasons(1, 2).back(), "协战请求被拒绝") << c.name; }
        if (c.accepted) { EXPECT_EQ(reasons(1, 2).back(), "协战成功") << c.name; }
    }
}

// The desirability of asking for help, checked term by term. In the first case the enemy holds
// 14,850 / 5,000 = 2.97 times the troops, which gives (2.97 - 1.3) × 30 = 50.1.
TEST_F(RequestsTest, JointWarDesirabilityTerms) {
    struct Case {
        const char* name;
        int funds, troops, enemyTroops, wars;
        AIPersonality personality;
        double expected;
    };
    const std::vector<Case> cases = {
        {"only the troop ratio", 2000, 5000, 14850, 1, AIPersonality::aggressive, (2.97 - 1.3) * 30},
        {"exactly 50", 1999, 5000, 5000, 2, AIPersonality::balanced, 50},
        {"small, poor and defensive", 1999, 4999, 0, 1, AIPersonality::defensive, 55},
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.faction(1, c.funds, c.troops, c.personality).faction(2, 5000, c.enemyTroops).faction(3).city(0, 1);
        w.city(1, 2).city(2, 3).relation(1, 2, -100, true, 0);
        if (c.wars == 2) w.relation(1, 3, -100, true, 0);
        start(std::move(w));
        EXPECT_NEAR(ai->evaluateJointWarDesirability(f(1), f(2), AIPersonalityConfig::forPersonality(c.personality)),
                    c.expected, 1e-9)
            << c.name;
    }
    // 50 asks nobody even with a willing partner at hand.
    AiWorld w;
    w.faction(1, 1999, 5000).faction(2, 5000, 5000).faction(3).faction(4, 5000, 9000).faction(9);
    w.city(0, 1).city(1, 2).city(2, 3).city(3, 4).player(9, false);
    w.relation(1, 2, -100, true, 0).relation(1, 3, -100, true, 0).relation(1, 4, 80).relation(4, 2, -90);
    start(std::move(w));
    async::detach(ai->considerRequestJointWar(f(1), balancedRow(), 50));
    loop.runUntilIdle();
    EXPECT_TRUE(ai->jointWarRequestCooldowns.empty());
    EXPECT_FALSE(state->isAtWar(4, 2));
}

}  // namespace
