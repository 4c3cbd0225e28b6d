// Battle resolution: outcomes, losses, morale and city damage against tables computed by hand from the
// rules with the seeded draws, the report text, degenerate powers, and the casualty distribution.
#include <gtest/gtest.h>

#include "services/battle_system.hpp"
#include "support/army_fixture.hpp"
#include "support/test_log.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>

using namespace th;

namespace {

// Builds an officer from force, command and intelligence, with politics 50 and id 1 fixed.
Officer officer(int f, int c, int i, std::string name = "武将") {
    Officer o;
    o.id = 1;
    o.name = std::move(name);
    o.force = f;
    o.command = c;
    o.intelligence = i;
    o.politics = 50;
    return o;
}

// Morale defaults to 200. Types default to two cavalry, two archer and two spearman formations, in
// the order mainForce, vanguard, leftWing, rightWing, leftReserve, rightReserve.
Army army(std::array<int, 6> counts, int morale = 200,
          std::array<const char*, 6> types = {"cavalry", "cavalry", "archer", "archer", "spearman", "spearman"}) {
    Army a = test::armyWithFormations(counts, types);
    a.morale = morale;
    a.x = 11;
    a.y = 22;
    return a;
}

Army full(int morale = 200) { return army({1000, 1000, 1000, 1000, 1000, 1000}, morale); }

// Index 5 matches the cityIdx that cityState() sets.
City city(int type, int productionMax, std::string name = "许昌") {
    City c;
    c.idx = 5;
    c.nameSimp = std::move(name);
    c.cityType = type;
    c.productionMax = productionMax;
    return c;
}

// The officer ids and the troops together select the siege case: neither, troops only, officers
// only with no troops, or both.
CityState cityState(int troops, std::vector<int> officers, int disasterRate) {
    CityState s;
    s.cityIdx = 5;
    s.factionId = 2;
    s.troops = troops;
    s.officers = std::move(officers);
    s.disasterRate = disasterRate;
    return s;
}

// One hand-computed siege expectation. The seed fixes the draws so the casualty, morale and damage
// figures can be exact. defender is empty when the city fields no army of its own.
struct SiegeRow {
    const char* name;
    std::uint32_t seed;
    Army attacker;
    Officer attackerOfficer;
    City city;
    std::optional<Army> defender;
    CityState state;
    Officer defenderOfficer;
    bool attackerWon;
    ArmyCasualty attackerLoss;
    ArmyCasualty defenderLoss;
    int attackerMorale;
    int defenderMorale;
    std::array<int, 3> cityDamage;  // rise rate, disaster rate, productivity
};

// The field counterpart of SiegeRow: both sides always bring an army and no city damage is
// expected.
struct FieldRow {
    const char* name;
    std::uint32_t seed;
    Army attacker;
    Officer attackerOfficer;
    Army defender;
    Officer defenderOfficer;
    bool attackerWon;
    ArmyCasualty attackerLoss;
    ArmyCasualty defenderLoss;
    int attackerMorale;
    int defenderMorale;
};

// Requiring the newline right after the text anchors the match at a line end, so "  士气:200" does
// not match inside a longer number such as 2000.
bool hasLine(const std::string& log, const std::string& line) { return log.find(line + "\n") != std::string::npos; }

}  // namespace

