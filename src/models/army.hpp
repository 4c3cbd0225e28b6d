#pragma once

#include "utils/json_read.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace th {

/// The three troop type texts that the game writes.
namespace troop_type {
inline constexpr std::string_view cavalry = "cavalry";
inline constexpr std::string_view archer = "archer";
inline constexpr std::string_view spearman = "spearman";
}  // namespace troop_type

/// The six-formation army an officer leads on expedition. Formation order everywhere:
/// main force, vanguard, left wing, right wing, left reserve, right reserve.
struct Army {
    int mainForce = 0;
    int vanguard = 0;
    int leftWing = 0;
    int rightWing = 0;
    int leftReserve = 0;
    int rightReserve = 0;
    std::string mainForceType{troop_type::cavalry};
    std::string vanguardType{troop_type::cavalry};
    std::string leftWingType{troop_type::archer};
    std::string rightWingType{troop_type::archer};
    std::string leftReserveType{troop_type::spearman};
    std::string rightReserveType{troop_type::spearman};
    int morale = 200;  ///< 0..200, clamped by the rules that change it
    int x = 0;         ///< map grid position
    int y = 0;

    /// Fields copyWith may change; a none keeps the old value. Troop types never change.
    struct Changes {
        std::optional<int> mainForce;
        std::optional<int> vanguard;
        std::optional<int> leftWing;
        std::optional<int> rightWing;
        std::optional<int> leftReserve;
        std::optional<int> rightReserve;
        std::optional<int> morale;
        std::optional<int> x;
        std::optional<int> y;
    };

    /// A new army with the given changes.
    Army copyWith(const Changes& c) const;
    /// Sum of the six troop counts.
    int totalTroops() const;

    /// Reads the JSON form; missing counts are 0, `x` and `y` are required.
    static Army fromJson(const Json& j);
    /// All fifteen keys, in field order.
    Json toJson() const;
    /// Log form.
    std::string debugString() const;

    bool operator==(const Army&) const = default;
};

}  // namespace th
