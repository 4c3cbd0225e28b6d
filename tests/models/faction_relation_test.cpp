// Faction relations: levels by value and war, adjustRelation with its clamp, war trigger and history cap, JSON form.
#include <gtest/gtest.h>

#include "async/manual_loop.hpp"
#include "i18n/test_locale.hpp"
#include "models/faction_relation.hpp"
#include "models/json_test_helpers.hpp"

using namespace th;

namespace {

struct FactionRelationTest : ::testing::Test {
    async::ManualLoop loop;  // virtual wall clock for the history timestamps

    // Every relation built here is between factions 2 and 5, which the debug-text test relies on
    // for its 2-5 prefix.
    static FactionRelation relation(int value, bool atWar = false) {
        return FactionRelation{.factionAId = 2, .factionBId = 5, .relationValue = value, .isAtWar = atWar};
    }
};

// The cases pin both ends of each band: hostile up to -41, unfriendly -40..-1, neutral 0..39,
// friendly 40..79 and allied from 80. isAtWar overrides the value, so any of them reads as atWar.
TEST_F(FactionRelationTest, LevelAtEveryBoundary) {
    struct Case {
        int value;
        FactionRelationLevel level;
    };
    const Case cases[] = {
        {-100, FactionRelationLevel::hostile},   {-41, FactionRelationLevel::hostile},
        {-40, FactionRelationLevel::unfriendly}, {-1, FactionRelationLevel::unfriendly},
        {0, FactionRelationLevel::neutral},      {39, FactionRelationLevel::neutral},
        {40, FactionRelationLevel::friendly},    {79, FactionRelationLevel::friendly},
        {80, FactionRelationLevel::allied},      {100, FactionRelationLevel::allied},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relationLevelForValue(c.value), c.level) << c.value;
        EXPECT_EQ(relation(c.value).level(), c.level) << c.value;
        EXPECT_EQ(relation(c.value, true).level(), FactionRelationLevel::atWar) << c.value;
    }
}

// Labels are checked in all four locales. The English label of the unfriendly level is Hostile, so
// English texts do not follow the enumerator names.
TEST_F(FactionRelationTest, LevelLabelsAndColours) {
    struct Case {
        AppLocale locale;
        const char* atWar;
        const char* unfriendly;
        const char* friendly;
    };
    const Case cases[] = {
        {AppLocale::zhCn, "开战", "险恶", "良好"},
        {AppLocale::zhTw, "開戰", "險惡", "良好"},
        {AppLocale::ja, "交戦", "険悪", "良好"},
        {AppLocale::en, "At War", "Hostile", "Good"},
    };
    for (const auto& c : cases) {
        test::ScopedLocale scope(c.locale);
        EXPECT_EQ(label(FactionRelationLevel::atWar), c.atWar);
        EXPECT_EQ(label(FactionRelationLevel::unfriendly), c.unfriendly);
        EXPECT_EQ(label(FactionRelationLevel::friendly), c.friendly);
    }
    EXPECT_EQ(color(FactionRelationLevel::atWar), 0xFFB71C1Cu);
    EXPECT_EQ(color(FactionRelationLevel::allied), 0xFF1976D2u);
    EXPECT_EQ(debugText(FactionRelationLevel::atWar), "FactionRelationLevel.atWar");
}

