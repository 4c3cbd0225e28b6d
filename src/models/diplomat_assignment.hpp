#pragma once

#include "utils/json_read.hpp"

#include <optional>
#include <string>

namespace th {

/// An officer posted as diplomat by one faction to another; stored under its id.
struct DiplomatAssignment {
    std::string id;  ///< generateId of the three numbers, so a repeated posting replaces the old one
    int officerId = 0;
    int fromFactionId = 0;
    int toFactionId = 0;
    int startDay = 0;
    int totalCost = 0;  ///< gold paid so far

    /// "diplomat_<from>_<to>_<officer>".
    static std::string generateId(int fromFactionId, int toFactionId, int officerId);

    /// Only the cost of a posting changes.
    struct Changes {
        std::optional<int> totalCost;
    };
    DiplomatAssignment copyWith(const Changes& c) const;

    /// Reads the camelCase form; a missing "totalCost" is 0.
    static DiplomatAssignment fromJson(const Json& j);
    Json toJson() const;
    /// Log form.
    std::string debugString() const;

    bool operator==(const DiplomatAssignment&) const = default;
};

}  // namespace th
