// The diplomat posting: its id, copyWith and camelCase JSON form.
#include <gtest/gtest.h>

#include "models/diplomat_assignment.hpp"
#include "models/json_test_helpers.hpp"

using namespace th;

namespace {

// generateId takes the sending faction, the receiving faction and then the officer, giving
// "diplomat_3_7_42" here.
DiplomatAssignment posting() {
    return {.id = DiplomatAssignment::generateId(3, 7, 42),
            .officerId = 42,
            .fromFactionId = 3,
            .toFactionId = 7,
            .startDay = 15,
            .totalCost = 300};
}

// copyWith does not regenerate the id; only the given totalCost changes.
TEST(DiplomatAssignmentTest, IdAndCopy) {
    EXPECT_EQ(DiplomatAssignment::generateId(3, 7, 42), "diplomat_3_7_42");
    const DiplomatAssignment paid = posting().copyWith({.totalCost = 450});
    EXPECT_EQ(paid.totalCost, 450);
    EXPECT_EQ(paid.id, "diplomat_3_7_42");
    EXPECT_EQ(paid.startDay, 15);
    EXPECT_EQ(posting().copyWith({}), posting());
}

// Keys are camelCase, unlike the snake_case of the other records. totalCost may be left out and
// reads as 0. The failure cases show that id, officerId and startDay are required.
TEST(DiplomatAssignmentTest, JsonForm) {
    test::expectRoundTrip(posting());
    EXPECT_EQ(test::keysOf(posting().toJson()),
              (std::vector<std::string>{"id", "officerId", "fromFactionId", "toFactionId", "startDay", "totalCost"}));
    const DiplomatAssignment d = DiplomatAssignment::fromJson(Json::parse(
        R"({"id": "diplomat_1_2_3", "officerId": 3, "fromFactionId": 1, "toFactionId": 2, "startDay": 0})"));
    EXPECT_EQ(d.totalCost, 0);

    struct Case {
        const char* json;
        const char* key;
    };
    const Case cases[] = {
        {R"({"officerId": 3, "fromFactionId": 1, "toFactionId": 2, "startDay": 0})", "id"},
        {R"({"id": "d", "fromFactionId": 1, "toFactionId": 2, "startDay": 0})", "officerId"},
        {R"({"id": "d", "officerId": 3, "fromFactionId": 1, "toFactionId": 2})", "startDay"},
        {R"({"id": 5, "officerId": 3, "fromFactionId": 1, "toFactionId": 2, "startDay": 0})", "id"},
        {R"({"id": "d", "officerId": 3, "fromFactionId": 1, "toFactionId": 2, "startDay": 0, "totalCost": "9"})",
         "totalCost"},
    };
    // Types are strict both ways: a numeric id fails and names "id", and a string "9" for
    // totalCost fails and names "totalCost".
    for (const auto& c : cases) {
        EXPECT_EQ(test::errorKeyOf([&] { DiplomatAssignment::fromJson(Json::parse(c.json)); }), c.key) << c.json;
    }
}

}  // namespace
