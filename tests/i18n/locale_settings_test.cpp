// The current locale, the name chooser and the "enums" catalogue section follow every locale switch.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "i18n/localized_name.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/test_locale.hpp"
#include "models/enums.hpp"
#include "models/faction_relation_level.hpp"

using namespace th;

namespace {

// This test expects no locale left over from earlier tests. Inside the scope, setLocale returns
// the locale it set, and currentTranslations follows it at once. The destructor restores zhCn, the
// locale saved before the scope, not ja.
TEST(LocaleSettingsTest, StartsInSimplifiedChineseAndSwitches) {
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::zhCn);
    {
        test::ScopedLocale ja(AppLocale::ja);
        EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::ja);
        EXPECT_EQ(LocaleSettings::setLocale(AppLocale::en), AppLocale::en);
        EXPECT_EQ(LocaleSettings::currentTranslations().locale, AppLocale::en);
    }
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::zhCn);
}

// The cases show how the chooser picks. zhCn always takes the simplified base. zhTw and en take
// the traditional name when it is present and non-empty. ja takes the Japanese name, then the
// traditional one, then the base. An absent value and an empty string both count as missing.
TEST(LocaleSettingsTest, LocalizedNameByLocale) {
    const std::optional<std::string> none;
    const std::optional<std::string> empty = "";
    struct Case {
        AppLocale locale;
        std::optional<std::string> trad, ja;
        std::string expected;
    };
    const Case cases[] = {
        {AppLocale::zhCn, "曹操T", "曹操J", "曹操"},
        {AppLocale::zhTw, "曹操T", "曹操J", "曹操T"},
        {AppLocale::en, "曹操T", "曹操J", "曹操T"},
        {AppLocale::ja, "曹操T", "曹操J", "曹操J"},
        {AppLocale::ja, "曹操T", empty, "曹操T"},
        {AppLocale::ja, none, none, "曹操"},
        {AppLocale::zhTw, empty, "曹操J", "曹操"},
        {AppLocale::en, none, "曹操J", "曹操"},
        {AppLocale::zhTw, " ", none, " "},  // blanks count as a name
    };
    for (const auto& c : cases) {
        test::ScopedLocale scope(c.locale);
        EXPECT_EQ(localizedName("曹操", c.trad, c.ja), c.expected) << static_cast<int>(c.locale);
    }
}

// label takes no locale argument; it reads the current one on every call, so the same enum value
// gives four texts across the four scopes.
TEST(LocaleSettingsTest, EveryLabelChangesAtTheNextCall) {
    struct Case {
        AppLocale locale;
        const char* task;
        const char* employment;
        const char* mission;
        const char* relation;
    };
    const Case cases[] = {
        {AppLocale::zhCn, "执行内政", "待登场", "卸甲归田", "最恶"},
        {AppLocale::zhTw, "執行內政", "待登場", "卸甲歸田", "最惡"},
        {AppLocale::ja, "内政中", "未登場", "帰農", "最悪"},
        {AppLocale::en, "Civil Affairs", "Pending", "Retire", "Worst"},
    };
    for (const auto& c : cases) {
        test::ScopedLocale scope(c.locale);
        EXPECT_EQ(label(OfficerTaskStatus::civilAffairs), c.task);
        EXPECT_EQ(label(OfficerEmploymentStatus::pending), c.employment);
        EXPECT_EQ(label(MarchMission::retire), c.mission);
        EXPECT_EQ(label(FactionRelationLevel::hostile), c.relation);
    }
}

// Reads each locale's table through translationsFor without switching the current locale. It
// covers the 22 labels listed: 5 employment, 4 task, 7 mission and 6 relation.
TEST(LocaleSettingsTest, EnumsSectionHoldsEveryLabelInEveryLocale) {
    for (AppLocale locale : {AppLocale::zhCn, AppLocale::en, AppLocale::ja, AppLocale::zhTw}) {
        const auto& e = translationsFor(locale).enums;
        for (auto text : {e.employment.employed, e.employment.free, e.employment.captured, e.employment.pending,
                          e.employment.dead, e.task.standby, e.task.onExpedition, e.task.civilAffairs,
                          e.task.diplomacy, e.mission.none, e.mission.attack, e.mission.transfer, e.mission.resupply,
                          e.mission.retreat, e.mission.retire, e.mission.intercept, e.relation.atWar,
                          e.relation.hostile, e.relation.unfriendly, e.relation.neutral, e.relation.friendly,
                          e.relation.allied}) {
            EXPECT_FALSE(text.empty()) << static_cast<int>(locale);
        }
    }
}

}  // namespace
