// The army record: defaults, copyWith and its JSON form.
#include <gtest/gtest.h>

#include "models/army.hpp"
#include "models/json_test_helpers.hpp"

using namespace th;

namespace {

// Every troop count differs and rightReserveType is changed from its default, so a round trip that
// drops or swaps a field fails. A negative y checks signed positions. The counts sum to 1000 + 900
// + 800 + 700 + 600 + 500 = 4500.
Army sample() {
    Army a;
    a.mainForce = 1000;
    a.vanguard = 900;
    a.leftWing = 800;
    a.rightWing = 700;
    a.leftReserve = 600;
    a.rightReserve = 500;
    a.rightReserveType = "cavalry";
    a.morale = 150;
    a.x = 120;
    a.y = -3;
    return a;
}

// keysOf checks the written order: the six troop counts, then the six unit types in the same
// order, then morale and the position. A default Army must round-trip as well.
TEST(ArmyTest, RoundTripsWithEveryKeyInOrder) {
    test::expectRoundTrip(sample());
    test::expectRoundTrip(Army{});
    EXPECT_EQ(test::keysOf(sample().toJson()),
              (std::vector<std::string>{"main_force", "vanguard", "left_wing", "right_wing", "left_reserve",
                                        "right_reserve", "main_force_type", "vanguard_type", "left_wing_type",
                                        "right_wing_type", "left_reserve_type", "right_reserve_type", "morale", "x",
                                        "y"}));
}

// Only x and y are required, and a null vanguard or morale reads like a missing key. The defaults
// are 200 morale, cavalry for main force and vanguard, archers on the wings, and spearmen in the
// reserves.
TEST(ArmyTest, ReadsOnlyPositionWithDefaults) {
    const Army a = Army::fromJson(Json::parse(R"({"x": 10, "y": 20, "vanguard": null, "morale": null})"));
    EXPECT_EQ(a.totalTroops(), 0);
    EXPECT_EQ(a.morale, 200);
    EXPECT_EQ(a.mainForceType, "cavalry");
    EXPECT_EQ(a.vanguardType, "cavalry");
    EXPECT_EQ(a.leftWingType, "archer");
    EXPECT_EQ(a.rightWingType, "archer");
    EXPECT_EQ(a.leftReserveType, "spearman");
    EXPECT_EQ(a.rightReserveType, "spearman");
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 20);
}

// errorKeyOf returns the key named by the thrown error. A number sent as a string, a fractional x
// and a numeric type name each fail. A top level that is not an object names the empty key.
TEST(ArmyTest, ReadFailuresNameTheKey) {
    struct Case {
        const char* json;
        const char* key;
    };
    const Case cases[] = {
        {R"({"y": 1})", "x"},
        {R"({"x": 1})", "y"},
        {R"({"x": 1, "y": 1, "vanguard": "100"})", "vanguard"},
        {R"({"x": 1.5, "y": 1})", "x"},
        {R"({"x": 1, "y": 1, "main_force_type": 3})", "main_force_type"},
        {R"([1, 2])", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::errorKeyOf([&] { Army::fromJson(Json::parse(c.json)); }), c.key) << c.json;
    }
}

// Fields left out of the copyWith argument keep their values. A given 0 for mainForce is applied,
// not treated as absent. An empty argument yields an equal copy.
TEST(ArmyTest, CopyWithChangesOnlyWhatIsGiven) {
    const Army a = sample();
    const Army m = a.copyWith({.morale = 120});
    Army expected = a;
    expected.morale = 120;
    EXPECT_EQ(m, expected);

    const Army moved = a.copyWith({.mainForce = 0, .x = 5, .y = 6});
    EXPECT_EQ(moved.mainForce, 0);
    EXPECT_EQ(moved.vanguard, 900);
    EXPECT_EQ(moved.x, 5);
    EXPECT_EQ(moved.y, 6);
    EXPECT_EQ(moved.rightReserveType, "cavalry");
    EXPECT_EQ(a.copyWith({}), a);
}

// Chained assignment sets all six counts to 1000, giving 6 x 1000 = 6000.
TEST(ArmyTest, TotalTroops) {
    EXPECT_EQ(sample().totalTroops(), 4500);
    Army full;
    full.mainForce = full.vanguard = full.leftWing = full.rightWing = full.leftReserve = full.rightReserve = 1000;
    EXPECT_EQ(full.totalTroops(), 6000);
}

}  // namespace
