#pragma once

#include "utils/json_read.hpp"

#include <optional>
#include <string>
#include <vector>

namespace th {

/// The per-game state of a city; saved with the game.
struct CityState {
    int cityIdx = 0;
    std::optional<int> factionId;  ///< owner; none for a city without owner
    int troops = 0;
    int productivity = 0;
    int riseRate = 0;      ///< growth, kept within -99..100 by the rules
    int disasterRate = 0;  ///< disaster defence, kept within 0..200 by the rules
    std::vector<int> officers;  ///< ids of the officers garrisoned here

    /// Fields copyWith may change; a none keeps the old value, so the owner cannot be taken away here.
    struct Changes {
        std::optional<int> factionId;
        std::optional<int> troops;
        std::optional<int> productivity;
        std::optional<int> riseRate;
        std::optional<int> disasterRate;
        std::optional<std::vector<int>> officers;
    };

    /// A new state with the given changes; `cityIdx` never changes.
    CityState copyWith(const Changes& c) const;

    /// Reads the saved form; missing counts are 0, missing officers an empty list.
    static CityState fromJson(const Json& j);
    /// All seven keys in field order; no owner as null.
    Json toJson() const;
    /// Log form.
    std::string debugString() const;

    bool operator==(const CityState&) const = default;
};

}  // namespace th
