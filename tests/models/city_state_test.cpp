// The city state: its saved form and copyWith, which cannot take the owner away.
#include <gtest/gtest.h>

#include "models/city_state.hpp"
#include "models/json_test_helpers.hpp"

using namespace th;

namespace {

// Covers a set owner, a negative riseRate and a non-empty officer list, so the round trip
// exercises each of these forms.
CityState owned() {
    CityState s;
    s.cityIdx = 4;
    s.factionId = 2;
    s.troops = 5000;
    s.productivity = 300;
    s.riseRate = -20;
    s.disasterRate = 150;
    s.officers = {7, 9};
    return s;
}

// An ownerless state still writes faction_id, as null, and officers, as an empty array, rather
// than leaving the keys out.
TEST(CityStateTest, RoundTripsWithEveryKey) {
    test::expectRoundTrip(owned());
    CityState ownerless;
    ownerless.cityIdx = 1;
    test::expectRoundTrip(ownerless);
    const Json j = ownerless.toJson();
    EXPECT_EQ(test::keysOf(j), (std::vector<std::string>{"city_idx", "faction_id", "troops", "productivity",
                                                          "rise_rate", "disaster_rate", "officers"}));
    EXPECT_TRUE(j["faction_id"].is_null());
    EXPECT_TRUE(j["officers"].is_array());
}

// Only city_idx is required. A null troops reads as 0, productivity missing reads as 0, the
// officer list is empty, and there is no owner.
TEST(CityStateTest, ReaderCases) {
    const CityState s = CityState::fromJson(Json::parse(R"({"city_idx": 3, "troops": null})"));
    EXPECT_EQ(s.troops, 0);
    EXPECT_EQ(s.productivity, 0);
    EXPECT_TRUE(s.officers.empty());
    EXPECT_FALSE(s.factionId.has_value());

    struct Case {
        const char* json;
        const char* key;
    };
    const Case cases[] = {
        {R"({"troops": 5})", "city_idx"},
        {R"({"city_idx": 3, "troops": "5"})", "troops"},
        {R"({"city_idx": 3, "officers": [1, "2"]})", "officers[1]"},
        {R"({"city_idx": 3, "officers": 7})", "officers"},
        {R"({"city_idx": 3, "faction_id": true})", "faction_id"},
    };
    // A bad element inside officers is named with its index, as "officers[1]". An officers value
    // that is not an array names "officers" itself.
    for (const auto& c : cases) {
        EXPECT_EQ(test::errorKeyOf([&] { CityState::fromJson(Json::parse(c.json)); }), c.key) << c.json;
    }
}

// In copyWith, nullopt means "leave unchanged", so the owner cannot be cleared this way, while 5
// replaces it. An explicitly given empty vector does replace the officer list.
TEST(CityStateTest, CopyWithKeepsOwnerOnNone) {
    const CityState s = owned();
    EXPECT_EQ(s.copyWith({.factionId = std::nullopt}).factionId, 2);
    EXPECT_EQ(s.copyWith({.factionId = 5}).factionId, 5);
    const CityState c = s.copyWith({.troops = 0, .officers = std::vector<int>{}});
    EXPECT_EQ(c.cityIdx, 4);
    EXPECT_EQ(c.troops, 0);
    EXPECT_TRUE(c.officers.empty());
    EXPECT_EQ(c.productivity, 300);
    EXPECT_EQ(s.copyWith({}), s);
}

}  // namespace
