#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace th {

/// What an officer is doing.
enum class OfficerTaskStatus { standby, onExpedition, civilAffairs, diplomacy };

/// An officer's standing toward the factions.
enum class OfficerEmploymentStatus { employed, free, captured, pending, dead };

/// The purpose of a march.
enum class MarchMission { none, attack, transfer, resupply, retreat, retire, intercept };

/// The kind of a road; read from the road file, never shown as text.
enum class RoadType { highway, normal, trail, majorWaterway, waterway, minorWaterway };

/// Value name, the stored JSON form ("onExpedition").
std::string_view valueName(OfficerTaskStatus v);
std::string_view valueName(OfficerEmploymentStatus v);
std::string_view valueName(MarchMission v);
std::string_view valueName(RoadType v);

/// Label in the current locale, read anew at every call.
std::string_view label(OfficerTaskStatus v);
std::string_view label(OfficerEmploymentStatus v);
std::string_view label(MarchMission v);

/// Log form: the enumeration's name, ".", the value name ("MarchMission.retire").
std::string debugText(OfficerTaskStatus v);
std::string debugText(OfficerEmploymentStatus v);
std::string debugText(MarchMission v);
std::string debugText(RoadType v);

/// Reads the value name, the simplified-Chinese label or "on_expedition"/"civil_affairs"; else standby.
OfficerTaskStatus officerTaskStatusFromString(std::string_view text);
/// Reads the value name or the simplified-Chinese label; else free.
OfficerEmploymentStatus officerEmploymentStatusFromString(std::string_view text);
/// Reads the value name or the simplified-Chinese label of every mission but none; else none.
MarchMission marchMissionFromString(std::string_view text);

/// A road type's text in the road file and how the road marker draws it.
struct RoadTypeInfo {
    std::string_view text;   ///< the `road_type` text ("官道")
    double lineWidth;        ///< in map pixels
    std::uint32_t color;     ///< ARGB
    bool isWaterway;
};

/// The fixed attributes of a road type.
const RoadTypeInfo& roadTypeInfo(RoadType v);
/// The road type whose file text equals `text` exactly; normal for any other text.
RoadType roadTypeFromText(std::string_view text);

}  // namespace th
