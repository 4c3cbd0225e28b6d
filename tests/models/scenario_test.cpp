// The scenario record: its saved form and the title it shows per locale.
#include <gtest/gtest.h>

#include "i18n/test_locale.hpp"
#include "models/json_test_helpers.hpp"
#include "models/scenario.hpp"

using namespace th;

namespace {

// A scenario without the optional titles leaves out title_trad and title_ja, but it still writes
// description and start_date. copyWith() with no arguments must give back an equal copy.
TEST(ScenarioTest, RoundTripsWritingOptionalTitlesOnlyWhenPresent) {
    Scenario s{.chapter = 2, .title = "群雄割据", .titleTrad = "群雄割據", .titleJa = "群雄割拠",
               .description = "194年", .startDate = "194-1-1"};
    test::expectRoundTrip(s);
    EXPECT_EQ(test::keysOf(s.toJson()),
              (std::vector<std::string>{"chapter", "title", "title_trad", "title_ja", "description", "start_date"}));
    Scenario bare{.chapter = 1, .title = "黄巾之乱"};
    test::expectRoundTrip(bare);
    EXPECT_EQ(test::keysOf(bare.toJson()), (std::vector<std::string>{"chapter", "title", "description", "start_date"}));
    EXPECT_EQ(s.copyWith(), s);
}

// Absent description and start_date read as empty strings; chapter and title are required, and a
// numeric start_date is rejected under its own key.
TEST(ScenarioTest, ReaderCases) {
    const Scenario s = Scenario::fromJson(Json::parse(R"({"chapter": 1, "title": "黄巾之乱"})"));
    EXPECT_EQ(s.description, "");
    EXPECT_EQ(s.startDate, "");
    EXPECT_EQ(test::errorKeyOf([] { Scenario::fromJson(Json::parse(R"({"title": "x"})")); }), "chapter");
    EXPECT_EQ(test::errorKeyOf([] { Scenario::fromJson(Json::parse(R"({"chapter": 1})")); }), "title");
    EXPECT_EQ(test::errorKeyOf([] { Scenario::fromJson(Json::parse(R"({"chapter": 1, "title": "x", "start_date": 184})")); }),
              "start_date");
}

// With no Japanese title, the Japanese locale falls back to the traditional title, not the
// simplified one.
TEST(ScenarioTest, DisplayName) {
    const Scenario s{.chapter = 1, .title = "黄巾之乱", .titleTrad = "黃巾之亂"};
    test::ScopedLocale ja(AppLocale::ja);
    EXPECT_EQ(s.displayName(), "黃巾之亂");
}

}  // namespace
