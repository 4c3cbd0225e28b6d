/*
 * Resolves field battles and city sieges between officer-led armies into a BattleResult holding
 * casualties, morale changes, city damage and a text report. It also spreads a side's per-type
 * losses back over its formations. A siege is first sized, then classified into one of four cases,
 * then weighed; casualties follow from the power ratio. Random draws come from m_random in a fixed
 * order, so the same generator state reproduces a battle. Rates are clamped to per-case ranges,
 * and losses to the troops actually present.
 */
#include "services/battle_system.hpp"

#include "utils/app_logger.hpp"
#include "utils/num.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace th {

namespace {

using std::int64_t;

constexpr std::string_view kCavalryZh = "骑兵";
constexpr std::string_view kArcherZh = "弓兵";
constexpr std::string_view kSpearmanZh = "枪兵";

enum class BattleType { cavalry, archer, spearman, none };

// The troop_type text and the label constant of the same kind map to one battle type; any other
// text is none and is left out of every tally and distribution.
BattleType battleType(std::string_view text) {
    if (text == troop_type::cavalry || text == kCavalryZh) return BattleType::cavalry;
    if (text == troop_type::archer || text == kArcherZh) return BattleType::archer;
    if (text == troop_type::spearman || text == kSpearmanZh) return BattleType::spearman;
    return BattleType::none;
}

/// One formation as the casualty distribution sees it.
struct FormationRef {
    std::string_view key;
    int troops;
    std::string_view type;
};

std::array<FormationRef, 6> formationsOf(const Army& a) {
    return {{{"mainForce", a.mainForce, a.mainForceType},
             {"vanguard", a.vanguard, a.vanguardType},
             {"leftWing", a.leftWing, a.leftWingType},
             {"rightWing", a.rightWing, a.rightWingType},
             {"leftReserve", a.leftReserve, a.leftReserveType},
             {"rightReserve", a.rightReserve, a.rightReserveType}}};
}

int64_t roundWide(double v) { return roundToInt<int64_t>(v); }

int toCount(int64_t v) { return clampToInt<int>(v); }

/// Attacker power over defender power. A defender without power faces an infinite ratio; when neither side
/// has power the ratio is undefined (NaN), which every comparison below treats as the attacker losing.
double powerRatio(double attacker, double defender) {
    // Example: 1200 against 800 gives 1.5; 500 against 0 gives infinity; 0 against 0 gives NaN.
    if (defender > 0) return attacker / defender;
    if (attacker > 0) return std::numeric_limits<double>::infinity();
    return std::numeric_limits<double>::quiet_NaN();
}

/// Spreads a total loss over a battle tally whose sum is above 0.
ArmyCasualty spreadLoss(int64_t loss, const TroopTally& t) {
    const double sum = static_cast<double>(t.total());
    // Products are formed in 64 bits before dividing. Example: a loss of 300 over 1000 cavalry,
    // 500 archers and 1500 spearmen gives 100 cavalry, 50 archers and the remaining 150 spearmen.
    // Each type is capped at its own troops, so the total can come out below the loss.
    const int64_t cav = roundWide(static_cast<double>(loss * t.cavalry) / sum);
    const int64_t arc = roundWide(static_cast<double>(loss * t.archer) / sum);
    ArmyCasualty c;
    c.cavalry = toCount(std::clamp<int64_t>(cav, 0, t.cavalry));
    c.archer = toCount(std::clamp<int64_t>(arc, 0, t.archer));
    c.spearman = toCount(std::clamp<int64_t>(loss - cav - arc, 0, t.spearman));
    c.total = c.cavalry + c.archer + c.spearman;
    return c;
}

/// Share of its troops a side lost, as the morale change reads it; 0 for a side that had none.
double moraleLossShare(int lost, int64_t troops) { return troops < 1 ? 0.0 : lost / static_cast<double>(troops); }

std::string num(int64_t v) { return std::to_string(v); }

// A plus sign is added only for 1 or more, so 0 prints as 0.
std::string signedChange(int change) { return (change >= 1 ? "+" : "") + std::to_string(change); }

void appendLine(std::string& out, const std::string& line) {
    out += line;
    out += '\n';
}

void appendOfficer(std::string& out, std::string_view side, const Officer& o) {
    appendLine(out, std::string(side) + ": " + o.name + " (统率:" + num(o.command) + " 智力:" + num(o.intelligence) +
                        ")");
}

void appendFormations(std::string& out, const Army& a) {
    appendLine(out, "  主力:" + num(a.mainForce) + " 前锋:" + num(a.vanguard));
    appendLine(out, "  左翼:" + num(a.leftWing) + " 右翼:" + num(a.rightWing));
    appendLine(out, "  左后:" + num(a.leftReserve) + " 右后:" + num(a.rightReserve));
    appendLine(out, "  士气:" + num(a.morale));
}

/// One side's officer, troop total and formations.
void appendSide(std::string& out, std::string_view side, const Officer& o, int64_t troops, const Army& a) {
    appendOfficer(out, side, o);
    appendLine(out, std::string(side) + "兵力: 总计 " + num(troops));
    appendFormations(out, a);
}

void appendOutcomeTail(std::string& out, const BattleResult& r) {
    appendLine(out, "攻方损失: " + num(r.attackerCasualty.total) + "人");
    appendLine(out, "守方损失: " + num(r.defenderCasualty.total) + "人");
    appendLine(out, "攻方士气变化: " + signedChange(r.attackerMoraleChange));
    appendLine(out, "守方士气变化: " + signedChange(r.defenderMoraleChange));
}

}  // namespace

