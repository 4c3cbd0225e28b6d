/*
 * Checks how the military planner moves faction 1 onto unowned cities of the fixture map, through
 * tryDeployOfficerToEmptyCity aimed at E, expandBorderWithEmptyCities and expandToSafeEmptyCities.
 * Each test shapes garrisons, standby officers, reserves and extra cities with the MilitaryFixture
 * helpers and then calls one planner method. It then reads the shared queue and the officer states
 * for the orders and armies that call produced. orderOf looks orders up by officer, so the checks
 * do not depend on the order of the queue.
 */
#include <gtest/gtest.h>

#include <functional>

#include "military_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

/// The fixture's map, where E (empty) lies between faction 1's B and faction 2's capital G.
struct EmptyCityExpansionTest : MilitaryFixture {
    // Scans the queue in order and returns the first order of the officer, or nullopt when none is
    // queued, so an EXPECT_EQ against a PendingMarch also fails when nothing was ordered.
    std::optional<PendingMarch> orderOf(int officerId) const {
        for (const PendingMarch& o : queue.orders())
            if (o.officerId == officerId) return o;
        return std::nullopt;
    }

    // Works on a copy of the faction and writes it back through updateFaction. All three reserve
    // kinds are overwritten: archer and spearman default to zero, so a call with one argument
    // leaves only cavalry.
    void setReserves(int factionId, int cavalry, int archer = 0, int spearman = 0) {
        Faction f = faction(factionId);
        f.reserveCavalry = cavalry;
        f.reserveArcher = archer;
        f.reserveSpearman = spearman;
        state->updateFaction(f);
    }

    // Inserts or replaces a faction that has only an id and a name. No relation entry is written,
    // so a test that needs a war calls setWar itself.
    void addFaction(int id) {
        state->factions.insert_or_assign(id, Faction{.id = id, .name = "势力" + std::to_string(id)});
    }

    // Asks whether faction 1 can send someone from any of its cities to E, passing E's City record
    // and its index 4.
    bool tryE() { return ai->tryDeployOfficerToEmptyCity(faction(1), state->getCityIndicesForFaction(1), state->cities.at(4), 4); }

    // The caller owns committed, so each call can start from a fresh set or share one; the inland
    // test shows that the ordered officer is added to it.
    void safeExpansion(std::set<int>& committed) {
        ai->expandToSafeEmptyCities(faction(1), snapshotOf(1), committed);
    }
};

// 313's 1499 troops rule it out. Of the two armies left in B, the smaller one goes: 312, with 2000
// troops and ability 60, against 311's 6000 and 80. Its order is a transfer, not an attack.
TEST_F(EmptyCityExpansionTest, SendsTheWeakestSpareNeighbouringArmy) {
    garrison(311, 1, 1, 6000, 200, 80);
    garrison(312, 1, 1, 2000, 200, 60);
    garrison(313, 1, 1, 1499, 200, 20);  // too small to take a city
    ASSERT_TRUE(tryE());
    EXPECT_EQ(orderOf(312), (PendingMarch{.officerId = 312, .fromCityIdx = 1, .targetCityIdx = 4,
                                          .mission = MarchMission::transfer}));
    // After the first call, the queued order already targets E, which blocks a second deployment.
    EXPECT_FALSE(tryE()) << "a second army never follows into the same city";
}

TEST_F(EmptyCityExpansionTest, ACityAlreadyBeingTakenIsLeftAlone) {
    garrison(311, 1, 1);
    // Officer 901 does not exist in the state; a queued order alone is enough to block E.
    queueOrder(901, 6, 4);  // another faction's queued order
    EXPECT_FALSE(tryE());

    // Clearing the queue isolates the second case, where only the marching officer's targetCityIdx
    // points at E.
    queue.clear();
    marching(902, 1, 4);  // an own army already on the road
    EXPECT_FALSE(tryE());
    // A refused call leaves the queue as it was.
    EXPECT_TRUE(queue.empty());
}

// A standby officer needs an army from the reserves: 2999 cavalry arms nobody, 3000 arms the
// weakest employed officer, 322. The captured 323 is passed over though its ability of 20 is
// lower. The armed officer's order is an attack from the capital A.
TEST_F(EmptyCityExpansionTest, ArmsAStandbyOfficerOnlyWithReservesForIt) {
    standby(321, 1, 0, 80);
    standby(322, 1, 0, 50);
    standby(323, 1, 0, 20, OfficerEmploymentStatus::captured);  // the weakest, but a captive
    setReserves(1, 2999);
    EXPECT_FALSE(tryE());
    EXPECT_FALSE(stateOf(322).army);

    setReserves(1, 3000);
    ASSERT_TRUE(tryE());
    EXPECT_TRUE(stateOf(322).army);
    EXPECT_FALSE(stateOf(323).army);
    EXPECT_EQ(orderOf(322), (PendingMarch{.officerId = 322, .fromCityIdx = 0, .targetCityIdx = 4,
                                          .mission = MarchMission::attack}));
}

