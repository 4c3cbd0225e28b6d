#pragma once

#include "utils/json_read.hpp"

#include <optional>
#include <string>

namespace th {

/// The chapter being played; saved with the game.
struct Scenario {
    int chapter = 0;
    std::string title;  ///< simplified Chinese
    std::optional<std::string> titleTrad;
    std::optional<std::string> titleJa;
    std::string description;
    /// "184-3-1" or "184年3月1日"; the clock falls back to 1 January 184 when it cannot parse it.
    std::string startDate;

    /// A field-by-field copy.
    Scenario copyWith() const { return *this; }
    /// The title for the current locale.
    std::string displayName() const;

    static Scenario fromJson(const Json& j);
    /// Keys in field order; the alternative titles only when present.
    Json toJson() const;
    /// Log form.
    std::string debugString() const;

    bool operator==(const Scenario&) const = default;
};

}  // namespace th
