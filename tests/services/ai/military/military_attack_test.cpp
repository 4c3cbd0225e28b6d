#include <gtest/gtest.h>

#include "military_fixture.hpp"

using namespace th;
using test::MilitaryFixture;

namespace {

std::vector<int> participantIds(const AttackPlan& plan) {
    std::vector<int> out;
    for (const AttackPlan::Participant& p : plan.participants) out.push_back(p.officerId);
    return out;
}

}  // namespace

struct AttackPlanningTest : MilitaryFixture {
    /// Faction 1's snapshot with the enemy city's stationed defence set to `defence`.
    SituationSnapshot snapshotWithDefence(int cityIdx, double defence, double reinforcement = 0) {
        SituationSnapshot snap = snapshotOf(1);
        auto& info = snap.enemyCityDefense.at(cityIdx);
        info.totalDefensePower = defence;
        info.reinforcementPower = reinforcement;
        return snap;
    }
    std::vector<AttackPlan> plan(const SituationSnapshot& snap, const std::vector<int>& available,
                                 const DefenseMap& defenseMap = {}) {
        return ai->planCoordinatedAttacks(faction(1), snap, available, defenseMap);
    }
};

TEST_F(AttackPlanningTest, UndefendedCityFallsToTheFirstArmyEvenAtLowMorale) {
    garrison(10, 1, 1, 6000, 150);
    const std::vector<AttackPlan> plans = plan(snapshotOf(1), {10});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].targetCityIdx, 3);
    EXPECT_EQ(plans[0].enemyDefensePower, 0);
    EXPECT_EQ(plans[0].participants, (std::vector<AttackPlan::Participant>{{1, 10}}));
    EXPECT_DOUBLE_EQ(plans[0].totalAttackPower, attackPower(10));
    // Morale 150 is enough to be planned, but not for the attack-order writer.
    ai->executeAttackPlans(faction(1), plans);
    EXPECT_TRUE(queue.empty());
}

TEST_F(AttackPlanningTest, UndefendedCityIsPlannedWithoutParticipantsWhenNoArmyMayLeave) {
    garrison(10, 1, 1);
    setOwner(4, 2);
    garrison(20, 2, 4);  // B would stand empty next to an enemy army in E
    const std::vector<AttackPlan> plans = plan(snapshotOf(1), {10});
    ASSERT_EQ(plans.size(), 1u);  // D is viable with no participant; E is too strong for 10 alone
    EXPECT_EQ(plans[0].targetCityIdx, 3);
    EXPECT_TRUE(plans[0].participants.empty());
    ai->executeAttackPlans(faction(1), plans);
    EXPECT_TRUE(queue.empty());
}

TEST_F(AttackPlanningTest, MoraleThresholdFollowsThePowerRatio) {
    garrison(10, 1, 1);
    garrison(11, 1, 1);
    struct Case {
        const char* name;
        double ratio;  // attack power over defence
        int threshold;
    };
    const Case cases[] = {{"ratio 2", 2, 150}, {"ratio 1.7", 1.7, 170}, {"ratio 1", 1, 185}, {"ratio 0.8", 0.8, 200}};
    for (const Case& c : cases) {
        for (int morale : {c.threshold - 1, c.threshold}) {
            for (int id : {10, 11}) state->officerStates.at(id).army->morale = morale;
            const double defence = c.ratio == 1 ? attackPower(10) : attackPower(10) / c.ratio;
            const auto plans = plan(snapshotWithDefence(3, defence), {10, 11});
            const bool planned = !plans.empty() && plans[0].targetCityIdx == 3;
            EXPECT_EQ(planned, morale >= c.threshold) << c.name << " morale " << morale;
        }
    }
}