TEST(BattleSystemTest, SiegeOutcomesMatchTheRules) {
    // Every row with no city troops expects no defender loss and 1 of each city damage, whoever
    // wins. Where no defender army is given, the troop loss is split 30/40/30 over the first three
    // casualty fields. For example, 1800 becomes 540/720/540.
    const SiegeRow rows[] = {
        {"undefended", 11, full(), officer(50, 50, 50), city(0, 1000), std::nullopt, cityState(0, {}, 100),
         officer(0, 0, 0), true, {10, 10, 10, 30}, {0, 0, 0, 0}, 0, -15, {1, 1, 1}},
        {"leaderless, attacker wins", 12, full(), officer(50, 50, 50), city(1, 2000), std::nullopt,
         cityState(3000, {}, 100), officer(30, 30, 30), true, {92, 92, 93, 277}, {810, 1080, 810, 2700}, 0, -24,
         {120, 73, 300}},
        {"leaderless, attacker loses", 13, army({100, 100, 0, 0, 100, 0}, 50), officer(10, 10, 10), city(2, 3000),
         std::nullopt, cityState(60000, {}, 150), officer(30, 30, 30), false, {180, 0, 90, 270},
         {891, 1188, 891, 2970}, -49, -1, {120, 80, 450}},
        {"commanded, attacker wins", 14, full(), officer(90, 90, 90), city(1, 2000),
         army({500, 500, 500, 500, 0, 0}, 120), cityState(1000, {7}, 80), officer(40, 40, 40), true,
         {100, 100, 100, 300}, {1000, 1000, 0, 2000}, -1, -82, {120, 80, 300}},
        {"commanded, attacker loses", 15, army({800, 800, 800, 800, 800, 800}, 80), officer(30, 30, 30),
         city(2, 3000), full(), cityState(5000, {7}, 100), officer(80, 70, 60), false, {1440, 1440, 1440, 4320},
         {173, 173, 173, 519}, -64, 0, {81, 40, 250}},
        {"commanded without a defender army", 16, full(), officer(60, 60, 60), city(4, 400), std::nullopt,
         cityState(2000, {7}, 200), officer(20, 20, 20), true, {100, 100, 100, 300}, {540, 720, 540, 1800}, 0, -24,
         {120, 80, 100}},
        {"militia, attacker wins", 17, full(), officer(80, 80, 80), city(1, 2000), std::nullopt,
         cityState(0, {7}, 100), officer(20, 20, 20), true, {104, 104, 103, 311}, {0, 0, 0, 0}, 0, -15, {1, 1, 1}},
        {"militia, attacker loses", 18, army({100, 0, 0, 0, 0, 0}, 30), officer(5, 5, 5), city(4, 400), std::nullopt,
         cityState(0, {7}, 200), officer(90, 90, 90), false, {50, 0, 0, 50}, {0, 0, 0, 0}, -42, -1, {1, 1, 1}},
    };
    for (const SiegeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh BattleSystem per row, seeded from the row, keeps each row's draws independent of
        // the rows before it.
        BattleSystem battle(row.seed);
        const BattleResult r = battle.executeSiegeBattle(row.attacker, row.attackerOfficer, row.city, row.defender,
                                                         row.state, row.defenderOfficer);
        EXPECT_EQ(r.attackerWon, row.attackerWon);
        EXPECT_EQ(r.attackerCasualty, row.attackerLoss);
        EXPECT_EQ(r.defenderCasualty, row.defenderLoss);
        EXPECT_EQ(r.attackerMoraleChange, row.attackerMorale);
        EXPECT_EQ(r.defenderMoraleChange, row.defenderMorale);
        EXPECT_EQ((std::array<int, 3>{r.riseRateDamage, r.disasterRateDamage, r.productivityDamage}), row.cityDamage);
    }
}

