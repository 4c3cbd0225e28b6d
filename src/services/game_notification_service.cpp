/*
 * Keeps a newest-first stack of game notifications, along with an unread count and a list version.
 * After each change both numbers are pushed to listeners through an IntValueNotifier. Each
 * notification gets a five-second auto-read timer keyed by its id. Every path that drops a
 * notification cancels and erases its timer, and the destructor cancels the rest, so no callback
 * reaches a destroyed service.
 */
#include "services/game_notification_service.hpp"

#include <algorithm>

namespace th {

void IntValueNotifier::setValue(int value) {
    // Equal values are dropped, which is why the list version is a counter raised on each change.
    if (value == m_value) return;
    m_value = value;
    notifyListeners();
}

GameNotificationService::~GameNotificationService() { cancelAllTimers(); }

void GameNotificationService::addNotification(GameNotification notification) {
    if (m_disposed) return;
    const std::string id = notification.id;
    notification.isRead = false;
    m_notifications.push_front(std::move(notification));
    ++m_unreadCount;
    // With four listed, a fifth push drops the back one along with its timer and, if it was
    // unread, its share of the count.
    while (m_notifications.size() > maxNotifications) {
        GameNotification oldest = std::move(m_notifications.back());
        m_notifications.pop_back();
        cancelTimer(oldest.id);
        if (!oldest.isRead) --m_unreadCount;
    }
    publishUnreadCount();
    publishListChange();
    // Ids can repeat (same kind and factions within one millisecond): a timer already waiting under
    // this id would otherwise be orphaned and fire as well.
    cancelTimer(id);
    // The timer is cancelled by every path that forgets the notification and by the destructor.
    m_autoReadTimers[id] = async::setTimeout(autoReadDelayMs, [this, id] { markAsRead(id); });
}

void GameNotificationService::markAsRead(const std::string& id) {
    auto it = std::find_if(m_notifications.begin(), m_notifications.end(),
                           [&](const GameNotification& n) { return n.id == id; });
    if (it == m_notifications.end() || it->isRead) return;
    *it = it->copyWith();
    --m_unreadCount;
    publishUnreadCount();
    publishListChange();
    // A manual read also stops the pending timer, so it cannot fire later.
    cancelTimer(id);
}

void GameNotificationService::removeNotification(const std::string& id) {
    auto it = std::find_if(m_notifications.begin(), m_notifications.end(),
                           [&](const GameNotification& n) { return n.id == id; });
    if (it == m_notifications.end()) return;
    if (!it->isRead) --m_unreadCount;
    m_notifications.erase(it);
    cancelTimer(id);
    publishUnreadCount();
    publishListChange();
}

void GameNotificationService::clearAll() {
    cancelAllTimers();
    m_notifications.clear();
    m_unreadCount = 0;
    publishUnreadCount();
    publishListChange();
}

void GameNotificationService::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    cancelAllTimers();
    m_notifications.clear();
    m_unreadCount = 0;
    // Unlike clearAll, no final zero is published; the listeners are dropped instead.
    m_unreadCountNotifier.dispose();
    m_listVersionNotifier.dispose();
}

std::vector<GameNotification> GameNotificationService::unreadNotifications() const {
    std::vector<GameNotification> out;
    for (const auto& n : m_notifications)
        if (!n.isRead) out.push_back(n);
    return out;
}

bool GameNotificationService::hasAutoReadTimer(const std::string& id) const {
    auto it = m_autoReadTimers.find(id);
    return it != m_autoReadTimers.end() && it->second.isActive();
}

void GameNotificationService::cancelTimer(const std::string& id) {
    auto it = m_autoReadTimers.find(id);
    if (it == m_autoReadTimers.end()) return;
    it->second.cancel();
    m_autoReadTimers.erase(it);
}

void GameNotificationService::cancelAllTimers() {
    // Each timer is cancelled before the map is cleared, so none outlives its entry.
    for (auto& [id, timer] : m_autoReadTimers) timer.cancel();
    m_autoReadTimers.clear();
}

}  // namespace th