TEST_F(AttackPlanningTest, CandidateRules) {
    garrison(10, 1, 1, 1499);
    EXPECT_TRUE(plan(snapshotOf(1), {10}).empty());
    state->officerStates.at(10).army->mainForce += 1;  // 1500 troops
    EXPECT_EQ(plan(snapshotOf(1), {10}).size(), 1u);
    queueOrder(10, 1, 0, MarchMission::resupply);
    EXPECT_TRUE(plan(snapshotOf(1), {10}).empty());
    queue.clear();
    marching(20, 2, 1);  // B is under attack: nobody leaves it
    EXPECT_TRUE(plan(snapshotOf(1), {10}).empty());
}

TEST_F(AttackPlanningTest, ExactMatchIsViableAndALoneShortfallIsDropped) {
    garrison(10, 1, 1);
    const double a = attackPower(10);
    EXPECT_EQ(plan(snapshotWithDefence(3, a * 0.82), {10}).size(), 1u);

    // City 7 next to B and C needs both 10 and 11; D alone is too much for 10 (rate 0.82) and is dropped,
    // so 10 is still free for city 7.
    addCity(7, 2, {1, 2});
    garrison(11, 1, 2);
    SituationSnapshot snap = snapshotWithDefence(3, a);
    snap.enemyCityDefense.at(7).totalDefensePower = (a + attackPower(11)) * 0.82 - 1;
    const auto plans = plan(snap, {10, 11});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].targetCityIdx, 7);
    EXPECT_EQ(participantIds(plans[0]), (std::vector<int>{10, 11}));
}

TEST_F(AttackPlanningTest, NearMatchNeedsTwoArmiesAndSomeoneLeftAtHome) {
    garrison(10, 1, 1);
    garrison(11, 1, 1);
    const double total = attackPower(10) + attackPower(11);
    const SituationSnapshot snap = snapshotWithDefence(3, total * 0.82 / 0.75);
    EXPECT_TRUE(plan(snap, {10, 11}).empty());  // B, a border city, would stand empty
    garrison(12, 1, 1, 1000);                    // too small to attack, but it stays
    const auto plans = plan(snapshotWithDefence(3, total * 0.82 / 0.75), {10, 11});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_FALSE(plans[0].isViable());
    EXPECT_NEAR(plans[0].estimatedSuccessRate(), 0.75, 1e-9);
}

TEST_F(AttackPlanningTest, WithdrawalTestCases) {
    garrison(10, 1, 1);
    garrison(11, 1, 1, 1000, 200, 20);
    garrison(20, 2, 3);
    setOwner(4, 2);  // B has a second hostile neighbour
    const SituationSnapshot snap = snapshotOf(1);
    DefenseMap map;
    map.insert_or_assign(1, std::vector<int>{10, 11});
    ASSERT_GT(snap.cityThreats.at(1).enemyAttackRoutes, 0);

    EXPECT_TRUE(ai->canWithdrawForAttack(10, 0, snap, map, 3));   // not a border city
    EXPECT_TRUE(ai->canWithdrawForAttack(12, 1, snap, map, 3));   // not assigned to B
    EXPECT_FALSE(ai->canWithdrawForAttack(10, 1, snap, map, 3));  // 11 alone cannot hold B
    EXPECT_FALSE(ai->canWithdrawForAttack(11, 1, snap, map, 3, {10}));  // nobody would be left

    setOwner(4, std::nullopt);  // D is now B's only hostile neighbour
    SituationSnapshot single = snapshotOf(1);
    EXPECT_TRUE(ai->canWithdrawForAttack(10, 1, single, map, 3));
    EXPECT_FALSE(ai->canWithdrawForAttack(10, 1, single, map, std::nullopt));
    marching(21, 2, 1);  // an enemy army on its way to B
    single = snapshotOf(1);
    EXPECT_FALSE(ai->canWithdrawForAttack(10, 1, single, map, 3));
}

