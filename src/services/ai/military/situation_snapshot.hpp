#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <optional>
#include <vector>

namespace th {

/// How one own city is threatened and held, as the snapshot found it.
struct CityThreatInfo {
    double maxEnemyAttackPower = 0;    ///< strongest single enemy army that threatens the city
    double maxGarrisonDefensePower = 0;  ///< strongest own garrison army, with the city's bonus
    int garrisonCount = 0;
    int enemyAttackRoutes = 0;         ///< threat sources, each counted once
    bool isUnderMarch = false;         ///< an enemy army is marching on the city itself
    std::vector<int> defenderOfficerIds;  ///< garrison armies in the city's officer-list order
    int strongestGarrisonTroops = 0;   ///< troops of the army giving maxGarrisonDefensePower
    bool capitalReachable = false;

    /// Enemy power over garrison power; a garrison of no power counts as 1.
    double dangerRatio() const {
        return maxEnemyAttackPower / (maxGarrisonDefensePower > 0 ? maxGarrisonDefensePower : 1.0);
    }
    /// 1 when the city has an enemy route or had no garrison, else 0.
    int minimumGarrison() const { return enemyAttackRoutes > 0 || garrisonCount == 0 ? 1 : 0; }
    /// No garrison, or its strongest army cannot hold against the strongest threat.
    bool needsReinforcement() const { return garrisonCount == 0 || maxGarrisonDefensePower < 0.82 * maxEnemyAttackPower; }
    /// A lone threatened garrison that is small, or middling and nearly matched.
    bool needsRelief() const;
    /// 0..1, how badly the lone garrison needs relief (0 when it does not).
    double reliefUrgency() const;
};

/// How strongly one enemy city is held.
struct EnemyCityDefenseInfo {
    int cityIdx = 0;
    int factionId = 0;
    double maxDefensePower = 0;
    int garrisonCount = 0;
    double totalDefensePower = 0;
    double reinforcementPower = 0;  ///< the owner's armies marching into the city

    double effectiveDefensePower() const { return totalDefensePower + reinforcementPower; }
};

/// One army of a war enemy on the road (an intermediate of the snapshot build).
struct EnemyMarchInfo {
    int officerId = 0;
    int factionId = 0;
    int targetCityIdx = 0;
    double siegePower = 0;
};

/// One own employed officer with the figures the phases weigh him by.
struct OfficerInfo {
    int officerId = 0;
    std::optional<int> cityIdx;
    double combatScore = 0;
    double attackPower = 0;   ///< 0 without an army
    double defensePower = 0;  ///< without a city; 0 without an army
    int troops = 0;
};

/// The faction's employed officers sorted by what they are doing.
struct OfficerClassification {
    std::vector<OfficerInfo> weakCapitalGarrison;  ///< in the capital with fewer than 3000 troops
    std::vector<OfficerInfo> frontlineGarrison;
    std::vector<OfficerInfo> inlandGarrison;
    std::vector<OfficerInfo> marching;
    std::vector<OfficerInfo> standby;  ///< strongest combat score first
    std::vector<OfficerInfo> civilAndDiplomacy;
};

/// One faction's military picture at the start of its turn; a value that the phases only read.
struct SituationSnapshot {
    int factionId = 0;
    std::optional<int> capitalCityIdx;
    tsl::ordered_map<int, CityThreatInfo> cityThreats;  ///< every own city with a City record
    tsl::ordered_map<int, EnemyCityDefenseInfo> enemyCityDefense;
    OfficerClassification officerClassification;
    tsl::ordered_set<int> warFactionIds;
    tsl::ordered_set<int> borderCities;  ///< in city-state map order
    int totalReserveTroops = 0;

    /// Armies that could stand in a border city: stationed and marching ones, plus one for every full
    /// 6000 reserve troops as long as there are unarmed officers to lead them.
    int totalAvailableForDefense() const;
    bool isDefensivePosture() const {
        return !borderCities.empty() && totalAvailableForDefense() < static_cast<int>(borderCities.size());
    }
    int threatenedBorderCount() const;
};

/// One planned attack on one enemy city.
struct AttackPlan {
    struct Participant {
        int fromCityIdx = 0;
        int officerId = 0;
        bool operator==(const Participant&) const = default;
    };

    int targetCityIdx = 0;
    double enemyDefensePower = 0;
    std::vector<Participant> participants;  ///< strongest attacker first
    double totalAttackPower = 0;            ///< undiscounted

    double estimatedSuccessRate() const {
        return totalAttackPower * 0.82 / (enemyDefensePower > 0 ? enemyDefensePower : 1.0);
    }
    bool isViable() const { return totalAttackPower * 0.82 >= enemyDefensePower; }
};

/// Own city index -> the officers assigned to hold it, in the order assigned.
using DefenseMap = tsl::ordered_map<int, std::vector<int>>;

/// What the defence budget hands on: every stationed army the attack planners may weigh, and who holds what.
struct DefenseBudget {
    std::vector<int> availableOfficers;
    DefenseMap defenseMap;
};

}  // namespace th
