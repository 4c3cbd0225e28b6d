#include <gtest/gtest.h>

#include <functional>

#include "military_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

/// The fixture's map plus two enemy cities of faction 2 behind G: city 10 faces own cities 11 and 12, city 20
/// faces own cities 13, 14 and 15; each of those own cities links to the capital A and has the enemy city as
/// its only enemy neighbour. So taking 10 frees two cities (net 1), taking 20 frees three (net 2).
struct BottleneckTest : MilitaryFixture {
    BottleneckTest() {
        addCity(10, 2, {6});
        addCity(20, 2, {6});
        addCity(11, 1, {10, 0});
        addCity(12, 1, {10, 0});
        addCity(13, 1, {20, 0});
        addCity(14, 1, {20, 0});
        addCity(15, 1, {20, 0});
    }

    /// A hand-made snapshot: the five border cities, the two targets with the given defence, no reserves.
    SituationSnapshot snapshot(double defence10, double defence20, int reserves = 0) const {
        SituationSnapshot s;
        s.factionId = 1;
        s.capitalCityIdx = 0;
        s.warFactionIds = {2};
        s.borderCities = {11, 12, 13, 14, 15};
        s.enemyCityDefense.insert_or_assign(10, EnemyCityDefenseInfo{.cityIdx = 10, .factionId = 2,
                                                                     .totalDefensePower = defence10});
        s.enemyCityDefense.insert_or_assign(20, EnemyCityDefenseInfo{.cityIdx = 20, .factionId = 2,
                                                                     .totalDefensePower = defence20});
        s.totalReserveTroops = reserves;
        return s;
    }

    /// The snapshot's record of an officer on standby (the standby list keeps the strongest first).
    OfficerInfo standbyInfo(int id, int cityIdx) const {
        return OfficerInfo{.officerId = id, .cityIdx = cityIdx,
                           .combatScore = MilitaryWorld::calculateCombatScore(state->officers.at(id))};
    }
};

TEST_F(BottleneckTest, ChoosesTheTargetThatShortensTheFrontMost) {
    struct Case {
        const char* name;
        std::function<void(BottleneckTest&)> setUp;
        double defence10;  // as multiples of one garrison's attack power
        double defence20;
        std::optional<int> expected;
    };
    const std::vector<Case> cases{
        {"larger reduction wins over higher feasibility", {}, 0.5, 1.0, 20},
        {"a target below 0.7 feasibility is no candidate", {}, 0.5, 2.0, 10},
        {"neither feasible", {}, 1.2, 1.2, std::nullopt},
        {"equal reductions: higher feasibility wins",
         [](BottleneckTest& t) { t.state->cities.at(15).links.push_back(3); }, 1.0, 0.5, 20},
        {"equal reductions and feasibility: the first in map order stays",
         [](BottleneckTest& t) { t.state->cities.at(15).links.push_back(3); }, 1.0, 1.0, 10},
        {"a target freeing only one city is no bottleneck",
         [](BottleneckTest& t) {
             t.state->cities.at(12).links.push_back(3);
             t.state->cities.at(14).links.push_back(3);
             t.state->cities.at(15).links.push_back(3);
         },
         0.1, 0.1, std::nullopt},
    };
    struct Fresh : BottleneckTest {
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t;
        if (c.setUp) c.setUp(t);
        t.garrison(101, 1, 11);
        t.garrison(103, 1, 13);
        const double p = t.attackPower(101);
        EXPECT_EQ(t.ai->evaluateBottleneckAttack(t.faction(1), t.snapshot(c.defence10 * p, c.defence20 * p)),
                  c.expected)
            << c.name;
    }
}

TEST_F(BottleneckTest, OneBorderCityNeverHasABottleneck) {
    garrison(101, 1, 11);
    SituationSnapshot s = snapshot(1, 1);
    s.borderCities = {11};
    EXPECT_EQ(ai->evaluateBottleneckAttack(faction(1), s), std::nullopt);
}

TEST_F(BottleneckTest, PowerThatCountsTowardsTheTarget) {
    standby(105, 1, 11);
    standby(106, 1, 0);
    const double estimate = OfficerEvaluationService::estimateSiegePower(state->officers.at(105));
    struct Case {
        const char* name;
        std::function<void(BottleneckTest&, SituationSnapshot&)> setUp;
        int reserves;
        std::optional<int> expected;
    };
    const std::vector<Case> cases{
        {"standby nearby without reserves for an army adds nothing", {}, 5999, std::nullopt},
        {"standby nearby with reserves for one army", {}, 6000, 10},
        {"standby at the capital that can march to the front", [](BottleneckTest&, SituationSnapshot& s) {
             s.officerClassification.standby = {s.officerClassification.standby.back()};
         }, 6000, 10},
        {"a queued garrison does not count", [](BottleneckTest& t, SituationSnapshot&) {
             t.garrison(101, 1, 11);
             t.queueOrder(101, 11, 0, MarchMission::transfer);
         }, 0, std::nullopt},
        {"a small garrison does not count",
         [](BottleneckTest& t, SituationSnapshot&) { t.garrison(101, 1, 11, 1499); }, 0, std::nullopt},
        {"an inland army that can reach the front", [](BottleneckTest& t, SituationSnapshot& s) {
             t.garrison(107, 1, 2);
             s.officerClassification.inlandGarrison.push_back(
                 OfficerInfo{.officerId = 107, .cityIdx = 2, .attackPower = t.attackPower(107)});
         }, 0, 10},
    };
    struct Fresh : BottleneckTest {
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Fresh t;
        t.standby(105, 1, 11);
        t.standby(106, 1, 0);
        // Only target 10 is within reach of these powers: 20 is held far too strongly.
        SituationSnapshot s = t.snapshot(estimate * 0.82, 1e9, c.reserves);
        s.officerClassification.standby = {t.standbyInfo(105, 11), t.standbyInfo(106, 0)};
        if (c.setUp) c.setUp(t, s);
        EXPECT_EQ(t.ai->evaluateBottleneckAttack(t.faction(1), s), c.expected) << c.name;
    }
}