TEST(BattleSystemTest, FieldOutcomesMatchTheRules) {
    const FieldRow rows[] = {
        {"attacker wins", 21, full(), officer(80, 80, 80), army({900, 900, 900, 900, 900, 900}, 150),
         officer(40, 40, 40), true, {100, 100, 100, 300}, {837, 837, 837, 2511}, 0, -95},
        {"defender wins", 22, army({1000, 1000, 0, 0, 0, 0}, 60), officer(30, 40, 50), full(), officer(85, 85, 70),
         false, {1800, 0, 0, 1800}, {100, 100, 100, 300}, -54, 0},
        // Each side's casualty reads its own power ÷ the enemy's: the beaten attacker loses more the worse he is
        // beaten, the winning defender gets the winner's reduction (0.04 × r + 0.02) × √R.
        {"defender wins narrowly (R 0.81)", 8, full(), officer(60, 60, 60), full(), officer(70, 70, 70), false,
         {533, 533, 533, 1599}, {106, 106, 105, 317}, -118, -1},
        {"defender wins clearly (R 0.33)", 8, full(), officer(30, 30, 30), full(), officer(70, 70, 70), false,
         {884, 884, 885, 2653}, {100, 100, 100, 300}, -119, -1},
        {"equal powers go to the attacker", 23, full(150), officer(60, 60, 60), full(150), officer(60, 60, 60), true,
         {100, 100, 100, 300}, {495, 495, 494, 1484}, -1, -92},
        {"loser at low morale", 24, army({400, 400, 400, 400, 400, 400}, 20), officer(20, 20, 20), full(),
         officer(70, 70, 70), false, {720, 720, 720, 2160}, {100, 100, 100, 300}, -44, -1},
        {"chinese type labels", 25, army({1000, 1000, 1000, 1000, 1000, 1000}, 180, {"骑兵", "骑兵", "弓兵", "弓兵", "枪兵", "枪兵"}),
         officer(70, 60, 50), full(), officer(50, 50, 50), true, {102, 102, 103, 307}, {486, 486, 485, 1457}, 0,
         -117},
    };
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(row.name);
        BattleSystem battle(row.seed);
        const BattleResult r =
            battle.executeFieldBattle(row.attacker, row.attackerOfficer, row.defender, row.defenderOfficer);
        EXPECT_EQ(r.attackerWon, row.attackerWon);
        EXPECT_EQ(r.attackerCasualty, row.attackerLoss);
        EXPECT_EQ(r.defenderCasualty, row.defenderLoss);
        EXPECT_EQ(r.attackerMoraleChange, row.attackerMorale);
        EXPECT_EQ(r.defenderMoraleChange, row.defenderMorale);
        // A field battle touches no city, so the damage figures are expected to be zero.
        EXPECT_EQ(r.riseRateDamage + r.disasterRateDamage + r.productivityDamage, 0);
    }
}

TEST(BattleSystemTest, DefenderLossWithoutArmySplitsThirtyFortyThirty) {
    // Six city troops against an overwhelming army: the loss is capped at round(6 × 0.9) = 5, spread as 2/2/2.
    BattleSystem battle(1);
    // Passing nullptr gives the city no defender army, so with no officers only its six troops
    // defend.
    const BattleResult r = battle.executeSiegeBattle(full(), officer(90, 90, 90), city(0, 1000), nullptr,
                                                     cityState(6, {}, 100), officer(0, 0, 0));
    EXPECT_TRUE(r.attackerWon);
    EXPECT_EQ(r.defenderCasualty, (ArmyCasualty{2, 2, 2, 6}));
}

