// ArmySupplyService: refilling formations from the faction's reserves, type by type, and the loss rate.
#include <gtest/gtest.h>

#include "services/army_supply_service.hpp"
#include "support/army_fixture.hpp"

using namespace th;

namespace {

// Builds an army from the fixture with six formation counts and their type texts. Morale 140 and
// position 3, 4 are fixed so a test can check that supplying leaves them as they were.
Army army(std::array<int, 6> counts, std::array<const char*, 6> types) {
    Army a = test::armyWithFormations(counts, types);
    a.morale = 140;
    a.x = 3;
    a.y = 4;
    return a;
}

// Two formations per type. Index i of every array here maps to the formation that counts() reads
// at i.
constexpr std::array<const char*, 6> kStandardTypes{"cavalry", "cavalry", "archer", "archer", "spearman", "spearman"};

std::array<int, 6> counts(const Army& a) {
    return {a.mainForce, a.vanguard, a.leftWing, a.rightWing, a.leftReserve, a.rightReserve};
}

// Funds are fixed at 5000 so a test can check that refilling draws only on the reserves.
Faction reserves(int cavalry, int archer, int spearman) {
    Faction f;
    f.id = 1;
    f.name = "曹操";
    f.funds = 5000;
    f.reserveCavalry = cavalry;
    f.reserveArcher = archer;
    f.reserveSpearman = spearman;
    return f;
}

}  // namespace

TEST(ArmySupplyServiceTest, FullArmyNeedsNothing) {
    const Army full = army({1000, 1000, 1000, 1000, 1000, 1000}, kStandardTypes);
    const Faction f = reserves(10, 20, 30);
    const SupplyResult r = ArmySupplyService().supplyArmy(full, f);
    EXPECT_EQ(r.cavalrySupplied + r.archerSupplied + r.spearmanSupplied, 0);
    EXPECT_EQ(r.army, full);
    EXPECT_EQ(r.faction, f);
    EXPECT_TRUE(r.isFullySupplied);
}

// Cavalry needs 400 + 100 = 500 against a reserve of 300. The first formation takes all 300 and
// ends at 900, while the fourth stays at 900. Archer needs 1000 from 2000, leaving 1000. With no
// spearman formation, the 50 spearmen stay untouched.
TEST(ArmySupplyServiceTest, ShortReserveFillsFormationsInOrder) {
    const Army depleted = army({600, 1000, 1000, 900, 0, 1000},
                               {"cavalry", "cavalry", "cavalry", "cavalry", "archer", "archer"});
    const SupplyResult r = ArmySupplyService().supplyArmy(depleted, reserves(300, 2000, 50));
    EXPECT_EQ(r.cavalrySupplied, 300);
    EXPECT_EQ(r.archerSupplied, 1000);
    EXPECT_EQ(r.spearmanSupplied, 0);
    EXPECT_EQ(counts(r.army), (std::array<int, 6>{900, 1000, 1000, 900, 1000, 1000}));
    EXPECT_FALSE(r.isFullySupplied);
    EXPECT_EQ(r.faction.reserveCavalry, 0);
    EXPECT_EQ(r.faction.reserveArcher, 1000);
    EXPECT_EQ(r.faction.reserveSpearman, 50);
    EXPECT_EQ(r.faction.funds, 5000);
    EXPECT_EQ(r.army.morale, 140);
    EXPECT_EQ(r.army.mainForceType, "cavalry");
}

TEST(ArmySupplyServiceTest, ReserveThatCoversTheNeedExactly) {
    const Army a = army({500, 1000, 800, 1000, 1000, 0}, kStandardTypes);
    const SupplyResult r = ArmySupplyService().supplyArmy(a, reserves(500, 200, 1000));
    EXPECT_TRUE(r.isFullySupplied);
    EXPECT_EQ(counts(r.army), (std::array<int, 6>{1000, 1000, 1000, 1000, 1000, 1000}));
    EXPECT_EQ(r.faction, reserves(0, 0, 0));
}

// Cavalry 1300 + 700 = 2000 equals the target for two formations, so it is expected to count as
// fully supplied. The 700 formation is not topped up and nothing is drawn.
TEST(ArmySupplyServiceTest, SurplusFormationLowersTheNeedOfItsType) {
    const Army a = army({1300, 700, 1000, 1000, 1000, 1000}, kStandardTypes);
    const SupplyResult r = ArmySupplyService().supplyArmy(a, reserves(1000, 1000, 1000));
    EXPECT_EQ(r.cavalrySupplied, 0);
    EXPECT_EQ(counts(r.army)[0], 1300);
    EXPECT_EQ(counts(r.army)[1], 700);
    EXPECT_TRUE(r.isFullySupplied);
}

// Only the formation typed "cavalry" is refilled, by 500. The 0 under the other text stays 0, yet
// the army still counts as fully supplied.
TEST(ArmySupplyServiceTest, OtherTypeTextsAreNeitherCountedNorRefilled) {
    const Army a = army({0, 500, 1000, 1000, 1000, 1000}, {"骑兵", "cavalry", "archer", "archer", "spearman", "spearman"});
    const SupplyResult r = ArmySupplyService().supplyArmy(a, reserves(5000, 0, 0));
    EXPECT_EQ(r.cavalrySupplied, 500);
    EXPECT_EQ(counts(r.army), (std::array<int, 6>{0, 1000, 1000, 1000, 1000, 1000}));
    EXPECT_TRUE(r.isFullySupplied);
}

// The figures match 1 − total ÷ 6000: 4500 gives 0.25 and 7200 gives −0.2, so an overfull army
// goes negative.
TEST(ArmySupplyServiceTest, LossRate) {
    const ArmySupplyService service;
    EXPECT_DOUBLE_EQ(service.calculateLossRate(army({1000, 1000, 1000, 1000, 1000, 1000}, kStandardTypes)), 0.0);
    EXPECT_DOUBLE_EQ(service.calculateLossRate(army({0, 0, 0, 0, 0, 0}, kStandardTypes)), 1.0);
    EXPECT_DOUBLE_EQ(service.calculateLossRate(army({1000, 1000, 1000, 1000, 500, 0}, kStandardTypes)), 0.25);
    EXPECT_DOUBLE_EQ(service.calculateLossRate(army({1200, 1200, 1200, 1200, 1200, 1200}, kStandardTypes)), -0.2);
}
