#include <gtest/gtest.h>

#include "military_fixture.hpp"

using namespace th;
using test::MilitaryFixture;

namespace {

std::vector<int> ids(const std::vector<OfficerInfo>& list) {
    std::vector<int> out;
    for (const OfficerInfo& info : list) out.push_back(info.officerId);
    return out;
}

}  // namespace

using SituationSnapshotTest = MilitaryFixture;

TEST_F(SituationSnapshotTest, FactionAtPeaceSeesNoThreat) {
    garrison(30, 3, 5);
    garrison(20, 2, 3);
    const SituationSnapshot snap = snapshotOf(3);
    EXPECT_TRUE(snap.warFactionIds.empty());
    EXPECT_TRUE(snap.borderCities.empty());
    EXPECT_TRUE(snap.enemyCityDefense.empty());
    ASSERT_EQ(snap.cityThreats.size(), 1u);
    EXPECT_EQ(snap.cityThreats.at(5).maxEnemyAttackPower, 0);
    EXPECT_EQ(snap.cityThreats.at(5).enemyAttackRoutes, 0);
    EXPECT_FALSE(snap.isDefensivePosture());
}

TEST_F(SituationSnapshotTest, ThreatsCountEachSourceOnceAndIgnoreFactionsAtPeace) {
    garrison(20, 2, 3, 6000, 200, 60);
    marching(21, 2, 3, 6000, 90);  // into D, next to B
    marching(22, 2, 3, 6000, 50);  // the same linked city again
    garrison(30, 3, 5, 6000, 200, 100);  // F is at peace with faction 1: C is no border city
    SituationSnapshot snap = snapshotOf(1);
    const CityThreatInfo& b = snap.cityThreats.at(1);
    EXPECT_EQ(b.enemyAttackRoutes, 2);  // D's garrison and the marches into D
    EXPECT_DOUBLE_EQ(b.maxEnemyAttackPower, std::max({attackPower(20), attackPower(21), attackPower(22)}));
    EXPECT_FALSE(b.isUnderMarch);
    EXPECT_EQ(snap.cityThreats.at(2).enemyAttackRoutes, 0);
    EXPECT_EQ(snap.cityThreats.at(2).maxEnemyAttackPower, 0);
    EXPECT_EQ(std::vector<int>(snap.borderCities.begin(), snap.borderCities.end()), (std::vector<int>{1}));

    marching(23, 2, 1);  // on B itself
    snap = snapshotOf(1);
    EXPECT_EQ(snap.cityThreats.at(1).enemyAttackRoutes, 3);
    EXPECT_TRUE(snap.cityThreats.at(1).isUnderMarch);
}

TEST_F(SituationSnapshotTest, EnemyCityDefenceWithTheOwnersReinforcements) {
    garrison(20, 2, 3);
    garrison(21, 2, 3, 3000);
    marching(22, 2, 6);  // into G, which borders no city of faction 1
    marching(23, 2, 3, 2000);
    marching(40, 3, 3);  // faction 3 marching into D reinforces nothing
    const SituationSnapshot snap = snapshotOf(1);
    const EnemyCityDefenseInfo& d = snap.enemyCityDefense.at(3);
    EXPECT_EQ(d.factionId, 2);
    EXPECT_EQ(d.garrisonCount, 2);
    EXPECT_DOUBLE_EQ(d.totalDefensePower, defensePowerIn(20, 3) + defensePowerIn(21, 3));
    EXPECT_DOUBLE_EQ(d.maxDefensePower, defensePowerIn(20, 3));
    EXPECT_DOUBLE_EQ(d.reinforcementPower, defensePowerIn(23, 3));
    EXPECT_DOUBLE_EQ(snap.enemyCityDefense.at(6).reinforcementPower, defensePowerIn(22, 6));
    EXPECT_EQ(snap.cityThreats.at(1).maxEnemyAttackPower, std::max(attackPower(20), attackPower(23)));
    EXPECT_FALSE(snap.cityThreats.contains(6));
}

TEST_F(SituationSnapshotTest, GarrisonOfAnOwnCity) {
    garrison(10, 1, 1, 3000, 200, 60);
    garrison(11, 1, 1, 6000, 200, 80);
    standby(12, 1, 1);
    queueOrder(10, 1, 0, MarchMission::transfer);  // the snapshot does not look at the queue
    const CityThreatInfo b = snapshotOf(1).cityThreats.at(1);
    EXPECT_EQ(b.defenderOfficerIds, (std::vector<int>{10, 11}));
    EXPECT_EQ(b.garrisonCount, 2);
    EXPECT_DOUBLE_EQ(b.maxGarrisonDefensePower, defensePowerIn(11, 1));
    EXPECT_EQ(b.strongestGarrisonTroops, 6000);
}

