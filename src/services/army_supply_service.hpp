#pragma once

#include "models/army.hpp"
#include "models/faction.hpp"

namespace th {

/// What a supply did: troops added per type, the refilled army and the faction with its reserves reduced.
struct SupplyResult {
    int cavalrySupplied = 0;
    int archerSupplied = 0;
    int spearmanSupplied = 0;
    Army army;
    Faction faction;
    bool isFullySupplied = false;  ///< every type got all it needed

    bool operator==(const SupplyResult&) const = default;
};

/// Refills armies from their faction's reserves, each formation up to 1000 troops and each type only from
/// its own reserve. Works on values; the caller stores the results.
class ArmySupplyService {
public:
    /// Standard troops of one formation.
    static constexpr int standardFormationTroops = 1000;
    /// Standard troops of a whole army.
    static constexpr int standardArmyTroops = 6000;

    SupplyResult supplyArmy(const Army& army, const Faction& faction) const;
    /// 1 − troops ÷ 6000: 0.0 for a full army, 1.0 for an empty one, below 0 above full strength.
    double calculateLossRate(const Army& army) const;
};

}  // namespace th