// Sums the troops of the six formations by battle type; formations of an unknown type add nothing,
// so the tally total can be below totalTroops.
TroopTally BattleSystem::getTroopsByType(const Army& army) {
    TroopTally t;
    for (const FormationRef& f : formationsOf(army)) {
        switch (battleType(f.type)) {
            case BattleType::cavalry: t.cavalry += f.troops; break;
            case BattleType::archer: t.archer += f.troops; break;
            case BattleType::spearman: t.spearman += f.troops; break;
            case BattleType::none: break;
        }
    }
    return t;
}

BattleResult BattleSystem::executeSiegeBattle(const Army& attackerArmy, const Officer& attackerOfficer,
                                              const City& city, const Army* defenderArmy, const CityState& cityState,
                                              const Officer& defenderOfficer) {
    // Sizes both sides first; the case and every later step read these totals rather than the
    // armies.
    const SiegeForces forces = siegeForces(attackerArmy, defenderArmy, cityState);
    const SiegeCase siegeCase = classifySiege(forces);
    // An undefended city is not weighed; its powers keep SiegePowers' default values.
    const SiegePowers powers = siegeCase == SiegeCase::undefended
                                   ? SiegePowers{}
                                   : weighSiege(siegeCase, attackerArmy, attackerOfficer, city, defenderArmy,
                                                cityState, defenderOfficer);

    // The draws from the generator happen in this order: attacker's loss, city's loss, the two morale
    // changes, then the three kinds of city damage.
    BattleResult result;
    result.attackerWon = powers.attackerWon;
    // The attacker's casualty is drawn in every case, undefended included; the defender's casualty
    // stays zero for an undefended city.
    result.attackerCasualty = calculateSiegeCasualty(attackerArmy, city, attackerOfficer, forces.defenderTroops,
                                                     cityState.disasterRate, powers.ratio, siegeCase,
                                                     powers.attackerWon);
    if (siegeCase != SiegeCase::undefended)
        result.defenderCasualty = defenderSiegeCasualty(forces, defenderArmy, powers);

    // Loss shares are measured against the troops at the start of the battle; a side that had none
    // gets 0.
    const double attackerLossShare = moraleLossShare(result.attackerCasualty.total, forces.attackerTroops);
    result.attackerMoraleChange =
        calculateBattleMoraleChange(&attackerArmy, attackerOfficer, true, powers.attackerWon, attackerLossShare);
    const double defenderLossShare = moraleLossShare(result.defenderCasualty.total, forces.defenderTroops);
    // defenderArmy may be null here; a losing side without an army is then treated as having
    // morale 0.
    result.defenderMoraleChange =
        calculateBattleMoraleChange(defenderArmy, defenderOfficer, true, !powers.attackerWon, defenderLossShare);

    // Reads the defender's casualty total, which is 0 for an undefended city, so that damage comes
    // only from each item's floor of 1.
    const CityDamage damage = calculateCityDamage(powers.attackerWon, city, result.defenderCasualty.total,
                                                  forces.defenderTroops, forces.hasOfficers);
    result.riseRateDamage = damage.riseRate;
    result.disasterRateDamage = damage.disasterRate;
    result.productivityDamage = damage.productivity;

    result.battleLog = siegeReport(attackerArmy, attackerOfficer, city, defenderArmy, cityState, defenderOfficer,
                                   forces, siegeCase, powers, result);
    return result;
}

