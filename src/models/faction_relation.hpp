#pragma once

#include "models/faction_relation_level.hpp"
#include "models/optional_change.hpp"
#include "utils/date_time.hpp"
#include "utils/json_read.hpp"

#include <optional>
#include <string>
#include <vector>

namespace th {

/// One entry of a relation's history.
struct RelationChange {
    int delta = 0;  ///< as asked for, before the value was clamped
    std::string reason;
    LocalDateTime timestamp;  ///< local wall-clock time of the change

    static RelationChange fromJson(const Json& j);
    /// "delta", "reason", "timestamp" (ISO 8601 local, with milliseconds).
    Json toJson() const;

    bool operator==(const RelationChange&) const = default;
};

/// The relation of two factions; stored under the relation key of the pair.
struct FactionRelation {
    /// Longest history kept once adjustRelation has run; older entries are dropped.
    static constexpr std::size_t maxHistory = 50;

    int factionAId = 0;  ///< the smaller id when the game state creates it
    int factionBId = 0;
    int relationValue = 0;  ///< -100..100
    bool isAtWar = false;
    std::optional<int> warStartDay;
    std::optional<int> peaceDay;
    std::optional<std::vector<RelationChange>> history;  ///< oldest first; none until the first change

    /// Fields copyWith may change; left out, they keep their value. Only `warStartDay` can be
    /// cleared (`th::clear`), which making peace needs; the ids never change.
    struct Changes {
        std::optional<int> relationValue;
        std::optional<bool> isAtWar;
        OptionalChange<int> warStartDay;
        std::optional<int> peaceDay;
        std::optional<std::vector<RelationChange>> history;
    };

    FactionRelation copyWith(const Changes& c) const;

    /// atWar while at war, else the level of the value.
    FactionRelationLevel level() const;

    /// The value moved by `delta` (clamped to -100..100) with the change recorded in the history
    /// (the 50 newest kept); reaching -100 starts a war, no other value ends one.
    FactionRelation adjustRelation(int delta, const std::string& reason) const;

    static FactionRelation fromJson(const Json& j);
    /// Keys in field order; the war start day, peace day and history only when present.
    Json toJson() const;
    /// Log form: "FactionRelation(a-b: label(value), 交战: true)".
    std::string debugString() const;

    bool operator==(const FactionRelation&) const = default;
};

}  // namespace th
