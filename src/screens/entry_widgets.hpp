#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_clock.hpp"
#include "app/qt_text.hpp"

class QPainter;
class QLabel;

namespace th::entry {

using th::qs;

/// A picture of the asset bundle ("assets/images/…" under the data folder), cached; null when missing
/// or unreadable.
QPixmap assetPixmap(const std::string& relativePath);

/// The entry screens' page: dark brown with the map picture stretched over it at `mapOpacity`.
void paintPageBackground(QPainter& painter, const QRect& rect, double mapOpacity = 0.08);

/// Keeps the page background's pictures while `page` (which paints it) or another such page is shown;
/// once none is, they are dropped and made again on the next paint.
void keepPageBackgroundWhileShown(QWidget* page);
/// Whether the page background's pictures are held now (or being decoded).
bool pageBackgroundKept();

/// Decodes on a worker thread the pictures of `relativePaths` not cached yet, and the page background
/// for pages of `pageSize`, so that the screens that show them later find them ready. The pictures
/// are the same as those read on first use; one asked for while they are decoded waits for them.
void prewarmPictures(std::vector<std::string> relativePaths, QSize pageSize);

/// Starts decoding the pictures of `relativePaths` on a worker thread; `assetPixmap` of one of them
/// waits for it instead of decoding it again.
void decodeAhead(const std::vector<std::string>& relativePaths);

/// Draws `picture` scaled to cover a circle in `rect` (clipped to it).
void paintCircularPicture(QPainter& painter, const QRectF& rect, const QPixmap& picture);

/// The year of a start date: the text before the first "-", the whole text when it has none.
std::string yearOfStartDate(const std::string& startDate);

/// A text of up to `maxLines` wrapped lines; the last line shown ends in an ellipsis when text is left.
class ElidedText : public QWidget {
public:
    ElidedText(QString text, QFont font, QColor color, int maxLines, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setAlignment(Qt::Alignment a) { m_align = a; update(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// True when the text did not fit in the lines allowed at the current width.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList lines(int width, bool* elided = nullptr) const;
    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_maxLines;
    Qt::Alignment m_align = Qt::AlignLeft;
};

/// A small spinning arc.
class Spinner : public QWidget {
public:
    explicit Spinner(int size, QWidget* parent = nullptr);
    ~Spinner() override;

protected:
    void paintEvent(QPaintEvent*) override;
};

/// A round button with an icon (back arrow, music toggle) on a dark disc with a gold rim.
class RoundIconButton : public QAbstractButton {
public:
    RoundIconButton(QString icon, int size, QWidget* parent = nullptr);
    void setIconName(const QString& icon);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString m_icon;
    bool m_hover = false;
};

/// A text button in a bordered box; the entry screens' Retry and the title's actions.
class BoxButton : public QAbstractButton {
public:
    BoxButton(QString text, QFont font, QWidget* parent = nullptr);
    QColor textColor = QColor(0xD4, 0xA5, 0x74);
    QColor borderColor = QColor(0xD4, 0xA5, 0x74, 102);
    QColor fillColor = QColor(0, 0, 0, 0);
    double letterSpacing = 0;
    double opacity = 1.0;
    QSize padding = QSize(28, 12);
    QSize sizeHint() const override;
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QFont spacedFont() const;
    QFont m_font;
    bool m_hover = false;
};

/// A tappable card with a gold border that glows under the pointer.
class EntryCard : public QWidget {
public:
    std::function<void()> onTap;
    explicit EntryCard(QWidget* parent = nullptr);
    bool hovered() const { return m_hover; }

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    bool m_hover = false;
};

/// A label in a font and colour.
QLabel* textLabel(const QString& text, QFont font, QColor color);

/// The loading, error and empty views of the entry screens' content.
QWidget* makeLoadingView(const QString& text);
QWidget* makeErrorView(const QString& text, const QString& retryText, std::function<void()> onRetry);
QWidget* makeEmptyView(const QString& text);

}  // namespace th::entry
