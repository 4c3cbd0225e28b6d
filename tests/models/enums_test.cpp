// Enumeration value names, labels in four locales and the lenient text readers with their fallbacks.
#include <gtest/gtest.h>

#include <string>

#include "i18n/test_locale.hpp"
#include "models/enums.hpp"

using namespace th;

namespace {

// The reader accepts the camelCase value name, a snake_case spelling and the simplified Chinese
// label. Anything else falls back to standby, including capitalised English, a
// traditional-character label and the empty string.
TEST(EnumsTest, TaskStatusFromString) {
    struct Case {
        const char* text;
        OfficerTaskStatus expected;
    };
    const Case cases[] = {
        {"standby", OfficerTaskStatus::standby},
        {"待命中", OfficerTaskStatus::standby},
        {"onExpedition", OfficerTaskStatus::onExpedition},
        {"on_expedition", OfficerTaskStatus::onExpedition},
        {"出征中", OfficerTaskStatus::onExpedition},
        {"civil_affairs", OfficerTaskStatus::civilAffairs},
        {"执行内政", OfficerTaskStatus::civilAffairs},
        {"执行外交", OfficerTaskStatus::diplomacy},
        {"diplomacy", OfficerTaskStatus::diplomacy},
        // English labels and other spellings only reach the fallback.
        {"Diplomacy", OfficerTaskStatus::standby},
        {"Standby", OfficerTaskStatus::standby},
        {"執行內政", OfficerTaskStatus::standby},
        {"", OfficerTaskStatus::standby},
    };
    // Streaming c.text tags a failing expectation with the input that caused it, since the loop
    // gives no case number of its own.
    for (const auto& c : cases) EXPECT_EQ(officerTaskStatusFromString(c.text), c.expected) << c.text;
}

// Here the fallback is free rather than employed, so unknown or empty text reads as an
// unaffiliated officer. The traditional 在職 and the capitalised Captured both land there.
TEST(EnumsTest, EmploymentStatusFromString) {
    struct Case {
        const char* text;
        OfficerEmploymentStatus expected;
    };
    const Case cases[] = {
        {"employed", OfficerEmploymentStatus::employed}, {"在职", OfficerEmploymentStatus::employed},
        {"被俘", OfficerEmploymentStatus::captured},     {"pending", OfficerEmploymentStatus::pending},
        {"待登场", OfficerEmploymentStatus::pending},    {"死亡", OfficerEmploymentStatus::dead},
        {"dead", OfficerEmploymentStatus::dead},         {"在職", OfficerEmploymentStatus::free},
        {"", OfficerEmploymentStatus::free},             {"Captured", OfficerEmploymentStatus::free},
    };
    for (const auto& c : cases) EXPECT_EQ(officerEmploymentStatusFromString(c.text), c.expected) << c.text;
}

// Matching is case-sensitive: Retire and ATTACK miss and yield none, which is this enum's
// fallback.
TEST(EnumsTest, MarchMissionFromString) {
    struct Case {
        const char* text;
        MarchMission expected;
    };
    const Case cases[] = {
        {"attack", MarchMission::attack},      {"进攻", MarchMission::attack},   {"调动", MarchMission::transfer},
        {"resupply", MarchMission::resupply},  {"撤退", MarchMission::retreat},  {"retire", MarchMission::retire},
        {"卸甲归田", MarchMission::retire},    {"拦截", MarchMission::intercept}, {"none", MarchMission::none},
        {"无", MarchMission::none},            {"Retire", MarchMission::none},   {"ATTACK", MarchMission::none},
    };
    for (const auto& c : cases) EXPECT_EQ(marchMissionFromString(c.text), c.expected) << c.text;
}

// The casts walk 0..3, 0..4 and 0..6. This relies on the three enums having 4, 5 and 7 enumerators
// numbered from zero, so a value added to one of them needs its bound raised here to be covered.
TEST(EnumsTest, ValueNamesReadBackAsTheSameValue) {
    for (int i = 0; i <= 3; ++i) {
        const auto v = static_cast<OfficerTaskStatus>(i);
        EXPECT_EQ(officerTaskStatusFromString(valueName(v)), v);
    }
    for (int i = 0; i <= 4; ++i) {
        const auto v = static_cast<OfficerEmploymentStatus>(i);
        EXPECT_EQ(officerEmploymentStatusFromString(valueName(v)), v);
    }
    for (int i = 0; i <= 6; ++i) {
        const auto v = static_cast<MarchMission>(i);
        EXPECT_EQ(marchMissionFromString(valueName(v)), v);
    }
    // debugText joins the enum's type name and value name with a dot.
    EXPECT_EQ(debugText(MarchMission::retire), "MarchMission.retire");
    EXPECT_EQ(debugText(OfficerTaskStatus::onExpedition), "OfficerTaskStatus.onExpedition");
    EXPECT_EQ(debugText(RoadType::majorWaterway), "RoadType.majorWaterway");
}

// Each ScopedLocale sets the app locale for its own scope, so every loop turn checks one locale.
// zhTw and ja share the label 補給, and the three CJK locales share 在野.
TEST(EnumsTest, SharedLabels) {
    for (AppLocale locale : {AppLocale::zhTw, AppLocale::ja}) {
        test::ScopedLocale scope(locale);
        EXPECT_EQ(label(MarchMission::resupply), "補給");
    }
    for (AppLocale locale : {AppLocale::zhCn, AppLocale::zhTw, AppLocale::ja}) {
        test::ScopedLocale scope(locale);
        EXPECT_EQ(label(OfficerEmploymentStatus::free), "在野");
    }
    // This scope lasts to the end of the test, so both following labels are read in English.
    test::ScopedLocale en(AppLocale::en);
    EXPECT_EQ(label(OfficerEmploymentStatus::free), "Unaffiliated");
    EXPECT_EQ(label(OfficerTaskStatus::onExpedition), "On Expedition");
}

// Only the Chinese file texts map to road types; the English value name highway and the empty
// string both fall back to normal.
TEST(EnumsTest, RoadTypeByFileTextOnly) {
    struct Case {
        const char* text;
        RoadType expected;
    };
    const Case cases[] = {
        {"官道", RoadType::highway},       {"一般道路", RoadType::normal}, {"小道", RoadType::trail},
        {"大江水路", RoadType::majorWaterway}, {"水路", RoadType::waterway}, {"小河水路", RoadType::minorWaterway},
        {"highway", RoadType::normal},     {"", RoadType::normal},
    };
    for (const auto& c : cases) EXPECT_EQ(roadTypeFromText(c.text), c.expected) << c.text;
    // 25/3 has no exact binary form, so the width is compared with EXPECT_DOUBLE_EQ, which
    // tolerates a few ulps.
    EXPECT_DOUBLE_EQ(roadTypeInfo(RoadType::highway).lineWidth, 25.0 / 3);
    EXPECT_EQ(roadTypeInfo(RoadType::waterway).color, 0xFF6FA8A8u);
    EXPECT_TRUE(roadTypeInfo(RoadType::minorWaterway).isWaterway);
    EXPECT_FALSE(roadTypeInfo(RoadType::trail).isWaterway);
}

}  // namespace
