/*
 * Tests the MilitaryAI's shared parts: the pending march queue, the order writers that fill it,
 * the queries other steps rely on, and arming standby officers from the faction reserves. The
 * fixture map's cities are named by letter in the comments, with A at index 0 through G at index
 * 6. Many queries read the queue before the game state, so an order that is queued but not yet
 * drained changes their answers: an officer queued to leave no longer counts as garrisoned or as a
 * defender. The arming tests check that a refused request leaves the faction, the officer states
 * and the capital exactly as they were.
 */
#include <gtest/gtest.h>

#include "military_fixture.hpp"
#include "support/army_fixture.hpp"

using namespace th;
using test::MilitaryFixture;

// ---- The march-order queue ----

TEST(PendingMarchQueueTest, IndexesOrdersByOfficerAndTargetUntilDrained) {
    // The queue keeps orders in the order they were appended, and positionsTargeting reports those
    // positions.
    PendingMarchQueue q;
    q.append({1, 10, 20, MarchMission::attack});
    q.append({2, 11, 20, MarchMission::transfer});
    q.append({3, 12, 21, MarchMission::resupply});

    EXPECT_TRUE(q.hasOrderFor(2));
    EXPECT_FALSE(q.hasOrderFor(4));
    EXPECT_EQ(q.positionsTargeting(20), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(q.positionsTargeting(99).empty());

    // Draining returns every order in append order and clears both the per-officer index and the
    // per-target index.
    const std::vector<PendingMarch> drained = q.drain();
    ASSERT_EQ(drained.size(), 3u);
    EXPECT_EQ(drained[2], (PendingMarch{3, 12, 21, MarchMission::resupply}));
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.hasOrderFor(1));
    EXPECT_FALSE(q.hasOrderTargeting(20));

    // After a drain, positions count from 0 again.
    q.append({1, 10, 22, MarchMission::attack});
    EXPECT_EQ(q.positionsTargeting(22), (std::vector<std::size_t>{0}));
}

// ---- Order writers ----

using MilitaryOrderWriterTest = MilitaryFixture;

// Officer 10 already has a queued order, so each writer, whatever its kind, adds nothing.
TEST_F(MilitaryOrderWriterTest, NoWriterQueuesASecondOrderForAnOfficer) {
    garrison(10, 1, 1);
    queueOrder(10, 1, 3);  // queued by any faction's turn
    const Officer officer = state->officers.at(10);
    const OfficerState st = stateOf(10);
    const Faction f = faction(1);
    ai->orderRelocateToCity(f, 10, officer, st, 1, 0);
    ai->orderDeployFromCapital(f, 10, officer, st, 0);
    ai->orderReturnToCapital(f, 10, officer, st, 1, 0);
    ai->orderAttackFromCity(f, 10, officer, st, 1, 3);
    EXPECT_EQ(queue.size(), 1u);
    // A writer that queues nothing touches no city.
    EXPECT_TRUE(ai->touchedCityIdxs().empty());
}

// Morale 180 is refused and 181 is accepted.
TEST_F(MilitaryOrderWriterTest, AttackNeedsMoraleAbove180) {
    for (auto [morale, queued] : {std::pair{180, false}, std::pair{181, true}}) {
        queue.clear();
        garrison(10, 1, 1, 6000, morale);
        ai->orderAttackFromCity(faction(1), 10, state->officers.at(10), stateOf(10), 1, 3);
        EXPECT_EQ(queue.size(), queued ? 1u : 0u) << "morale " << morale;
    }
    // queue[0] is the morale-181 order, since the 180 run queued nothing. The touched city is B,
    // where the march starts.
    EXPECT_EQ(queue[0], (PendingMarch{10, 1, 3, MarchMission::attack}));
    EXPECT_EQ(ai->touchedCityIdxs(), (std::set<int>{1}));
}

