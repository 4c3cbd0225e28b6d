/*
 * Tests the military AI's logistics steps on the fixture's small map. The steps covered are
 * topping up capital armies from the faction reserves, peacetime demobilisation and expansion,
 * sending worn armies home for resupply, dismissing the capital's weakest army when the reserves
 * run dry, and moving the capital. Each test sets up officers and armies with the fixture helpers,
 * runs one MilitaryAI step, and then checks the queued march orders, the officer states and the
 * reserves in the shared game state. The capital relocation tests also register an event bus so
 * that CapitalRelocatedEvent notices can be collected once the loop has run.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/game_event_bus.hpp"
#include "core/service_registry.hpp"
#include "military_fixture.hpp"
#include "support/army_fixture.hpp"

using namespace th;
using test::MilitaryFixture;

// ---- Army supply step ----

using ArmySupplyTest = MilitaryFixture;

// Army 12 at 2000 is the most depleted, so it is served first. The 500 archers and 1500 spearmen,
// 2000 troops in all, lift it to 4000. That empties the reserves before army 11 at 5999 gets
// anything. Army 10 at 6000 is skipped even though its morale is 50.
TEST_F(ArmySupplyTest, MostDepletedCapitalArmyFirstAndNeverAFullOne) {
    garrison(10, 1, 0, 6000, 50);  // full, however low its morale
    garrison(11, 1, 0, 5999);
    garrison(12, 1, 0, 2000);      // needs archers and spearmen
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 500, .reserveSpearman = 1500}));
    auto step = ai->processArmySupply(faction(1));
    // The step runs on the fixture's loop, so the loop is drained before the step's result is
    // read.
    loop.runUntilIdle();
    step.result();
    EXPECT_EQ(stateOf(12).army->totalTroops(), 4000);
    EXPECT_EQ(stateOf(11).army->totalTroops(), 5999);  // the reserves ran dry
    EXPECT_EQ(stateOf(10).army->totalTroops(), 6000);
    EXPECT_EQ((std::array{faction(1).reserveCavalry, faction(1).reserveArcher, faction(1).reserveSpearman}),
              (std::array{0, 0, 0}));
}

// Clearing rightWing drops army 11 from 5000 to 4000. The reserves hold only 3000 archers. Army 12
// has no archer formation, so it stays at 3000. Army 11 takes back its 1000 archers, and the
// reserve falls from 3000 to 2000.
TEST_F(ArmySupplyTest, ArmyGetsOnlyTheTypesOfItsFormations) {
    state->officerStates.clear();
    garrison(11, 1, 0, 5000);
    state->officerStates.at(11).army->rightWing = 0;  // 4000 troops, short of archers and spearmen
    garrison(12, 1, 0);
    state->officerStates.at(12).army =
        test::armyWithFormations({500, 500, 500, 500, 500, 500}, {"cavalry", "cavalry", "spearman", "spearman", "spearman", "spearman"});
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 3000, .reserveSpearman = 0}));
    (void)ai->processArmySupply(faction(1));
    // The loop is not run here, yet the troop changes can already be seen once the call returns.
    EXPECT_EQ(stateOf(12).army->totalTroops(), 3000);  // no archer formation: nothing
    EXPECT_EQ(stateOf(11).army->totalTroops(), 5000);  // the archers it lacked, no spearmen
    EXPECT_EQ(faction(1).reserveArcher, 2000);
}

// Officer 13 is a copy of 12's state with the army removed. The step must pass over him instead of
// failing. turnRecord is taken before the reserves are cut to 100 spearmen. The step must still
// pay from the live faction, so army 12 gains exactly 100 troops and the cavalry stays at 0.
TEST_F(ArmySupplyTest, BrokenCapitalOfficerIsPassedOverAndTheLiveReservesAreUsed) {
    garrison(12, 1, 0, 2000);
    addOfficer(13);
    OfficerState broken = stateOf(12);
    broken.officerId = 13;
    broken.army.reset();
    state->officerStates.insert_or_assign(13, broken);  // on expedition in the capital without an army
    const Faction turnRecord = faction(1);               // taken at the start of the turn
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 0, .reserveSpearman = 100}));
    EXPECT_NO_THROW((void)ai->processArmySupply(turnRecord));
    EXPECT_EQ(stateOf(12).army->totalTroops(), 2100);
    EXPECT_EQ(faction(1).reserveSpearman, 0);
    EXPECT_EQ(faction(1).reserveCavalry, 0);  // not the turn's stale 20000
    // A whole turn must also cope with the armyless officer left in the capital.
    EXPECT_NO_THROW(runTurn(1));
}

// ---- Peacetime ----

using PeacetimeTest = MilitaryFixture;

// Faction 1 is at peace with 2, and each officer shows one case. A capital army is disbanded. An
// army in another own city is sent home. An army marching on another faction's city turns back. An
// army marching into an empty city carries on. An army with no route home stays where it is.
TEST_F(PeacetimeTest, FactionNextToOthersBringsItsArmiesHomeAndDisbandsThem) {
    setWar(1, 2, false);
    addCity(7, 1, {3});          // reachable only through faction 2's D
    garrison(10, 1, 0);          // in the capital: disbanded even when full
    garrison(11, 1, 1);          // marches home
    marching(12, 1, 3);          // against another faction's city: turns back
    state->officerStates.at(12).marchPath = std::vector<int>{4, 3};
    marching(13, 1, 4);          // into an empty city: keeps going
    garrison(14, 1, 7);          // no route home: stays
    EXPECT_TRUE(ai->demobilizeAllInPeacetime(faction(1)));
    // Officer 12 retreats from E, the first city on its march path {4, 3}. Officer 13 gets no
    // order because it keeps its march into empty E. Officer 14 in the cut-off city 7 gets none
    // either.
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{11, 1, 0, MarchMission::resupply},
                                                         {12, 4, 0, MarchMission::retreat}}));
    EXPECT_EQ(stateOf(10).taskStatus, OfficerTaskStatus::standby);
    EXPECT_FALSE(stateOf(10).army);
    EXPECT_EQ(stateOf(10).cityIdx, 0);
    EXPECT_TRUE(state->cityStates.at(0).officers.empty());
    // The cavalry reserve rises from the fixture's 20000 to 22000 as army 10's troops come back.
    EXPECT_EQ(faction(1).reserveCavalry, 22000);
    // A is touched by the disbanding and B by officer 11's departure.
    EXPECT_EQ(ai->touchedCityIdxs(), (std::set<int>{0, 1}));

    // Once home, the army is disbanded too: at peace the troops end in the reserves.
    queue.drain();
    // Moving officer 11 into A by hand stands for his resupply march arriving.
    state->removeOfficerFromCity(1, 11);
    state->updateOfficerState(stateOf(11).copyWith({.cityIdx = 0}));
    state->addOfficerToCity(0, 11);
    runTurn(1, 4);
    EXPECT_FALSE(stateOf(11).army);
    EXPECT_EQ(faction(1).reserveCavalry, 24000);
}

// With D and F empty, no other faction borders faction 1. Instead of demobilising, it sends its
// army from B to take the empty D.
TEST_F(PeacetimeTest, IsolatedFactionTakesOneEmptyCityPerTurn) {
    setWar(1, 2, false);
    setOwner(3, std::nullopt);  // D and F empty: faction 1 touches no other faction
    setOwner(5, std::nullopt);
    garrison(10, 1, 1);
    EXPECT_TRUE(ai->demobilizeAllInPeacetime(faction(1)));
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{10, 1, 3, MarchMission::transfer}}));
}

// Faction 2's 200000 cavalry makes G's owner far stronger, so the empty D and E next to G are
// passed over. Standby officer 15 is armed in the capital and sent against the empty F. An empty
// city is targeted with the attack mission.
TEST_F(PeacetimeTest, ExpansionAvoidsMuchStrongerNeighboursAndArmsAStandbyOfficerOtherwise) {
    setWar(1, 2, false);
    setOwner(3, std::nullopt);
    setOwner(5, std::nullopt);
    state->updateFaction(faction(2).copyWith({.reserveCavalry = 200000}));  // D and E touch its G
    standby(15, 1, 0);
    EXPECT_TRUE(ai->demobilizeAllInPeacetime(faction(1)));
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{15, 0, 5, MarchMission::attack}}));
    EXPECT_TRUE(stateOf(15).army);

    // Below 1500 reserve troops nobody is armed, and the faction demobilises instead.
    queue.clear();
    standby(16, 1, 0);
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 1499, .reserveArcher = 0, .reserveSpearman = 0}));
    setOwner(2, std::nullopt);
    state->cities.at(2).links = {0};
    state->cities.at(5).links = {};
    EXPECT_TRUE(ai->demobilizeAllInPeacetime(faction(1)));
    EXPECT_FALSE(stateOf(16).army);
}

// ---- Supply rotation ----

using SupplyRotationTest = MilitaryFixture;

// Table of cases for one city, C. A city's only army stays unless it is in the relieved set. 3000
// troops is the limit for a worn army, since 2999 goes and 3000 stays. Beside an incoming army of
// 2000, armies of 1000 and 1500 leave, 2500 stays, and 900 stays because it is below 1000.
TEST_F(SupplyRotationTest, WornArmiesGoHomeWhenTheirCityCanSpareThem) {
    struct Case {
        const char* name;
        // Garrison ids are given in this order starting at 100, so sentHome lists ids in the same
        // order.
        std::vector<int> armiesInC;  // troops of the garrison armies of C, in officer order
        std::optional<int> incoming;  // troops of an own army marching into C
        std::set<int> relieved;
        std::vector<int> sentHome;
    };
    const Case cases[] = {
        {"a lone army stays", {2000}, std::nullopt, {}, {}},
        {"a relieved lone army goes", {2000}, std::nullopt, {100}, {100}},
        {"two weak armies of a safe city both go", {2000, 2500}, std::nullopt, {}, {100, 101}},
        {"3000 troops is no candidate", {3000, 2999}, std::nullopt, {}, {101}},
        {"T 1000 beside an incoming 2000", {1000}, 2000, {}, {100}},
        {"T 1500 beside an incoming 2000", {1500}, 2000, {}, {100}},
        {"T 2500 beside an incoming 2000", {2500}, 2000, {}, {}},
        {"below 1000 stays", {900}, 2000, {}, {}},
    };
    // Each case starts from empty officer states, an empty officer list in C and an empty queue,
    // so no earlier case leaks into the next.
    for (const Case& c : cases) {
        state->officerStates.clear();
        state->cityStates.at(2).officers.clear();
        queue.clear();
        int id = 100;
        for (int troops : c.armiesInC) garrison(id++, 1, 2, troops);
        if (c.incoming) marching(200, 1, 2, *c.incoming);
        garrison(300, 1, 0, 1000);  // a capital army is never sent home
        // The relieved set is the last argument. Officers in it may leave even when they are C's
        // only army.
        ai->scheduleSupplyRotation(faction(1), snapshotOf(1), {}, c.relieved);
        std::vector<int> sent;
        for (const PendingMarch& order : queue.orders()) {
            EXPECT_EQ(order.mission, MarchMission::resupply) << c.name;
            EXPECT_EQ(order.targetCityIdx, 0) << c.name;
            sent.push_back(order.officerId);
        }
        EXPECT_EQ(sent, c.sentHome) << c.name;
    }
}

// City 7 is linked only to D, which belongs to another faction. The snapshot marks it as cut off
// from the capital, so its armies of 2000 and 2500 get no resupply orders.
TEST_F(SupplyRotationTest, CityCutOffFromTheCapitalKeepsItsWeakArmies) {
    addCity(7, 1, {3});
    garrison(10, 1, 7, 2000);
    garrison(11, 1, 7, 2500);
    const SituationSnapshot snap = snapshotOf(1);
    ASSERT_FALSE(snap.cityThreats.at(7).capitalReachable);
    ai->scheduleSupplyRotation(faction(1), snap, {}, {});
    EXPECT_TRUE(queue.empty());
}

// The weakest army is found with the same siege-power measure the AI uses, and a tie goes to the
// lower id through the <= comparisons.
TEST_F(SupplyRotationTest, EmptyReservesDismissTheCapitalsWeakestArmy) {
    garrison(10, 1, 0, 1000, 200, 100);
    garrison(11, 1, 0, 2000, 200, 10);
    garrison(12, 1, 0, 5000);
    const auto defence = [&](int id) {
        return OfficerEvaluationService::calculateActualSiegePower(state->officers.at(id), stateOf(id).army, false);
    };
    const int weakest = defence(10) <= defence(11) && defence(10) <= defence(12) ? 10 : defence(11) <= defence(12) ? 11 : 12;
    const Army dismissed = *stateOf(weakest).army;
    const auto empty = faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 0, .reserveSpearman = 0});

    // A single spearman left in reserve is enough to keep every capital army.
    state->updateFaction(empty.copyWith({.reserveSpearman = 1}));
    ai->consolidateCapitalTroops(faction(1));
    EXPECT_TRUE(stateOf(weakest).army);

    // With the reserves at zero, the weakest army is disbanded. The reserves started at 0, so
    // afterwards they equal exactly the troops calculateTroopUsage counts in that army.
    state->updateFaction(empty);
    ai->consolidateCapitalTroops(faction(1));
    EXPECT_FALSE(stateOf(weakest).army);
    EXPECT_EQ(stateOf(weakest).taskStatus, OfficerTaskStatus::standby);
    const TroopTally back = MilitaryWorld::calculateTroopUsage(dismissed);
    EXPECT_EQ(faction(1).reserveCavalry, back.cavalry);
    EXPECT_EQ(faction(1).reserveArcher, back.archer);
    EXPECT_EQ(faction(1).reserveSpearman, back.spearman);
    EXPECT_EQ(ai->touchedCityIdxs(), (std::set<int>{0}));
}

// A lone capital army of 1000 is not dismissed. Adding a full 6000 army beside it dismisses
// neither of them.
TEST_F(SupplyRotationTest, NoDismissalBesideAFullArmyOrOfALoneOne) {
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 0, .reserveSpearman = 0}));
    garrison(10, 1, 0, 1000);
    ai->consolidateCapitalTroops(faction(1));
    EXPECT_TRUE(stateOf(10).army);
    garrison(11, 1, 0, 6000);
    ai->consolidateCapitalTroops(faction(1));
    EXPECT_TRUE(stateOf(10).army);
    EXPECT_TRUE(stateOf(11).army);
}

// ---- Capital relocation ----

struct CapitalRelocationTest : MilitaryFixture {
    // The test's own bus, which the AI reaches through the service registry.
    std::shared_ptr<GameEventBus> bus = std::make_shared<GameEventBus>();
    // Every CapitalRelocatedEvent the listener receives, in the order received.
    std::vector<CapitalRelocatedEvent> moves;
    EventSubscription subscription;

    // The bus is registered as the singleton before any test runs, so that relocations publish
    // their events to it.
    void SetUp() override {
        serviceRegistry().registerSingleton<GameEventBus>(bus);
        subscription = bus->on<CapitalRelocatedEvent>().listen([this](const auto& e) { moves.push_back(e); });
    }
    // The listener captures this, so it is cancelled before the fixture goes away. The singleton
    // is then removed so that later tests do not inherit it.
    void TearDown() override {
        subscription.cancel();
        serviceRegistry().unregister<GameEventBus>();
    }
};

// A is made type 4, which these tests call a pass. With a threat garrisoned in D, the capital
// moves to C, whose productivity of 3000 is the highest.
TEST_F(CapitalRelocationTest, CapitalLeavesAPassForTheMostProductiveCityWhateverTheCooldown) {
    state->cities.at(0).cityType = 4;
    state->cityStates.at(1).productivity = 2000;
    state->cityStates.at(2).productivity = 3000;
    garrison(20, 2, 3);
    EXPECT_TRUE(ai->evaluateCapitalRelocation(faction(1), snapshotOf(1), 10));
    EXPECT_EQ(faction(1).capital, "C");
    // The event arrives only through the loop, so the loop is drained before moves is checked.
    loop.runUntilIdle();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].oldCapital, "A");
    EXPECT_EQ(moves[0].newCapital, "C");
    EXPECT_EQ(moves[0].reason, "strategic");

    // Back on the pass during the cooldown: it leaves again at once.
    state->updateFaction(faction(1).copyWith({.capital = "A"}));
    EXPECT_TRUE(ai->evaluateCapitalRelocation(faction(1), snapshotOf(1), 11));
}

// Once C goes to faction 3, faction 1 keeps only A and B, and the capital stays in A.
TEST_F(CapitalRelocationTest, TwoCitiesNeverMoveTheCapital) {
    state->cities.at(0).cityType = 4;
    setOwner(2, 3);
    EXPECT_FALSE(ai->evaluateCapitalRelocation(faction(1), snapshotOf(1), 10));
    EXPECT_EQ(faction(1).capital, "A");
}

// The move off the pass at turn 100 starts the cooldown. With A made an ordinary type 1 city
// again, a strategic move is refused at turn 189 and allowed at 190, 90 turns later.
TEST_F(CapitalRelocationTest, StrategicMoveTowardsTheThreatAfterTheCooldown) {
    // A medium capital one hop behind the threatened B: B itself scores 0.
    state->cities.at(0).cityType = 4;
    state->cityStates.at(1).productivity = 5000;
    garrison(20, 2, 3);
    ASSERT_TRUE(ai->evaluateCapitalRelocation(faction(1), snapshotOf(1), 100));  // off the pass, to B
    state->cities.at(0).cityType = 1;
    state->updateFaction(faction(1).copyWith({.capital = "A"}));
    EXPECT_FALSE(ai->evaluateCapitalRelocation(faction(1), snapshotOf(1), 189));
    EXPECT_TRUE(ai->evaluateCapitalRelocation(faction(1), snapshotOf(1), 190));
    EXPECT_EQ(faction(1).capital, "B");
}

// Once B is made large (type 2) like A, its productivity decides. 999 is refused and 1000 is
// accepted.
TEST_F(CapitalRelocationTest, SmallerOrPoorerCitiesAreNeverChosen) {
    garrison(20, 2, 3);
    // A is large (type 2), B medium: however good B's score, it is smaller.
    EXPECT_FALSE(ai->evaluateCapitalRelocation(faction(1), snapshotOf(1), 10));
    state->cities.at(1).cityType = 2;
    state->cityStates.at(1).productivity = 999;
    EXPECT_FALSE(ai->evaluateCapitalRelocation(faction(1), snapshotOf(1), 10));
    state->cityStates.at(1).productivity = 1000;
    EXPECT_TRUE(ai->evaluateCapitalRelocation(faction(1), snapshotOf(1), 10));
}

// The score is the sum of weight times link distance from the candidate city. From A: 2.0 × 1 to B
// plus 1.0 × 2 to E gives 4. From C: 2.0 × 2 plus 1.0 × 3 gives 7.
TEST_F(CapitalRelocationTest, LogisticsScoreWeighsDistances) {
    setOwner(4, 1);
    tsl::ordered_map<int, double> weights;
    weights.insert_or_assign(1, 2.0);
    weights.insert_or_assign(4, 1.0);
    EXPECT_DOUBLE_EQ(ai->calculateLogisticsScore(0, weights, 1), 2.0 * 1 + 1.0 * 2);
    EXPECT_DOUBLE_EQ(ai->calculateLogisticsScore(2, weights, 1), 2.0 * 2 + 1.0 * 3);
    EXPECT_DOUBLE_EQ(ai->calculateLogisticsScore(1, weights, 1), 1.0 * 1);  // a border city counts 0 for itself
    tsl::ordered_map<int, double> unreachable;
    unreachable.insert_or_assign(6, 1.0);
    // With E given to faction 3, G cannot be reached, and any unreachable weighted city makes the
    // score infinite.
    setOwner(4, 3);
    EXPECT_EQ(ai->calculateLogisticsScore(0, unreachable, 1), std::numeric_limits<double>::infinity());
}
