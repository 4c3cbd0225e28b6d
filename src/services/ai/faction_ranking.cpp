/*
 * Turns faction tiers and rankings into log text and copies a ranking into another tier; a value
 * outside the enum is named "diplomacy", so no name is ever empty.
 */
#include "services/ai/faction_ranking.hpp"

#include <cstdio>

namespace th {

std::string_view valueName(FactionTier tier) {
    switch (tier) {
        case FactionTier::threat: return "threat";
        case FactionTier::diplomacy: return "diplomacy";
        case FactionTier::prey: return "prey";
    }
    return "diplomacy";
}

std::string debugText(FactionTier tier) { return "FactionTier." + std::string(valueName(tier)); }

FactionRanking FactionRanking::copyWithTier(FactionTier newTier) const {
    FactionRanking copy = *this;
    copy.tier = newTier;
    return copy;
}

std::string FactionRanking::debugString() const {
    char numbers[64];
    // Power prints with no decimals and the ratio with two, bounded by the 64-byte buffer.
    std::snprintf(numbers, sizeof numbers, ", 力=%.0f, 比=%.2f)", power, powerRatio);
    return faction.name + "(层=" + std::string(valueName(tier)) + numbers;
}

}  // namespace th