// Every order starts from A, index 0. Own C gets a transfer, while both the empty E and the enemy
// D get an attack.
TEST_F(MilitaryOrderWriterTest, DeployFromCapitalTransfersToOwnCitiesAndAttacksAnyOther) {
    garrison(10, 1, 0);
    garrison(11, 1, 0);
    garrison(12, 1, 0);
    ai->orderDeployFromCapital(faction(1), 10, state->officers.at(10), stateOf(10), 4);  // empty
    ai->orderDeployFromCapital(faction(1), 11, state->officers.at(11), stateOf(11), 2);  // own
    ai->orderDeployFromCapital(faction(1), 12, state->officers.at(12), stateOf(12), 3);  // enemy
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[0], (PendingMarch{10, 0, 4, MarchMission::attack}));
    EXPECT_EQ(queue[1], (PendingMarch{11, 0, 2, MarchMission::transfer}));
    EXPECT_EQ(queue[2], (PendingMarch{12, 0, 3, MarchMission::attack}));
}

TEST_F(MilitaryOrderWriterTest, RelocateNeedsARouteButQueuesAnOrderToTheSameCity) {
    garrison(10, 1, 1);
    garrison(11, 1, 0);
    setOwner(4, 2);  // E enemy: G is reachable only through enemy cities
    // With no route from B to G, nothing is queued.
    ai->orderRelocateToCity(faction(1), 10, state->officers.at(10), stateOf(10), 1, 6);
    EXPECT_TRUE(queue.empty());
    // A relocation to the officer's own city still queues a transfer.
    ai->orderRelocateToCity(faction(1), 11, state->officers.at(11), stateOf(11), 0, 0);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0], (PendingMarch{11, 0, 0, MarchMission::transfer}));
    ai->orderReturnToCapital(faction(1), 10, state->officers.at(10), stateOf(10), 1, 0);
    EXPECT_EQ(queue[1], (PendingMarch{10, 1, 0, MarchMission::resupply}));
}

// The captive keeps an army, yet none of the four writers queues an order for him.
TEST_F(MilitaryOrderWriterTest, CaptiveWithAnArmyIsNeverSent) {
    garrison(10, 1, 1);
    OfficerState captive = stateOf(10);
    captive.employmentStatus = OfficerEmploymentStatus::captured;
    state->officerStates.insert_or_assign(10, captive);
    const Officer officer = state->officers.at(10);
    ai->orderRelocateToCity(faction(1), 10, officer, captive, 1, 0);
    ai->orderDeployFromCapital(faction(1), 10, officer, captive, 0);
    ai->orderReturnToCapital(faction(1), 10, officer, captive, 1, 0);
    ai->orderAttackFromCity(faction(1), 10, officer, captive, 1, 3);
    EXPECT_TRUE(queue.empty());
}

// Calling a writer for an officer without an army throws logic_error before anything is queued.
TEST_F(MilitaryOrderWriterTest, WriterCalledWithoutAnArmyFails) {
    standby(10, 1, 0);
    EXPECT_THROW(ai->orderAttackFromCity(faction(1), 10, state->officers.at(10), stateOf(10), 1, 3), std::logic_error);
    EXPECT_TRUE(queue.empty());
}

// ---- Shared queries ----

using MilitaryQueryTest = MilitaryFixture;

// A queued resupply makes officer 10 count as not garrisoned. Draining the queue, without changing
// his state, makes him garrisoned again. A standby officer and the unknown id 999 are never
// garrisoned.
TEST_F(MilitaryQueryTest, QueuedGarrisonIsNotGarrisonedUntilTheQueueIsDrained) {
    garrison(10, 1, 1);
    EXPECT_TRUE(ai->isGarrisonedOfficer(10));
    queueOrder(10, 1, 0, MarchMission::resupply);
    EXPECT_FALSE(ai->isGarrisonedOfficer(10));
    queue.drain();
    EXPECT_TRUE(ai->isGarrisonedOfficer(10));
    standby(11, 1, 0);
    EXPECT_FALSE(ai->isGarrisonedOfficer(11));
    EXPECT_FALSE(ai->isGarrisonedOfficer(999));
}