TEST_F(FactionRelationTest, AdjustClampsRecordsAndStartsWarAtTheFloor) {
    // warStartDay and peaceDay are set first so the test can show that adjustRelation carries them
    // over untouched.
    const FactionRelation r = relation(30).copyWith({.warStartDay = 4, .peaceDay = 9});
    // 30 - 200 = -170 is clamped to the floor -100, which also starts a war. The history entry
    // keeps the requested delta -200 rather than the applied change -130.
    const FactionRelation down = r.adjustRelation(-200, "背盟");
    EXPECT_EQ(down.relationValue, -100);
    EXPECT_TRUE(down.isAtWar);
    ASSERT_TRUE(down.history.has_value());
    ASSERT_EQ(down.history->size(), 1u);
    EXPECT_EQ(down.history->back().delta, -200);
    EXPECT_EQ(down.history->back().reason, "背盟");
    EXPECT_EQ(down.history->back().timestamp, toLocalDateTime(loop.wallNow()));
    EXPECT_EQ(down.warStartDay, 4);
    EXPECT_EQ(down.peaceDay, 9);
    EXPECT_EQ(down.factionAId, 2);
    EXPECT_EQ(down.factionBId, 5);

    // -100 + 50 = -50, and the history grows to two entries with the older one first.
    const FactionRelation up = down.adjustRelation(50, "赠礼");
    EXPECT_EQ(up.relationValue, -50);
    EXPECT_TRUE(up.isAtWar);  // only peace ends a war
    EXPECT_EQ(up.history->size(), 2u);

    // 90 + 50 clamps to the ceiling 100. -90 - 9 = -99 stays above the floor, so no war begins.
    // Even INT_MIN as the delta ends at the floor, -100.
    EXPECT_EQ(relation(90).adjustRelation(50, "x").relationValue, 100);
    EXPECT_FALSE(relation(-90).adjustRelation(-9, "x").isAtWar);
    EXPECT_EQ(relation(0).adjustRelation(std::numeric_limits<int>::min(), "x").relationValue, -100);
}

// Each step is recorded and then the clock moves 1000 ms, so step i carries second i-1. After step
// 51 the oldest entry kept is step 2 at second 1 and the newest is step 51 at second 50, 49
// seconds apart.
TEST_F(FactionRelationTest, HistoryKeepsTheFiftyNewest) {
    FactionRelation r = relation(0);
    for (int i = 1; i <= 50; ++i) {
        r = r.adjustRelation(i % 2 ? 1 : -1, "step " + std::to_string(i));
        loop.advance(1000);
    }
    ASSERT_EQ(r.history->size(), 50u);
    EXPECT_EQ(r.history->front().reason, "step 1");
    r = r.adjustRelation(3, "step 51");
    ASSERT_EQ(r.history->size(), 50u);
    EXPECT_EQ(r.history->front().reason, "step 2");
    EXPECT_EQ(r.history->back().reason, "step 51");
    EXPECT_EQ(r.history->back().timestamp - r.history->front().timestamp, std::chrono::seconds(49));
}

// copyWith treats a missing or nullopt field as unchanged, while warStartDay also accepts
// th::clear, which empties it. An empty argument gives an equal copy.
TEST_F(FactionRelationTest, CopyWithCanClearOnlyTheWarStartDay) {
    const FactionRelation war = relation(-100, true).copyWith({.warStartDay = 30});
    const FactionRelation peace = war.copyWith({.relationValue = -30, .isAtWar = false, .warStartDay = th::clear,
                                                .peaceDay = 60});
    EXPECT_FALSE(peace.warStartDay.has_value());
    EXPECT_EQ(peace.peaceDay, 60);
    EXPECT_FALSE(peace.isAtWar);
    EXPECT_EQ(war.copyWith({}), war);
    EXPECT_EQ(war.copyWith({.peaceDay = std::nullopt}).warStartDay, 30);
}

// The writer emits the four required keys in fixed order and adds war_start_day, peace_day and
// history only when they hold a value.
TEST_F(FactionRelationTest, RoundTripsAndWritesOptionalKeysOnlyWhenPresent) {
    const FactionRelation plain = relation(10);
    test::expectRoundTrip(plain);
    EXPECT_EQ(test::keysOf(plain.toJson()),
              (std::vector<std::string>{"faction_a_id", "faction_b_id", "relation_value", "is_at_war"}));

    // Advancing 123 ms gives the history timestamp a non-zero millisecond part, which the round
    // trip must keep.
    loop.advance(123);  // a timestamp with milliseconds
    const FactionRelation full = relation(10).copyWith({.warStartDay = 3, .peaceDay = 8}).adjustRelation(-5, "间谍");
    test::expectRoundTrip(full);
    EXPECT_EQ(test::keysOf(full.toJson()),
              (std::vector<std::string>{"faction_a_id", "faction_b_id", "relation_value", "is_at_war", "war_start_day",
                                        "peace_day", "history"}));
    EXPECT_EQ(test::keysOf(full.toJson()["history"][0]), (std::vector<std::string>{"delta", "reason", "timestamp"}));

    // An empty history vector is written as [] rather than left out, so it reads back as present
    // and empty, distinct from an absent history.
    FactionRelation emptyHistory = plain;
    emptyHistory.history = std::vector<RelationChange>{};
    test::expectRoundTrip(emptyHistory);
    EXPECT_EQ(emptyHistory.toJson()["history"], Json::array());
}

