#pragma once

#include "models/ai_tuning.hpp"
#include "utils/json_read.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace th {

/// A faction: names, map colour, capital, computer-opponent settings, treasury and reserves; saved.
struct Faction {
    /// The standard grey of a faction without a colour.
    static constexpr std::uint32_t defaultColor = 0xFF9E9E9E;
    static constexpr std::string_view defaultAvatarPath = "assets/officers/default.png";

    int id = 0;
    std::string name;  ///< simplified Chinese (the leader's name in the chapter data)
    std::optional<std::string> nameTrad;
    std::optional<std::string> nameJa;
    std::uint32_t color = defaultColor;  ///< ARGB
    int officerCount = 0;
    int cityCount = 0;  ///< at the chapter's start; the live count comes from the game state
    std::string capital;  ///< simplified-Chinese name of the capital city (not an index)
    std::optional<std::string> capitalTrad;
    std::optional<std::string> capitalJa;
    std::string avatarPath{defaultAvatarPath};
    AIPersonality aiPersonality = AIPersonality::balanced;
    AIDifficulty aiDifficulty = AIDifficulty::normal;
    int funds = 0;
    int reserveCavalry = 0;
    int reserveArcher = 0;
    int reserveSpearman = 0;

    /// Fields copyWith may change; a none keeps the old value. A capital move replaces the three
    /// capital names together instead.
    struct Changes {
        std::optional<std::string> capital;
        std::optional<int> funds;
        std::optional<int> officerCount;
        std::optional<int> reserveCavalry;
        std::optional<int> reserveArcher;
        std::optional<int> reserveSpearman;
    };

    /// A new faction with the given changes.
    Faction copyWith(const Changes& c) const;

    /// The name for the current locale.
    std::string displayName() const;
    /// The capital's name for the current locale.
    std::string displayCapital() const;

    /// Reads the saved or chapter form.
    static Faction fromJson(const Json& j);
    /// Keys in field order; the alternative names only when present; colour as "#rrggbb".
    Json toJson() const;
    /// Log form.
    std::string debugString() const;

    bool operator==(const Faction&) const = default;
};

/// Reads a colour text: "#" signs dropped, six hex digits (opaque) or eight (ARGB); missing, empty or
/// any other length gives the standard grey; six or eight characters that are not all hex digits fail.
std::uint32_t parseFactionColor(const std::optional<std::string>& text);
/// "#" and the red, green and blue bytes in lower-case hex; the alpha is not written.
std::string formatFactionColor(std::uint32_t argb);

/// Difficulty from its text, case-insensitive: "easy"/"简单", "hard"/"困难"; anything else normal.
AIDifficulty aiDifficultyFromText(const std::optional<std::string>& text);
/// Personality from its text, case-insensitive: "aggressive"/"激进", "defensive"/"保守"; else balanced.
AIPersonality aiPersonalityFromText(const std::optional<std::string>& text);

}  // namespace th
