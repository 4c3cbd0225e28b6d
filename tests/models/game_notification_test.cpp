// Notification factories: ids from the wall clock, texts in the language current when built, the read copy.
#include <gtest/gtest.h>

#include "async/manual_loop.hpp"
#include "i18n/test_locale.hpp"
#include "models/game_notification.hpp"

using namespace th;

namespace {

// The fixture loop supplies the wall clock the factories read. ms() renders its current epoch
// milliseconds, the suffix every notification id ends with.
struct GameNotificationTest : ::testing::Test {
    async::ManualLoop loop;
    std::string ms() const { return std::to_string(epochMillis(loop.wallNow())); }

    static GameNotification destroyed(int escaped, int captured) {
        return GameNotification::factionDestroyed({.destroyedFactionId = 4,
                                                   .destroyedFactionName = "袁术",
                                                   .conquerorFactionId = 1,
                                                   .conquerorFactionName = "曹操",
                                                   .escapedCount = escaped,
                                                   .capturedCount = captured});
    }
};

// The count note is added whenever either count is non-zero, so (0, 2) still shows 0 escaped.
// Faction names are inserted as given, untranslated.
TEST_F(GameNotificationTest, FactionDestroyedTextsAndCountNote) {
    struct Case {
        AppLocale locale;
        int escaped, captured;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {AppLocale::zhCn, 0, 0, "势力灭亡", "袁术 被 曹操 攻灭！"},
        {AppLocale::zhCn, 0, 2, "势力灭亡", "袁术 被 曹操 攻灭！（0人逃脱, 2人被俘）"},
        {AppLocale::zhTw, 3, 1, "勢力滅亡", "袁术 被 曹操 攻滅！（3人逃脫, 1人被俘）"},
        {AppLocale::ja, 1, 0, "勢力滅亡", "袁术が曹操に滅ぼされた！（1名逃亡、0名捕虜）"},
        {AppLocale::en, 2, 5, "Faction Destroyed", "袁术 was destroyed by 曹操! (2 escaped, 5 captured)"},
        {AppLocale::en, 0, 0, "Faction Destroyed", "袁术 was destroyed by 曹操!"},
    };
    for (const auto& c : cases) {
        test::ScopedLocale scope(c.locale);
        // Built inside the scope, so its texts use that loop turn's locale.
        const GameNotification n = destroyed(c.escaped, c.captured);
        EXPECT_EQ(n.title, c.title);
        EXPECT_EQ(n.message, c.message);
    }
    const GameNotification n = destroyed(0, 0);
    // The id is destroyed_ plus the destroyed faction's id and the build millisecond. Only the
    // conqueror is listed as a related faction.
    EXPECT_EQ(n.id, "destroyed_4_" + ms());
    EXPECT_EQ(n.type, NotificationType::factionDestroyed);
    EXPECT_EQ(n.relatedFactionIds, std::vector<int>{1});
    EXPECT_FALSE(n.relatedCityIdx.has_value());
    EXPECT_FALSE(n.isRead);
    EXPECT_EQ(n.timestamp, toLocalDateTime(loop.wallNow()));
}

TEST_F(GameNotificationTest, OtherFactories) {
    const auto peace = [] {
        return GameNotification::peaceTreaty(
            {.faction1Id = 2, .faction1Name = "刘备", .faction2Id = 6, .faction2Name = "孙权"});
    };
    const auto war = [] {
        return GameNotification::declareWar(
            {.declarerFactionId = 6, .declarerFactionName = "孙权", .targetFactionId = 2, .targetFactionName = "刘备"});
    };
    const auto conquer = [] {
        return GameNotification::cityConquered(
            {.cityIdx = 17, .cityName = "襄阳", .conquerorFactionId = 6, .conquerorFactionName = "孙权"});
    };
    struct Case {
        AppLocale locale;
        const char* peaceTitle;
        const char* peaceMessage;
        const char* warTitle;
        const char* warMessage;
        const char* conquerTitle;
        const char* conquerMessage;
    };
    const Case cases[] = {
        {AppLocale::zhCn, "停战协议", "刘备 与 孙权 达成停战协议", "势力宣战", "孙权 向 刘备 宣战！", "城池占领",
         "孙权 占领了 襄阳！"},
        {AppLocale::zhTw, "停戰協議", "刘备 與 孙权 達成停戰協議", "勢力宣戰", "孙权 向 刘备 宣戰！", "據點佔領",
         "孙权 佔領了 襄阳！"},
        {AppLocale::ja, "停戦協定", "刘备と孙权が停戦に合意", "宣戦布告", "孙权が刘备に宣戦布告！", "拠点占領",
         "孙权が襄阳を占領！"},
        {AppLocale::en, "Ceasefire Agreement", "刘备 and 孙权 agreed to ceasefire", "War Declared",
         "孙权 declared war on 刘备!", "City Conquered", "孙权 conquered 襄阳!"},
    };
    for (const auto& c : cases) {
        test::ScopedLocale scope(c.locale);
        const auto p = peace();
        const auto w = war();
        const auto k = conquer();
        EXPECT_EQ(p.title, c.peaceTitle);
        EXPECT_EQ(p.message, c.peaceMessage);
        EXPECT_EQ(w.title, c.warTitle);
        EXPECT_EQ(w.message, c.warMessage);
        EXPECT_EQ(k.title, c.conquerTitle);
        EXPECT_EQ(k.message, c.conquerMessage);
    }
    // Ids keep the argument order, peace_2_6 and war_6_2, and the related faction ids follow the
    // same order. A conquest relates only the conqueror and records the city index.
    const auto p = peace();
    EXPECT_EQ(p.id, "peace_2_6_" + ms());
    EXPECT_EQ(p.relatedFactionIds, (std::vector<int>{2, 6}));
    const auto w = war();
    EXPECT_EQ(w.id, "war_6_2_" + ms());
    EXPECT_EQ(w.type, NotificationType::declareWar);
    EXPECT_EQ(w.relatedFactionIds, (std::vector<int>{6, 2}));
    const auto k = conquer();
    EXPECT_EQ(k.id, "conquer_6_17_" + ms());
    EXPECT_EQ(k.relatedFactionIds, std::vector<int>{6});
    EXPECT_EQ(k.relatedCityIdx, 17);
}

// The destroyed id depends only on the faction and the millisecond, so two notifications built in
// one millisecond share an id even with different counts. One more millisecond gives a new id.
TEST_F(GameNotificationTest, SameMillisecondSameIdLaterMillisecondNewId) {
    const auto a = destroyed(0, 0);
    const auto b = destroyed(1, 1);
    EXPECT_EQ(a.id, b.id);
    loop.advance(1);
    EXPECT_NE(destroyed(0, 0).id, a.id);
}

// title and message are fixed when the notification is built, so switching to English later, or
// copying, keeps the Japanese text.
TEST_F(GameNotificationTest, TextsStayInTheLanguageTheyWereBuiltIn) {
    std::optional<GameNotification> n;
    {
        test::ScopedLocale ja(AppLocale::ja);
        n = destroyed(0, 0);
    }
    test::ScopedLocale en(AppLocale::en);
    EXPECT_EQ(n->title, "勢力滅亡");
    // The read copy carries the stored message, not one rebuilt in the current locale.
    EXPECT_EQ(n->copyWith().message, "袁术が曹操に滅ぼされた！");
}

// copyWith with no argument returns the read copy: only isRead changes, and applying it again
// changes nothing.
TEST_F(GameNotificationTest, ReadCopy) {
    const auto n = destroyed(0, 0);
    const auto read = n.copyWith();
    EXPECT_TRUE(read.isRead);
    GameNotification expected = n;
    expected.isRead = true;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.copyWith(), read);
}

// Each of the four kinds must have a non-empty icon and an opaque colour, with alpha byte 0xFF.
TEST_F(GameNotificationTest, EveryKindHasItsIconAndColour) {
    for (auto type : {NotificationType::declareWar, NotificationType::cityConquered, NotificationType::peaceTreaty,
                      NotificationType::factionDestroyed}) {
        EXPECT_FALSE(notificationIcon(type).empty());
        EXPECT_EQ(notificationColor(type) >> 24, 0xFFu);
    }
}

}  // namespace
