#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/frame_clock.hpp"
#include "models/faction.hpp"

class QPushButton;

namespace th {

/// The collapsible summary of the player's faction in the top-left corner of the main map screen:
/// closed, the faction's picture in a round button; open, its name, capital, funds and reserves.
/// It only shows the record it was last given.
class FactionDetailOverlay : public QWidget {
public:
    static constexpr int kOpenHeight = 206;
    static constexpr int kClosedSize = 44;
    static constexpr int kHeaderHeight = 32;
    static constexpr int kMinContentWidth = 160;
    static constexpr int kMinContentHeight = kHeaderHeight + 60;
    static constexpr int64_t kAnimationMs = 220;

    explicit FactionDetailOverlay(QWidget* parent = nullptr);

    /// Takes a new record and the tutorial's wishes. The first call opens the summary when
    /// `forceExpanded`; later calls open a closed summary on `forceExpanded`, then close an open one
    /// on `forceCollapsed`. The end of `forceExpanded` does not close it.
    void setInputs(const Faction& faction, bool forceExpanded, bool forceCollapsed);
    /// The screen size the open width follows.
    void setScreenWidth(int width);

    bool isExpanded() const { return m_expanded; }
    /// True while the open content (not the picture button) is shown.
    bool showsOpenContent() const;
    const std::optional<Faction>& faction() const { return m_faction; }
    /// The open width on a screen `screenWidth` wide.
    static int openWidth(int screenWidth);
    /// The box's size when its animation has ended.
    QSize targetSize() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void setExpanded(bool open);
    void animateTo(QSize target);
    void rebuildContent();
    void placeContent();

    std::optional<Faction> m_faction;
    bool m_initialized = false;
    bool m_expanded = false;
    int m_screenWidth = 0;
    Animation m_resize;
    QPointer<QWidget> m_collapsed;
    QPointer<QWidget> m_open;
};

}  // namespace th
