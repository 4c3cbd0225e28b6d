// The power formulas: worked figures, morale and ability boundaries, city factors and escape chances.
#include <gtest/gtest.h>

#include "services/officer_evaluation_service.hpp"

using namespace th;

namespace {

// Checks OfficerEvaluationService's static power formulas against fixed figures and ratios.
// officer builds abilities from force, command, intelligence and politics, fullArmy fills all six
// formations, and cityOfType varies only the city type. Siege power takes the officer, an optional
// army, an attacker flag and options for the city, its troops and the disaster rate. Field power
// and the estimates take fewer inputs. Most checks divide out a known factor, so the steps and
// bonuses are tested apart from the base formula.
Officer officer(int f, int c, int i, int p = 50) {
    Officer o;
    o.id = 1;
    o.name = "测试";
    o.force = f;
    o.command = c;
    o.intelligence = i;
    o.politics = p;
    return o;
}

/// Six formations of 1000: two cavalry, two archer, two spearman.
Army fullArmy(int morale = 200) {
    Army a;
    // Six formations of 1000 give 6000 troops; morale 200 is where both morale steps give their
    // full multiplier.
    a.mainForce = a.vanguard = a.leftWing = a.rightWing = a.leftReserve = a.rightReserve = 1000;
    a.morale = morale;
    return a;
}

City cityOfType(int type) {
    City c;
    c.idx = 1;
    c.nameSimp = "城";
    c.cityType = type;
    return c;
}

}  // namespace

TEST(OfficerEvaluationServiceTest, ReproducesWorkedFigures) {
    const Officer mid = officer(50, 50, 50);
    const Army army = fullArmy();
    // Full army, attacking: with city and disaster rate left out, the figure depends only on
    // abilities, army and morale.
    EXPECT_NEAR(OfficerEvaluationService::calculateActualSiegePower(mid, &army, true), 2577.78, 0.005);
    EXPECT_NEAR(OfficerEvaluationService::estimateSiegePower(mid), 1346.06, 0.005);
    EXPECT_NEAR(OfficerEvaluationService::estimateFieldPower(mid), 502.68, 0.005);
    // At morale 200 the field estimate and the actual field power with a full army give the same
    // 502.68.
    EXPECT_NEAR(OfficerEvaluationService::calculateActualFieldPower(mid, army), 502.68, 0.005);

    const City medium = cityOfType(1);
    EXPECT_NEAR(OfficerEvaluationService::calculateActualSiegePower(
                    officer(80, 70, 60), &army, false, {.city = &medium, .cityTroops = 2000, .disasterRate = 100}),
                6778.36, 0.005);

    const City small = cityOfType(0);
    // A defender with no army still has power from the city's 3000 troops.
    EXPECT_NEAR(OfficerEvaluationService::calculateActualSiegePower(
                    officer(10, 10, 10), nullptr, false, {.city = &small, .cityTroops = 3000, .disasterRate = 200}),
                155.13, 0.005);
}

TEST(OfficerEvaluationServiceTest, NoTroopsGiveNoPower) {
    const Officer o = officer(90, 90, 90);
    // No army and no city troops give exactly zero, even with high abilities.
    EXPECT_EQ(OfficerEvaluationService::calculateActualSiegePower(o, nullptr, false), 0.0);
    Army empty = fullArmy();
    empty.mainForce = empty.vanguard = empty.leftWing = empty.rightWing = empty.leftReserve = empty.rightReserve = 0;
    EXPECT_EQ(OfficerEvaluationService::calculateActualFieldPower(o, empty), 0.0);
}