TEST(BattleSystemTest, SiegeReportLines) {
    BattleSystem battle(16);
    const Army attacker = full();
    // Seed and inputs match the "commanded without a defender army" siege row. The report
    // therefore shows that row's figures: losses 300 and 1800, morale 0 and −24, and city damage
    // 120/80/100.
    const BattleResult r = battle.executeSiegeBattle(attacker, officer(60, 60, 60, "关羽"), city(4, 400, "虎牢关"),
                                                     nullptr, cityState(2000, {7}, 200), officer(20, 20, 20, "守将"));
    const std::string& log = r.battleLog;
    // rfind starting at position 0 can only match at the start, so this checks the report's
    // opening lines as a prefix.
    EXPECT_EQ(log.rfind("=== 攻城战开始 ===\n攻方: 关羽 (统率:60 智力:60)\n攻方兵力: 总计 6000\n", 0), 0u) << log;
    EXPECT_TRUE(hasLine(log, "  主力:1000 前锋:1000"));
    EXPECT_TRUE(hasLine(log, "  士气:200"));
    EXPECT_TRUE(hasLine(log, "守方: 守将 (统率:20 智力:20)"));
    EXPECT_TRUE(hasLine(log, "城池: 虎牢关 (类型:4) 驻军:2000 武将:1"));
    EXPECT_TRUE(hasLine(log, "城池有武将指挥且有正规军驻守"));
    // The defender has an officer but no army, so the officer's share is 0 and only the 2000 city
    // troops count.
    EXPECT_TRUE(hasLine(log, "守方兵力: 武将部队0 + 城防兵2000 = 总计2000"));
    EXPECT_TRUE(hasLine(log, "守方士气: 无"));
    EXPECT_TRUE(hasLine(log, "城防加成: 1.42"));
    EXPECT_TRUE(hasLine(log, "战力比: 12.34"));
    EXPECT_TRUE(hasLine(log, "战斗结果: 攻方破城"));
    EXPECT_TRUE(hasLine(log, "攻方损失: 300人"));
    EXPECT_TRUE(hasLine(log, "守方损失: 1800人"));
    EXPECT_TRUE(hasLine(log, "攻方士气变化: 0"));
    EXPECT_TRUE(hasLine(log, "守方士气变化: -24"));
    EXPECT_TRUE(hasLine(log, "城池损失: 上升值-120, 防灾值-80, 生产力-100"));
    EXPECT_TRUE(log.ends_with("=== 攻城战结束 ===\n"));
}

