/*
 * Converts save metadata and whole saves to and from JSON, and formats the two dates the save list
 * shows. The readers are strict: a missing required key or an unparsable date throws
 * JsonFormatError naming the key, while scenarioId and isAutoSave fall back to 1 and false. The
 * game state stays raw JSON, and both readers check everything else through readAllButTheGame
 * before taking it.
 */
#include "services/game_save.hpp"

#include <cstdio>

namespace th {

namespace {

LocalDateTime requireDateTime(const Json& obj, std::string_view key) {
    const std::string text = json::requireString(obj, key);
    auto parsed = parseIsoLocal(text);
    // The key is passed separately, so the error names the field that held the bad text.
    if (!parsed) throw JsonFormatError(std::string(key), "\"" + text + "\" is not an ISO 8601 date and time");
    return *parsed;
}

}  // namespace

std::string GameSaveMetadata::formattedSaveTime() const {
    using namespace std::chrono;
    // floor rather than truncation, so a time before the epoch still lands on its own day with a
    // non-negative time of day.
    const auto day = floor<days>(saveTime);
    const year_month_day ymd(day);
    const hh_mm_ss<microseconds> tod(saveTime - day);
    char buf[48];
    // Seconds are dropped, not rounded: 14:05:59 prints as 14:05.
    std::snprintf(buf, sizeof buf, "%d-%02u-%02u %02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()));
    return buf;
}

std::string GameSaveMetadata::formattedGameDate() const {
    return formatYearMonthDay(localDate(gameDate));
}

GameSaveMetadata GameSaveMetadata::fromJson(const Json& j) {
    json::expectObject(j);
    GameSaveMetadata m;
    m.id = json::requireString(j, "id");
    m.name = json::requireString(j, "name");
    m.saveTime = requireDateTime(j, "saveTime");
    m.scenarioId = json::intOr(j, "scenarioId", 1);
    m.scenarioName = json::requireString(j, "scenarioName");
    m.gameDate = requireDateTime(j, "gameDate");
    m.playerFactionName = json::requireString(j, "playerFactionName");
    m.progressDescription = json::requireString(j, "progressDescription");
    m.isAutoSave = json::boolOr(j, "isAutoSave", false);
    return m;
}

Json GameSaveMetadata::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["saveTime"] = formatIsoLocal(saveTime);
    j["scenarioId"] = scenarioId;
    j["scenarioName"] = scenarioName;
    j["gameDate"] = formatIsoLocal(gameDate);
    j["playerFactionName"] = playerFactionName;
    j["progressDescription"] = progressDescription;
    j["isAutoSave"] = isAutoSave;
    return j;
}

namespace {

/// Everything of a save but the game itself, which the callers copy or move out of `j`.
GameSave readAllButTheGame(const Json& j) {
    json::expectObject(j);
    GameSave s;
    const Json* metadata = json::find(j, "metadata");
    if (!metadata) throw JsonFormatError("metadata", "required value is missing");
    s.metadata = json::nested("metadata", [&] { return GameSaveMetadata::fromJson(*metadata); });
    const Json* state = json::find(j, "gameState");
    if (!state) throw JsonFormatError("gameState", "required value is missing");
    // Here the game state is only checked to be an object; turning it into a game is left to the
    // caller.
    json::expectObject(*state, "gameState");
    s.currentGameDate = requireDateTime(j, "currentGameDate");
    return s;
}

}  // namespace

GameSave GameSave::fromJson(const Json& j) {
    GameSave s = readAllButTheGame(j);
    s.gameState = j.at("gameState");
    return s;
}

GameSave GameSave::fromJson(Json&& j) {
    GameSave s = readAllButTheGame(j);
    // operator[] cannot insert a null here, because readAllButTheGame already threw when gameState
    // was absent.
    s.gameState = std::move(j["gameState"]);
    return s;
}

Json GameSave::toJson() const& {
    Json j = Json::object();
    j["metadata"] = metadata.toJson();
    j["gameState"] = gameState;
    j["currentGameDate"] = formatIsoLocal(currentGameDate);
    return j;
}

Json GameSave::toJson() && {
    Json j = Json::object();
    j["metadata"] = metadata.toJson();
    // This leaves the save's gameState moved-from, and only an expiring save can call this
    // overload.
    j["gameState"] = std::move(gameState);
    j["currentGameDate"] = formatIsoLocal(currentGameDate);
    return j;
}

}  // namespace th
