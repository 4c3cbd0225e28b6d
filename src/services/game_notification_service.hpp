#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "async/event_loop.hpp"
#include "models/game_notification.hpp"
#include "utils/change_notifier.hpp"

namespace th {

/// An observable integer that tells its listeners only when the number changes.
class IntValueNotifier : public ChangeNotifier {
public:
    int value() const { return m_value; }
    /// Stores the value; listeners are told only when it differs from the old one.
    void setValue(int value);
    /// Drops every listener; later changes notify nobody.
    void dispose() { disposeNotifier(); }

private:
    int m_value = 0;
};

/// The stack of big-event notifications of one game: newest first, at most four, each read
/// automatically five seconds after it arrived.
class GameNotificationService {
public:
    static constexpr std::size_t maxNotifications = 4;
    static constexpr int64_t autoReadDelayMs = 5000;

    GameNotificationService() = default;
    ~GameNotificationService();
    GameNotificationService(const GameNotificationService&) = delete;
    GameNotificationService& operator=(const GameNotificationService&) = delete;

    /// Puts an unread notification on top; the oldest drops out beyond four. Ignored after dispose.
    void addNotification(GameNotification notification);
    /// Marks the first notification with that id read; unknown or read ids change nothing.
    void markAsRead(const std::string& id);
    void removeNotification(const std::string& id);
    void clearAll();
    /// Cancels every timer and empties the stack; the unread-count listeners are dropped. Idempotent.
    void dispose();

    const std::deque<GameNotification>& notifications() const { return m_notifications; }
    /// The unread ones, newest first.
    std::vector<GameNotification> unreadNotifications() const;
    int unreadCount() const { return m_unreadCount; }
    IntValueNotifier& unreadCountNotifier() { return m_unreadCountNotifier; }
    /// Raised on every change of the list, also when a new notification pushes out an unread one and
    /// the unread count stays the same.
    IntValueNotifier& listVersionNotifier() { return m_listVersionNotifier; }
    bool isDisposed() const { return m_disposed; }
    /// True while the notification's auto-read timer is pending.
    bool hasAutoReadTimer(const std::string& id) const;

private:
    void cancelTimer(const std::string& id);
    void cancelAllTimers();
    void publishUnreadCount() { m_unreadCountNotifier.setValue(m_unreadCount); }
    void publishListChange() { m_listVersionNotifier.setValue(m_listVersionNotifier.value() + 1); }

    std::deque<GameNotification> m_notifications;
    IntValueNotifier m_unreadCountNotifier;
    IntValueNotifier m_listVersionNotifier;
    int m_unreadCount = 0;
    bool m_disposed = false;
    std::map<std::string, async::Timer> m_autoReadTimers;
};

}  // namespace th