BattleSystem::SiegeForces BattleSystem::siegeForces(const Army& attackerArmy, const Army* defenderArmy,
                                                    const CityState& cityState) {
    SiegeForces forces;
    forces.attackerTroops = attackerArmy.totalTroops();
    forces.garrisonArmyTroops = defenderArmy ? defenderArmy->totalTroops() : 0;
    forces.cityTroops = cityState.troops;
    // City troops and the garrison army's troops are pooled into one defending total.
    forces.defenderTroops = forces.cityTroops + forces.garrisonArmyTroops;
    forces.hasOfficers = !cityState.officers.empty();
    return forces;
}

BattleSystem::SiegeCase BattleSystem::classifySiege(const SiegeForces& forces) {
    // Fewer than one defending troop counts as none, so that a city without officers always falls in one of
    // the two leaderless cases.
    if (!forces.hasOfficers) return forces.defenderTroops < 1 ? SiegeCase::undefended : SiegeCase::leaderless;
    return forces.defenderTroops != 0 ? SiegeCase::commanded : SiegeCase::militia;
}

BattleSystem::SiegePowers BattleSystem::weighSiege(SiegeCase siegeCase, const Army& attackerArmy,
                                                   const Officer& attackerOfficer, const City& city,
                                                   const Army* defenderArmy, const CityState& cityState,
                                                   const Officer& defenderOfficer) {
    SiegePowers p;
    p.attackerPower = OfficerEvaluationService::calculateActualSiegePower(attackerOfficer, &attackerArmy, true);
    // The share of the attacker's power that must match the defence: the harder the defence is to read,
    // the less of it the attacker needs.
    double attackerWeight = 1.0;
    switch (siegeCase) {
        case SiegeCase::leaderless:
            // The leaderless defence is 5% of the defending officer's siege power, computed
            // without an army from the city and its troops.
            p.defenderPower = 0.05 * OfficerEvaluationService::calculateActualSiegePower(
                                         defenderOfficer, nullptr, false,
                                         {.city = &city, .cityTroops = cityState.troops});
            attackerWeight = 0.9;
            break;
        case SiegeCase::commanded:
            p.defenderPower = OfficerEvaluationService::calculateActualSiegePower(
                defenderOfficer, defenderArmy, false,
                {.city = &city, .cityTroops = cityState.troops, .disasterRate = cityState.disasterRate});
            // The city bonus is kept only for the report; the defender's power above already
            // includes it.
            p.cityBonus = OfficerEvaluationService::getCityDefenseBonus(city, cityState.disasterRate);
            attackerWeight = 0.82;
            break;
        case SiegeCase::militia:
            p.defenderPower = militiaDefencePower(defenderOfficer, city, cityState.disasterRate);
            attackerWeight = 0.93;
            break;
        case SiegeCase::undefended: break;
    }
    // Example: an attacker at 1000 against a commanded defence of 820 wins, because 1000 × 0.82 =
    // 820 ≥ 820; against 821 the city holds.
    p.attackerWon = p.attackerPower * attackerWeight >= p.defenderPower;  // false when either side is NaN
    // The ratio uses the unweighted powers, so casualties see the raw balance.
    p.ratio = powerRatio(p.attackerPower, p.defenderPower);
    return p;
}

double BattleSystem::militiaDefencePower(const Officer& officer, const City& city, int disasterRate) {
    const double abilities = static_cast<double>(officer.command + officer.intelligence + officer.force);
    // Example: command 60, intelligence 50 and force 34 sum to 144, whose root is 12, giving 3600
    // times the city defence bonus.
    return std::sqrt(abilities) * 300.0 * OfficerEvaluationService::getCityDefenseBonus(city, disasterRate);
}