// Officer 20 of faction 2 marching on B counts as an attack until a queued retreat to G replaces
// his target. The garrison 21 in D counts through his queued attack on C. Faction 3, at peace with
// 1, adds no threat with its march on C.
TEST_F(MilitaryQueryTest, EnemyAttackIsJudgedByTheQueuedOrderFirst) {
    marching(20, 2, 1);
    EXPECT_TRUE(ai->isUnderEnemyAttack(1, 1));
    queueOrder(20, 3, 6, MarchMission::retreat);  // his queued order leads elsewhere
    EXPECT_FALSE(ai->isUnderEnemyAttack(1, 1));
    garrison(21, 2, 3);
    queueOrder(21, 3, 2);
    EXPECT_TRUE(ai->isUnderEnemyAttack(1, 2));
    marching(30, 3, 2);  // faction 3 is at peace with 1
    EXPECT_FALSE(ai->isUnderEnemyAttack(1, 0));
    EXPECT_TRUE(ai->isUnderEnemyAttack(1, 2));  // still the order of 21
}

// Faction 1 owns A to D, faction 3 is at peace with it, and each case sets the owners of E, F and
// G. An empty target counts as reachable when it borders only war enemies, or a peaceful faction
// that already borders faction 1. A peaceful faction that does not border faction 1 makes it
// unreachable.
TEST_F(MilitaryQueryTest, MarchRouteCases) {
    struct Case {
        const char* name;
        std::optional<int> ownerE, ownerF, ownerG;
        int from, to;
        bool expected;
    };
    const Case cases[] = {
        {"directly linked enemy city", std::nullopt, 3, 2, 1, 3, true},
        {"same city", std::nullopt, 3, 2, 6, 6, true},
        {"only through enemy cities", 2, 3, 2, 0, 6, false},
        {"empty city next to war enemies only", std::nullopt, 3, 2, 0, 6, true},
        {"empty city next to a bordered faction at peace", std::nullopt, 3, 3, 1, 6, true},
        {"empty city next to an unbordered faction at peace", std::nullopt, std::nullopt, 3, 1, 6, false},
    };
    for (const Case& c : cases) {
        setOwner(4, c.ownerE);
        setOwner(5, c.ownerF);
        setOwner(6, c.ownerG);
        // Adjacency answers are cached for the life of the AI, so each case needs a new AI to see
        // its new owners.
        ai = std::make_unique<MilitaryAI>(state, AILogger::instance(), queue);  // fresh adjacency cache
        EXPECT_EQ(ai->canFindMarchRoute(c.from, c.to, 1), c.expected) << c.name;
    }
}

// Faction 3 first does not border faction 1, so the route to G is refused. Giving C to faction 3
// afterwards does not change the cached answer.
TEST_F(MilitaryQueryTest, AdjacencyAnswersAreKeptForTheGame) {
    setOwner(5, std::nullopt);
    setOwner(6, 3);
    EXPECT_FALSE(ai->canFindMarchRoute(1, 6, 1));
    setOwner(2, 3);  // faction 3 now borders faction 1, but the first answer stands
    EXPECT_FALSE(ai->canFindMarchRoute(1, 6, 1));
}

// Distances count links: A to B is 1, A to D is 2, and A to G is 3 through the empty E. Giving E
// to faction 3 leaves no path, and the result is -1.
TEST_F(MilitaryQueryTest, BfsDistanceCountsLinksThroughOwnAndEmptyCities) {
    EXPECT_EQ(ai->bfsDistance(0, 0, 1), 0);
    EXPECT_EQ(ai->bfsDistance(0, 1, 1), 1);
    EXPECT_EQ(ai->bfsDistance(0, 3, 1), 2);
    EXPECT_EQ(ai->bfsDistance(0, 6, 1), 3);  // through empty E
    setOwner(4, 3);
    EXPECT_EQ(ai->bfsDistance(0, 6, 1), -1);
}