TEST_F(FactionRelationTest, ReaderCases) {
    // Explicit nulls read as absent: is_at_war becomes false and history stays empty, so writing
    // back gives only the four required keys.
    const FactionRelation r = FactionRelation::fromJson(Json::parse(
        R"({"faction_a_id": 5, "faction_b_id": 2, "relation_value": -20, "history": null, "is_at_war": null})"));
    EXPECT_FALSE(r.isAtWar);
    EXPECT_FALSE(r.history.has_value());
    EXPECT_EQ(r.factionAId, 5);
    EXPECT_EQ(test::keysOf(r.toJson()).size(), 4u);

    const FactionRelation h = FactionRelation::fromJson(Json::parse(
        R"({"faction_a_id": 1, "faction_b_id": 2, "relation_value": 5,
            "history": [{"delta": 5, "reason": "礼", "timestamp": "0184-03-01T08:30:00.000"}]})"));
    // The timestamp text carries no zone and is read as local time; a year below 1000 appears with
    // four digits.
    EXPECT_EQ(h.history->at(0).timestamp, localMidnight(std::chrono::year(184) / 3 / 1) + std::chrono::hours(8) +
                                              std::chrono::minutes(30));

    struct Case {
        const char* json;
        const char* key;
    };
    // Each case names the key the reader reports. The causes are a missing required key, a wrong
    // JSON type (1.5 for an int, the string "true" for a bool, "3" for a day) or a bad history
    // entry, which is reported by its path, such as history[0].timestamp.
    const Case cases[] = {
        {R"({"faction_b_id": 2, "relation_value": 0})", "faction_a_id"},
        {R"({"faction_a_id": 1, "relation_value": 0})", "faction_b_id"},
        {R"({"faction_a_id": 1, "faction_b_id": 2})", "relation_value"},
        {R"({"faction_a_id": 1, "faction_b_id": 2, "relation_value": 1.5})", "relation_value"},
        {R"({"faction_a_id": 1, "faction_b_id": 2, "relation_value": 0, "is_at_war": "true"})", "is_at_war"},
        {R"({"faction_a_id": 1, "faction_b_id": 2, "relation_value": 0, "war_start_day": "3"})", "war_start_day"},
        {R"({"faction_a_id": 1, "faction_b_id": 2, "relation_value": 0, "history": [{"delta": 1, "reason": "x"}]})",
         "history[0].timestamp"},
        {R"({"faction_a_id": 1, "faction_b_id": 2, "relation_value": 0,
             "history": [{"delta": 1, "reason": "x", "timestamp": "yesterday"}]})",
         "history[0].timestamp"},
        {R"({"faction_a_id": 1, "faction_b_id": 2, "relation_value": 0,
             "history": [{"reason": "x", "timestamp": "2025-01-01T00:00:00.000"}]})",
         "history[0].delta"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::errorKeyOf([&] { FactionRelation::fromJson(Json::parse(c.json)); }), c.key) << c.json;
    }
}

TEST_F(FactionRelationTest, DebugText) {
    // The debug form is FactionRelation(A-B: label(value), 交战: flag), and it shows the atWar label
    // when at war, whatever the value.
    EXPECT_EQ(relation(-100, true).debugString(), "FactionRelation(2-5: 开战(-100), 交战: true)");
    EXPECT_EQ(relation(45).debugString(), "FactionRelation(2-5: 良好(45), 交战: false)");
}

}  // namespace
