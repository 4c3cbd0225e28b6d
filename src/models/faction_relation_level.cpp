/*
 * Maps relation values to levels and gives each level its localized label, fixed ARGB colour,
 * value name and log text. The switches cover all six enumerators; each trailing return is reached
 * only for a value outside the enum.
 */
#include "models/faction_relation_level.hpp"

#include "i18n/locale_settings.hpp"

namespace th {

// Bands are tested from the top down, and the first threshold met wins. For example, 80 is allied,
// 79 friendly, 0 neutral, -40 unfriendly and -41 hostile.
FactionRelationLevel relationLevelForValue(int value) {
    if (value >= 80) return FactionRelationLevel::allied;
    if (value >= 40) return FactionRelationLevel::friendly;
    if (value >= 0) return FactionRelationLevel::neutral;
    if (value >= -40) return FactionRelationLevel::unfriendly;
    return FactionRelationLevel::hostile;
}

std::string_view label(FactionRelationLevel level) {
    // The translation table is fetched on every call, so a locale switch shows in the next label.
    const auto& t = LocaleSettings::currentTranslations().enums.relation;
    switch (level) {
        case FactionRelationLevel::atWar: return t.atWar;
        case FactionRelationLevel::hostile: return t.hostile;
        case FactionRelationLevel::unfriendly: return t.unfriendly;
        case FactionRelationLevel::neutral: return t.neutral;
        case FactionRelationLevel::friendly: return t.friendly;
        case FactionRelationLevel::allied: return t.allied;
    }
    // A value outside the enum reads as the neutral label.
    return t.neutral;
}

std::uint32_t color(FactionRelationLevel level) {
    switch (level) {
        case FactionRelationLevel::atWar: return 0xFFB71C1C;
        case FactionRelationLevel::hostile: return 0xFFD32F2F;
        case FactionRelationLevel::unfriendly: return 0xFFF57C00;
        case FactionRelationLevel::neutral: return 0xFF757575;
        case FactionRelationLevel::friendly: return 0xFF43A047;
        case FactionRelationLevel::allied: return 0xFF1976D2;
    }
    // A value outside the enum gets the neutral grey.
    return 0xFF757575;
}

std::string_view valueName(FactionRelationLevel level) {
    switch (level) {
        case FactionRelationLevel::atWar: return "atWar";
        case FactionRelationLevel::hostile: return "hostile";
        case FactionRelationLevel::unfriendly: return "unfriendly";
        case FactionRelationLevel::neutral: return "neutral";
        case FactionRelationLevel::friendly: return "friendly";
        case FactionRelationLevel::allied: return "allied";
    }
    return "neutral";
}

// Builds on valueName, so it matches the enumerator names, for example
// "FactionRelationLevel.hostile".
std::string debugText(FactionRelationLevel level) { return "FactionRelationLevel." + std::string(valueName(level)); }

}  // namespace th