ArmyCasualty BattleSystem::defenderSiegeCasualty(const SiegeForces& forces, const Army* defenderArmy,
                                                 const SiegePowers& powers) {
    // Defence over attack when the city falls, attack over defence when it holds.
    const double powerBalance = powers.attackerWon ? 1.0 / powers.ratio : powers.ratio;
    const int64_t loss = calculateCityTroopsCasualty(forces.attackerTroops, !powers.attackerWon,
                                                     forces.defenderTroops, powerBalance);
    const TroopTally tally = defenderArmy ? getTroopsByType(*defenderArmy) : TroopTally{};
    // The garrison army's type mix is used only when it has typed troops, because spreadLoss needs
    // a positive sum.
    if (defenderArmy && forces.garrisonArmyTroops >= 1 && tally.total() >= 1) return spreadLoss(loss, tally);
    // City troops have no types of their own: the loss is split 30/40/30, spearmen as many as cavalry.
    ArmyCasualty c;
    // Example: a loss of 101 gives 30 cavalry, 40 archers and 30 spearmen, 100 in all, so rounding
    // can make the total differ from the loss.
    c.cavalry = toCount(roundWide(0.3 * static_cast<double>(loss)));
    c.archer = toCount(roundWide(0.4 * static_cast<double>(loss)));
    c.spearman = c.cavalry;
    c.total = toCount(static_cast<int64_t>(c.cavalry) + c.archer + c.spearman);
    return c;
}

std::string BattleSystem::siegeReport(const Army& attackerArmy, const Officer& attackerOfficer, const City& city,
                                      const Army* defenderArmy, const CityState& cityState,
                                      const Officer& defenderOfficer, const SiegeForces& forces, SiegeCase siegeCase,
                                      const SiegePowers& powers, const BattleResult& result) {
    std::string log;
    // Lines are written in a fixed order; the power details are omitted for an undefended city,
    // but the casualty tail and city damage always appear.
    appendLine(log, "=== 攻城战开始 ===");
    appendSide(log, "攻方", attackerOfficer, forces.attackerTroops, attackerArmy);
    appendOfficer(log, "守方", defenderOfficer);
    appendLine(log, "城池: " + city.nameSimp + " (类型:" + num(city.cityType) + ") 驻军:" + num(forces.cityTroops) +
                        " 武将:" + num(static_cast<int64_t>(cityState.officers.size())));
    switch (siegeCase) {
        case SiegeCase::undefended: appendLine(log, "城池无武将驻守且无驻军,轻松占领"); break;
        case SiegeCase::leaderless: appendLine(log, "城池有驻军但无武将指挥,守军完全是乌合之众"); break;
        case SiegeCase::commanded: appendLine(log, "城池有武将指挥且有正规军驻守"); break;
        case SiegeCase::militia: appendLine(log, "城池有武将驻守但无正规军,武将组织民兵抵抗"); break;
    }
    if (siegeCase != SiegeCase::undefended) {
        appendLine(log, "攻方总战力: " + fixedDecimals(powers.attackerPower, 1));
        switch (siegeCase) {
            case SiegeCase::leaderless:
                appendLine(log, "守方总战力: " + fixedDecimals(powers.defenderPower, 1) + " (无武将指挥,战力仅5%)");
                break;
            case SiegeCase::commanded:
                appendLine(log, "守方兵力: 武将部队" + num(forces.garrisonArmyTroops) + " + 城防兵" +
                                    num(forces.cityTroops) + " = 总计" + num(forces.defenderTroops));
                appendLine(log, "守方士气: " + (defenderArmy ? num(defenderArmy->morale) : std::string("无")));
                appendLine(log, "守方总战力: " + fixedDecimals(powers.defenderPower, 1) + " (含城防加成)");
                appendLine(log, "城防加成: " + fixedDecimals(powers.cityBonus, 2));
                break;
            case SiegeCase::militia:
                appendLine(log, "守方总战力: " + fixedDecimals(powers.defenderPower, 1) + " (武将+民兵临时抵抗)");
                break;
            case SiegeCase::undefended: break;
        }
        appendLine(log, "战力比: " + fixedDecimals(powers.ratio, 2));
        std::string outcome = "攻方破城";
        if (!powers.attackerWon) {
            // The wording for a defence that holds depends on the case; militia takes the last
            // text.
            outcome = siegeCase == SiegeCase::leaderless  ? "守军顽强抵抗"
                      : siegeCase == SiegeCase::commanded ? "守方守城成功"
                                                          : "武将成功守城";
        }
        appendLine(log, "战斗结果: " + outcome);
    }
    appendOutcomeTail(log, result);
    appendLine(log, "城池损失: 上升值-" + num(result.riseRateDamage) + ", 防灾值-" + num(result.disasterRateDamage) +
                        ", 生产力-" + num(result.productivityDamage));
    appendLine(log, "=== 攻城战结束 ===");
    return log;
}

