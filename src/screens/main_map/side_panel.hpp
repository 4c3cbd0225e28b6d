#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/frame_clock.hpp"
#include "game/engine/first_character.hpp"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QScrollArea;

namespace th::main_map {

/// The panel colours the three lists share.
inline const QColor kPanelBackground = QColor::fromRgba(0xFF2C1810);
inline const QColor kPanelTitle = QColor::fromRgba(0xFFD4A574);
inline const QColor kCardName = QColor::fromRgba(0xFFF0D9B5);
inline const QColor kMutedText = QColor::fromRgba(0xFFBCA58A);
inline const QColor kEmblemGround = QColor::fromRgba(0xFF3A2419);

class CardList;

/// One list of the side panel. The host calls `reload` on every rebuild of the screen, so the list
/// follows the game state while it stays open; its own state (the sort) survives a reload.
class SidePanelList : public QWidget {
public:
    virtual void reload() = 0;
    CardList* cardList() const { return m_cards; }

protected:
    /// A column holding the card list (a sort bar goes above it).
    explicit SidePanelList(QWidget* parent);
    /// Puts a new sort bar at the top of the list's column in place of the old one.
    void replaceSortBar(QWidget* bar);
    /// A tap on the chip of `tapped`: the current option flips the order, another one sorts by it, highest first.
    template <class Option>
    static void tapSortOption(Option& current, bool& ascending, Option tapped) {
        ascending = tapped == current ? !ascending : false;
        current = tapped;
    }

    CardList* m_cards = nullptr;

private:
    QWidget* m_sortBar = nullptr;
};

/// A line of coloured pieces of text in one row; the font shrinks (down to 60 %) so the whole line fits.
class SegmentLabel : public QWidget {
public:
    struct Segment {
        QString text;
        QColor color;
        int weight = 400;  ///< CSS-like weight: 400 normal, 500 medium, 700 bold
    };
    SegmentLabel(QWidget* parent, const QString& name, int pixelSize);
    void setSegments(std::vector<Segment> segments);
    const std::vector<Segment>& segments() const { return m_segments; }
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont fontFor(const Segment& s, double pixelSize) const;
    double naturalWidth(double pixelSize) const;

    std::vector<Segment> m_segments;
    int m_pixelSize;
};

/// A round 40-pixel emblem: the first picture of `assetPaths` that loads, cropped to fill; when none
/// loads, `fallback` (the name's first character) in white bold on dark brown.
class RoundEmblem : public QWidget {
public:
    RoundEmblem(QWidget* parent, const std::vector<std::string>& assetPaths, const QString& fallback, int diameter = 40);
    bool hasPicture() const { return !m_picture.isNull(); }
    /// The asset shown ("" when the fallback letter is).
    const std::string& shownAsset() const { return m_shownAsset; }
    const QString& fallback() const { return m_fallback; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_picture;
    std::string m_shownAsset;
    QString m_fallback;
};

/// A row of the lists: a 1-pixel frame with corner radius 10 that reacts to a tap anywhere on it.
class PanelCard : public QFrame {
public:
    PanelCard(QWidget* parent, const QString& name, const QColor& border);
    std::function<void()> onTap;
    QColor borderColor() const { return m_border; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_border;
    bool m_pressed = false;
};

/// What one sort chip shows.
struct SortChipLook {
    QString icon;
    QColor color;
    QString label;
};

/// A sort chip of the city and officer lists: icon, label and, when selected, the direction arrow.
class SortChip : public QWidget {
public:
    SortChip(QWidget* parent, const SortChipLook& look, bool selected, bool ascending);
    std::function<void()> onTap;
    bool isSelected() const { return m_selected; }
    bool ascending() const { return m_ascending; }
    QString label() const { return m_look.label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    SortChipLook m_look;
    bool m_selected;
    bool m_ascending;
};

/// The sort bar of a list: the chips in order, 4 pixels apart, scrolling sideways when narrow, and
/// the gold divider under it. `onTap(i)` is called with the tapped chip's index.
QWidget* buildSortBar(QWidget* parent, const std::vector<SortChipLook>& chips, int selected, bool ascending,
                      const std::function<void(int)>& onTap);

/// A small rounded badge with bold text (capital, city type, player, status).
QLabel* badge(QWidget* parent, const QString& name, const QString& text, const QColor& fg, const QColor& bg,
              int pixelSize, int radius, const QColor& border = Qt::transparent);

/// An icon and a number or text in one colour and weight, as the cards show counts.
QWidget* iconText(QWidget* parent, const QString& name, const QString& icon, const QString& text,
                  const QColor& color, int pixelSize, int iconSize, int weight = 700);

/// A vertical scroller of cards, 2 pixels apart; `setCards` replaces them (the old ones are deleted
/// later, so a card may replace the list from its own tap).
class CardList : public QWidget {
public:
    explicit CardList(QWidget* parent);
    void setCards(const std::vector<QWidget*>& cards);
    std::vector<QWidget*> cards() const;

private:
    QPointer<QWidget> m_body;
    QScrollArea* m_scroll;
};

/// The sliding panel on the left edge: a 56-pixel header with the list's title and a close button,
/// and the open list under it. It slides in and out over 220 ms and takes no input while closed.
class SidePanelHost : public QFrame {
public:
    static constexpr int64_t kSlideMs = 220;
    static constexpr int kHeaderHeight = 56;

    explicit SidePanelHost(QWidget* parent);
    std::function<void()> onClose;

    /// The width of the panel for a screen width: 0.42 of it, within 280 ... 380.
    static int widthFor(int screenWidth);

    /// Shows `list` (may be null: nothing) under `title`; the previous list is discarded with its state.
    void setList(int key, const QString& title, SidePanelList* list);
    void setTitle(const QString& title);
    int listKey() const { return m_key; }
    SidePanelList* list() const { return m_list; }
    QString title() const;
    QPushButton* closeButton() const { return m_close; }

    /// Slides in (open) or out (closed); closing empties the panel at once.
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    /// 0 fully out, 1 fully in.
    double progress() const { return m_progress; }
    /// Places the panel for the screen's size and the slide's progress.
    void place(const QSize& screen);

private:
    void applyProgress(double p);

    QLabel* m_title;
    QPushButton* m_close;
    QVBoxLayout* m_body;
    QPointer<SidePanelList> m_list;
    int m_key = 0;
    bool m_open = false;
    double m_progress = 0;
    QSize m_screen;
    Animation m_slide;
};

}  // namespace th::main_map
