// The strict JSON readers: missing values, wrong types and error paths that name the key.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "utils/json_limits.hpp"
#include "utils/json_read.hpp"

using namespace th;

namespace {

// Returns the key of the JsonFormatError that `read` throws, or "<no error>" when it returns
// normally. Exceptions of other types propagate out of the test.
std::string errorKeyOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const JsonFormatError& e) {
        return e.key();
    }
    return "<no error>";
}

TEST(JsonReadTest, MissingAndNullReadAsDefaults) {
    // A null value reads like an absent one: intOr falls back to its default 0, and the optional
    // readers give empty results.
    const Json j = Json::parse(R"({"n": null, "s": null})");
    EXPECT_EQ(json::intOr(j, "n"), 0);
    EXPECT_EQ(json::intOr(j, "absent", 7), 7);
    EXPECT_FALSE(json::optionalInt(j, "n").has_value());
    EXPECT_FALSE(json::optionalString(j, "s").has_value());
    EXPECT_EQ(json::realOr(j, "absent", 1.0), 1.0);
    EXPECT_TRUE(json::boolOr(j, "absent", true));
    EXPECT_EQ(json::optionalArray(j, "absent"), nullptr);
}

TEST(JsonReadTest, WrongTypesFailNamingTheKey) {
    const Json j = Json::parse(R"({"i": 1.5, "s": 3, "b": "yes", "l": {}, "big": 3000000000, "r": "x", "list": [1, "2"]})");
    struct Case {
        std::function<void()> read;
        std::string key;
    };
    // 1.5 is not a whole number, and 3000000000 lies beyond int range. A bad list element is named
    // with its index, "list[1]". expectObject on an array involves no key, so the key is empty.
    const Case cases[] = {
        {[&] { json::requireInt(j, "i"); }, "i"},
        {[&] { json::optionalString(j, "s"); }, "s"},
        {[&] { json::boolOr(j, "b", false); }, "b"},
        {[&] { json::optionalArray(j, "l"); }, "l"},
        {[&] { json::intOr(j, "big"); }, "big"},
        {[&] { json::requireReal(j, "r"); }, "r"},
        {[&] { json::requireInt(j, "missing"); }, "missing"},
        {[&] { json::optionalIntList(j, "list"); }, "list[1]"},
        {[&] { json::expectObject(Json::array()); }, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(errorKeyOf(c.read), c.key);
}

TEST(JsonReadTest, IntegersAreAcceptedWhereRealsAreExpected) {
    // Whole JSON numbers are converted, so 8000 reads as 8000.0.
    const Json j = Json::parse(R"({"r": 8000})");
    EXPECT_EQ(json::requireReal(j, "r"), 8000.0);
}

TEST(JsonReadTest, NestedReadsNameTheFullPath) {
    const Json j = Json::parse(R"({"items": [{"x": 1}, {"x": "one"}]})");
    // Each layer adds to the path: nested gives "outer", readList adds "items[1]" and requireInt
    // adds "x", giving "outer.items[1].x".
    const auto key = errorKeyOf([&] {
        json::nested("outer", [&] {
            return json::readList<int>(json::requireArray(j, "items"), "items",
                                       [](const Json& e) { return json::requireInt(e, "x"); });
        });
    });
    EXPECT_EQ(key, "outer.items[1].x");
    EXPECT_THROW(
        {
            try {
                // The message quotes the full path. Rethrowing lets EXPECT_THROW confirm the
                // exception type after the message is checked.
                json::nested("army", [&] { return json::requireInt(j, "y"); });
            } catch (const JsonFormatError& e) {
                EXPECT_NE(std::string(e.what()).find("\"army.y\""), std::string::npos) << e.what();
                throw;
            }
        },
        JsonFormatError);
}

}  // namespace

TEST(JsonDepthTest, CountsOnlyBracketsOutsideStrings) {
    struct Case {
        const char* text;
        int maxDepth;
        bool ok;
    };
    // Depth counts only brackets outside string literals. `\"` does not end a string. In
    // `"backslash \\"` the escaped backslash is followed by a real closing quote, so the later
    // [[1]] counts: object 1 plus two arrays is 3, above 2. A bare scalar has depth 0.
    const Case cases[] = {
        {R"({"a":[1,{"b":2}]})", 3, true},
        {R"({"a":[1,{"b":2}]})", 2, false},
        {R"({"a":"[[[[{{{{"})", 1, true},
        {R"({"a":"quote \" then [[[["})", 1, true},
        {R"({"a":"backslash \\", "b":[[1]]})", 2, false},
        {"42", 0, true},
    };
    for (const Case& c : cases) {
        if (c.ok) {
            EXPECT_NO_THROW(th::checkJsonDepth(c.text, c.maxDepth)) << c.text;
            EXPECT_NO_THROW(th::parseJsonWithin(c.text, c.maxDepth)) << c.text;
        } else {
            // Failing cases are checked only through parseJsonWithin, which must throw a
            // runtime_error.
            EXPECT_THROW(th::parseJsonWithin(c.text, c.maxDepth), std::runtime_error) << c.text;
        }
    }
}