// B borders faction 2's D and D borders B, so each side lists one city. Faction 3 and, after the
// peace, faction 1 have none.
TEST_F(MilitaryQueryTest, BorderCitiesOnlyAgainstOwnWarEnemies) {
    auto indices = [](const std::vector<CityState>& list) {
        std::vector<int> out;
        for (const CityState& cs : list) out.push_back(cs.cityIdx);
        return out;
    };
    EXPECT_EQ(indices(ai->getBorderCities(1)), (std::vector<int>{1}));
    EXPECT_EQ(indices(ai->getBorderCities(2)), (std::vector<int>{3}));
    EXPECT_TRUE(ai->getBorderCities(3).empty());  // at war with nobody
    setWar(1, 2, false);
    EXPECT_TRUE(ai->getBorderCities(1).empty());
}

// The lookup goes by the faction's capital name first, even when that city now belongs to faction
// 2.
TEST_F(MilitaryQueryTest, CapitalLookupCases) {
    // A capital the faction has lost still names its city.
    setOwner(0, 2);
    EXPECT_EQ(ai->findCapitalCityIdx(faction(1)), 0);

    // No capital name: the own city with most standby officers, the smaller index on a tie.
    setOwner(0, 1);
    // Without a name, C and B each hold three standby officers, and the tie goes to the smaller
    // index, B.
    Faction unnamed = faction(1);
    unnamed.capital = "";
    for (int id : {10, 11, 12}) standby(id, 1, 2);
    for (int id : {13, 14, 15}) standby(id, 1, 1);
    EXPECT_EQ(ai->findCapitalCityIdx(unnamed), 1);

    // A name that matches no city, no standby officer and only a pass and a battlefield left: none.
    state->officerStates.clear();
    unnamed.capital = "无此城";
    state->cities.at(1).cityType = 4;
    state->cities.at(2).cityType = 3;
    setOwner(0, 2);
    EXPECT_EQ(ai->findCapitalCityIdx(unnamed), std::nullopt);
    // With the large city back, it is the best fallback.
    setOwner(0, 1);
    EXPECT_EQ(ai->findCapitalCityIdx(unnamed), 0);
}

// Officer 10 is the one who would leave B. The city is dangerous only when a war enemy threatens
// from a linked city and the remaining garrison is weak.
TEST_F(MilitaryQueryTest, DangerousCityCases) {
    garrison(10, 1, 1);
    // No enemy army in or marching to a linked war city.
    EXPECT_FALSE(ai->isDangerousCity(1, 1, 10));
    // A threat and no other defender.
    garrison(20, 2, 3);
    EXPECT_TRUE(ai->isDangerousCity(1, 1, 10));
    // A strong defender stays behind.
    garrison(11, 1, 1, 6000, 200, 95);
    EXPECT_FALSE(ai->isDangerousCity(1, 1, 10));
    // ... unless he is queued to leave.
    queueOrder(11, 1, 0, MarchMission::transfer);
    EXPECT_TRUE(ai->isDangerousCity(1, 1, 10));
    // Eight other unqueued garrisons: never dangerous, whatever the enemy.
    for (int id = 12; id < 20; ++id) garrison(id, 1, 1, 100, 200, 10);
    EXPECT_FALSE(ai->isDangerousCity(1, 1, 10));
    // Not the faction's city: never dangerous.
    EXPECT_FALSE(ai->isDangerousCity(3, 1, 10));
}

// An idle officer is an unqueued garrison whose departure leaves his city safe.
TEST_F(MilitaryQueryTest, IdleOfficerIsAnUnqueuedGarrisonWhoseCityStaysSafe) {
    garrison(10, 1, 0);
    EXPECT_TRUE(ai->isIdleOnExpeditionOfficer(10));
    garrison(11, 1, 1);
    garrison(20, 2, 3);
    EXPECT_FALSE(ai->isIdleOnExpeditionOfficer(11));  // he alone holds B against D
    queueOrder(10, 0, 2, MarchMission::transfer);
    EXPECT_FALSE(ai->isIdleOnExpeditionOfficer(10));
}

