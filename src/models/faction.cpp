/*
 * Reads and writes a faction's saved state, including its colour and its computer-opponent
 * settings. Colours are stored as "#rrggbb" text and held as ARGB integers. Difficulty and
 * personality are read from English or simplified-Chinese text and written back as value names,
 * which the readers accept again.
 */
#include "models/faction.hpp"

#include "i18n/localized_name.hpp"
#include "models/optional_change.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace th {

namespace {

std::string asciiLower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 valid arguments to tolower. English words
    // therefore match in any case, so "HARD" is read as hard.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::uint32_t parseFactionColor(const std::optional<std::string>& text) {
    // A missing or empty colour yields the default rather than an error.
    if (!text || text->empty()) return Faction::defaultColor;
    std::string hex;
    // Every "#" is dropped, not just a leading one.
    std::copy_if(text->begin(), text->end(), std::back_inserter(hex), [](char c) { return c != '#'; });
    // Six digits get an opaque alpha: "#1a2B3c" becomes "FF1a2B3c" and then 0xFF1A2B3C.
    if (hex.size() == 6) hex = "FF" + hex;
    // A wrong length falls back to the default, while a correct length with a non-hex character
    // throws below.
    if (hex.size() != 8) return Faction::defaultColor;
    std::uint32_t value = 0;
    for (char c : hex) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isxdigit(u)) throw JsonFormatError("color", "\"" + *text + "\" is not a hexadecimal colour");
        // Eight hex digits fill exactly 32 bits, so value cannot overflow. Letters reach this
        // point only as a-f or A-F, and they are lowered before the offset is applied.
        value = value * 16 + static_cast<std::uint32_t>(std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10);
    }
    return value;
}

std::string formatFactionColor(std::uint32_t argb) {
    char buf[8];
    // Only the low 24 bits are printed, always as six lowercase digits, so 0xFF1A2B3C gives
    // "#1a2b3c". The buffer fits "#", six digits and the terminator. Because alpha is not written,
    // reading the colour back gives FF.
    std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(argb & 0xFFFFFFu));
    return buf;
}

AIDifficulty aiDifficultyFromText(const std::optional<std::string>& text) {
    // Missing text and unknown text both mean normal.
    if (!text) return AIDifficulty::normal;
    const std::string t = asciiLower(*text);
    if (t == "easy" || t == "简单") return AIDifficulty::easy;
    if (t == "hard" || t == "困难") return AIDifficulty::hard;
    return AIDifficulty::normal;
}

AIPersonality aiPersonalityFromText(const std::optional<std::string>& text) {
    // As with difficulty, missing or unknown text means balanced.
    if (!text) return AIPersonality::balanced;
    const std::string t = asciiLower(*text);
    if (t == "aggressive" || t == "激进") return AIPersonality::aggressive;
    if (t == "defensive" || t == "保守") return AIPersonality::defensive;
    return AIPersonality::balanced;
}

Faction Faction::copyWith(const Changes& c) const {
    // Fields outside Changes, such as the name, colour and AI settings, carry over from this copy.
    Faction f = *this;
    f.capital = keepOr(c.capital, capital);
    f.funds = keepOr(c.funds, funds);
    f.officerCount = keepOr(c.officerCount, officerCount);
    f.reserveCavalry = keepOr(c.reserveCavalry, reserveCavalry);
    f.reserveArcher = keepOr(c.reserveArcher, reserveArcher);
    f.reserveSpearman = keepOr(c.reserveSpearman, reserveSpearman);
    return f;
}

std::string Faction::displayName() const { return localizedName(name, nameTrad, nameJa); }

std::string Faction::displayCapital() const { return localizedName(capital, capitalTrad, capitalJa); }

Faction Faction::fromJson(const Json& j) {
    json::expectObject(j);
    Faction f;
    f.id = json::requireInt(j, "id");
    f.name = json::requireString(j, "name");
    f.nameTrad = json::optionalString(j, "name_trad");
    f.nameJa = json::optionalString(j, "name_ja");
    // parseFactionColor throws JsonFormatError on a non-hex colour, which ends the whole read.
    f.color = parseFactionColor(json::optionalString(j, "color"));
    f.officerCount = json::intOr(j, "officer_count");
    f.cityCount = json::intOr(j, "city_count");
    // A missing capital reads as empty text.
    f.capital = json::stringOr(j, "capital", "");
    f.capitalTrad = json::optionalString(j, "capital_trad");
    f.capitalJa = json::optionalString(j, "capital_ja");
    f.avatarPath = json::stringOr(j, "avatar_path", std::string(defaultAvatarPath));
    f.aiPersonality = aiPersonalityFromText(json::optionalString(j, "ai_personality"));
    f.aiDifficulty = aiDifficultyFromText(json::optionalString(j, "ai_difficulty"));
    f.funds = json::intOr(j, "funds");
    f.reserveCavalry = json::intOr(j, "reserve_cavalry");
    f.reserveArcher = json::intOr(j, "reserve_archer");
    f.reserveSpearman = json::intOr(j, "reserve_spearman");
    return f;
}

Json Faction::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    json::putIfPresent(j, "name_trad", nameTrad);
    json::putIfPresent(j, "name_ja", nameJa);
    j["color"] = formatFactionColor(color);
    j["officer_count"] = officerCount;
    j["city_count"] = cityCount;
    j["capital"] = capital;
    json::putIfPresent(j, "capital_trad", capitalTrad);
    json::putIfPresent(j, "capital_ja", capitalJa);
    j["avatar_path"] = avatarPath;
    j["ai_personality"] = valueName(aiPersonality);
    j["ai_difficulty"] = valueName(aiDifficulty);
    j["funds"] = funds;
    j["reserve_cavalry"] = reserveCavalry;
    j["reserve_archer"] = reserveArcher;
    j["reserve_spearman"] = reserveSpearman;
    return j;
}

std::string Faction::debugString() const {
    return "Faction(id: " + std::to_string(id) + ", name: " + name + ", cities: " + std::to_string(cityCount) +
           ", officers: " + std::to_string(officerCount) + ")";
}

}  // namespace th
