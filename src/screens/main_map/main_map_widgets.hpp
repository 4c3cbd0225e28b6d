#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/frame_clock.hpp"
#include "services/tutorial_service.hpp"

class QLabel;

namespace th {

class GameTimeService;

/// The layers and controls of the main map screen.
namespace main_map {

inline const QColor kScreenBackground = QColor::fromRgba(0xFF2C1810);
inline const QColor kRunningIcon = QColor::fromRgba(0xFF7CB37C);
inline const QColor kPausedIcon = QColor::fromRgba(0xFFE6944F);

/// A tutorial highlight target: the widget the key stands for.
class WidgetTargetKey : public TutorialTargetKey {
public:
    QPointer<QWidget> widget;
};

/// The date display of the top bar: a play or pause symbol and the game date. It repaints on every
/// change of the clock; a tap calls `onTap`.
class DateChip : public QWidget {
public:
    explicit DateChip(QWidget* parent = nullptr);
    ~DateChip() override;
    std::function<void()> onTap;
    /// Follows the registered clock (none: the chip shows nothing).
    void follow(std::shared_ptr<GameTimeService> clock);
    QString dateText() const;
    bool showsPaused() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    std::weak_ptr<GameTimeService> m_clock;
    uint64_t m_listener = 0;
};

/// The veil that covers the map while it loads; input passes through to the map below.
class LoadingVeil : public QWidget {
public:
    explicit LoadingVeil(QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    Animation m_spin;
    double m_angle = 0;
};

/// The prompt of the march-target selection with its Cancel button.
class MarchBanner : public QWidget {
public:
    explicit MarchBanner(QWidget* parent = nullptr);
    void setOfficerName(const QString& name);
    void retranslate();
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* promptLabel() const { return m_prompt; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
    QLabel* m_prompt;
    QPushButton* m_cancel;
};

/// The screen shown when the game's services are missing.
class ErrorView : public QWidget {
public:
    explicit ErrorView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

/// A square button showing a picture of the asset bundle on rounded corners (panel buttons, settings).
class PictureButton : public QPushButton {
public:
    PictureButton(const QString& assetPath, int size, int radius, bool darkBox, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_picture;
    int m_radius;
    bool m_darkBox;
};

}  // namespace main_map
}  // namespace th
