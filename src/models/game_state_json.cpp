// Building a GameState for a new game, and its save form.
#include "models/game_state.hpp"

#include <charconv>
#include <unordered_map>

namespace th {

namespace {

// Builds a keyed map from a record list. keyOf gives each record's key, so the same helper serves
// every record type of the raw data.
template <class Map, class Record, class KeyOf>
Map mapOf(const std::vector<Record>& list, KeyOf keyOf) {
    Map map;
    map.reserve(list.size());
    // Assigning keeps the first place of a repeated key and the last record under it.
    for (const auto& r : list) map.insert_or_assign(keyOf(r), r);
    return map;
}

/// A map key that must be a decimal integer (an optional "-" and digits, nothing else).
int parseIntKey(const std::string& key, std::string_view mapName) {
    // std::from_chars accepts no leading "+" or whitespace and fails on out-of-int-range values.
    // The ptr test rejects trailing text, so "12" passes and "12a", " 12" and "+12" throw.
    int value = 0;
    const char* end = key.data() + key.size();
    const auto [ptr, ec] = std::from_chars(key.data(), end, value);
    if (key.empty() || ec != std::errc() || ptr != end) {
        throw JsonFormatError(std::string(mapName), "key \"" + key + "\" is not an integer");
    }
    return value;
}

/// Reads the object under `name` whose keys are integers, each value with `read`.
template <class Map, class Read>
Map readIntKeyedMap(const Json& object, std::string_view name, Read read) {
    json::expectObject(object, name);
    Map map;
    map.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        const int key = parseIntKey(it.key(), name);
        // The two nested calls wrap any error thrown by read in the map name and then the key, so
        // a failure points at e.g. "factions" then "3".
        auto value = json::nested(name, [&] { return json::nested(it.key(), [&] { return read(it.value()); }); });
        // A key repeated in the JSON object overwrites the earlier value.
        map.insert_or_assign(key, std::move(value));
    }
    return map;
}

/// A faction id outside the range the relation keys can tell apart is refused.
void requireFactionId(int id, const std::string& where) {
    // Called for saved ids before they feed relationKey or enter the state.
    if (!isValidFactionId(id)) {
        throw JsonFormatError(where, "faction id " + std::to_string(id) + " is outside 0.." +
                                         std::to_string(kMaxFactionId));
    }
}

const Json& requiredMember(const Json& obj, std::string_view key) {
    const Json* v = json::find(obj, key);
    // The thrown error names the missing key as its location.
    if (!v) throw JsonFormatError(std::string(key), "required value is missing");
    return *v;
}

}  // namespace

