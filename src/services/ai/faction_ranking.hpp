#pragma once

#include "models/faction.hpp"

#include <string>
#include <string_view>

namespace th {

/// How a faction treats an adjacent neighbour: calm a threat, court a middle power, or prey on it.
enum class FactionTier { threat, diplomacy, prey };

/// The value's name ("threat").
std::string_view valueName(FactionTier tier);
/// Log form ("FactionTier.threat").
std::string debugText(FactionTier tier);

/// One adjacent neighbour of a diplomacy turn with its power and tier; built afresh every turn.
struct FactionRanking {
    Faction faction;
    FactionTier tier = FactionTier::diplomacy;
    double power = 0;
    double powerRatio = 0;  ///< the neighbour's power over the ranking faction's (at least 0.01)

    /// The same ranking in another tier.
    FactionRanking copyWithTier(FactionTier newTier) const;
    /// Log form: name(层=tier, 力=power, 比=ratio).
    std::string debugString() const;

    bool operator==(const FactionRanking&) const = default;
};

}  // namespace th