// Defence power is the sum of the siege power of B's unqueued garrisons and of own armies queued
// to march into B. An enemy order targeting B adds nothing.
TEST_F(MilitaryQueryTest, GarrisonDefenceCountsOwnArmiesOrderedInButNotAnEnemysAttack) {
    garrison(10, 1, 1);
    garrison(11, 1, 0);
    garrison(20, 2, 3);
    const auto defence = [&](int id) {
        return OfficerEvaluationService::calculateActualSiegePower(state->officers.at(id), stateOf(id).army, false);
    };
    EXPECT_DOUBLE_EQ(ai->calculateCityGarrisonDefensePower(1), defence(10));
    queueOrder(11, 0, 1, MarchMission::transfer);
    EXPECT_DOUBLE_EQ(ai->calculateCityGarrisonDefensePower(1), defence(10) + defence(11));
    queueOrder(20, 3, 1);  // the enemy's queued attack is no defence of B
    EXPECT_DOUBLE_EQ(ai->calculateCityGarrisonDefensePower(1), defence(10) + defence(11));
    queueOrder(10, 1, 3);  // a garrison queued to leave no longer counts
    EXPECT_DOUBLE_EQ(ai->calculateCityGarrisonDefensePower(1), defence(11));
    // An unknown city index gives 0.
    EXPECT_EQ(ai->calculateCityGarrisonDefensePower(42), 0);
}

// Without a defense map, the effective garrison drops officer 11, who is queued to leave. An entry
// in the map overrides the state even when the entry is empty.
TEST_F(MilitaryQueryTest, EffectiveGarrisonIsTheDefenseMapListWhenThereIsOne) {
    garrison(10, 1, 1);
    garrison(11, 1, 1);
    queueOrder(11, 1, 0, MarchMission::transfer);
    EXPECT_EQ(ai->getEffectiveGarrison(1, {}), (std::vector<int>{10}));
    DefenseMap map;
    map.insert_or_assign(1, std::vector<int>{});
    EXPECT_TRUE(ai->getEffectiveGarrison(1, map).empty());
}

// productionMax and troopsMax are fixed across the cases, so each value differs only by cityType.
// Types 3 and 7 give the same value.
TEST_F(MilitaryQueryTest, EmptyCityValueByType) {
    City c;
    c.productionMax = 3000;
    c.troopsMax = 20000;
    const std::pair<int, double> cases[] = {{0, 220}, {1, 240}, {2, 270}, {3, 190}, {4, 230}, {7, 190}};
    for (auto [type, value] : cases) {
        c.cityType = type;
        EXPECT_DOUBLE_EQ(MilitaryWorld::evaluateEmptyCityValue(c), value) << "type " << type;
    }
}

// The total is the three reserves, 20000 each, plus the garrison's 4000 and the marcher's 2500.
// The standby officer adds nothing and is not counted as on expedition. An unknown faction gives
// 0.
TEST_F(MilitaryQueryTest, TroopAndExpeditionCounts) {
    garrison(10, 1, 1, 4000);
    marching(11, 1, 3, 2500);
    standby(12, 1, 0);
    EXPECT_EQ(ai->calcFactionTotalTroops(1), 60000 + 4000 + 2500);
    EXPECT_EQ(ai->calcFactionTotalTroops(99), 0);
    EXPECT_EQ(ai->countExpeditionOfficers(1), 2);
}

// ---- Arming standby officers ----

using MilitaryArmingTest = MilitaryFixture;

