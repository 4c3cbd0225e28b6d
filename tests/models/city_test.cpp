// The city record: its "cities.json" form, the "|" neighbour list and the names it shows per locale.
#include <gtest/gtest.h>

#include "i18n/test_locale.hpp"
#include "models/city.hpp"
#include "models/json_test_helpers.hpp"

using namespace th;

namespace {

// One complete record. Each test parses a fresh copy and edits it, so no case sees another's
// changes.
constexpr const char* kXuchang = R"({"idx": 12, "name_simp": "许昌", "name_trad": "許昌", "name_ja": "許昌J",
    "x": 200, "y": 110, "production_max": 900, "troops_max": 8000, "city_type": 2, "city_type_name": "大城",
    "links": "3|7|15"})";

// troops_max is read as a double and written back as a float, so an integer 8000 in the input
// dumps as 8000.0. links is split from its "|" text into integers and joined again on writing.
TEST(CityTest, ReadsAndRoundTrips) {
    const City c = City::fromJson(Json::parse(kXuchang));
    EXPECT_EQ(c.idx, 12);
    EXPECT_EQ(c.links, (std::vector<int>{3, 7, 15}));
    EXPECT_EQ(c.troopsMax, 8000.0);
    test::expectRoundTrip(c);
    const Json j = c.toJson();
    EXPECT_EQ(test::keysOf(j), (std::vector<std::string>{"idx", "name_simp", "name_trad", "name_ja", "x", "y",
                                                          "production_max", "troops_max", "city_type",
                                                          "city_type_name", "links"}));
    EXPECT_TRUE(j["troops_max"].is_number_float());
    EXPECT_EQ(j.dump().find("\"troops_max\":8000.0") != std::string::npos, true) << j.dump();
    EXPECT_EQ(j["links"], "3|7|15");
}

// On reading, empty pieces before, between or after bars are dropped, spaces around numbers are
// accepted, and "" gives no links. On writing, numbers are joined with "|" and no trailing bar,
// and an empty list writes "".
TEST(CityTest, LinksText) {
    struct Case {
        const char* text;
        std::vector<int> links;
    };
    const Case cases[] = {
        {"", {}}, {"5", {5}}, {"5||9", {5, 9}}, {"5|9|", {5, 9}}, {"|5|9", {5, 9}}, {" 5 | 9 ", {5, 9}},
    };
    for (const auto& c : cases) {
        Json j = Json::parse(kXuchang);
        j["links"] = c.text;
        EXPECT_EQ(City::fromJson(j).links, c.links) << c.text;
    }
    City c = City::fromJson(Json::parse(kXuchang));
    c.links = {5, 9};
    EXPECT_EQ(c.toJson()["links"], "5|9");
    c.links = {};
    EXPECT_EQ(c.toJson()["links"], "");
}

TEST(CityTest, ReadFailuresNameTheKey) {
    struct Case {
        const char* key;
        Json value;  // null removes the key
    };
    const Case cases[] = {
        {"idx", nullptr},           {"name_simp", nullptr},       {"x", nullptr},
        {"troops_max", "8000"},     {"city_type", 2.5},           {"city_type_name", nullptr},
        {"links", nullptr},         {"links", "3|x|5"},           {"links", Json::array({3, 5})},
        {"name_ja", 5},             {"production_max", nullptr},
    };
    for (const auto& c : cases) {
        Json j = Json::parse(kXuchang);
        if (c.value.is_null()) j.erase(c.key);
        else j[c.key] = c.value;
        EXPECT_EQ(test::errorKeyOf([&] { City::fromJson(j); }), c.key) << j.dump();
    }
}

// With name_trad missing, the simplified name fills in. With name_ja empty, the Japanese locale
// falls back as well, so every locale shows "许昌". The full record shows its Japanese name under
// ja.
TEST(CityTest, MissingTraditionalNameIsTheSimplifiedOne) {
    Json j = Json::parse(kXuchang);
    j.erase("name_trad");
    j["name_ja"] = "";
    const City c = City::fromJson(j);
    EXPECT_EQ(c.nameTrad, "许昌");
    for (AppLocale locale : {AppLocale::zhTw, AppLocale::en, AppLocale::ja}) {
        test::ScopedLocale scope(locale);
        EXPECT_EQ(c.displayName(), "许昌");
    }
    const City full = City::fromJson(Json::parse(kXuchang));
    test::ScopedLocale ja(AppLocale::ja);
    EXPECT_EQ(full.displayName(), "許昌J");
}

}  // namespace
