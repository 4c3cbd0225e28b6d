#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace th {

/// The JSON type of every record form: keeps key order and tells integers from reals.
using Json = nlohmann::ordered_json;

/// A JSON document lacks a required key or holds a value of the wrong type or form.
/// `key()` is the path of the offending value ("army.x", "march_path[2]"), empty for the document itself.
class JsonFormatError : public std::runtime_error {
public:
    JsonFormatError(std::string key, std::string problem);

    const std::string& key() const { return m_key; }
    const std::string& problem() const { return m_problem; }

    /// The same error seen from the enclosing value: key "x" inside "army" becomes "army.x".
    JsonFormatError nestedIn(std::string_view parent) const;

private:
    std::string m_key;
    std::string m_problem;
};

/// Strict readers shared by every record's fromJson. "Missing" means absent or null; a present value
/// of the wrong JSON type always fails, naming the key.
namespace json {

/// `value` itself when it is an object; otherwise fails with key `key`.
const Json& expectObject(const Json& value, std::string_view key = {});
/// The value under `key`, or nullptr when the key is absent or null. `obj` must be an object.
const Json* find(const Json& obj, std::string_view key);

/// An integer that must be present and fit an int.
int requireInt(const Json& obj, std::string_view key);
/// An integer, or none when missing.
std::optional<int> optionalInt(const Json& obj, std::string_view key);
/// An integer, or `fallback` when missing (counts default to 0).
int intOr(const Json& obj, std::string_view key, int fallback = 0);

/// A number (integer or real) that must be present, as a real.
double requireReal(const Json& obj, std::string_view key);
/// A number as a real, or `fallback` when missing.
double realOr(const Json& obj, std::string_view key, double fallback);

/// A text that must be present.
std::string requireString(const Json& obj, std::string_view key);
/// A text, or none when missing.
std::optional<std::string> optionalString(const Json& obj, std::string_view key);
/// A text, or `fallback` when missing.
std::string stringOr(const Json& obj, std::string_view key, std::string fallback);

/// A boolean that must be present.
bool requireBool(const Json& obj, std::string_view key);
/// A boolean, or `fallback` when missing.
bool boolOr(const Json& obj, std::string_view key, bool fallback);

/// A list of integers, or none when missing.
std::optional<std::vector<int>> optionalIntList(const Json& obj, std::string_view key);
/// A list that must be present.
const Json& requireArray(const Json& obj, std::string_view key);
/// A list, or nullptr when missing.
const Json* optionalArray(const Json& obj, std::string_view key);
/// An object, or nullptr when missing.
const Json* optionalObject(const Json& obj, std::string_view key);

/// Runs `read` for the value under `key`, so that an error inside it names the full path.
template <class F>
decltype(auto) nested(std::string_view key, F&& read) {
    try {
        return std::forward<F>(read)();
    } catch (const JsonFormatError& e) {
        throw e.nestedIn(key);
    }
}

/// Element key of a list for error paths: "waypoints" and 2 give "waypoints[2]".
std::string elementKey(std::string_view listKey, std::size_t index);

/// Writes `value` under `key` when there is one; an absent text writes no key.
void putIfPresent(Json& obj, const char* key, const std::optional<std::string>& value);

/// Reads each element of the list under `key` with `read(element)`; errors name "key[i]...".
template <class T, class F>
std::vector<T> readList(const Json& list, std::string_view key, F&& read) {
    std::vector<T> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        out.push_back(nested(elementKey(key, i), [&] { return read(list[i]); }));
    }
    return out;
}

/// One accepted text of an enumeration and the value it stands for.
template <class E>
struct EnumText {
    std::string_view text;
    E value;
};

/// Exact, case-sensitive lookup of `text` in `accepted` (first match wins); `fallback` when none matches.
template <class E, std::size_t N>
constexpr E enumFromText(std::string_view text, const EnumText<E> (&accepted)[N], E fallback) {
    for (const auto& entry : accepted) {
        if (entry.text == text) return entry.value;
    }
    return fallback;
}

/// An enumeration stored as text: missing gives `fallback`, a text goes through `parse`,
/// any other JSON type fails.
template <class E, class Parse>
E enumOr(const Json& obj, std::string_view key, Parse&& parse, E fallback) {
    const auto text = optionalString(obj, key);
    return text ? static_cast<E>(parse(*text)) : fallback;
}

}  // namespace json
}  // namespace th