// Formations hold at most 1000 troops. With 2500 cavalry, 800 archers and 3000 spearmen, the army
// gets two cavalry formations of 1000, three spearman formations of 1000 and one archer formation
// of 800. That leaves 500, 0 and 0.
TEST_F(MilitaryArmingTest, ComposesTheArmyFromTheReservesByPreferredType) {
    struct Case {
        std::array<int, 3> reserves;  // cavalry, archer, spearman
        std::array<int, 6> counts;
        std::array<const char*, 6> types;
        std::array<int, 3> left;
    };
    const Case cases[] = {
        {{2500, 800, 3000},
         {1000, 1000, 1000, 1000, 1000, 800},
         {"cavalry", "cavalry", "spearman", "spearman", "spearman", "archer"},
         {500, 0, 0}},
        {{6000, 6000, 6000},
         {1000, 1000, 1000, 1000, 1000, 1000},
         {"cavalry", "cavalry", "archer", "archer", "spearman", "spearman"},
         {4000, 4000, 4000}},
        {{0, 0, 100}, {100, 0, 0, 0, 0, 0}, {"spearman", "cavalry", "cavalry", "cavalry", "cavalry", "cavalry"}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        state->officerStates.clear();
        standby(10, 1, 0);
        const Faction f = faction(1).copyWith(
            {.reserveCavalry = c.reserves[0], .reserveArcher = c.reserves[1], .reserveSpearman = c.reserves[2]});
        state->updateFaction(f);
        const std::optional<Faction> armed = ai->deployOfficer(f, 10);
        ASSERT_TRUE(armed) << c.reserves[0];
        Army expected = test::armyWithFormations(c.counts, c.types);
        // The new army is placed at the capital's coordinates.
        expected.x = state->cities.at(0).x;
        expected.y = state->cities.at(0).y;
        EXPECT_EQ(stateOf(10).army, expected);
        EXPECT_EQ(stateOf(10).taskStatus, OfficerTaskStatus::onExpedition);
        EXPECT_EQ(stateOf(10).cityIdx, 0);
        EXPECT_EQ((std::array{armed->reserveCavalry, armed->reserveArcher, armed->reserveSpearman}), c.left);
        // The returned faction is the same record that was written into the game state.
        EXPECT_EQ(state->factions.at(1), *armed);
    }
    EXPECT_EQ(state->cityStates.at(0).officers, (std::vector<int>{10}));
    EXPECT_EQ(ai->touchedCityIdxs(), (std::set<int>{0}));
}

// Arming is judged against the live game state: the stale record shows 5000 cavalry, but the state
// has no reserves, so officer 10 is refused. Each refusal leaves the factions, the officer states
// and the touched cities unchanged.
TEST_F(MilitaryArmingTest, ArmingFailsAndChangesNothing) {
    standby(10, 1, 0);
    standby(11, 1, 0, 70, OfficerEmploymentStatus::captured);  // a captive held by faction 1
    garrison(12, 1, 0);
    // The given record has reserves, the game state's none: the army would be empty.
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 0, .reserveSpearman = 0}));
    const Faction stale = faction(1).copyWith({.reserveCavalry = 5000});
    EXPECT_FALSE(ai->deployOfficer(stale, 10));
    state->updateFaction(stale);
    EXPECT_FALSE(ai->deployOfficer(stale, 11));  // captive
    EXPECT_FALSE(ai->deployOfficer(stale, 12));  // not on standby
    EXPECT_FALSE(ai->deployOfficer(stale, 99));  // unknown
    Faction noReserves = stale.copyWith({.reserveCavalry = 0});
    EXPECT_FALSE(ai->deployOfficer(noReserves, 10));
    EXPECT_EQ(state->factions.at(1), stale);
    EXPECT_FALSE(stateOf(10).army);
    EXPECT_FALSE(stateOf(11).army);
    EXPECT_TRUE(ai->touchedCityIdxs().empty());
}