TEST(OfficerEvaluationServiceTest, SiegeMoraleSteps) {
    const Officer o = officer(50, 50, 50);
    // Power divided by the unreduced morale factor must equal the step's multiplier times one constant.
    const Army at100 = fullArmy(100);
    // Morale 100 is the lowest morale with multiplier 1.0, so dividing out its continuous factor
    // leaves the base constant.
    const double base = OfficerEvaluationService::calculateActualSiegePower(o, &at100, true) / (100 / 333.3 + 0.4);
    const struct {
        int morale;
        double multiplier;
    } cases[] = {{0, 0.5}, {59, 0.5}, {60, 0.75}, {99, 0.75}, {100, 1.0}, {200, 1.0}};
    for (const auto& c : cases) {
        const Army army = fullArmy(c.morale);
        const double power = OfficerEvaluationService::calculateActualSiegePower(o, &army, true);
        EXPECT_NEAR(power / (c.morale / 333.3 + 0.4), base * c.multiplier, 1e-9) << "morale " << c.morale;
    }
}

TEST(OfficerEvaluationServiceTest, FieldMoraleSteps) {
    const Officer o = officer(50, 50, 50);
    const Army at80 = fullArmy(80);
    const double base = OfficerEvaluationService::calculateActualFieldPower(o, at80) / (80 / 200.0 * 0.8 + 0.5);
    const struct {
        int morale;
        double multiplier;
    } cases[] = {{29, 0.5}, {30, 0.7}, {49, 0.7}, {50, 0.85}, {79, 0.85}, {80, 1.0}, {200, 1.0}};
    for (const auto& c : cases) {
        const double power = OfficerEvaluationService::calculateActualFieldPower(o, fullArmy(c.morale));
        EXPECT_NEAR(power / (c.morale / 200.0 * 0.8 + 0.5), base * c.multiplier, 1e-9) << "morale " << c.morale;
    }
    // Full morale is not capped in the field: 1.3 against 1.0 at morale 125.
    EXPECT_NEAR(OfficerEvaluationService::calculateActualFieldPower(o, fullArmy(200)) /
                    OfficerEvaluationService::calculateActualFieldPower(o, fullArmy(125)),
                1.3, 1e-12);
}

TEST(OfficerEvaluationServiceTest, HighIntelligenceBonusOnlyInSieges) {
    const Army army = fullArmy();
    const struct {
        int intelligence;
        double estimate;
        double siege;
        double field;
    } cases[] = {{98, 2562.7323, 4907.7955, 854.1733},
                 {99, 2719.9778, 5208.9307, 862.1823},
                 {100, 2749.1751, 5264.8453, 870.2156}};
    for (const auto& c : cases) {
        const Officer o = officer(50, 50, c.intelligence);
        EXPECT_NEAR(OfficerEvaluationService::estimateSiegePower(o), c.estimate, 1e-3) << c.intelligence;
        EXPECT_NEAR(OfficerEvaluationService::calculateActualSiegePower(o, &army, true), c.siege, 1e-3)
            << c.intelligence;
        EXPECT_NEAR(OfficerEvaluationService::calculateActualFieldPower(o, army), c.field, 1e-3) << c.intelligence;
    }
}

TEST(OfficerEvaluationServiceTest, DiversityCountsTypesWithTroops) {
    Army oneType = fullArmy();
    // With main force and vanguard also cavalry, all six formations are one type.
    oneType.leftWingType = oneType.rightWingType = oneType.leftReserveType = oneType.rightReserveType = "cavalry";
    EXPECT_EQ(OfficerEvaluationService::calculateTroopDiversityBonus(oneType), 1.0);

    Army emptyOthers = fullArmy();
    emptyOthers.leftWing = emptyOthers.rightWing = emptyOthers.leftReserve = emptyOthers.rightReserve = 0;
    // Only main force and vanguard still have troops, and both are one type, so the bonus stays
    // 1.0.
    EXPECT_EQ(OfficerEvaluationService::calculateTroopDiversityBonus(emptyOthers), 1.0);

    Army twoTypes = fullArmy();
    twoTypes.leftReserve = twoTypes.rightReserve = 0;
    EXPECT_EQ(OfficerEvaluationService::calculateTroopDiversityBonus(twoTypes), 1.1);
    // Each extra type with troops adds 0.1: two types give 1.1, three give 1.2.
    EXPECT_EQ(OfficerEvaluationService::calculateTroopDiversityBonus(fullArmy()), 1.2);

    // The power formulas know only the English texts.
    Army chinese = fullArmy();
    chinese.leftReserveType = chinese.rightReserveType = "枪兵";
    EXPECT_EQ(OfficerEvaluationService::calculateTroopDiversityBonus(chinese), 1.1);
    // The reserves' type text is not recognised, so their 2000 fall in no bucket and the tally
    // shows 2000, 2000 and 0.
    EXPECT_EQ(OfficerEvaluationService::getTroopsByType(chinese), (TroopTally{2000, 2000, 0}));
}

