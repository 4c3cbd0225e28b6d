/*
 * Turns an officer's abilities, his army and a city into one real number for siege or field
 * battles, plus a stepped chance of escaping capture. The actual powers use the army's troop
 * total, morale and troop diversity. The estimates put the officer at the head of a fixed
 * 6000-troop army with fixed morale and diversity factors. Each power formula computes two
 * candidates, one led by force and one by command and intelligence, and keeps the larger. Every
 * function is static and reads only its arguments.
 */
#include "services/officer_evaluation_service.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace th {

namespace {

// Both estimates take the square root of this, as the actual powers do with the real troop total.
constexpr double kStandardArmyTroops = 6000.0;

// Non-positive inputs give 0 without calling std::pow, which yields NaN for a negative base with
// this exponent; 1.0 gives 1.0.
double pow13(double x) { return x <= 0 ? 0.0 : std::pow(x, 1.3); }

// Type texts other than the three are dropped, so a tally need not hold every troop of the army.
void addTroops(TroopTally& tally, std::string_view type, int troops) {
    if (type == troop_type::cavalry) {
        tally.cavalry += troops;
    } else if (type == troop_type::archer) {
        tally.archer += troops;
    } else if (type == troop_type::spearman) {
        tally.spearman += troops;
    }
}

// Command 100 gives 5 × 1 + 1 = 6.0 and command 0 gives 1.0; the intelligence term below peaks at
// 5.5.
double commandTerm(const Officer& o) { return 5.0 * pow13(o.command / 100.0) + 1.0; }
double intelligenceTerm(const Officer& o) { return 4.5 * pow13(o.intelligence / 100.0) + 1.0; }
// Only intelligence of 99 or more raises the result, by 5%.
double wiseBonus(const Officer& o) { return o.intelligence >= 99 ? 1.05 : 1.0; }

// Morale 100 gives about 0.70; morale 50 gives (0.15 + 0.4) × 0.5 ≈ 0.275. The 1.2 cap only binds
// from about morale 267.
double siegeMoraleFactor(int morale) {
    double m = morale / 333.3 + 0.4;
    if (morale < 60) {
        m *= 0.5;
    } else if (morale < 100) {
        m *= 0.75;
    }
    return std::min(m, 1.2);
}

// Uncapped: morale 200 gives 1.3, morale 100 gives 0.9, morale 70 gives 0.78 × 0.85 ≈ 0.66.
double fieldMoraleFactor(int morale) {
    double e = morale / 200.0 * 0.8 + 0.5;
    if (morale < 30) {
        e *= 0.5;
    } else if (morale < 50) {
        e *= 0.7;
    } else if (morale < 80) {
        e *= 0.85;
    }
    return e;
}

/// The larger of the two field terms for T troops at morale factor e, before the diversity bonus.
double fieldCore(const Officer& o, double sqrtT, double e) {
    const double f = o.force / 100.0;
    // With force, command and intelligence all 100 and e = 1, a = 8 × 1.5 × 1.125 × √T = 13.5√T.
    const double a = (7.0 * f * f + 1.0) * sqrtT * (o.command / 200.0 + 1.0) * (o.intelligence / 800.0 + 1.0) * e;
    // Here b ≈ 10.2√T for the same officer; b ignores force, so a low-force officer can still
    // score through command and intelligence.
    const double b = sqrtT * (pow13(o.command / 50.0) + pow13(o.intelligence / 50.0)) * 2.08 * e;
    return std::max(a, b);
}

}  // namespace

// Slots with the same type add up into one count.
TroopTally OfficerEvaluationService::getTroopsByType(const Army& army) {
    TroopTally t;
    addTroops(t, army.mainForceType, army.mainForce);
    addTroops(t, army.vanguardType, army.vanguard);
    addTroops(t, army.leftWingType, army.leftWing);
    addTroops(t, army.rightWingType, army.rightWing);
    addTroops(t, army.leftReserveType, army.leftReserve);
    addTroops(t, army.rightReserveType, army.rightReserve);
    return t;
}

double OfficerEvaluationService::calculateTroopDiversityBonus(const Army& army) {
    const TroopTally t = getTroopsByType(army);
    // Counts types that hold at least one troop; zero or negative counts do not count.
    const int kinds = (t.cavalry > 0) + (t.archer > 0) + (t.spearman > 0);
    if (kinds == 3) return 1.2;
    if (kinds == 2) return 1.1;
    return 1.0;
}