// Builds the opening state of a new game: records keyed by id, employed officers without a place
// put into their faction's capital, one relation per faction pair, and AI on for every faction
// except the selected one. No diplomat postings exist yet.
GameState GameState::fromRawData(const RawData& raw) {
    CityMap cities = mapOf<CityMap>(raw.cities, [](const City& c) { return c.idx; });
    FactionMap factions = mapOf<FactionMap>(raw.factions, [](const Faction& f) { return f.id; });
    CityStateMap cityStates = mapOf<CityStateMap>(raw.cityStates, [](const CityState& s) { return s.cityIdx; });
    OfficerMap officers = mapOf<OfficerMap>(raw.officers, [](const Officer& o) { return o.id; });
    OfficerStateMap officerStates =
        mapOf<OfficerStateMap>(raw.officerStates, [](const OfficerState& s) { return s.officerId; });

    std::unordered_map<int, int> capitalIdx;  // faction id -> capital city index
    if (!cities.empty()) {
        std::unordered_map<std::string, int> indexByName;
        // A city name used twice resolves to the last city with that name.
        for (const auto& [idx, city] : cities) indexByName.insert_or_assign(city.nameSimp, idx);
        for (const auto& [id, faction] : factions) {
            if (faction.capital.empty()) continue;
            auto found = indexByName.find(faction.capital);
            if (found != indexByName.end()) capitalIdx[id] = found->second;
        }
    }

    // Placement needs at least one resolved capital. A faction whose capital names no city leaves
    // its unplaced officers where they are.
    if (!capitalIdx.empty()) {
        for (auto it = officerStates.begin(); it != officerStates.end(); ++it) {
            const OfficerState& state = it->second;
            // Only employed officers with a faction, no location and no march target are placed;
            // anyone already located or marching keeps his state.
            if (state.employmentStatus != OfficerEmploymentStatus::employed || !state.factionId || state.cityIdx ||
                state.targetCityIdx)
                continue;
            auto capital = capitalIdx.find(*state.factionId);
            if (capital == capitalIdx.end()) continue;
            const int cityIdx = capital->second;
            it.value() = state.copyWith({.cityIdx = cityIdx});
            auto city = cityStates.find(cityIdx);
            // The officer is added to the capital's garrison only if that city has a state and
            // does not already list him, so running placement twice cannot duplicate him.
            if (city != cityStates.end() && std::find(city->second.officers.begin(), city->second.officers.end(),
                                                      it->first) == city->second.officers.end()) {
                CityState placed = city->second;
                placed.officers.push_back(it->first);
                city.value() = std::move(placed);
            }
        }
    }

    // One relation per pair of distinct factions; a repeated id in the list adds no pair with itself.
    std::vector<int> ids;
    ids.reserve(factions.size());
    for (const auto& [id, faction] : factions) ids.push_back(id);
    // Sorting makes factionAId the smaller id of every pair, so each pair is built exactly once.
    std::sort(ids.begin(), ids.end());
    FactionRelationMap relations;
    // n factions give n*(n-1)/2 pairs, e.g. 4 factions give 6 relations. The ternary keeps the
    // unsigned size_t from wrapping when there are no factions.
    relations.reserve(ids.size() * (ids.size() > 0 ? ids.size() - 1 : 0) / 2);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
            relations.insert_or_assign(relationKey(ids[i], ids[j]),
                                       FactionRelation{.factionAId = ids[i], .factionBId = ids[j]});
        }
    }

    FactionAIEnabledMap aiEnabled;
    // The player's faction gets false, and every other faction gets true.
    for (const auto& [id, faction] : factions) aiEnabled.insert_or_assign(id, id != raw.selectedFactionId);

    return GameState(Fields{
        .scenario = raw.scenario,
        .selectedFactionId = raw.selectedFactionId,
        .cities = std::move(cities),
        .factions = std::move(factions),
        .cityStates = std::move(cityStates),
        .officers = std::move(officers),
        .officerStates = std::move(officerStates),
        .factionRelations = std::move(relations),
        .diplomatAssignments = {},
        .factionAIEnabled = std::move(aiEnabled),
    });
}