TEST_F(SituationSnapshotTest, CapitalArmiesOfFewerThan3000TroopsAreWeak) {
    garrison(10, 1, 0, 2999);
    garrison(11, 1, 0, 3000);
    garrison(12, 1, 1, 1000);
    garrison(13, 1, 2);
    marching(14, 1, 3);
    standby(15, 1, 0, 50);
    standby(16, 1, 0, 90);
    standby(17, 1, 0, 99, OfficerEmploymentStatus::captured);  // a captive is not the faction's officer
    addOfficer(18);
    OfficerState civil;
    civil.officerId = 18;
    civil.factionId = 1;
    civil.employmentStatus = OfficerEmploymentStatus::employed;
    civil.taskStatus = OfficerTaskStatus::civilAffairs;
    civil.cityIdx = 2;
    state->officerStates.insert_or_assign(18, civil);

    SituationSnapshot snap = snapshotOf(1);
    const OfficerClassification& c = snap.officerClassification;
    EXPECT_EQ(ids(c.weakCapitalGarrison), (std::vector<int>{10}));
    EXPECT_EQ(ids(c.frontlineGarrison), (std::vector<int>{12}));
    EXPECT_EQ(ids(c.inlandGarrison), (std::vector<int>{11, 13}));
    EXPECT_EQ(ids(c.marching), (std::vector<int>{14}));
    EXPECT_EQ(ids(c.standby), (std::vector<int>{16, 15}));
    EXPECT_EQ(ids(c.civilAndDiplomacy), (std::vector<int>{18}));

    // With the capital on the front its strong army is a frontline one.
    setOwner(2, 2);
    state->cityStates.at(2).officers.clear();
    snap = snapshotOf(1);
    EXPECT_EQ(ids(snap.officerClassification.frontlineGarrison), (std::vector<int>{11, 12}));
}

TEST_F(SituationSnapshotTest, ReservesCountAsDefendersOnlyWithOfficersToLeadThem) {
    garrison(10, 1, 1);
    for (int id : {11, 12, 13}) standby(id, 1, 0);
    const std::tuple<int, int, int> cases[] = {  // reserves, unarmed officers, available
        {17999, 3, 1 + 2}, {18000, 3, 1 + 3}, {60000, 3, 1 + 3}, {60000, 1, 1 + 1}, {5999, 3, 1}};
    for (auto [reserves, unarmed, expected] : cases) {
        for (int id : {11, 12, 13})
            state->officerStates.at(id).taskStatus =
                id - 10 <= unarmed ? OfficerTaskStatus::standby : OfficerTaskStatus::onExpedition;
        state->updateFaction(faction(1).copyWith({.reserveCavalry = reserves, .reserveArcher = 0, .reserveSpearman = 0}));
        EXPECT_EQ(snapshotOf(1).totalAvailableForDefense(), expected) << reserves << " / " << unarmed;
    }
}

TEST_F(SituationSnapshotTest, CapitalReachability) {
    addCity(7, 1, {6});  // faction 1 holds a city beyond G
    setOwner(6, std::nullopt);
    // Through empty G and E, which touch only own cities, war enemies and empty cities.
    EXPECT_TRUE(snapshotOf(1).cityThreats.at(7).capitalReachable);
    setOwner(4, 2);
    setOwner(6, 2);
    SituationSnapshot snap = snapshotOf(1);
    EXPECT_FALSE(snap.cityThreats.at(7).capitalReachable);
    EXPECT_TRUE(snap.cityThreats.at(2).capitalReachable);
    // No capital at all: every own city counts as reachable.
    Faction noCapital = faction(1);
    noCapital.capital = "";
    state->updateFaction(noCapital);
    for (int idx : {0, 1, 2}) setOwner(idx, 2);
    state->cities.at(7).cityType = 4;  // a pass is never a fallback capital
    snap = snapshotOf(1);
    EXPECT_EQ(snap.capitalCityIdx, std::nullopt);
    EXPECT_TRUE(snap.cityThreats.at(7).capitalReachable);
}

TEST_F(SituationSnapshotTest, BuildYieldsToOtherWorkAndEndsWithTheLiveReserves) {
    auto task = ai->buildSituationSnapshot(faction(1));
    EXPECT_FALSE(task.isDone());
    // Another turn changes the reserves while the build waits.
    state->updateFaction(faction(1).copyWith({.reserveCavalry = 0, .reserveArcher = 0, .reserveSpearman = 6000}));
    loop.runUntilIdle();
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result().totalReserveTroops, 6000);
}