TEST_F(BottleneckTest, PlanTakesArmiesUntilTheDefenceIsCovered) {
    garrison(101, 1, 11, 6000, 200, 80);
    garrison(102, 1, 12, 6000, 200, 60);
    garrison(109, 1, 12, 6000, 120, 50);  // low morale: planned, but the order writer refuses him
    const double strongest = attackPower(101);

    const std::vector<AttackPlan> plans = ai->planBottleneckAttack(faction(1), snapshot(strongest * 0.8, 1e9), 10, {});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].participants, (std::vector<AttackPlan::Participant>{{11, 101}}));

    const double all = strongest + attackPower(102) + attackPower(109);
    const std::vector<AttackPlan> wide = ai->planBottleneckAttack(faction(1), snapshot(all * 0.82, 1e9), 10, {});
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].participants.size(), 3u);
    ai->executeAttackPlans(faction(1), wide);
    EXPECT_TRUE(queue.hasOrderFor(101));
    EXPECT_TRUE(queue.hasOrderFor(102));
    EXPECT_FALSE(queue.hasOrderFor(109));

    // Not even all of them together reach 70 % of this defence.
    EXPECT_TRUE(ai->planBottleneckAttack(faction(1), snapshot(all * 0.82 / 0.69, 1e9), 10, {}).empty());
}

TEST_F(BottleneckTest, AGarrisonFacingAnotherEnemyMustBeFreeToLeave) {
    garrison(101, 1, 11);
    garrison(102, 1, 12);
    state->cities.at(12).links.push_back(3);  // 12 also faces D
    state->cities.at(3).links.push_back(12);
    SituationSnapshot s = snapshot(attackPower(101) * 0.82, 1e9);
    s.cityThreats.insert_or_assign(12, CityThreatInfo{.maxEnemyAttackPower = 1000, .garrisonCount = 1,
                                                      .enemyAttackRoutes = 1, .defenderOfficerIds = {102}});
    const DefenseMap held{{12, {102}}};

    const std::vector<AttackPlan> plans = ai->planBottleneckAttack(faction(1), s, 10, held);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].participants, (std::vector<AttackPlan::Participant>{{11, 101}}));

    // His own city under an enemy march keeps even a garrison whose only enemy neighbour is the target.
    marching(201, 2, 11);
    EXPECT_TRUE(ai->planBottleneckAttack(faction(1), s, 10, held).empty());
}

TEST_F(BottleneckTest, ArmsStandbyOfficersOnlyAtACapitalNextToTheTarget) {
    standby(201, 1, 0, 90);
    standby(202, 1, 0, 50);
    SituationSnapshot s = snapshot(1e9, 1e9);
    s.officerClassification.standby = {standbyInfo(201, 0), standbyInfo(202, 0)};

    EXPECT_TRUE(ai->planBottleneckAttack(faction(1), s, 10, {}).empty());
    EXPECT_FALSE(stateOf(201).army) << "the capital does not touch the target";

    state->cities.at(0).links.push_back(10);
    state->cities.at(10).links.push_back(0);
    Faction f = faction(1);
    f.reserveCavalry = 6000;
    f.reserveArcher = 0;
    f.reserveSpearman = 0;
    state->updateFaction(f);
    // Far too strong a target: no plan, but the arming stays.
    EXPECT_TRUE(ai->planBottleneckAttack(faction(1), s, 10, {}).empty());
    EXPECT_TRUE(stateOf(201).army);
    EXPECT_FALSE(stateOf(202).army) << "the first army emptied the reserves below 3000";

    // A target within reach: the armies at the capital go, the one armed just now among them.
    standby(203, 1, 0, 70);
    f = faction(1);
    f.reserveCavalry = 6000;
    state->updateFaction(f);
    SituationSnapshot weak = snapshot(1, 1e9);
    weak.officerClassification.standby = {standbyInfo(203, 0)};
    const std::vector<AttackPlan> plans = ai->planBottleneckAttack(faction(1), weak, 10, {});
    EXPECT_TRUE(stateOf(203).army);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].participants.front().fromCityIdx, 0);
}

// Own cities B, 11 and 12 on the front and one army: a defensive turn, whose only attack is on the bottleneck.
TEST_F(MilitaryFixture, ADefensiveTurnConcentratesOnTheBottleneck) {
    addCity(10, 2, {6});
    addCity(11, 1, {10, 0});
    addCity(12, 1, {10, 0});
    Faction f = faction(1);
    f.reserveCavalry = f.reserveArcher = f.reserveSpearman = 0;
    state->updateFaction(f);
    garrison(101, 1, 11, 6000, 200, 90);
    garrison(201, 2, 10, 1000, 200, 30);  // a weak defender keeps the city off the undefended list

    runTurn(1);
    std::optional<PendingMarch> order;
    for (const PendingMarch& o : queue.orders())
        if (o.officerId == 101) order = o;
    ASSERT_TRUE(order);
    EXPECT_EQ(order->targetCityIdx, 10);
    EXPECT_EQ(order->mission, MarchMission::attack);
}

}  // namespace
