#pragma once

#include "utils/date_time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace th {

/// The kinds of notification about events between other factions.
enum class NotificationType { declareWar, cityConquered, peaceTreaty, factionDestroyed };

/// The emoji the notification list shows for a kind.
std::string_view notificationIcon(NotificationType type);
/// The ARGB colour of a kind's title, tint and border.
std::uint32_t notificationColor(NotificationType type);

/// One entry of the notification list. Texts are in the language current when it was built and stay so.
struct GameNotification {
    std::string id;
    NotificationType type = NotificationType::declareWar;
    std::string title;
    std::string message;
    LocalDateTime timestamp;
    std::vector<int> relatedFactionIds;
    std::optional<int> relatedCityIdx;  ///< only for a city taken
    bool isRead = false;

    /// Arguments of factionDestroyed.
    struct FactionDestroyedArgs {
        int destroyedFactionId;
        std::string destroyedFactionName;
        int conquerorFactionId;
        std::string conquerorFactionName;
        int escapedCount;
        int capturedCount;
    };
    /// Arguments of peaceTreaty.
    struct PeaceTreatyArgs {
        int faction1Id;
        std::string faction1Name;
        int faction2Id;
        std::string faction2Name;
    };
    /// Arguments of declareWar.
    struct DeclareWarArgs {
        int declarerFactionId;
        std::string declarerFactionName;
        int targetFactionId;
        std::string targetFactionName;
    };
    /// Arguments of cityConquered.
    struct CityConqueredArgs {
        int cityIdx;
        std::string cityName;
        int conquerorFactionId;
        std::string conquerorFactionName;
    };

    /// A faction was destroyed; a count note follows when anyone escaped or was captured.
    static GameNotification factionDestroyed(const FactionDestroyedArgs& a);
    static GameNotification peaceTreaty(const PeaceTreatyArgs& a);
    static GameNotification declareWar(const DeclareWarArgs& a);
    static GameNotification cityConquered(const CityConqueredArgs& a);

    /// The read copy: isRead true, everything else the same (the only change a notification undergoes).
    GameNotification copyWith() const;

    bool operator==(const GameNotification&) const = default;
};

}  // namespace th
