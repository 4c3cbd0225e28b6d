#pragma once

#include "models/army.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/officer.hpp"
#include "services/battle_result.hpp"
#include "services/officer_evaluation_service.hpp"
#include "utils/random.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace th {

/// Decides sieges and field battles: winner, losses per troop type, morale changes, city damage and a
/// report. Changes nothing itself; one instance per game owns the generator all battles draw from.
class BattleSystem {
public:
    /// Unseeded generator (the program).
    BattleSystem() = default;
    /// Seeded generator (tests).
    explicit BattleSystem(std::uint32_t seed) : m_random(seed) {}

    /// An arriving army attacks a city. `defenderOfficer` is always given (a placeholder when nobody
    /// garrisons the city); `defenderArmy` is that officer's army, if any.
    BattleResult executeSiegeBattle(const Army& attackerArmy, const Officer& attackerOfficer, const City& city,
                                    const Army* defenderArmy, const CityState& cityState,
                                    const Officer& defenderOfficer);
    BattleResult executeSiegeBattle(const Army& attackerArmy, const Officer& attackerOfficer, const City& city,
                                    const std::optional<Army>& defenderArmy, const CityState& cityState,
                                    const Officer& defenderOfficer) {
        return executeSiegeBattle(attackerArmy, attackerOfficer, city, defenderArmy ? &*defenderArmy : nullptr,
                                  cityState, defenderOfficer);
    }

    /// Two marching armies meet; the attacker wins ties.
    BattleResult executeFieldBattle(const Army& attackerArmy, const Officer& attackerOfficer, const Army& defenderArmy,
                                    const Officer& defenderOfficer);

    /// Battle tally: troops per type, reading the English type texts and the simplified-Chinese labels.
    static TroopTally getTroopsByType(const Army& army);

private:
    enum class SiegeCase { undefended, leaderless, commanded, militia };

    /// Troop counts on both sides of a siege before it is fought.
    struct SiegeForces {
        std::int64_t attackerTroops = 0;
        std::int64_t garrisonArmyTroops = 0;  ///< the defending officer's army
        std::int64_t cityTroops = 0;
        std::int64_t defenderTroops = 0;  ///< city troops plus the defending army
        bool hasOfficers = false;
    };
    /// Both sides' powers and the outcome they decide; an undefended city falls with ratio 5.
    struct SiegePowers {
        double attackerPower = 0;
        double defenderPower = 0;
        double cityBonus = 0;  ///< only weighed (and reported) for a commanded defence
        double ratio = 5.0;
        bool attackerWon = true;
    };

    static SiegeForces siegeForces(const Army& attackerArmy, const Army* defenderArmy, const CityState& cityState);
    static SiegeCase classifySiege(const SiegeForces& forces);
    static SiegePowers weighSiege(SiegeCase siegeCase, const Army& attackerArmy, const Officer& attackerOfficer,
                                  const City& city, const Army* defenderArmy, const CityState& cityState,
                                  const Officer& defenderOfficer);
    /// An officer without regular troops raising the townsfolk.
    static double militiaDefencePower(const Officer& officer, const City& city, int disasterRate);
    ArmyCasualty defenderSiegeCasualty(const SiegeForces& forces, const Army* defenderArmy, const SiegePowers& powers);
    static std::string siegeReport(const Army& attackerArmy, const Officer& attackerOfficer, const City& city,
                                   const Army* defenderArmy, const CityState& cityState,
                                   const Officer& defenderOfficer, const SiegeForces& forces, SiegeCase siegeCase,
                                   const SiegePowers& powers, const BattleResult& result);

    ArmyCasualty calculateSiegeCasualty(const Army& army, const City& city, const Officer& officer,
                                        std::int64_t defenderTroops, int disasterRate, double ratio,
                                        SiegeCase siegeCase, bool won);
    std::int64_t calculateCityTroopsCasualty(std::int64_t attackerTroops, bool defenderWon,
                                             std::int64_t defenderTroops, double x);
    ArmyCasualty calculateCasualty(const Army& army, std::int64_t enemyTroops, bool won, double x);
    int calculateBattleMoraleChange(const Army* army, const Officer& officer, bool isSiege, bool won,
                                    double lossShare);

    struct CityDamage {
        int riseRate = 0;
        int disasterRate = 0;
        int productivity = 0;
    };
    CityDamage calculateCityDamage(bool attackerWon, const City& city, std::int64_t defenderLoss,
                                   std::int64_t defenderTroops, bool hasOfficers);

    RandomSource m_random;
};

/// Spreads per-type losses over the army's formations in proportion to their troops; returns the army with
/// the new counts (types, morale and position unchanged). A loss that the formations cannot absorb is logged.
/// `officerName` names the army's officer for the caller's diagnostics.
Army distributeArmyCasualties(const Army& army, int cavalryLoss, int archerLoss, int spearmanLoss,
                              const std::string& officerName);

}  // namespace th
