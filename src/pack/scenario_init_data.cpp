/*
 * Turns the decoded "scenarios.json" into chapter tables, failing on malformed data with
 * ScenarioFormatError or JsonFormatError. ScenarioInitData::fromJson requires the version and the
 * "scenarios" list and hands each element through readObjects to ScenarioChapter::fromJson, which
 * reads its faction, city and officer lists the same way. The local helpers share the rules: a key
 * absent and a key set to null are treated alike, any JSON number is accepted as an integer by
 * truncation, and required readers append the type actually found to their message. Several keys
 * are checked for their type only and not kept.
 */
#include "pack/scenario_init_data.hpp"

#include "utils/num.hpp"

#include <algorithm>
#include <cstdint>

namespace th {

namespace {

/// The value under key, null included; nullptr only when the key is absent.
const Json* member(const Json& obj, std::string_view key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

/// The JSON type name that follows "got " in the messages; a missing key is named as null.
std::string typeName(const Json* v) { return v ? std::string(v->type_name()) : std::string("null"); }

// Absent and explicit null count the same for every optional key.
bool isMissing(const Json* v) { return !v || v->is_null(); }

/// Any JSON number as an integer, a fraction dropped toward zero; none for every other kind.
std::optional<int> truncatedInt(const Json* v) {
    // Text, booleans, arrays and objects give none, so "12" as a string is rejected while 12.7
    // becomes 12.
    if (!v || !v->is_number()) return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        // An unsigned value above the int range is capped, e.g. 3000000000 becomes 2147483647.
        return u > static_cast<std::uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(u);
    }
    if (v->is_number_integer()) return clampToInt(v->get<std::int64_t>());
    return truncToInt(v->get<double>());
}

int requireInt(const Json& obj, std::string_view key, const char* message) {
    const Json* v = member(obj, key);
    const auto value = truncatedInt(v);
    // A missing key reads as null here, e.g. "faction.id must be an int, got null"; a text id
    // gives "... got string".
    if (!value) throw ScenarioFormatError(message + typeName(v));
    return *value;
}

std::string requireString(const Json& obj, std::string_view key, const char* message) {
    const Json* v = member(obj, key);
    if (!v || !v->is_string()) throw ScenarioFormatError(message + typeName(v));
    return v->get<std::string>();
}

const Json& requireList(const Json& obj, std::string_view key, const char* message) {
    const Json* v = member(obj, key);
    // Unlike the other required readers, the message carries no type name.
    if (!v || !v->is_array()) throw ScenarioFormatError(message);
    return *v;
}

[[noreturn]] void typeError(std::string_view key, std::string_view expected, const Json* v) {
    // Optional keys of the wrong kind raise JsonFormatError naming the key, while required ones
    // raise ScenarioFormatError.
    throw JsonFormatError(std::string(key), "expected " + std::string(expected) + " or nothing, found " + typeName(v));
}

/// A number (truncated) or nothing; any other kind is a type error.
std::optional<int> optionalIntChecked(const Json& obj, std::string_view key) {
    const Json* v = member(obj, key);
    if (isMissing(v)) return std::nullopt;
    const auto value = truncatedInt(v);
    // E.g. "faction_id": "3" fails with "expected a number or nothing, found string".
    if (!value) typeError(key, "a number", v);
    return value;
}

/// A text or nothing; any other kind is a type error.
std::optional<std::string> optionalStringChecked(const Json& obj, std::string_view key) {
    const Json* v = member(obj, key);
    if (isMissing(v)) return std::nullopt;
    if (!v->is_string()) typeError(key, "a text", v);
    return v->get<std::string>();
}

/// Reads each element of a list, which must be an object; errors name "key[i]...".
template <class T>
std::vector<T> readObjects(const Json& list, std::string_view key) {
    std::vector<T> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path = json::elementKey(key, i);
        // The element is checked to be an object before its fromJson runs, and both checks report
        // the element's path, so a bad element is named by its position in the list.
        json::expectObject(list[i], path);
        out.push_back(json::nested(path, [&] { return T::fromJson(list[i]); }));
    }
    return out;
}

}  // namespace

