/*
 * Converts the officer, march and road enumerations to text and back. Value names and road
 * attributes live in arrays indexed by the enumerator's position, and labels come from the current
 * translations. Parsing goes through tables that accept both value names and simplified-Chinese
 * labels, and unknown text falls back to a fixed value.
 */
#include "models/enums.hpp"

#include "i18n/locale_settings.hpp"
#include "utils/json_read.hpp"

#include <array>

namespace th {

namespace {

// Each array is indexed by the enumerator's integer value, so its entries must stay in the order
// of the enum declaration. Adding an enumerator needs a new entry here and a larger array size.
constexpr std::array<std::string_view, 4> kTaskNames{"standby", "onExpedition", "civilAffairs", "diplomacy"};
constexpr std::array<std::string_view, 5> kEmploymentNames{"employed", "free", "captured", "pending", "dead"};
constexpr std::array<std::string_view, 7> kMissionNames{"none",    "attack", "transfer", "resupply",
                                                        "retreat", "retire", "intercept"};
constexpr std::array<std::string_view, 6> kRoadNames{"highway",       "normal",   "trail",
                                                     "majorWaterway", "waterway", "minorWaterway"};

// Several texts may map to one value. The snake_case spellings are accepted on read, but valueName
// writes only the camelCase form.
constexpr json::EnumText<OfficerTaskStatus> kTaskTexts[] = {
    {"待命中", OfficerTaskStatus::standby},
    {"standby", OfficerTaskStatus::standby},
    {"出征中", OfficerTaskStatus::onExpedition},
    {"onExpedition", OfficerTaskStatus::onExpedition},
    {"on_expedition", OfficerTaskStatus::onExpedition},
    {"执行内政", OfficerTaskStatus::civilAffairs},
    {"civilAffairs", OfficerTaskStatus::civilAffairs},
    {"civil_affairs", OfficerTaskStatus::civilAffairs},
    {"执行外交", OfficerTaskStatus::diplomacy},
    {"diplomacy", OfficerTaskStatus::diplomacy},
};

// Employment has no alternate spelling: only the value name and the label are accepted.
constexpr json::EnumText<OfficerEmploymentStatus> kEmploymentTexts[] = {
    {"在职", OfficerEmploymentStatus::employed}, {"employed", OfficerEmploymentStatus::employed},
    {"在野", OfficerEmploymentStatus::free},     {"free", OfficerEmploymentStatus::free},
    {"被俘", OfficerEmploymentStatus::captured}, {"captured", OfficerEmploymentStatus::captured},
    {"待登场", OfficerEmploymentStatus::pending}, {"pending", OfficerEmploymentStatus::pending},
    {"死亡", OfficerEmploymentStatus::dead},     {"dead", OfficerEmploymentStatus::dead},
};

// "none" and "无" are not listed: they reach none through the fallback.
constexpr json::EnumText<MarchMission> kMissionTexts[] = {
    {"进攻", MarchMission::attack},      {"attack", MarchMission::attack},
    {"调动", MarchMission::transfer},    {"transfer", MarchMission::transfer},
    {"补给", MarchMission::resupply},    {"resupply", MarchMission::resupply},
    {"撤退", MarchMission::retreat},     {"retreat", MarchMission::retreat},
    {"卸甲归田", MarchMission::retire},  {"retire", MarchMission::retire},
    {"拦截", MarchMission::intercept},   {"intercept", MarchMission::intercept},
};

// Rows follow RoadType order: file text, line width, ARGB colour and waterway flag. The three land
// roads come first, then the three waterways.
constexpr std::array<RoadTypeInfo, 6> kRoadInfo{{
    {"官道", 25.0 / 3, 0xFFC19A6B, false},
    {"一般道路", 35.0 / 6, 0xFFDEB887, false},
    {"小道", 25.0 / 6, 0xFF9B7E5C, false},
    {"大江水路", 20.0 / 3, 0xFF5D9C9C, true},
    {"水路", 5.0, 0xFF6FA8A8, true},
    {"小河水路", 10.0 / 3, 0xFF7FB5B5, true},
}};

// Precondition: v must be one of the declared enumerators, because its value is used directly as
// the index.
template <class E, std::size_t N>
std::string_view nameOf(const std::array<std::string_view, N>& names, E v) {
    return names[static_cast<std::size_t>(v)];
}

}  // namespace

std::string_view valueName(OfficerTaskStatus v) { return nameOf(kTaskNames, v); }
std::string_view valueName(OfficerEmploymentStatus v) { return nameOf(kEmploymentNames, v); }
// valueName(MarchMission::none) gives "none", which marchMissionFromString maps back to none
// through its fallback.
std::string_view valueName(MarchMission v) { return nameOf(kMissionNames, v); }
std::string_view valueName(RoadType v) { return nameOf(kRoadNames, v); }

std::string_view label(OfficerTaskStatus v) {
    // The translations are fetched on each call without caching, so a locale change shows up at
    // the next call.
    const auto& t = LocaleSettings::currentTranslations().enums.task;
    switch (v) {
        case OfficerTaskStatus::standby: return t.standby;
        case OfficerTaskStatus::onExpedition: return t.onExpedition;
        case OfficerTaskStatus::civilAffairs: return t.civilAffairs;
        case OfficerTaskStatus::diplomacy: return t.diplomacy;
    }
    // Reached only for a value outside the declared ones. The fallbacks in the three label
    // functions match the parse defaults below.
    return t.standby;
}

std::string_view label(OfficerEmploymentStatus v) {
    const auto& t = LocaleSettings::currentTranslations().enums.employment;
    switch (v) {
        case OfficerEmploymentStatus::employed: return t.employed;
        case OfficerEmploymentStatus::free: return t.free;
        case OfficerEmploymentStatus::captured: return t.captured;
        case OfficerEmploymentStatus::pending: return t.pending;
        case OfficerEmploymentStatus::dead: return t.dead;
    }
    return t.free;
}

std::string_view label(MarchMission v) {
    const auto& t = LocaleSettings::currentTranslations().enums.mission;
    switch (v) {
        case MarchMission::none: return t.none;
        case MarchMission::attack: return t.attack;
        case MarchMission::transfer: return t.transfer;
        case MarchMission::resupply: return t.resupply;
        case MarchMission::retreat: return t.retreat;
        case MarchMission::retire: return t.retire;
        case MarchMission::intercept: return t.intercept;
    }
    return t.none;
}

std::string debugText(OfficerTaskStatus v) { return "OfficerTaskStatus." + std::string(valueName(v)); }
std::string debugText(OfficerEmploymentStatus v) {
    return "OfficerEmploymentStatus." + std::string(valueName(v));
}
std::string debugText(MarchMission v) { return "MarchMission." + std::string(valueName(v)); }
std::string debugText(RoadType v) { return "RoadType." + std::string(valueName(v)); }

OfficerTaskStatus officerTaskStatusFromString(std::string_view text) {
    // Unknown text, for example "idle", yields standby rather than an error.
    return json::enumFromText(text, kTaskTexts, OfficerTaskStatus::standby);
}

OfficerEmploymentStatus officerEmploymentStatusFromString(std::string_view text) {
    return json::enumFromText(text, kEmploymentTexts, OfficerEmploymentStatus::free);
}

MarchMission marchMissionFromString(std::string_view text) {
    return json::enumFromText(text, kMissionTexts, MarchMission::none);
}

// Same precondition as nameOf: the enum value indexes kRoadInfo directly.
const RoadTypeInfo& roadTypeInfo(RoadType v) { return kRoadInfo[static_cast<std::size_t>(v)]; }

RoadType roadTypeFromText(std::string_view text) {
    // Compares against the road file text only, so "highway" is not recognised and reads as
    // normal.
    for (std::size_t i = 0; i < kRoadInfo.size(); ++i) {
        if (kRoadInfo[i].text == text) return static_cast<RoadType>(i);
    }
    return RoadType::normal;
}

}  // namespace th
