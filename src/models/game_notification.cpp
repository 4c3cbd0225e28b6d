/*
 * Builds the notifications for declared wars, peace treaties, taken cities and destroyed factions.
 * Each factory chooses its title and message for the current locale through pick. It then hands
 * them to stamped, which takes one wall-clock reading for both the id suffix and the timestamp and
 * records the related faction ids. The icon and colour functions give each kind a fixed look, and
 * copyWith only marks an entry read.
 */
#include "models/game_notification.hpp"

#include "i18n/locale_settings.hpp"
#include "i18n/locale_text.hpp"

namespace th {

namespace {

/// One text per locale; any locale but the three Asian ones reads the English text.
struct Texts {
    std::string zhCn, zhTw, ja, en;
};

// All four texts are already built by the caller's braced list, and byLocale chooses one of them.
std::string pick(const Texts& t) { return byLocale(t.zhCn, t.zhTw, t.ja, t.en); }

/// A notification stamped now; the id ends with the same instant in epoch milliseconds.
GameNotification stamped(NotificationType type, const std::string& idPrefix, std::string title, std::string message,
                         std::vector<int> factions) {
    // One reading feeds both the id and the timestamp, so the two name the same instant.
    const auto now = async::wallNow();
    GameNotification n;
    // The id is the prefix followed by epoch milliseconds. For example, a war between factions 3
    // and 7 gets "war_3_7_" and then the millisecond count.
    n.id = idPrefix + std::to_string(epochMillis(now));
    n.type = type;
    n.title = std::move(title);
    n.message = std::move(message);
    n.timestamp = toLocalDateTime(now);
    n.relatedFactionIds = std::move(factions);
    return n;
}

}  // namespace

std::string_view notificationIcon(NotificationType type) {
    switch (type) {
        case NotificationType::declareWar: return "⚔️";
        case NotificationType::cityConquered: return "🏯";
        case NotificationType::peaceTreaty: return "🕊️";
        case NotificationType::factionDestroyed: return "💀";
    }
    // A value outside the enum gets an empty icon.
    return "";
}

std::uint32_t notificationColor(NotificationType type) {
    switch (type) {
        case NotificationType::declareWar: return 0xFFD32F2F;
        case NotificationType::cityConquered: return 0xFFF57C00;
        case NotificationType::peaceTreaty: return 0xFF43A047;
        case NotificationType::factionDestroyed: return 0xFF616161;
    }
    // A value outside the enum gets a fallback grey.
    return 0xFF757575;
}

GameNotification GameNotification::factionDestroyed(const FactionDestroyedArgs& a) {
    const std::string& A = a.destroyedFactionName;
    const std::string& B = a.conquerorFactionName;
    std::string message = pick({
        .zhCn = A + " 被 " + B + " 攻灭！",
        .zhTw = A + " 被 " + B + " 攻滅！",
        .ja = A + "が" + B + "に滅ぼされた！",
        .en = A + " was destroyed by " + B + "!",
    });
    // The count note is added when at least one officer escaped or was captured. For example, 2
    // escaped and 0 captured appends " (2 escaped, 0 captured)" in English.
    if (a.escapedCount > 0 || a.capturedCount > 0) {
        const std::string E = std::to_string(a.escapedCount);
        const std::string C = std::to_string(a.capturedCount);
        message += pick({
            .zhCn = "（" + E + "人逃脱, " + C + "人被俘）",
            .zhTw = "（" + E + "人逃脫, " + C + "人被俘）",
            .ja = "（" + E + "名逃亡、" + C + "名捕虜）",
            .en = " (" + E + " escaped, " + C + " captured)",
        });
    }
    std::string title = pick({.zhCn = "势力灭亡", .zhTw = "勢力滅亡", .ja = "勢力滅亡", .en = "Faction Destroyed"});
    // Only the conqueror is listed as related; the destroyed faction's id appears in the
    // notification id alone.
    return stamped(NotificationType::factionDestroyed, "destroyed_" + std::to_string(a.destroyedFactionId) + "_",
                   std::move(title), std::move(message), {a.conquerorFactionId});
}

GameNotification GameNotification::peaceTreaty(const PeaceTreatyArgs& a) {
    const std::string& A = a.faction1Name;
    const std::string& B = a.faction2Name;
    std::string title = pick({.zhCn = "停战协议", .zhTw = "停戰協議", .ja = "停戦協定", .en = "Ceasefire Agreement"});
    std::string message = pick({
        .zhCn = A + " 与 " + B + " 达成停战协议",
        .zhTw = A + " 與 " + B + " 達成停戰協議",
        .ja = A + "と" + B + "が停戦に合意",
        .en = A + " and " + B + " agreed to ceasefire",
    });
    // Both factions are related in argument order, and the id carries both ids in that same order.
    return stamped(NotificationType::peaceTreaty,
                   "peace_" + std::to_string(a.faction1Id) + "_" + std::to_string(a.faction2Id) + "_",
                   std::move(title), std::move(message), {a.faction1Id, a.faction2Id});
}

GameNotification GameNotification::declareWar(const DeclareWarArgs& a) {
    const std::string& A = a.declarerFactionName;
    const std::string& B = a.targetFactionName;
    std::string title = pick({.zhCn = "势力宣战", .zhTw = "勢力宣戰", .ja = "宣戦布告", .en = "War Declared"});
    std::string message = pick({
        .zhCn = A + " 向 " + B + " 宣战！",
        .zhTw = A + " 向 " + B + " 宣戰！",
        .ja = A + "が" + B + "に宣戦布告！",
        .en = A + " declared war on " + B + "!",
    });
    // The declarer comes first in both the id and the related list, so swapping the arguments
    // gives a different id.
    return stamped(NotificationType::declareWar,
                   "war_" + std::to_string(a.declarerFactionId) + "_" + std::to_string(a.targetFactionId) + "_",
                   std::move(title), std::move(message), {a.declarerFactionId, a.targetFactionId});
}

GameNotification GameNotification::cityConquered(const CityConqueredArgs& a) {
    const std::string& A = a.conquerorFactionName;
    const std::string& B = a.cityName;
    std::string title = pick({.zhCn = "城池占领", .zhTw = "據點佔領", .ja = "拠点占領", .en = "City Conquered"});
    std::string message = pick({
        .zhCn = A + " 占领了 " + B + "！",
        .zhTw = A + " 佔領了 " + B + "！",
        .ja = A + "が" + B + "を占領！",
        .en = A + " conquered " + B + "!",
    });
    // This is the only factory that also sets relatedCityIdx. The id pairs the conqueror with the
    // city index.
    GameNotification n = stamped(NotificationType::cityConquered,
                                 "conquer_" + std::to_string(a.conquerorFactionId) + "_" + std::to_string(a.cityIdx) + "_",
                                 std::move(title), std::move(message), {a.conquerorFactionId});
    n.relatedCityIdx = a.cityIdx;
    return n;
}

// Takes no changes: the result differs from the original only in isRead.
GameNotification GameNotification::copyWith() const {
    GameNotification n = *this;
    n.isRead = true;
    return n;
}

}  // namespace th
