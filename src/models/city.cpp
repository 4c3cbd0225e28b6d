/*
 * Reads and writes the static map description of a city, whose neighbour list is stored as text.
 * parseLinks turns the "|"-separated indices into a vector, and joinLinks writes it back in the
 * same form, so toJson output reads back through fromJson.
 */
#include "models/city.hpp"

#include "i18n/localized_name.hpp"

#include <charconv>

namespace th {

namespace {

std::vector<int> parseLinks(const std::string& text) {
    std::vector<int> out;
    std::size_t start = 0;
    // The bound includes text.size(), so the part after the last bar is still read. find returns
    // npos when no bar is left, and the min clamps that to the end of the text. Trace: " 3| 5||+7"
    // gives 3, 5, 7.
    while (start <= text.size()) {
        const std::size_t bar = std::min(text.find('|', start), text.size());
        std::string_view part(text.data() + start, bar - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        // Blank parts, such as those from "||" or a trailing bar, are skipped rather than
        // rejected.
        if (!part.empty()) {
            if (part.front() == '+') part.remove_prefix(1);
            int value = 0;
            const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
            // Digits followed by other characters, as in "7a", also fail, because end must reach
            // the end of the part.
            if (ec != std::errc() || end != part.data() + part.size()) {
                throw JsonFormatError("links", "\"" + std::string(part) + "\" is not a city index");
            }
            out.push_back(value);
        }
        start = bar + 1;
    }
    return out;
}

std::string joinLinks(const std::vector<int>& links) {
    std::string s;
    for (std::size_t i = 0; i < links.size(); ++i) {
        // No spaces or plus signs are written: {3, 5, 7} becomes "3|5|7", and an empty list yields
        // no characters.
        if (i) s += '|';
        s += std::to_string(links[i]);
    }
    return s;
}

}  // namespace

std::string City::displayName() const { return localizedName(nameSimp, nameTrad, nameJa); }

City City::fromJson(const Json& j) {
    json::expectObject(j);
    City c;
    c.idx = json::requireInt(j, "idx");
    c.nameSimp = json::requireString(j, "name_simp");
    // Must follow the name_simp read, because it defaults to that value.
    c.nameTrad = json::stringOr(j, "name_trad", c.nameSimp);
    c.nameJa = json::optionalString(j, "name_ja");
    c.x = json::requireInt(j, "x");
    c.y = json::requireInt(j, "y");
    c.productionMax = json::requireInt(j, "production_max");
    c.troopsMax = json::requireReal(j, "troops_max");
    c.cityType = json::requireInt(j, "city_type");
    c.cityTypeName = json::requireString(j, "city_type_name");
    c.links = parseLinks(json::requireString(j, "links"));
    return c;
}

Json City::toJson() const {
    Json j = Json::object();
    j["idx"] = idx;
    j["name_simp"] = nameSimp;
    j["name_trad"] = nameTrad;
    if (nameJa) j["name_ja"] = *nameJa;
    j["x"] = x;
    j["y"] = y;
    j["production_max"] = productionMax;
    j["troops_max"] = troopsMax;
    j["city_type"] = cityType;
    j["city_type_name"] = cityTypeName;
    j["links"] = joinLinks(links);
    return j;
}

std::string City::debugString() const {
    return "City(idx: " + std::to_string(idx) + ", name: " + nameSimp + ", type: " + cityTypeName + ")";
}

}  // namespace th
