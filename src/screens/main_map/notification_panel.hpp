#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/frame_clock.hpp"
#include "models/game_notification.hpp"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace th {

class GameNotificationService;

namespace main_map {

/// One row of the notification card: a tap reads it, a swipe to the left or its close button dismisses it.
class NotificationItem : public QWidget {
public:
    NotificationItem(const GameNotification& notification, std::function<void()> onTap,
                     std::function<void()> onDismiss, QWidget* parent = nullptr);
    const std::string& notificationId() const { return m_id; }
    QPushButton* closeButton() const { return m_close; }
    /// How far the row is dragged to the left now (0 at rest).
    int swipeOffset() const { return m_offset; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeBody();

    std::string m_id;
    QColor m_color;
    std::function<void()> m_onTap;
    std::function<void()> m_onDismiss;
    QWidget* m_body = nullptr;
    QPushButton* m_close = nullptr;
    int m_pressX = 0;
    int m_offset = 0;
    bool m_pressed = false;
    bool m_dragged = false;
};

}  // namespace main_map

/// The card of unread notifications at the top right of the main map screen. It shows only while one
/// is unread, follows every change of the service's list, and rings its bell when the unread count
/// changes.
class GameNotificationPanel : public QWidget {
public:
    using TapCallback = std::function<void(const GameNotification&)>;

    GameNotificationPanel(std::shared_ptr<GameNotificationService> service, TapCallback onNotificationTap,
                          QWidget* parent);
    ~GameNotificationPanel() override;

    /// Places the card at the top right of a screen of `screen` size.
    void placeIn(const QSize& screen);
    /// Reads the service again (the screen rebuilt, or the language changed).
    void refresh();

    /// The card's width on a screen `screenWidth` wide.
    static int cardWidth(int screenWidth);
    /// The bell's scale now: 1 before the first ring, springing to 1.2 over 300 ms at each ring.
    double bellScale() const { return m_bellScale; }
    QString titleText() const;
    std::vector<main_map::NotificationItem*> items() const;

    static constexpr int kTop = 80;
    static constexpr int kMaxHeight = 400;
    static constexpr int64_t kBellMs = 300;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void onUnreadCountChanged();
    void rebuildItems();
    void fitHeight();

    std::weak_ptr<GameNotificationService> m_service;
    TapCallback m_onTap;
    uint64_t m_countListener = 0;
    uint64_t m_listListener = 0;
    Animation m_bell;
    double m_bellScale = 1.0;
    QSize m_screen;
    QWidget* m_header = nullptr;
    QWidget* m_bellIcon = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_clearAll = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::vector<QPointer<main_map::NotificationItem>> m_items;
};

/// The elastic-out easing: overshoots and settles at 1.
double elasticOut(double t);

}  // namespace th