// Restores a saved state. Cities and officers come from the caller, not the save, and toJson
// writes neither. Required members throw when absent. diplomatAssignments and factionAIEnabled may
// be missing and then start empty.
GameState GameState::fromJson(const Json& json, CityMap cities, OfficerMap officers) {
    json::expectObject(json);
    const Json& scenarioJson = requiredMember(json, "scenario");
    Scenario scenario = json::nested("scenario", [&] { return Scenario::fromJson(scenarioJson); });
    auto factions = readIntKeyedMap<FactionMap>(requiredMember(json, "factions"), "factions", Faction::fromJson);
    for (const auto& [key, faction] : factions) {
        // Both the map key and the record's own id must be valid. A key and id that differ are let
        // through here and left for checkKeys to report.
        for (int id : {key, faction.id}) requireFactionId(id, "factions." + std::to_string(key));
    }
    auto cityStates =
        readIntKeyedMap<CityStateMap>(requiredMember(json, "cityStates"), "cityStates", CityState::fromJson);
    auto officerStates = readIntKeyedMap<OfficerStateMap>(requiredMember(json, "officerStates"), "officerStates",
                                                          OfficerState::fromJson);

    // The saved keys of the relations are not trusted: the key comes from the two ids inside.
    const Json& relationsJson = json::expectObject(requiredMember(json, "factionRelations"), "factionRelations");
    FactionRelationMap relations;
    relations.reserve(relationsJson.size());
    for (auto it = relationsJson.begin(); it != relationsJson.end(); ++it) {
        FactionRelation r = json::nested("factionRelations", [&] {
            return json::nested(it.key(), [&] { return FactionRelation::fromJson(it.value()); });
        });
        // Checked before the key is computed from them.
        for (int id : {r.factionAId, r.factionBId}) requireFactionId(id, "factionRelations." + it.key());
        // A save holding two relations for the same pair keeps the one read last.
        relations.insert_or_assign(relationKey(r.factionAId, r.factionBId), std::move(r));
    }

    DiplomatAssignmentMap diplomats;
    if (const Json* object = json::find(json, "diplomatAssignments")) {
        json::expectObject(*object, "diplomatAssignments");
        diplomats.reserve(object->size());
        for (auto it = object->begin(); it != object->end(); ++it) {
            // Diplomat postings use string keys, so no parseIntKey step applies; the key is stored
            // as given.
            diplomats.insert_or_assign(it.key(), json::nested("diplomatAssignments", [&] {
                                           return json::nested(
                                               it.key(), [&] { return DiplomatAssignment::fromJson(it.value()); });
                                       }));
        }
    }

    FactionAIEnabledMap aiEnabled;
    if (const Json* object = json::find(json, "factionAIEnabled")) {
        aiEnabled = readIntKeyedMap<FactionAIEnabledMap>(*object, "factionAIEnabled", [](const Json& v) {
            // The empty location is filled in by the surrounding nested calls, which add
            // "factionAIEnabled" and the key.
            if (!v.is_boolean()) {
                throw JsonFormatError("", "expected a boolean, found " + std::string(v.type_name()));
            }
            return v.get<bool>();
        });
    }

    // Read last, so errors in the maps above are reported before a missing or non-integer
    // selectedFactionId.
    const int selected = json::requireInt(json, "selectedFactionId");

    return GameState(Fields{
        .scenario = std::move(scenario),
        .selectedFactionId = selected,
        .cities = std::move(cities),
        .factions = std::move(factions),
        .cityStates = std::move(cityStates),
        .officers = std::move(officers),
        .officerStates = std::move(officerStates),
        .factionRelations = std::move(relations),
        .diplomatAssignments = std::move(diplomats),
        .factionAIEnabled = std::move(aiEnabled),
    });
}

namespace {

template <class Map>
Json writeIntKeyedMap(const Map& map) {
    Json out = Json::object();
    for (const auto& [key, record] : map) out[std::to_string(key)] = record.toJson();
    return out;
}

}  // namespace

// Saves everything except cities and officers, which fromJson receives from its caller.
// diplomatAssignments and factionAIEnabled are always written, even when empty.
Json GameState::toJson() const {
    Json out = Json::object();
    out["scenario"] = scenario.toJson();
    out["selectedFactionId"] = selectedFactionId;
    out["factions"] = writeIntKeyedMap(factions);
    out["cityStates"] = writeIntKeyedMap(cityStates);
    out["officerStates"] = writeIntKeyedMap(officerStates);
    out["factionRelations"] = writeIntKeyedMap(factionRelations);
    Json diplomats = Json::object();
    // Postings are written under their string ids, which fromJson stores again as keys.
    for (const auto& [id, posting] : diplomatAssignments) diplomats[id] = posting.toJson();
    out["diplomatAssignments"] = std::move(diplomats);
    Json ai = Json::object();
    for (const auto& [id, enabled] : factionAIEnabled) ai[std::to_string(id)] = enabled;
    out["factionAIEnabled"] = std::move(ai);
    return out;
}

}  // namespace th