TEST_F(AttackPlanningTest, SecondArmyFromACityIsJudgedWithoutTheFirst) {
    // B borders D (the target) and E, where an enemy army stands; two armies of B could go, but one must stay.
    garrison(10, 1, 1);
    garrison(11, 1, 1);
    setOwner(4, 2);
    garrison(20, 2, 4, 1000, 200, 10);
    SituationSnapshot snap = snapshotWithDefence(3, 1e9);  // not even two armies could take D
    snap.enemyCityDefense.erase(4);
    const auto plans = plan(snap, {10, 11});
    EXPECT_TRUE(plans.empty());
    // Only the first is taken: 11 would leave B to nobody.
    EXPECT_TRUE(ai->isSafeToLaunchAttack(faction(1), 1, state->cities.at(1), 3, 10));
    EXPECT_FALSE(ai->isSafeToLaunchAttack(faction(1), 1, state->cities.at(1), 3, 11, {10}));
}

// ---- Exploitation of enemy weakness ----

using ExploitWeaknessTest = AttackPlanningTest;

TEST_F(ExploitWeaknessTest, OneArmyTakesTheWeakestCityItCanBeat) {
    garrison(10, 1, 1);
    addCity(7, 2, {1});
    const double a = attackPower(10);
    SituationSnapshot snap = snapshotWithDefence(3, a * 3);
    snap.enemyCityDefense.at(7).totalDefensePower = a * 0.5;
    snap.enemyCityDefense.at(6).totalDefensePower = a * 4;
    std::set<int> committed;
    ai->exploitEnemyWeakness(faction(1), snap, {10}, committed, {});
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{10, 1, 7, MarchMission::attack}}));
    EXPECT_EQ(committed, (std::set<int>{10}));
}

TEST_F(ExploitWeaknessTest, ReinforcementsCountInTheDefence) {
    garrison(10, 1, 1);
    const double a = attackPower(10);
    SituationSnapshot snap = snapshotWithDefence(3, a * 0.5, a * 0.5);
    snap.enemyCityDefense.at(6).totalDefensePower = a * 4;
    std::set<int> committed;
    ai->exploitEnemyWeakness(faction(1), snap, {10}, committed, {});
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(committed.empty());
}

TEST_F(ExploitWeaknessTest, ModerateMoraleCommitsTheArmyWithoutAnOrder) {
    garrison(10, 1, 1, 1500, 170);
    garrison(11, 1, 1);
    std::set<int> committed;
    SituationSnapshot snap = snapshotOf(1);
    snap.enemyCityDefense.erase(6);
    ai->exploitEnemyWeakness(faction(1), snap, {10, 11}, committed, {});
    EXPECT_TRUE(queue.empty());  // the writer wants morale above 180; D gets nobody else
    EXPECT_EQ(committed, (std::set<int>{10}));
}

TEST_F(ExploitWeaknessTest, DistantTargetsUpToThreeMarchesAway) {
    garrison(12, 1, 2);  // C: G is four marches away
    garrison(13, 1, 0);  // A: G is three marches away, through empty E
    SituationSnapshot snap = snapshotOf(1);
    snap.enemyCityDefense.erase(3);
    std::set<int> committed;
    ai->exploitEnemyWeakness(faction(1), snap, {12, 13}, committed, {});
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{13, 0, 6, MarchMission::attack}}));

    queue.clear();
    committed.clear();
    setOwner(4, 3);  // no way to G any more
    ai->exploitEnemyWeakness(faction(1), snap, {12, 13}, committed, {});
    EXPECT_TRUE(queue.empty());
}

TEST_F(ExploitWeaknessTest, ExecutionSkipsPlansAgainstUnknownCitiesAndEmptyPlans) {
    garrison(10, 1, 1);
    garrison(11, 1, 1);
    const std::vector<AttackPlan> plans{
        {.targetCityIdx = 99, .participants = {{1, 10}}},
        {.targetCityIdx = 6},
        {.targetCityIdx = 3, .participants = {{1, 11}, {1, 10}}},
    };
    ai->executeAttackPlans(faction(1), {});
    EXPECT_TRUE(queue.empty());
    ai->executeAttackPlans(faction(1), plans);
    EXPECT_EQ(queue.orders(), (std::vector<PendingMarch>{{11, 1, 3, MarchMission::attack},
                                                         {10, 1, 3, MarchMission::attack}}));
}
