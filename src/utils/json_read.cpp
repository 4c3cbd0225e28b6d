/*
 * Strict field readers for records stored as ordered JSON. Each public reader looks a key up with
 * find, which treats null as absent, then converts through one as* helper that checks the JSON
 * type and throws JsonFormatError naming the key. nested, readList and nestedIn prefix parent
 * keys, so an error deep inside reports a path such as army.x or waypoints[2].x.
 */
#include "utils/json_read.hpp"

#include <limits>

namespace th {

namespace {

std::string describe(const std::string& key, const std::string& problem) {
    // An empty key stands for the document itself, so the message names no key.
    if (key.empty()) return "JSON document: " + problem;
    return "JSON key \"" + key + "\": " + problem;
}

[[noreturn]] void wrongType(std::string_view key, std::string_view expected, const Json& found) {
    throw JsonFormatError(std::string(key),
                          "expected " + std::string(expected) + ", found " + std::string(found.type_name()));
}

int asInt(const Json& v, std::string_view key) {
    if (!v.is_number_integer()) wrongType(key, "an integer", v);
    // Unsigned and signed integers are read apart so each is range-checked in its own 64-bit type
    // before narrowing: 3000000000 and -3000000000 both fail.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            throw JsonFormatError(std::string(key), "integer " + std::to_string(u) + " is out of range");
        }
        return static_cast<int>(u);
    }
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
        throw JsonFormatError(std::string(key), "integer " + std::to_string(i) + " is out of range");
    }
    return static_cast<int>(i);
}

double asReal(const Json& v, std::string_view key) {
    // Integers are accepted too and returned as doubles.
    if (!v.is_number()) wrongType(key, "a number", v);
    return v.get<double>();
}

std::string asString(const Json& v, std::string_view key) {
    if (!v.is_string()) wrongType(key, "a text", v);
    return v.get<std::string>();
}

bool asBool(const Json& v, std::string_view key) {
    if (!v.is_boolean()) wrongType(key, "a boolean", v);
    return v.get<bool>();
}

const Json& required(const Json& obj, std::string_view key) {
    // A null value counts as missing here, so it gets the missing message rather than a type
    // error.
    const Json* v = json::find(obj, key);
    if (!v) throw JsonFormatError(std::string(key), "required value is missing");
    return *v;
}

}  // namespace

JsonFormatError::JsonFormatError(std::string key, std::string problem)
    : std::runtime_error(describe(key, problem)), m_key(std::move(key)), m_problem(std::move(problem)) {}

JsonFormatError JsonFormatError::nestedIn(std::string_view parent) const {
    std::string path(parent);
    if (!m_key.empty()) {
        // A key starting with '[' joins without a dot, any other with one: parent army and key x
        // give army.x. An empty key leaves the parent alone as the path.
        if (m_key.front() != '[') path += '.';
        path += m_key;
    }
    return JsonFormatError(std::move(path), m_problem);
}

namespace json {

const Json& expectObject(const Json& value, std::string_view key) {
    // For values already in hand, such as list elements; with the empty default key, readList's
    // nesting makes the error name the element path.
    if (!value.is_object()) wrongType(key, "an object", value);
    return value;
}

const Json* find(const Json& obj, std::string_view key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

int requireInt(const Json& obj, std::string_view key) { return asInt(required(obj, key), key); }

std::optional<int> optionalInt(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (!v) return std::nullopt;
    return asInt(*v, key);
}

int intOr(const Json& obj, std::string_view key, int fallback) {
    // A present value of the wrong type still throws; only absence or null gives the fallback.
    return optionalInt(obj, key).value_or(fallback);
}

double requireReal(const Json& obj, std::string_view key) { return asReal(required(obj, key), key); }

double realOr(const Json& obj, std::string_view key, double fallback) {
    const Json* v = find(obj, key);
    return v ? asReal(*v, key) : fallback;
}

std::string requireString(const Json& obj, std::string_view key) { return asString(required(obj, key), key); }

std::optional<std::string> optionalString(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (!v) return std::nullopt;
    return asString(*v, key);
}

std::string stringOr(const Json& obj, std::string_view key, std::string fallback) {
    auto v = optionalString(obj, key);
    return v ? std::move(*v) : std::move(fallback);
}

bool requireBool(const Json& obj, std::string_view key) { return asBool(required(obj, key), key); }

bool boolOr(const Json& obj, std::string_view key, bool fallback) {
    const Json* v = find(obj, key);
    return v ? asBool(*v, key) : fallback;
}

std::optional<std::vector<int>> optionalIntList(const Json& obj, std::string_view key) {
    const Json* list = optionalArray(obj, key);
    if (!list) return std::nullopt;
    std::vector<int> out;
    out.reserve(list->size());
    // Each element is checked under its own key, such as ids[3], so a bad element names its index.
    for (std::size_t i = 0; i < list->size(); ++i) out.push_back(asInt((*list)[i], elementKey(key, i)));
    return out;
}

const Json& requireArray(const Json& obj, std::string_view key) {
    const Json& v = required(obj, key);
    if (!v.is_array()) wrongType(key, "a list", v);
    return v;
}

const Json* optionalArray(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    // find already turned null into nullptr, so only a present non-list fails.
    if (v && !v->is_array()) wrongType(key, "a list", *v);
    return v;
}

const Json* optionalObject(const Json& obj, std::string_view key) {
    const Json* v = find(obj, key);
    if (v && !v->is_object()) wrongType(key, "an object", *v);
    return v;
}

void putIfPresent(Json& obj, const char* key, const std::optional<std::string>& value) {
    // An absent value writes no key at all, not null; find reads either back as missing.
    if (value) obj[key] = *value;
}

std::string elementKey(std::string_view listKey, std::size_t index) {
    return std::string(listKey) + "[" + std::to_string(index) + "]";
}

}  // namespace json
}  // namespace th
