#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace th {

/// How two factions stand, as shown to the player.
enum class FactionRelationLevel { atWar, hostile, unfriendly, neutral, friendly, allied };

/// The level of a relation value alone: below -40 hostile, -40..-1 unfriendly, 0..39 neutral,
/// 40..79 friendly, 80 and above allied.
FactionRelationLevel relationLevelForValue(int value);

/// Name in the current locale, read anew at every call.
std::string_view label(FactionRelationLevel level);
/// Fixed ARGB colour of the level.
std::uint32_t color(FactionRelationLevel level);
/// Value name ("atWar").
std::string_view valueName(FactionRelationLevel level);
/// Log form ("FactionRelationLevel.atWar").
std::string debugText(FactionRelationLevel level);

}  // namespace th