// Unlike a siege, neither side has a city bonus and there is no city damage; the report lists both
// sides in full.
BattleResult BattleSystem::executeFieldBattle(const Army& attackerArmy, const Officer& attackerOfficer,
                                              const Army& defenderArmy, const Officer& defenderOfficer) {
    const int64_t ta = attackerArmy.totalTroops();
    const int64_t td = defenderArmy.totalTroops();
    const double attackerPower = OfficerEvaluationService::calculateActualFieldPower(attackerOfficer, attackerArmy);
    const double defenderPower = OfficerEvaluationService::calculateActualFieldPower(defenderOfficer, defenderArmy);
    const double ratio = powerRatio(attackerPower, defenderPower);
    // A ratio of exactly 1 is an attacker win.
    const bool attackerWon = ratio >= 1.0;  // an undefined ratio goes to the defender

    BattleResult result;
    result.attackerWon = attackerWon;
    // Each side's casualty reads x as its own advantage (own power / enemy power), whoever won: a winner
    // loses less the more it outclassed the enemy, a loser more the worse it was beaten.
    result.attackerCasualty = calculateCasualty(attackerArmy, td, attackerWon, ratio);
    // The defender's advantage is the inverse ratio: an infinite ratio gives it 0.
    result.defenderCasualty = calculateCasualty(defenderArmy, ta, !attackerWon, 1.0 / ratio);

    const double attackerLossShare = moraleLossShare(result.attackerCasualty.total, ta);
    result.attackerMoraleChange =
        calculateBattleMoraleChange(&attackerArmy, attackerOfficer, false, attackerWon, attackerLossShare);
    const double defenderLossShare = moraleLossShare(result.defenderCasualty.total, td);
    result.defenderMoraleChange =
        calculateBattleMoraleChange(&defenderArmy, defenderOfficer, false, !attackerWon, defenderLossShare);

    std::string log;
    appendLine(log, "=== 野战开始 ===");
    appendSide(log, "攻方", attackerOfficer, ta, attackerArmy);
    appendSide(log, "守方", defenderOfficer, td, defenderArmy);
    appendLine(log, "攻方总战力: " + fixedDecimals(attackerPower, 1));
    appendLine(log, "守方总战力: " + fixedDecimals(defenderPower, 1));
    appendLine(log, "战力比: " + fixedDecimals(ratio, 2));
    appendLine(log, attackerWon ? "战斗结果: 攻方胜利" : "战斗结果: 守方胜利");
    appendOutcomeTail(log, result);
    appendLine(log, "=== 野战结束 ===");
    result.battleLog = std::move(log);
    return result;
}

