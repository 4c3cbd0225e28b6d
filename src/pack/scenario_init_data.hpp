#pragma once

#include "utils/json_read.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace th {

/// A fault in "scenarios.json"; the message names the faulty key ("faction.id must be an int, got string").
/// Values of the wrong JSON kind where no message is defined fail with JsonFormatError instead.
class ScenarioFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Whether a chapter's officer is in play and when.
enum class OfficerStatus { initial, canJoinMidChapter, unavailable, notYetAppeared, available };

/// Reads a status text of the file ("initial", "can_join_mid_chapter", "unavailable", "deceased",
/// "not_yet_appeared", "available"; exact case); throws ScenarioFormatError for any other text.
OfficerStatus officerStatusFromString(std::string_view text);

/// A faction at the start of a chapter.
struct FactionInit {
    int id = 0;
    std::string name;  ///< the leader's simplified-Chinese name
    int capitalCityIdx = 0;
    std::string capitalName;  ///< simplified-Chinese name of the capital
    int cityCount = 0;
    int officerCount = 0;
    int fundsInit = 0;
    int reserveCavalryInit = 0;
    int reserveArcherInit = 0;
    int reserveSpearmanInit = 0;

    static FactionInit fromJson(const Json& j);
    bool operator==(const FactionInit&) const = default;
};

/// Who owns a city at the start of a chapter, with its start values.
struct CityOwnership {
    int idx = 0;
    std::optional<int> ownerId;  ///< none: no owner
    std::optional<int> productionInit;
    std::optional<int> citySoldiersInit;
    std::optional<int> disaster;
    std::optional<int> riseRate;

    static CityOwnership fromJson(const Json& j);
    bool operator==(const CityOwnership&) const = default;
};

/// What becomes of an officer whose faction was destroyed; checked when read, nothing is kept.
struct FallbackRule {
    static FallbackRule fromJson(const Json& j);
};

/// An officer of a chapter: present at the start, joining later, or not in play.
struct OfficerOwnership {
    std::string name;  ///< the simplified-Chinese name the game shows
    int officerId = 0;  ///< key of the master record in "officers.json"
    OfficerStatus status = OfficerStatus::unavailable;
    std::optional<int> factionId;  ///< employer at the start (always set for initial officers)
    std::optional<int> scheduledFactionId;
    std::optional<std::string> scheduledFactionName;  ///< used when no scheduled id is given
    std::optional<int> appearYear;  ///< set for officers who join mid-chapter

    static OfficerOwnership fromJson(const Json& j);
    bool operator==(const OfficerOwnership&) const = default;
};

/// The start of one scenario chapter.
struct ScenarioChapter {
    int chapter = 0;
    std::string title;
    std::optional<std::string> titleTrad;
    std::optional<std::string> titleJa;
    std::string startDate;
    std::vector<FactionInit> factions;
    std::vector<CityOwnership> cities;
    std::vector<OfficerOwnership> officers;

    static ScenarioChapter fromJson(const Json& j);
    bool operator==(const ScenarioChapter&) const = default;
};

/// The contents of "scenarios.json": every chapter in file order. Read once and never written.
struct ScenarioInitData {
    int version = 0;
    std::vector<ScenarioChapter> scenarios;

    /// Checks the file strictly and stops at the first fault (ScenarioFormatError or JsonFormatError).
    static ScenarioInitData fromJson(const Json& j);
    bool operator==(const ScenarioInitData&) const = default;
};

}  // namespace th