double OfficerEvaluationService::calculateDisasterDefenseFactor(int disasterRate) {
    // A rate of 100 gives exactly 1.0; negative rates act as 0 and rates above 200 as 200.
    const int rate = std::clamp(disasterRate, 0, 200);
    return 0.95 + 0.1 * (rate / 200.0);
}

double OfficerEvaluationService::getCityDefenseBonus(const City& city, int disasterRate) {
    double factor = 1.1;
    // City type 2 at disaster rate 200 gives 1.3 × 1.05 = 1.365; unknown types take 1.1, like type
    // 0.
    switch (city.cityType) {
        case 0: factor = 1.1; break;
        case 1: factor = 1.2; break;
        case 2: factor = 1.3; break;
        case 3: factor = 1.0; break;
        case 4: factor = 1.35; break;
        default: factor = 1.1; break;
    }
    return factor * calculateDisasterDefenseFactor(disasterRate);
}

double OfficerEvaluationService::calculateActualSiegePower(const Officer& officer, const Army* army, bool isAttacker,
                                                           const SiegeDefence& defence) {
    // City troops are widened to 64 bits before the army's troops are added; with no army only the
    // garrison counts.
    const std::int64_t troops = static_cast<std::int64_t>(defence.cityTroops) + (army ? army->totalTroops() : 0);
    const double sqrtT = std::sqrt(static_cast<double>(troops));
    const double c = commandTerm(officer);
    const double i = intelligenceTerm(officer);
    // No army means fixed morale 0.8 and no diversity bonus.
    const double m = army ? siegeMoraleFactor(army->morale) : 0.8;
    double k = defence.city ? getCityDefenseBonus(*defence.city, defence.disasterRate) : 1.5;
    // An attacker always gets k = 1.0, whatever city the defence names.
    if (isAttacker) k = 1.0;
    const double d = army ? calculateTroopDiversityBonus(*army) : 1.0;
    const double f = officer.force / 100.0;
    const double a = sqrtT * c * i * (std::sqrt(officer.force / 10.0) + 1.0) * m * k * d;
    const double b = sqrtT * (5.5 * f * f + 1.0) * c * m * k * d;
    return std::max(a, b) * wiseBonus(officer);
}

double OfficerEvaluationService::calculateActualFieldPower(const Officer& officer, const Army& army) {
    const double sqrtT = std::sqrt(static_cast<double>(army.totalTroops()));
    return fieldCore(officer, sqrtT, fieldMoraleFactor(army.morale)) * calculateTroopDiversityBonus(army);
}

double OfficerEvaluationService::estimateSiegePower(const Officer& officer) {
    // The 1.2 × 1.2 factors used below are the highest siege morale factor and the three-type
    // bonus; k is 1.0, as for an attacker.
    const double sqrtT = std::sqrt(kStandardArmyTroops);
    const double c = commandTerm(officer);
    const double i = intelligenceTerm(officer);
    const double f = officer.force / 100.0;
    // Unlike the actual power, the force term divides by 300 here.
    const double a = sqrtT * c * i * (std::sqrt(officer.force / 300.0) + 1.0) * 1.2 * 1.2;
    const double b = sqrtT * (5.5 * f * f + 1.0) * c * 1.2 * 1.2;
    return std::max(a, b) * wiseBonus(officer);
}

double OfficerEvaluationService::estimateFieldPower(const Officer& officer) {
    // Morale factor 1.3 is what fieldMoraleFactor gives at morale 200, and 1.2 is the three-type
    // bonus.
    return fieldCore(officer, std::sqrt(kStandardArmyTroops), 1.3) * 1.2;
}

double OfficerEvaluationService::calculateEscapeRate(const Officer& officer, bool isLord) {
    if (isLord) return 1.0;
    // In tenths, so that the step boundaries are exact (abilities of 90 make exactly 90).
    const int s10 = 3 * officer.force + 3 * officer.command + 2 * officer.intelligence + 2 * officer.politics;
    // Force 80, command 70, intelligence 60 and politics 50 give 240 + 210 + 120 + 100 = 670,
    // which lands on 0.6.
    if (s10 >= 900) return 1.0;
    if (s10 >= 800) return 0.9;
    if (s10 >= 700) return 0.8;
    if (s10 >= 600) return 0.6;
    if (s10 >= 500) return 0.5;
    return 0.4;
}

}  // namespace th