// B's single army of 2000 troops takes E, which touches the enemy capital G. City 7 belongs to
// faction 1 and links D and A. Once it is added, two own cities face the enemy, and the call
// queues nothing.
TEST_F(EmptyCityExpansionTest, ThinFrontTakesTheEmptyCityNextToTheEnemy) {
    garrison(312, 1, 1, 2000);
    ai->expandBorderWithEmptyCities(faction(1));
    ASSERT_TRUE(orderOf(312));
    EXPECT_EQ(orderOf(312)->targetCityIdx, 4);

    // Two own cities already face the enemy: no expansion at all.
    queue.clear();
    addCity(7, 1, {3, 0});
    ai->expandBorderWithEmptyCities(faction(1));
    EXPECT_TRUE(queue.empty());
}

TEST_F(EmptyCityExpansionTest, WeakNeighboursOnlyWhenAtWarWithOneFaction) {
    // The outer fixture is built like each case below only so that own can be measured on it.
    setOwner(4, 2);            // no empty city on the front
    addCity(8, std::nullopt, {2, 5});  // empty, between C and faction 3's F
    garrison(320, 1, 2, 6000);
    const long long own = ai->calcFactionTotalTroops(1);
    struct Case {
        const char* name;
        long long neighbourTroops;
        bool secondWar;
        bool taken;
    };
    const std::vector<Case> cases{
        {"a neighbour as strong as the faction", own, false, true},
        {"a stronger neighbour", own + 1, false, false},
        {"at war with two factions", own, true, false},
    };
    // Each case runs in a new fixture, so reserves, cities and queued orders never carry over
    // between cases. TestBody is pure virtual in testing::Test and must be given a body.
    struct Fresh : EmptyCityExpansionTest {
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t;
        t.setOwner(4, 2);
        t.addCity(8, std::nullopt, {2, 5});
        t.garrison(320, 1, 2, 6000);
        // Faction 3 owns F, next to city 8. Its cavalry reserve is set to the case's strength, and
        // its archer and spearman reserves drop to zero.
        t.setReserves(3, static_cast<int>(c.neighbourTroops));
        if (c.secondWar) {
            // Faction 4 owns city 9, linked only to G, and the war with faction 1 makes it a
            // second enemy.
            t.addFaction(4);
            t.addCity(9, 4, {6});
            t.setWar(1, 4, true);
        }
        t.ai->expandBorderWithEmptyCities(t.faction(1));
        EXPECT_EQ(t.orderOf(320).has_value(), c.taken) << c.name;
    }
}

// Types follow the tests' usage: 2 large, 0 small, 4 pass. Four rounds, each with a fresh
// committed set, let the planner order more standby officers, and targets collects each new target
// in order of first appearance. The expected order is 13, reached through 11, then the pass 12,
// then 11. City 10 never appears, because it borders faction 4.
TEST_F(EmptyCityExpansionTest, SafeExpansionTakesTheMostValuableCityThatOpensNoNewBorder) {
    // E goes to faction 2, so only the added cities stand empty.
    setOwner(4, 2);
    addFaction(4);
    addCity(9, 4, {});
    addCity(10, std::nullopt, {2, 9}, 2);  // large, but next to faction 4, whom faction 1 does not border yet
    addCity(11, std::nullopt, {2}, 0);     // small
    addCity(12, std::nullopt, {2}, 4);     // pass
    addCity(13, std::nullopt, {11}, 2);    // large, reached through the small one
    for (int id : {331, 332, 333, 334}) standby(id, 1, 0);

    std::vector<int> targets;
    for (int i = 0; i < 4; ++i) {
        std::set<int> committed;
        safeExpansion(committed);
        for (int id : {331, 332, 333, 334})
            if (const auto o = orderOf(id); o && std::find(targets.begin(), targets.end(), o->targetCityIdx) == targets.end())
                targets.push_back(o->targetCityIdx);
    }
    EXPECT_EQ(targets, (std::vector<int>{13, 12, 11}));
}

// With no reserves, no standby officer can be armed, so only garrisons move. B's 340 sits in a
// border city, and the capital's 343 is alone there. The army comes from C, which holds two; of
// those, 342 with ability 80 goes rather than 341 with 90. The move is a transfer into 11 and is
// also recorded in committed.
TEST_F(EmptyCityExpansionTest, SafeExpansionPrefersAWellMannedInlandCity) {
    setReserves(1, 0);
    setOwner(4, 2);
    addCity(11, std::nullopt, {2, 0});
    garrison(340, 1, 1, 6000, 200, 20);  // border city B: never drawn from
    garrison(341, 1, 2, 6000, 200, 90);
    garrison(342, 1, 2, 6000, 200, 80);
    garrison(343, 1, 0, 6000, 200, 40);  // alone in the capital, though weaker
    std::set<int> committed;
    safeExpansion(committed);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0], (PendingMarch{.officerId = 342, .fromCityIdx = 2, .targetCityIdx = 11,
                                      .mission = MarchMission::transfer}));
    EXPECT_TRUE(committed.contains(342));
}

}  // namespace
