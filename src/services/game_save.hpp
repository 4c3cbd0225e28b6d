#pragma once

#include <string>

#include "utils/date_time.hpp"
#include "utils/json_read.hpp"

namespace th {

/// What the save list shows of one save; written at the head of the save file.
struct GameSaveMetadata {
    std::string id;                   ///< also the file name without ".json"
    std::string name;                 ///< scenario title - player's faction
    LocalDateTime saveTime;           ///< wall-clock local time of the save
    int scenarioId = 1;               ///< the chapter whose static data the save needs
    std::string scenarioName;         ///< in the language used when saving
    LocalDateTime gameDate;           ///< the game date of the save
    std::string playerFactionName;    ///< simplified Chinese, or the "unknown faction" text
    std::string progressDescription;  ///< city and officer counts, in the language used when saving
    bool isAutoSave = false;

    /// "2025-03-01 14:05": the save time to the minute, the year without leading zeros.
    std::string formattedSaveTime() const;
    /// "184年3月1日".
    std::string formattedGameDate() const;

    /// Strict reader: required keys must be present with their types, dates must parse.
    static GameSaveMetadata fromJson(const Json& j);
    /// Keys in field order.
    Json toJson() const;

    bool operator==(const GameSaveMetadata&) const = default;
};

/// The content of one save file: the metadata, the game state's save form and the clock's date.
struct GameSave {
    GameSaveMetadata metadata;
    Json gameState = Json::object();
    LocalDateTime currentGameDate;

    static GameSave fromJson(const Json& j);
    /// Takes the game state out of `j` instead of copying it (a save can be large).
    static GameSave fromJson(Json&& j);
    Json toJson() const&;
    /// Moves the game state into the result.
    Json toJson() &&;
};

}  // namespace th
