// The static officer record: its written form and the names and notes it shows per locale.
#include <gtest/gtest.h>

#include "i18n/test_locale.hpp"
#include "models/json_test_helpers.hpp"
#include "models/officer.hpp"

using namespace th;

namespace {

// Checks the static Officer record. Its writer leaves out each optional name or note that holds no
// value, and displayName and displayNote pick a text by the locale that ScopedLocale sets for its
// scope.
Officer caoCao() {
    Officer o;
    o.id = 7;
    o.name = "曹操";
    o.nameTrad = "曹操T";
    o.nameJa = "曹操J";
    o.force = 72;
    o.command = 96;
    o.intelligence = 91;
    o.politics = 94;
    o.avatarPath = "assets/officers/曹操.png";
    o.note = "简";
    o.noteTrad = "繁";
    o.noteJa = "日";
    o.noteEn = "en";
    return o;
}

TEST(OfficerTest, WritesOptionalTextsOnlyWhenPresent) {
    EXPECT_EQ(test::keysOf(caoCao().toJson()),
              (std::vector<std::string>{"id", "name", "name_trad", "name_ja", "force", "command", "intelligence",
                                        "politics", "avatar_path", "note", "note_trad", "note_ja", "note_en"}));
    Officer bare = caoCao();
    bare.nameTrad.reset();
    bare.nameJa.reset();
    bare.note.reset();
    bare.noteTrad.reset();
    // An empty string still counts as a value and is written. Only the fields that were reset are
    // left out.
    bare.noteJa = "";
    bare.noteEn.reset();
    const Json j = bare.toJson();
    EXPECT_EQ(test::keysOf(j), (std::vector<std::string>{"id", "name", "force", "command", "intelligence",
                                                          "politics", "avatar_path", "note_ja"}));
    EXPECT_EQ(j["politics"], 94);
}

TEST(OfficerTest, DisplayNameAndNoteByLocale) {
    struct Case {
        AppLocale locale;
        const char* name;
        const char* note;
    };
    // The English locale shows the traditional name with the English note.
    const Case cases[] = {
        {AppLocale::zhCn, "曹操", "简"},
        {AppLocale::zhTw, "曹操T", "繁"},
        {AppLocale::ja, "曹操J", "日"},
        {AppLocale::en, "曹操T", "en"},
    };
    for (const auto& c : cases) {
        test::ScopedLocale scope(c.locale);
        EXPECT_EQ(caoCao().displayName(), c.name);
        EXPECT_EQ(caoCao().displayNote(), c.note);
    }
}

TEST(OfficerTest, DisplayNoteFallbacks) {
    Officer o = caoCao();
    // For display, empty notes count as missing. Japanese falls back to the traditional note and
    // then to the simplified one, while English falls back to the simplified note directly.
    o.noteJa = "";
    o.noteEn = "";
    {
        test::ScopedLocale ja(AppLocale::ja);
        EXPECT_EQ(o.displayNote(), "繁");
        o.noteTrad.reset();
        EXPECT_EQ(o.displayNote(), "简");
    }
    {
        test::ScopedLocale en(AppLocale::en);
        EXPECT_EQ(o.displayNote(), "简");
    }
    // Without a simplified note there is no note, whatever the others hold.
    o.note = "";
    o.noteEn = "en";
    for (AppLocale locale : {AppLocale::zhCn, AppLocale::en, AppLocale::ja, AppLocale::zhTw}) {
        test::ScopedLocale scope(locale);
        EXPECT_FALSE(o.displayNote().has_value());
    }
}

}  // namespace