TEST(BattleSystemTest, SiegeReportPerCase) {
    // Each case names one text the report must contain and, optionally, one it must not. Seed 1,
    // city type 2 and a 90/90/90 defender officer are shared by all cases.
    const struct {
        std::uint32_t seed;
        CityState state;
        Army attacker;
        Officer attackerOfficer;
        const char* expected;
        const char* absent;
    } cases[] = {
        {1, cityState(0, {}, 100), full(), officer(50, 50, 50), "城池无武将驻守且无驻军,轻松占领", "战斗结果: "},
        {1, cityState(0, {}, 100), full(), officer(50, 50, 50), "城池损失: 上升值-1, 防灾值-1, 生产力-1", "战力比: "},
        {1, cityState(60000, {}, 150), army({100, 0, 0, 0, 0, 0}), officer(10, 10, 10), "战斗结果: 守军顽强抵抗", nullptr},
        {1, cityState(60000, {}, 150), full(), officer(10, 10, 10), " (无武将指挥,战力仅5%)", nullptr},
        {1, cityState(60000, {7}, 150), army({100, 0, 0, 0, 0, 0}), officer(10, 10, 10), "战斗结果: 守方守城成功",
         "守方士气: 无"},
        {1, cityState(0, {7}, 200), army({100, 0, 0, 0, 0, 0}, 30), officer(5, 5, 5), "战斗结果: 武将成功守城", nullptr},
        {1, cityState(0, {7}, 200), army({100, 0, 0, 0, 0, 0}, 30), officer(5, 5, 5), " (武将+民兵临时抵抗)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        BattleSystem battle(c.seed);
        const Army defender = full(90);
        // The defender army is passed only when the city has both officers and troops, matching
        // the commanded case.
        const bool hasArmy = !c.state.officers.empty() && c.state.troops > 0;
        const BattleResult r = battle.executeSiegeBattle(c.attacker, c.attackerOfficer, city(2, 3000),
                                                         hasArmy ? &defender : nullptr, c.state, officer(90, 90, 90));
        EXPECT_NE(r.battleLog.find(c.expected), std::string::npos) << r.battleLog;
        if (c.absent) {
            EXPECT_EQ(r.battleLog.find(c.absent), std::string::npos) << r.battleLog;
        }
    }
}

TEST(BattleSystemTest, FieldReportLines) {
    // Same inputs as the "attacker wins" field row, so losses 300 and 2511 and morale −95 reappear
    // in the report.
    BattleSystem battle(21);
    const BattleResult r = battle.executeFieldBattle(full(), officer(80, 80, 80, "张飞"),
                                                     army({900, 900, 900, 900, 900, 900}, 150),
                                                     officer(40, 40, 40, "敌将"));
    const std::string& log = r.battleLog;
    EXPECT_EQ(log.rfind("=== 野战开始 ===\n攻方: 张飞 (统率:80 智力:80)\n攻方兵力: 总计 6000\n", 0), 0u) << log;
    // The defender's block is matched as one contiguous string, so the order and spacing of every
    // line are fixed. Powers print to one decimal and the ratio to two: 1019.8 ÷ 301.9 gives 3.38.
    EXPECT_NE(log.find("守方: 敌将 (统率:40 智力:40)\n守方兵力: 总计 5400\n  主力:900 前锋:900\n  左翼:900 右翼:900\n"
                       "  左后:900 右后:900\n  士气:150\n攻方总战力: 1019.8\n守方总战力: 301.9\n战力比: 3.38\n"
                       "战斗结果: 攻方胜利\n攻方损失: 300人\n守方损失: 2511人\n攻方士气变化: 0\n守方士气变化: -95\n"
                       "=== 野战结束 ===\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("城池损失"), std::string::npos);
}

TEST(BattleSystemTest, DefenderWithoutPowerNeverYieldsNaN) {
    const Army empty = army({0, 0, 0, 0, 0, 0});

    // An army without troops has no field power: the attacker wins against it, and nothing is lost by it.
    BattleSystem battle(3);
    BattleResult r = battle.executeFieldBattle(full(), officer(50, 50, 50), empty, officer(50, 50, 50));
    EXPECT_TRUE(r.attackerWon);
    EXPECT_EQ(r.defenderCasualty, (ArmyCasualty{}));
    // The winner's rate sits at its floor of 5 %.
    EXPECT_EQ(r.attackerCasualty, (ArmyCasualty{100, 100, 100, 300}));
    EXPECT_EQ(r.defenderMoraleChange, -115);

    // Neither side has power: the ratio is undefined and the defender holds.
    r = battle.executeFieldBattle(empty, officer(50, 50, 50), empty, officer(50, 50, 50));
    EXPECT_FALSE(r.attackerWon);
    EXPECT_EQ(r.attackerCasualty, (ArmyCasualty{}));
    EXPECT_EQ(r.defenderCasualty, (ArmyCasualty{}));
    EXPECT_EQ(r.attackerMoraleChange, -115);
    EXPECT_GE(r.defenderMoraleChange, -135);
    EXPECT_LE(r.defenderMoraleChange, 0);

    // A militia led by an officer without abilities has no power at all.
    const BattleResult s = battle.executeSiegeBattle(full(), officer(50, 50, 50), city(1, 2000), nullptr,
                                                     cityState(0, {7}, 100), officer(0, 0, 0));
    EXPECT_TRUE(s.attackerWon);
    EXPECT_GT(s.attackerCasualty.total, 0);
    EXPECT_LE(s.attackerCasualty.total, 480);  // at most 8 % of 6000
    EXPECT_EQ(s.defenderCasualty, (ArmyCasualty{}));

    // An attacker without troops, led by an officer without abilities, meets an ability-less
    // militia, and neither side loses anything.
    const BattleResult t = battle.executeSiegeBattle(empty, officer(0, 0, 0), city(1, 2000), nullptr,
                                                     cityState(0, {7}, 100), officer(0, 0, 0));
    EXPECT_EQ(t.attackerCasualty, (ArmyCasualty{}));
    EXPECT_EQ(t.defenderCasualty, (ArmyCasualty{}));
    EXPECT_GE(t.attackerMoraleChange, -135);
}

// One generator runs 200 battles in a row, with command stepping through 0 to 100 via i % 101. The
// attacker must win every battle, and its morale change must stay within −135 to 0.
TEST(BattleSystemTest, WinnersMoraleNeverRises) {
    BattleSystem battle(99);
    for (int i = 0; i < 200; ++i) {
        const int command = i % 101;
        const BattleResult r = battle.executeFieldBattle(full(), officer(90, command, 50), full(40), officer(10, 10, 10));
        ASSERT_TRUE(r.attackerWon);
        EXPECT_LE(r.attackerMoraleChange, 0);
        EXPECT_GE(r.attackerMoraleChange, -135);
    }
}

// Cavalry sums 100 + 200 = 300 and archer 300 + 400 = 700 across both languages. Spearman is 500
// alone because the 600 under "盾兵" is not counted.
TEST(BattleSystemTest, BattleTallyReadsEnglishAndChineseTexts) {
    const Army a = army({100, 200, 300, 400, 500, 600}, 200, {"骑兵", "cavalry", "弓兵", "archer", "枪兵", "盾兵"});
    EXPECT_EQ(BattleSystem::getTroopsByType(a), (TroopTally{300, 700, 500}));
}

TEST(DistributeArmyCasualtiesTest, SharesFollowFormationStrength) {
    // A type's loss is split over its formations by strength. 600/400 take 60/40 of 100, and
    // 333/333/334 take 3, 3 and the remaining 4 of 10. In the full army, 50, 70 and 90 halve per
    // type, and an empty formation takes nothing.
    const struct {
        const char* name;
        Army army;
        std::array<int, 3> losses;
        std::array<int, 6> expected;
    } cases[] = {
        {"two cavalry formations", army({600, 400, 1000, 1000, 1000, 1000}), {100, 0, 0}, {540, 360, 1000, 1000, 1000, 1000}},
        {"last takes the remainder", army({333, 333, 334, 0, 0, 0}, 200, {"cavalry", "cavalry", "cavalry", "archer", "spearman", "spearman"}),
         {10, 0, 0}, {330, 330, 330, 0, 0, 0}},
        {"every type", full(), {50, 70, 90}, {975, 975, 965, 965, 955, 955}},
        {"chinese labels", army({500, 500, 1000, 1000, 1000, 1000}, 200, {"骑兵", "骑兵", "弓兵", "弓兵", "枪兵", "枪兵"}),
         {100, 0, 0}, {450, 450, 1000, 1000, 1000, 1000}},
        {"empty formation skipped", army({0, 800, 1000, 1000, 1000, 1000}), {80, 0, 0}, {0, 720, 1000, 1000, 1000, 1000}},
        {"no loss", full(), {0, 0, 0}, {1000, 1000, 1000, 1000, 1000, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log first lets the mismatch check see only this case's messages.
        test::clearLog();
        const Army out = distributeArmyCasualties(c.army, c.losses[0], c.losses[1], c.losses[2], "武将");
        EXPECT_EQ((std::array<int, 6>{out.mainForce, out.vanguard, out.leftWing, out.rightWing, out.leftReserve,
                                      out.rightReserve}),
                  c.expected);
        EXPECT_EQ(out.mainForceType, c.army.mainForceType);
        EXPECT_EQ(out.morale, c.army.morale);
        EXPECT_EQ(out.x, c.army.x);
        EXPECT_FALSE(test::logContains("[损失不一致]"));
    }
}

// Cavalry holds 300 + 200 = 500 against a loss of 800, so both formations fall to 0 and the archer
// wing is untouched. The unmet 300 is logged as a warning with the expected, actual and difference
// figures.
TEST(DistributeArmyCasualtiesTest, LossBeyondTheFormationsIsLogged) {
    test::clearLog();
    const Army out = distributeArmyCasualties(army({300, 200, 1000, 1000, 1000, 1000}), 800, 0, 0, "武将");
    EXPECT_EQ(out.mainForce, 0);
    EXPECT_EQ(out.vanguard, 0);
    EXPECT_EQ(out.leftWing, 1000);
    EXPECT_TRUE(test::logContains("warning|[损失不一致] 预期:800 实际:500 (差异:300)"));
}