ArmyCasualty BattleSystem::calculateSiegeCasualty(const Army& army, const City& city, const Officer& officer,
                                                  int64_t defenderTroops, int disasterRate, double ratio,
                                                  SiegeCase siegeCase, bool won) {
    const TroopTally tally = getTroopsByType(army);
    const int64_t ta = army.totalTroops();
    // With no defenders, the attacker's losses are measured against its own size.
    const int64_t dPrime = defenderTroops >= 1 ? defenderTroops : ta;
    // The loss base is the larger of the two sides, so a rate always applies to at least the
    // army's own troops.
    const int64_t enemy = std::max<int64_t>({0, ta, dPrime});
    // One draw per call, the undefended case included, so the draw order does not depend on the
    // case.
    const double r = m_random.nextDouble();

    if (siegeCase == SiegeCase::undefended) {
        const double bonus = OfficerEvaluationService::getCityDefenseBonus(city, disasterRate);
        // Example: r 0.5, bonus 1.2, command 50 and intelligence 50 give 0.0125 × 1.06 × 0.65 ≈
        // 0.0086, which is inside 0.001..0.025.
        const double rate = clampReal((0.015 * r + 0.005) * ((bonus - 1.0) * 0.3 + 1.0) *
                                          (1.0 - (officer.command + officer.intelligence) / 200.0 * 0.7),
                                      0.001, 0.025);
        ArmyCasualty c;
        // Each type is rounded on its own, with no minimum of one troop.
        c.cavalry = toCount(roundWide(static_cast<double>(tally.cavalry) * rate));
        c.archer = toCount(roundWide(static_cast<double>(tally.archer) * rate));
        c.spearman = toCount(roundWide(static_cast<double>(tally.spearman) * rate));
        c.total = toCount(static_cast<int64_t>(c.cavalry) + c.archer + c.spearman);
        return c;
    }

    const double inverse = 1.0 / ratio;
    double rate = 0;
    switch (siegeCase) {
        case SiegeCase::leaderless:
            // A won leaderless or militia siege costs 4–8% whatever the ratio; a lost one grows
            // with 30% (leaderless) or 40% (militia) of inverse − 1. Example: leaderless, lost,
            // ratio 0.5, r 0 gives 0.2 × 1.3 = 0.26.
            rate = won ? 0.04 * r + 0.04 : (0.05 * r + 0.2) * ((inverse - 1.0) * 0.3 + 1.0);
            rate = clampReal(rate, 0.02, 0.5);
            break;
        case SiegeCase::militia:
            rate = won ? 0.04 * r + 0.04 : (0.05 * r + 0.2) * ((inverse - 1.0) * 0.4 + 1.0);
            rate = clampReal(rate, 0.03, 0.5);
            break;
        case SiegeCase::commanded: {
            const double base = won ? 0.04 * r + 0.04 : 0.05 * r + 0.2;
            if (won) {
                // Example: ratio 4 gives 0.5, raised to 0.6; abilities summing to 150 give 0.8;
                // with base 0.06 (r 0.5) the rate is 0.0288, raised to the 0.05 floor.
                rate = base * clampReal(1.0 / std::sqrt(ratio), 0.6, 1.0) *
                       (1.0 - (officer.command + officer.intelligence + officer.force) / 300.0 * 0.4);
            } else {
                rate = base * ((inverse - 1.0) * 0.4 + 1.0) *
                       (OfficerEvaluationService::getCityDefenseBonus(city, disasterRate) * 0.3 + 0.7);
            }
            rate = clampReal(rate, 0.05, 0.85);
            break;
        }
        case SiegeCase::undefended: break;
    }

    // A loser's loss is taken from the larger side but never exceeds 90% of its own troops.
    int64_t loss = won ? roundWide(static_cast<double>(ta) * rate)
                       : std::min(roundWide(static_cast<double>(enemy) * rate), roundWide(static_cast<double>(ta) * 0.9));
    // A zero loss against any defender becomes 1% of the army, at least 1; for example, 40 troops
    // lose 1.
    if (loss == 0 && ta > 0 && defenderTroops > 0) loss = std::max<int64_t>(1, roundWide(static_cast<double>(ta) * 0.01));
    // An army without typed troops takes no casualties even when the loss is above 0.
    if (tally.total() <= 0) return {};
    return spreadLoss(loss, tally);
}