// Matching is exact and case-sensitive; "deceased" is folded into unavailable, and any other text,
// including an empty one, fails.
OfficerStatus officerStatusFromString(std::string_view text) {
    if (text == "initial") return OfficerStatus::initial;
    if (text == "can_join_mid_chapter") return OfficerStatus::canJoinMidChapter;
    if (text == "unavailable") return OfficerStatus::unavailable;
    if (text == "deceased") return OfficerStatus::unavailable;
    if (text == "not_yet_appeared") return OfficerStatus::notYetAppeared;
    if (text == "available") return OfficerStatus::available;
    throw ScenarioFormatError("Unknown officer status: " + std::string(text));
}

// Every field is required; a fractional number is truncated, e.g. funds_init 1500.9 gives 1500.
FactionInit FactionInit::fromJson(const Json& j) {
    json::expectObject(j);
    FactionInit f;
    f.id = requireInt(j, "id", "faction.id must be an int, got ");
    f.name = requireString(j, "name", "faction.name must be a string, got ");
    f.capitalCityIdx = requireInt(j, "capital_city_idx", "faction.capital_city_idx must be an int, got ");
    f.capitalName = requireString(j, "capital_name", "faction.capital_name must be a string, got ");
    f.cityCount = requireInt(j, "city_count", "faction.city_count must be an int, got ");
    f.officerCount = requireInt(j, "officer_count", "faction.officer_count must be an int, got ");
    f.fundsInit = requireInt(j, "funds_init", "faction.funds_init must be an int, got ");
    f.reserveCavalryInit = requireInt(j, "reserve_cavalry_init", "faction.reserve_cavalry_init must be an int, got ");
    f.reserveArcherInit = requireInt(j, "reserve_archer_init", "faction.reserve_archer_init must be an int, got ");
    f.reserveSpearmanInit =
        requireInt(j, "reserve_spearman_init", "faction.reserve_spearman_init must be an int, got ");
    return f;
}

CityOwnership CityOwnership::fromJson(const Json& j) {
    json::expectObject(j);
    CityOwnership c;
    c.idx = requireInt(j, "idx", "city.idx must be an int, got ");
    // The city's name must be a text but is not kept.
    requireString(j, "name", "city.name must be a string, got ");

    const Json* owner = member(j, "owner_id");
    // An absent, null or empty-text owner means no owner; any other text, e.g. "2", fails below
    // because it is not a number.
    const bool noOwner = isMissing(owner) || (owner->is_string() && owner->get_ref<const std::string&>().empty());
    if (!noOwner) {
        c.ownerId = truncatedInt(owner);
        if (!c.ownerId) throw ScenarioFormatError("city.owner_id must be int or null, got " + typeName(owner));
    }
    // A start value of another kind than a number counts as not given.
    c.productionInit = truncatedInt(member(j, "production_init"));
    c.citySoldiersInit = truncatedInt(member(j, "city_soldiers_init"));
    c.disaster = truncatedInt(member(j, "disaster"));
    c.riseRate = truncatedInt(member(j, "rise_rate"));
    return c;
}

FallbackRule FallbackRule::fromJson(const Json& j) {
    json::expectObject(j);
    // The rule's only key must be a text; an empty rule is returned whatever it says.
    requireString(j, "if_faction_destroyed", "fallback_rule.if_faction_destroyed must be a string, got ");
    return {};
}