// Each case is refused and must leave the faction, all officer states and the capital exactly as
// they were.
TEST_F(MilitaryArmingTest, ExpeditionFromStandbyRefusesBadInputAndStoresNothing) {
    standby(10, 1, 0);
    standby(11, 2, 6);
    standby(12, 1, 0, 70, OfficerEmploymentStatus::captured);
    garrison(13, 1, 0);
    const Army good = MilitaryFixture::army(3000);
    struct Case {
        const char* name;
        int officerId;
        int cityIdx;
        Army army;
        std::optional<int> reserveCavalry = std::nullopt;
    };
    Army tooBig = good;
    tooBig.mainForce = 1001;
    Army negative = good;
    negative.vanguard = -1;
    Army unknownType = good;
    unknownType.leftWingType = "elephant";
    const Army empty = MilitaryFixture::army(0);
    const Case cases[] = {
        {"officer of another faction", 11, 0, good},
        {"captive", 12, 0, good},
        {"not on standby", 13, 0, good},
        {"not the capital", 10, 1, good},
        {"formation above 1000", 10, 0, tooBig},
        {"negative formation", 10, 0, negative},
        {"unknown troop type", 10, 0, unknownType},
        {"no troops", 10, 0, empty},
        {"more cavalry than the reserve", 10, 0, good, 1999},
    };
    for (const Case& c : cases) {
        // The 1999 cavalry cap applies only to the last case, and it stays in the state until the
        // capital test below restores 20000.
        if (c.reserveCavalry) state->updateFaction(faction(1).copyWith({.reserveCavalry = *c.reserveCavalry}));
        const Faction before = faction(1);
        const auto statesBefore = state->officerStates;
        const auto capitalBefore = state->cityStates.at(0);
        EXPECT_FALSE(ai->onExpeditionFromStandby(c.army, c.cityIdx, faction(1), state->officers.at(c.officerId),
                                                 stateOf(c.officerId)))
            << c.name;
        EXPECT_EQ(faction(1), before) << c.name;
        EXPECT_EQ(state->officerStates, statesBefore) << c.name;
        EXPECT_EQ(state->cityStates.at(0), capitalBefore) << c.name;
    }

    // The capital lost to the enemy is no place to arm anyone.
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 20000}));
    // A capital owned by faction 2 is refused. Once A is given back, the same request succeeds.
    setOwner(0, 2);
    EXPECT_FALSE(ai->onExpeditionFromStandby(good, 0, faction(1), state->officers.at(10), stateOf(10)));
    setOwner(0, 1);
    EXPECT_TRUE(ai->onExpeditionFromStandby(good, 0, faction(1), state->officers.at(10), stateOf(10)));
}

// deployOfficer has already armed officer 10. The stale standby copy passed in is ignored in
// favour of the live state, so the request is refused and the reserves are left untouched.
TEST_F(MilitaryArmingTest, ExpeditionFromStandbyJudgesTheLiveRecordNotTheCallersCopy) {
    standby(10, 1, 0);
    const OfficerState shownInDialog = stateOf(10);
    ASSERT_TRUE(ai->deployOfficer(faction(1), 10));
    const Faction afterFirst = faction(1);
    EXPECT_FALSE(ai->onExpeditionFromStandby(MilitaryFixture::army(1000), 0, faction(1), state->officers.at(10),
                                             shownInDialog));
    EXPECT_EQ(faction(1), afterFirst);
}

// Officer 10 is already in A's officer list, and committing must not add him a second time.
TEST_F(MilitaryArmingTest, CommitListsTheOfficerOnceAndPaysByType) {
    standby(10, 1, 0);
    CityState capital = state->cityStates.at(0);
    capital.officers.push_back(10);
    state->cityStates.insert_or_assign(0, capital);
    const Army army = test::armyWithFormations({1000, 500, 0, 0, 300, 0},
                                               {"cavalry", "archer", "archer", "archer", "spearman", "spearman"});
    ASSERT_TRUE(ai->onExpeditionFromStandby(army, 0, faction(1), state->officers.at(10), stateOf(10)));
    EXPECT_EQ(state->cityStates.at(0).officers, (std::vector<int>{10}));
    // Each type is paid from its own reserve of 20000: 1000 cavalry, 500 archers and 300 spearmen,
    // counting the empty formations as nothing.
    EXPECT_EQ(faction(1).reserveCavalry, 19000);
    EXPECT_EQ(faction(1).reserveArcher, 19500);
    EXPECT_EQ(faction(1).reserveSpearman, 19700);
    EXPECT_TRUE(stateOf(10).isGarrisoned());
    EXPECT_EQ(stateOf(10).army, army);
}
