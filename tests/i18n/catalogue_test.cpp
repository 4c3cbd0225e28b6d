// The translation catalogue: every text in all four locales, the same values joined into every
// locale's form of a text, and texts chosen by the current locale.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "i18n/locale_settings.hpp"
#include "i18n/test_locale.hpp"
#include "i18n/translations.hpp"

using namespace th;

namespace {

// Collects the distinct names written inside braces; for example, "{a}-{b}-{a}" gives {a, b}. A
// null text yields an empty set, so the comparisons below still run.
std::set<std::string> placeholders(const char* text) {
    std::set<std::string> out;
    static const std::regex re(R"(\{(\w+)\})");
    const std::string s(text ? text : "");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

TEST(CatalogueTest, EveryTextHasAllFourLocalesAndTheSameJoinedValues) {
    std::set<std::string> sections;
    std::set<std::string> keys;
    int texts = 0;
    // Keys are recorded as "section.key", so the same key under two sections is not reported as a
    // duplicate; only a repeat within one section is.
    forEachCatalogueText([&](std::string_view section, std::string_view key, const CatalogueText& text) {
        ++texts;
        sections.insert(std::string(section));
        const std::string where = std::string(section) + "." + std::string(key);
        EXPECT_TRUE(keys.insert(where).second) << "duplicate key " << where;
        // The null check comes first, and the empty-string check runs only on a non-null pointer.
        for (const char* locale : {text.zhCn, text.zhTw, text.ja, text.en}) {
            EXPECT_NE(locale, nullptr) << where;
            if (locale) {
                EXPECT_STRNE(locale, "") << where;
            }
        }
        // Simplified Chinese is the reference. Because sets are compared, each other locale must
        // use the same placeholder names, in any order and any number of times.
        const auto expected = placeholders(text.zhCn);
        EXPECT_EQ(placeholders(text.zhTw), expected) << where;
        EXPECT_EQ(placeholders(text.ja), expected) << where;
        EXPECT_EQ(placeholders(text.en), expected) << where;
    });
    // Without this, a walk that visited nothing would pass, since every other check sits inside
    // the callback.
    EXPECT_GT(texts, 0);
    // The walk reaches the sections of every screen and dialog.
    for (const char* s : {"app", "common", "title", "scenario", "situationIntro", "factionSelect", "enums.troopType",
                          "tutorial", "settings", "city.menu", "officer.recruit", "battle.march", "faction.rating",
                          "diplomacy.jointWar", "gameOver", "save", "war.ceasefire", "notificationPanel", "miniMap",
                          "mainMap"})
        EXPECT_TRUE(sections.count(s)) << s;
}

// Each ScopedLocale puts the previous locale back at the end of its loop pass. t() reads the root
// of whatever locale is current at the moment of the call.
TEST(CatalogueTest, TheRootOfEachLocaleHoldsItsOwnTexts) {
    struct Case {
        AppLocale locale;
        const char* newCampaign;
        const char* retry;
        const char* cancel;
    };
    const Case cases[] = {
        {AppLocale::zhCn, "逐 鹿 天 下", "重试", "取消"},
        {AppLocale::zhTw, "逐 鹿 天 下", "重試", "取消"},
        {AppLocale::ja, "天 下 布 武", "再試行", "キャンセル"},
        {AppLocale::en, "New Campaign", "Retry", "Cancel"},
    };
    for (const auto& c : cases) {
        test::ScopedLocale scope(c.locale);
        EXPECT_EQ(t().locale, c.locale);
        EXPECT_EQ(t().title.newCampaignButton, c.newCampaign);
        EXPECT_EQ(t().title.retryButton, c.retry);
        EXPECT_EQ(t().battle.march.cancelButton, c.cancel);
    }
    // Switching back and forth hands out the same roots; nothing is rebuilt.
    EXPECT_EQ(&translationsFor(AppLocale::ja), &translationsFor(AppLocale::ja));
}

// The cases cover a placeholder repeated and filled each time, a name with no value left as
// written, and a lone brace left untouched.
TEST(CatalogueTest, FillTextJoinsValuesWherePlaceholdersStand) {
    EXPECT_EQ(fillText("已向 {name} 宣战！", {{"name", "曹操"}}), "已向 曹操 宣战！");
    EXPECT_EQ(fillText("{a}-{b}-{a}", {{"a", "1"}, {"b", "2"}}), "1-2-1");
    EXPECT_EQ(fillText("{missing} stays", {{"other", "x"}}), "{missing} stays");
    EXPECT_EQ(fillText("open { brace", {}), "open { brace");
    // A value that looks like a placeholder is not expanded again.
    EXPECT_EQ(fillText("{a}", {{"a", "{a}"}}), "{a}");
}

// Each locale survives a round trip through its tag. Matching is exact and case-sensitive, so a
// bare "zh", a regional "zh-HK", or a different case such as "EN" or "zh-tw" yields no locale.
TEST(CatalogueTest, LanguageTagsMatchExactly) {
    for (AppLocale l : {AppLocale::zhCn, AppLocale::en, AppLocale::ja, AppLocale::zhTw})
        EXPECT_EQ(localeFromTag(languageTag(l)), l);
    for (const char* other : {"zh", "zh-HK", "EN", "zh-tw", "", "fr"}) EXPECT_FALSE(localeFromTag(other)) << other;
}

// b is assigned only after addListener returns, and the lambda captures it by reference. That lets
// the second listener remove its own id on its first call. It therefore hears only the first
// switch, while the first listener also hears the repeat and the restore.
TEST(CatalogueTest, ListenersHearEverySwitchAndCanLeaveWhileCalled) {
    std::vector<AppLocale> heard;
    int selfRemoving = 0;
    const int a = LocaleSettings::addListener([&](AppLocale l) { heard.push_back(l); });
    int b = 0;
    b = LocaleSettings::addListener([&](AppLocale) {
        ++selfRemoving;
        LocaleSettings::removeListener(b);
    });
    {
        test::ScopedLocale ja(AppLocale::ja);
        LocaleSettings::setLocale(AppLocale::ja);  // the current locale again still notifies
    }
    LocaleSettings::removeListener(a);
    // The three switches heard are: ja from the ScopedLocale constructor, ja again from setLocale,
    // and zhCn from the destructor restoring the starting locale.
    EXPECT_EQ(heard, (std::vector<AppLocale>{AppLocale::ja, AppLocale::ja, AppLocale::zhCn}));
    EXPECT_EQ(selfRemoving, 1);
}

}  // namespace