// Gives the defenders' total loss as one number; defenderSiegeCasualty splits it by type
// afterwards.
int64_t BattleSystem::calculateCityTroopsCasualty(int64_t attackerTroops, bool defenderWon, int64_t defenderTroops,
                                                  double x) {
    // Falls back to the defenders' own size when the attacker has no troops.
    const int64_t aPrime = attackerTroops >= 1 ? attackerTroops : defenderTroops;
    const double r = m_random.nextDouble();
    // Example: a defence that falls with x 0.5 and r 0 gives 0.2 × 1.5 = 0.3 of the larger side,
    // capped at 90% of the defenders.
    const double b = defenderWon ? (0.04 * r + 0.04) * clampReal(1.0 / std::sqrt(x), 0.5, 1.0)
                                 : (0.05 * r + 0.2) * ((1.0 / x - 1.0) * 0.5 + 1.0);
    const double c = clampReal(b, 0.03, 0.9);
    const double d = static_cast<double>(defenderTroops);
    // A defender that holds loses a share of its own troops only, at least 3% after the clamp.
    if (defenderWon) return roundWide(d * c);
    const double biggest = static_cast<double>(std::max<int64_t>({0, defenderTroops, aPrime}));
    return std::min(roundWide(biggest * c), roundWide(d * 0.9));
}

ArmyCasualty BattleSystem::calculateCasualty(const Army& army, int64_t enemyTroops, bool won, double x) {
    const int64_t b = army.totalTroops();
    // The loss base is the larger of the two sides' troops, never below 0.
    const int64_t e = std::max<int64_t>({0, b, enemyTroops});
    const double r = m_random.nextDouble();
    // Example: a winner with x 4 and r 0.5 gets 0.04 × 0.5 = 0.02, raised to 0.05; a loser with x
    // 0.5 and r 0 gets 0.2 × 1.4 = 0.28. The floor means a winner always loses at least 5%.
    double rate = won ? (0.04 * r + 0.02) * clampReal(1.0 / std::sqrt(x), 0.4, 1.0)
                      : (0.05 * r + 0.2) * ((1.0 / x - 1.0) * 0.4 + 1.0);
    rate = clampReal(rate, 0.05, 0.85);
    int64_t loss = won ? roundWide(static_cast<double>(b) * rate)
                       : std::min(roundWide(static_cast<double>(e) * rate), roundWide(static_cast<double>(b) * 0.9));
    // Unlike in a siege, the fallback to at least 1 troop does not depend on the enemy having
    // troops.
    if (loss == 0 && b > 0) loss = std::max<int64_t>(1, roundWide(static_cast<double>(b) * 0.01));
    const TroopTally tally = getTroopsByType(army);
    if (tally.total() <= 0) return {};
    return spreadLoss(loss, tally);
}

// Only a winning side makes a random draw here, which keeps the siege's documented draw order.
int BattleSystem::calculateBattleMoraleChange(const Army* army, const Officer& officer, bool isSiege, bool won,
                                              double lossShare) {
    double a;
    if (won) {
        const double d = std::sqrt(officer.command / 100.0);
        const double r = m_random.nextDouble();
        // A winner whose sqrt(command/100) exceeds 0.7 (command above 49) loses nothing on a draw
        // below 0.5; otherwise the drop grows with the loss share and the draw and is softened by
        // up to half through command.
        a = (d > 0.7 && r < 0.5) ? 0.0 : (-2.0 * lossShare - r) * (1.0 - 0.5 * d);
    } else {
        const double morale = army ? army->morale : 0;
        // Example: a loser with morale 80 and loss share 0.3 gets −15 − 3 − 40 = −58.
        a = -15.0 - 10.0 * lossShare - 0.5 * morale;
    }
    if (isSiege && won) a *= 1.1;
    // Example: a losing army at morale 20 with loss share 0.3 gets −28 × 1.3 = −36.4, which rounds
    // to −36.
    if (army && !won && army->morale / 100.0 < 0.5) a *= 0.5 - army->morale / 100.0 + 1.0;
    if (!std::isfinite(a)) {
        logger().w("士气变化计算异常: " + fixedDecimals(a, 1) + ", 使用默认值");
        a = won ? -2.0 : -20.0;
    }
    // The result always lies in −135..0, so a battle never raises morale.
    return std::clamp(roundToInt(a), -135, 0);
}

