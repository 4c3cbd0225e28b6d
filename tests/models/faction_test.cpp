// The faction record: colour text, computer-opponent settings, optional names, copyWith and display names.
#include <gtest/gtest.h>

#include "i18n/test_locale.hpp"
#include "models/faction.hpp"
#include "models/json_test_helpers.hpp"

using namespace th;

namespace {

// Fills every field, including all the optional name variants, so the round trip and the key list
// cover the full record.
Faction wei() {
    Faction f;
    f.id = 1;
    f.name = "曹操";
    f.nameTrad = "曹操T";
    f.nameJa = "曹操J";
    f.color = 0xFF1565C0;
    f.officerCount = 12;
    f.cityCount = 4;
    f.capital = "许昌";
    f.capitalTrad = "許昌";
    f.capitalJa = "許昌J";
    f.avatarPath = "assets/officers/曹操.png";
    f.aiPersonality = AIPersonality::aggressive;
    f.aiDifficulty = AIDifficulty::hard;
    f.funds = 12000;
    f.reserveCavalry = 1000;
    f.reserveArcher = 2000;
    f.reserveSpearman = 3000;
    return f;
}

// toJson writes keys in a fixed order. It writes the colour as lowercase #rrggbb without alpha and
// both AI settings as their lowercase value names.
TEST(FactionTest, RoundTripsWithKeysInOrder) {
    test::expectRoundTrip(wei());
    const Json j = wei().toJson();
    EXPECT_EQ(test::keysOf(j),
              (std::vector<std::string>{"id", "name", "name_trad", "name_ja", "color", "officer_count", "city_count",
                                        "capital", "capital_trad", "capital_ja", "avatar_path", "ai_personality",
                                        "ai_difficulty", "funds", "reserve_cavalry", "reserve_archer",
                                        "reserve_spearman"}));
    EXPECT_EQ(j["color"], "#1565c0");
    EXPECT_EQ(j["ai_personality"], "aggressive");
    EXPECT_EQ(j["ai_difficulty"], "hard");

    // With only id and name set, the traditional and Japanese name and capital keys are left out,
    // but capital and avatar_path are still written.
    Faction bare;
    bare.id = 2;
    bare.name = "刘备";
    test::expectRoundTrip(bare);
    EXPECT_EQ(test::keysOf(bare.toJson()),
              (std::vector<std::string>{"id", "name", "color", "officer_count", "city_count", "capital",
                                        "avatar_path", "ai_personality", "ai_difficulty", "funds", "reserve_cavalry",
                                        "reserve_archer", "reserve_spearman"}));
}

TEST(FactionTest, ReadsDefaults) {
    // A null colour reads as the default grey 0xFF9E9E9E. Absent keys take the defaults below,
    // among them the stock avatar path.
    const Faction f = Faction::fromJson(Json::parse(R"({"id": 3, "name": "孙坚", "color": null})"));
    EXPECT_EQ(f.color, 0xFF9E9E9Eu);
    EXPECT_EQ(f.avatarPath, "assets/officers/default.png");
    EXPECT_EQ(f.capital, "");
    EXPECT_EQ(f.aiPersonality, AIPersonality::balanced);
    EXPECT_EQ(f.aiDifficulty, AIDifficulty::normal);
    EXPECT_EQ(f.funds, 0);
    EXPECT_EQ(f.officerCount, 0);
}

// Six hex digits gain an opaque alpha, and eight are read as AARRGGBB. A doubled '#' is accepted
// as well. Other lengths, empty text included, fall back to grey. Because the writer drops alpha,
// a translucent colour reads back opaque.
TEST(FactionTest, ColourText) {
    struct Case {
        const char* text;
        std::uint32_t argb;
        const char* written;
    };
    const Case cases[] = {
        {"#1A2B3C", 0xFF1A2B3C, "#1a2b3c"}, {"1a2b3c", 0xFF1A2B3C, "#1a2b3c"}, {"#801A2B3C", 0x801A2B3C, "#1a2b3c"},
        {"#12345", 0xFF9E9E9E, "#9e9e9e"},  {"", 0xFF9E9E9E, "#9e9e9e"},       {"##1a2b3c", 0xFF1A2B3C, "#1a2b3c"},
        {"#123456789", 0xFF9E9E9E, "#9e9e9e"},
    };
    for (const auto& c : cases) {
        const Faction f = Faction::fromJson(Json{{"id", 1}, {"name", "x"}, {"color", c.text}});
        EXPECT_EQ(f.color, c.argb) << c.text;
        EXPECT_EQ(f.toJson()["color"], c.written) << c.text;
        // Read back from its own form, the colour is opaque.
        EXPECT_EQ(Faction::fromJson(f.toJson()).color, c.argb | 0xFF000000u) << c.text;
    }
    // Text of an accepted length that holds a non-hex character is an error naming color, not a
    // fallback.
    for (const char* bad : {"#12345G", "zzzzzzzz", "#-12345"}) {
        EXPECT_EQ(test::errorKeyOf([&] { Faction::fromJson(Json{{"id", 1}, {"name", "x"}, {"color", bad}}); }),
                  "color")
            << bad;
    }
}

// Unlike the enum readers, these settings match English text case-insensitively and also accept
// Chinese labels. Unknown text and null give normal difficulty, and unknown personality text gives
// balanced.
TEST(FactionTest, ComputerOpponentSettingTexts) {
    struct Case {
        Json difficulty;
        AIDifficulty expected;
    };
    const Case difficulties[] = {
        {"easy", AIDifficulty::easy}, {"简单", AIDifficulty::easy}, {"HARD", AIDifficulty::hard},
        {"困难", AIDifficulty::hard}, {"normal", AIDifficulty::normal}, {"brutal", AIDifficulty::normal},
        {nullptr, AIDifficulty::normal},
    };
    for (const auto& c : difficulties) {
        const Faction f = Faction::fromJson(Json{{"id", 1}, {"name", "x"}, {"ai_difficulty", c.difficulty}});
        EXPECT_EQ(f.aiDifficulty, c.expected) << c.difficulty.dump();
    }
    struct PCase {
        const char* text;
        AIPersonality expected;
    };
    const PCase personalities[] = {
        {"Defensive", AIPersonality::defensive}, {"保守", AIPersonality::defensive},
        {"AGGRESSIVE", AIPersonality::aggressive}, {"激进", AIPersonality::aggressive},
        {"calm", AIPersonality::balanced},
    };
    for (const auto& c : personalities) {
        const Faction f = Faction::fromJson(Json{{"id", 1}, {"name", "x"}, {"ai_personality", c.text}});
        EXPECT_EQ(f.aiPersonality, c.expected) << c.text;
    }
}

// A value of the wrong JSON type is an error naming its key, even for ai_difficulty, whose text
// form is read leniently.
TEST(FactionTest, ReadFailuresNameTheKey) {
    struct Case {
        const char* json;
        const char* key;
    };
    const Case cases[] = {
        {R"({"name": "x"})", "id"},
        {R"({"id": 1})", "name"},
        {R"({"id": 1, "name": "x", "funds": "100"})", "funds"},
        {R"({"id": 1, "name": "x", "color": 255})", "color"},
        {R"({"id": 1, "name": "x", "ai_difficulty": 2})", "ai_difficulty"},
        {R"({"id": 1, "name": "x", "capital_trad": false})", "capital_trad"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::errorKeyOf([&] { Faction::fromJson(Json::parse(c.json)); }), c.key) << c.json;
    }
}

TEST(FactionTest, CopyWithChangesOnlyItsSixFields) {
    const Faction f = wei();
    // Fields not named in the argument, such as reserveArcher and color, keep their values.
    const Faction c = f.copyWith({.capital = "洛阳", .funds = 5, .reserveSpearman = 0});
    EXPECT_EQ(c.capital, "洛阳");
    EXPECT_EQ(c.capitalTrad, "許昌");  // a capital move replaces all three names instead
    EXPECT_EQ(c.funds, 5);
    EXPECT_EQ(c.reserveSpearman, 0);
    EXPECT_EQ(c.reserveArcher, 2000);
    EXPECT_EQ(c.color, f.color);
    // nullopt for a field means leave it, so this copy equals the original.
    EXPECT_EQ(f.copyWith({.funds = std::nullopt}), f);
}

// zhCn shows the simplified names, zhTw and en the traditional ones, and ja the Japanese ones.
// movedCapitals lists the expected capital for each locale in the order of cases.
TEST(FactionTest, DisplayNames) {
    struct Case {
        AppLocale locale;
        const char* name;
        const char* capital;
    };
    const Case cases[] = {
        {AppLocale::zhCn, "曹操", "许昌"},
        {AppLocale::zhTw, "曹操T", "許昌"},
        {AppLocale::ja, "曹操J", "許昌J"},
        {AppLocale::en, "曹操T", "許昌"},
    };
    Faction moved = wei();
    moved.capital = "洛阳";
    moved.capitalTrad = "洛陽";
    moved.capitalJa = "洛陽J";
    const char* movedCapitals[] = {"洛阳", "洛陽", "洛陽J", "洛陽"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        test::ScopedLocale scope(cases[i].locale);
        EXPECT_EQ(wei().displayName(), cases[i].name);
        EXPECT_EQ(wei().displayCapital(), cases[i].capital);
        EXPECT_EQ(moved.displayCapital(), movedCapitals[i]);
    }
}

}  // namespace
