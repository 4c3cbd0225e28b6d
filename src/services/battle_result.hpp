#pragma once

#include <string>

namespace th {

/// Troops one side lost in a battle, per type, with their sum.
struct ArmyCasualty {
    int cavalry = 0;
    int archer = 0;
    int spearman = 0;
    int total = 0;

    bool operator==(const ArmyCasualty&) const = default;
};

/// Everything a battle decided; the caller applies it to the game state.
struct BattleResult {
    bool attackerWon = false;
    ArmyCasualty attackerCasualty;
    ArmyCasualty defenderCasualty;
    int attackerMoraleChange = 0;  ///< -135..0
    int defenderMoraleChange = 0;  ///< -135..0
    std::string battleLog;         ///< the battle report, for the log only
    int riseRateDamage = 0;        ///< 0 after a field battle
    int disasterRateDamage = 0;
    int productivityDamage = 0;

    bool operator==(const BattleResult&) const = default;
};

}  // namespace th