BattleSystem::CityDamage BattleSystem::calculateCityDamage(bool attackerWon, const City& city, int64_t defenderLoss,
                                                           int64_t defenderTroops, bool hasOfficers) {
    double x = static_cast<double>(defenderLoss) / 5.0;
    // Without officers, the damage basis is cut to 30% when there were defenders, or to 10% when
    // there were none.
    if (!hasOfficers) x *= defenderTroops >= 1 ? 0.3 : 0.1;

    auto scaled = [&](double raw, int hi) {
        int64_t v = roundWide(raw);
        if (hasOfficers) v = roundWide(static_cast<double>(v) * 0.8);
        // Every damage value is at least 1, even when the defenders lost nothing.
        return toCount(std::clamp<int64_t>(v, 1, hi));
    };

    CityDamage damage;
    const double r1 = m_random.nextDouble();
    damage.riseRate = scaled((0.2 * r1 + 0.9) * x, 120);
    const double r2 = m_random.nextDouble();
    damage.disasterRate = scaled(0.5 * x * (0.2 * r2 + 0.9), 80);
    const double r3 = m_random.nextDouble();
    // The productivity cap is 15% of productionMax, kept within 100..99999.
    const int cap = clampInt(roundWide(city.productionMax * 0.15), 100, 99999);
    // Example: a loss of 500 with officers, the attacker winning and r3 0.5 give x 100 and a raw
    // 500, which becomes 400 after the officer factor, subject to the cap.
    damage.productivity = scaled(x * (attackerWon ? 5.0 : 3.0) * (0.2 * r3 + 0.9), cap);
    return damage;
}

// Removes given per-type losses from the formations of that type in proportion to their troops and
// returns a copy; other fields of the army are kept.
Army distributeArmyCasualties(const Army& army, int cavalryLoss, int archerLoss, int spearmanLoss,
                              [[maybe_unused]] const std::string& officerName) {
    const TroopTally tally = BattleSystem::getTroopsByType(army);
    const auto formations = formationsOf(army);

    std::array<std::vector<std::size_t>, 3> byType;  // formation positions per battle type, in formation order
    for (std::size_t i = 0; i < formations.size(); ++i) {
        // Empty formations are skipped, so they never absorb losses.
        if (formations[i].troops <= 0) continue;
        const BattleType t = battleType(formations[i].type);
        if (t != BattleType::none) byType[static_cast<std::size_t>(t)].push_back(i);
    }

    std::array<int64_t, 6> lossOf{};
    const std::array<int64_t, 3> losses{cavalryLoss, archerLoss, spearmanLoss};
    const std::array<int64_t, 3> totals{tally.cavalry, tally.archer, tally.spearman};
    for (std::size_t t = 0; t < 3; ++t) {
        const auto& list = byType[t];
        if (list.empty() || losses[t] <= 0 || totals[t] <= 0) continue;
        int64_t assigned = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const int64_t troops = formations[list[k]].troops;
            int64_t share;
            // Shares are proportional except the last formation's, which takes the remainder.
            // Example: a cavalry loss of 300 over formations of 600 and 400 gives 180, then 120.
            if (k + 1 < list.size()) {
                share = roundWide(static_cast<double>(troops) / static_cast<double>(totals[t]) *
                                  static_cast<double>(losses[t]));
            } else {
                share = losses[t] - assigned;
            }
            // Each share is capped at its formation's troops, so a loss above a type's total is
            // only partly removed.
            share = std::clamp<int64_t>(share, 0, troops);
            assigned += share;
            lossOf[list[k]] += share;
        }
    }

    std::array<int, 6> counts{};
    int64_t removed = 0;
    for (std::size_t i = 0; i < formations.size(); ++i) {
        counts[i] = clampInt(formations[i].troops - lossOf[i], 0, 999999);
        removed += static_cast<int64_t>(formations[i].troops) - counts[i];
    }
    const int64_t expected = losses[0] + losses[1] + losses[2];
    // A mismatch only logs a warning; the army is still returned with the troops actually removed.
    if (removed != expected) {
        logger().w("[损失不一致] 预期:" + std::to_string(expected) + " 实际:" + std::to_string(removed) +
                   " (差异:" + std::to_string(expected - removed) + ")");
    }
    return army.copyWith({.mainForce = counts[0],
                          .vanguard = counts[1],
                          .leftWing = counts[2],
                          .rightWing = counts[3],
                          .leftReserve = counts[4],
                          .rightReserve = counts[5]});
}

}  // namespace th