TEST(OfficerEvaluationServiceTest, CityDefenseBonusTable) {
    const struct {
        int type;
        int disasterRate;
        double bonus;
    } cases[] = {{0, 100, 1.1},         {1, 100, 1.2},         {2, 100, 1.3},        {3, 100, 1.0},
                 {4, 100, 1.35},        {7, 100, 1.1},         {-1, 100, 1.1},       {1, 0, 1.2 * 0.95},
                 {1, -20, 1.2 * 0.95},  {1, 200, 1.2 * 1.05},  {1, 350, 1.2 * 1.05}, {4, 50, 1.35 * 0.975}};
    // The type sets the base bonus, and unknown types fall back to type 0's 1.1. The rate then
    // scales it from 0.95 at 0 up to 1.05 at 200, clamped outside that range, so a rate of 50
    // gives 0.975.
    for (const auto& c : cases) {
        EXPECT_NEAR(OfficerEvaluationService::getCityDefenseBonus(cityOfType(c.type), c.disasterRate), c.bonus, 1e-12)
            << "type " << c.type << " rate " << c.disasterRate;
    }
}

TEST(OfficerEvaluationServiceTest, AttackerIgnoresCityAndDisasterRate) {
    const Officer o = officer(60, 70, 80);
    const Army army = fullArmy(150);
    const City pass = cityOfType(4);
    const double bare = OfficerEvaluationService::calculateActualSiegePower(o, &army, true);
    // As attacker, the city and the rate are ignored, so the result matches the bare call exactly.
    EXPECT_EQ(OfficerEvaluationService::calculateActualSiegePower(o, &army, true, {.city = &pass, .disasterRate = 0}),
              bare);
    // A defender estimated without a city gets the factor 1.5.
    EXPECT_NEAR(OfficerEvaluationService::calculateActualSiegePower(o, &army, false), bare * 1.5, 1e-9);
}

TEST(OfficerEvaluationServiceTest, EscapeRateSteps) {
    const struct {
        int f, c, i, p;
        double rate;
    } cases[] = {{90, 90, 90, 90, 1.0},  {100, 99, 76, 75, 0.9}, {80, 80, 80, 80, 0.9}, {70, 70, 70, 70, 0.8},
                 {60, 60, 60, 60, 0.6},  {50, 50, 50, 50, 0.5},  {59, 60, 60, 60, 0.5}, {49, 50, 50, 50, 0.4},
                 {0, 0, 0, 0, 0.4}};
    for (const auto& c : cases) {
        // Each case matches steps on the mean of the four abilities: 87.5 gives 0.9, 59.75 gives
        // 0.5 and 49.75 gives 0.4.
        EXPECT_EQ(OfficerEvaluationService::calculateEscapeRate(officer(c.f, c.c, c.i, c.p)), c.rate)
            << c.f << "/" << c.c << "/" << c.i << "/" << c.p;
    }
    // With the second argument true, the rate is 1.0 even with every ability at zero.
    EXPECT_EQ(OfficerEvaluationService::calculateEscapeRate(officer(0, 0, 0, 0), true), 1.0);
}
