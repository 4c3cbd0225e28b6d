#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/frame_clock.hpp"
#include "app/platform/window_control.hpp"

namespace th {

/// One window button of the title bar: an icon on a background that fades in while hovered.
class WinButton : public QWidget {
    Q_OBJECT
public:
    WinButton(QString icon, QColor hoverColor, std::optional<QColor> hoverIconColor, std::function<void()> onTap,
              QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    QString icon() const { return m_icon; }
    bool isHovered() const { return m_hovered; }
    /// The background now (mid-fade while the hover animation runs).
    QColor currentBackground() const;

    QSize sizeHint() const override { return {46, 32}; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    QString m_icon;
    QColor m_hoverColor;
    QColor m_hoverIconColor;
    std::function<void()> m_onTap;
    bool m_hovered = false;
    bool m_pressed = false;
    double m_hoverLevel = 0;  // 0 plain, 1 fully hovered
    double m_fadeFrom = 0;
    Animation m_fade;
};

/// The game's own 32-pixel title bar: the product title (drag to move, double-click to maximise or
/// restore) and the minimise, maximise/restore and close buttons. It follows the window's state:
/// dimmed without focus, restore icon when maximised, gone in full screen.
class CustomTitleBar : public QWidget, public WindowListener {
    Q_OBJECT
public:
    static constexpr int barHeight = 32;

    explicit CustomTitleBar(WindowControl* windowControl, QWidget* parent = nullptr);
    ~CustomTitleBar() override;

    bool isMaximizedState() const { return m_isMaximized; }
    bool isFullScreenState() const { return m_isFullScreen; }
    bool isFocusedState() const { return m_isFocused; }
    /// The opacity of the title and buttons (1 focused, 0.6 otherwise).
    double contentOpacity() const { return m_isFocused ? 1.0 : 0.6; }

    QSize sizeHint() const override;

    void onWindowMaximize() override;
    void onWindowUnmaximize() override;
    void onWindowEnterFullScreen() override;
    void onWindowLeaveFullScreen() override;
    void onWindowFocus() override;
    void onWindowBlur() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateWindowState();
    void rebuild();
    void toggleMaximize();

    WindowControl* m_window;
    bool m_isMaximized = false;
    bool m_isFullScreen = false;
    bool m_isFocused = true;
    WinButton* m_minimize;
    WinButton* m_maximize;
    WinButton* m_close;
    // A press on the title becomes a move only once the pointer has gone past the drag distance, so a
    // click or a double-click never hands the pointer to the window manager.
    std::optional<QPoint> m_pressGlobal;
    QPoint m_pressInWindow;
    // Moving the window by hand where the platform cannot move it itself.
    std::optional<QPoint> m_dragOffset;
};

}  // namespace th