OfficerOwnership OfficerOwnership::fromJson(const Json& j) {
    json::expectObject(j);
    OfficerOwnership o;
    o.name = requireString(j, "name", "officer.name must be a string, got ");
    o.officerId = requireInt(j, "officer_id", "officer.officer_id must be an int, got ");
    // The status is read first because which other keys are required depends on it.
    const std::string statusText = requireString(j, "status", "officer.status must be a string, got ");
    o.status = officerStatusFromString(statusText);

    const Json* faction = member(j, "faction_id");
    // An "initial" officer needs a numeric faction_id, e.g. "faction_id": "3" fails here with "...
    // got string".
    if (o.status == OfficerStatus::initial && !truncatedInt(faction)) {
        throw ScenarioFormatError("officer.faction_id is required when status is \"initial\", got " +
                                  typeName(faction));
    }
    // A mid-chapter joiner needs a numeric appear_year and either a numeric scheduled_faction_id
    // or a non-empty scheduled_faction_name.
    if (o.status == OfficerStatus::canJoinMidChapter) {
        if (!truncatedInt(member(j, "appear_year"))) {
            throw ScenarioFormatError("officer.appear_year is required when status is \"can_join_mid_chapter\"");
        }
        const Json* name = member(j, "scheduled_faction_name");
        const bool hasName = name && name->is_string() && !name->get_ref<const std::string&>().empty();
        if (!truncatedInt(member(j, "scheduled_faction_id")) && !hasName) {
            throw ScenarioFormatError(
                "officer.scheduled_faction_id or officer.scheduled_faction_name is required when status is "
                "\"can_join_mid_chapter\"");
        }
    }

    const Json* fallback = member(j, "fallback_rule");
    if (!isMissing(fallback)) {
        if (!fallback->is_object()) {
            throw ScenarioFormatError("officer.fallback_rule must be an object, got " + typeName(fallback));
        }
        // The fallback rule is only validated; its result is discarded.
        FallbackRule::fromJson(*fallback);
    }

    const Json* preferredIds = member(j, "preferred_faction_ids");
    if (!isMissing(preferredIds)) {
        if (!preferredIds->is_array()) {
            throw ScenarioFormatError("officer.preferred_faction_ids must be a list, got " + typeName(preferredIds));
        }
        for (const Json& e : *preferredIds) {
            // Any number is accepted, e.g. 2.5 passes because it truncates to 2.
            if (!truncatedInt(&e)) {
                throw ScenarioFormatError("officer.preferred_faction_ids elements must be int, got " + typeName(&e));
            }
        }
    }

    const Json* preferredNames = member(j, "preferred_faction_names");
    if (!isMissing(preferredNames)) {
        if (!preferredNames->is_array()) {
            throw ScenarioFormatError("officer.preferred_faction_names must be a list, got " +
                                      typeName(preferredNames));
        }
        for (const Json& e : *preferredNames) {
            if (!e.is_string()) {
                throw ScenarioFormatError("officer.preferred_faction_names elements must be string, got " +
                                          typeName(&e));
            }
        }
    }

    // For "initial" entries the type was already proven above; for other statuses a faction_id of
    // the wrong kind fails here as a JsonFormatError.
    o.factionId = optionalIntChecked(j, "faction_id");
    o.scheduledFactionId = optionalIntChecked(j, "scheduled_faction_id");
    o.appearYear = optionalIntChecked(j, "appear_year");
    // These keys are checked for type only; their values are not kept.
    optionalIntChecked(j, "first_login_chapter");
    optionalIntChecked(j, "deceased_before_chapter");
    optionalIntChecked(j, "first_appear_chapter");
    o.scheduledFactionName = optionalStringChecked(j, "scheduled_faction_name");
    optionalStringChecked(j, "join_event");
    return o;
}

ScenarioChapter ScenarioChapter::fromJson(const Json& j) {
    json::expectObject(j);
    ScenarioChapter c;
    c.chapter = requireInt(j, "chapter", "scenario.chapter must be an int, got ");
    c.title = requireString(j, "title", "scenario.title must be a string, got ");
    c.startDate = requireString(j, "start_date", "scenario.start_date must be a string, got ");
    // All three lists must exist before any element is read, so a missing "officers" list is
    // reported ahead of a bad faction element.
    const Json& factions = requireList(j, "factions", "scenario.factions must be a list");
    const Json& cities = requireList(j, "cities", "scenario.cities must be a list");
    const Json& officers = requireList(j, "officers", "scenario.officers must be a list");
    c.titleTrad = optionalStringChecked(j, "title_trad");
    c.titleJa = optionalStringChecked(j, "title_ja");
    c.factions = readObjects<FactionInit>(factions, "factions");
    c.cities = readObjects<CityOwnership>(cities, "cities");
    c.officers = readObjects<OfficerOwnership>(officers, "officers");
    return c;
}

ScenarioInitData ScenarioInitData::fromJson(const Json& j) {
    json::expectObject(j);
    ScenarioInitData d;
    d.version = requireInt(j, "version", "scenario_init.version must be an int, got ");
    const Json& scenarios = requireList(j, "scenarios", "scenario_init.scenarios must be a list");
    // The version must be a number but is compared with nothing here.
    d.scenarios = readObjects<ScenarioChapter>(scenarios, "scenarios");
    return d;
}

}  // namespace th
