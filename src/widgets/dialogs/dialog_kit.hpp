#pragma once

#include <QFrame>
#include <QLabel>
#include <QBoxLayout>
#include <QFont>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QString>

#include <algorithm>
#include <any>
#include <functional>
#include <string>
#include <string_view>

#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "app/qt_text.hpp"
#include "models/faction_relation_level.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_style.hpp"
#include "i18n/locale_settings.hpp"

namespace th::dialog_kit {

/// A UTF-8 text as a QString.
using th::qs;

/// The card every in-game dialog sits on: dark brown ground, gold frame; re-reads its texts on a
/// language switch.
class DialogCard : public QFrame {
public:
    DialogCard(const QString& name, int width) {
        setObjectName(name);
        setAttribute(Qt::WA_StyledBackground);
        if (width > 0) setFixedWidth(width);
        setStyleSheet(QStringLiteral(
            "QFrame#%1 { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #3D2415, stop:1 #2C1810);"
            " border: 1px solid #8B6914; border-radius: 12px; }"
            "QLabel { color: #F0D9B5; background: transparent; border: none; }"
            "QPushButton { color: #F0D9B5; background: transparent; border: none; padding: 6px 14px;"
            " border-radius: 6px; min-height: 22px; }"
            "QPushButton:hover { background: rgba(212,165,116,40); }")
                          .arg(name));
        m_listener = LocaleSettings::addListener([this](AppLocale) { retranslate(); });
    }
    ~DialogCard() override { LocaleSettings::removeListener(m_listener); }

    /// The layout's wishes held within the card's own fixed or maximum sizes, so the navigator places
    /// the card at the size it really takes.
    QSize sizeHint() const override { return QFrame::sizeHint().expandedTo(minimumSize()).boundedTo(maximumSize()); }
    QSize minimumSizeHint() const override {
        return QFrame::minimumSizeHint().expandedTo(minimumSize()).boundedTo(maximumSize());
    }
    int heightForWidth(int width) const override {
        const int h = QFrame::heightForWidth(width);
        return h < 0 ? h : std::clamp(h, minimumHeight(), maximumHeight());
    }

    /// Sets every text from the catalogue of the current locale.
    std::function<void()> retranslateFn;
    void retranslate() {
        if (retranslateFn) retranslateFn();
        if (layout()) layout()->activate();
        updateGeometry();
    }
    /// Adds `fn` after what `retranslateFn` already does.
    void addRetranslate(std::function<void()> fn) {
        retranslateFn = [prev = std::move(retranslateFn), fn = std::move(fn)] {
            if (prev) prev();
            fn();
        };
    }

private:
    int m_listener = -1;
};

inline QLabel* label(QWidget* parent, const QString& name, const QString& style = {}, bool wrap = true) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(wrap);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

inline QLabel* iconLabel(QWidget* parent, const QString& icon, const QColor& color, int size) {
    auto* l = new QLabel(parent);
    l->setPixmap(Icons::pixmap(icon, size, color));
    l->setFixedSize(size, size);
    return l;
}

inline QPushButton* filledButton(QWidget* parent, const QString& name, const QString& background) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFF5E6; font-weight: bold; }"
                                    "QPushButton:hover { background: %1; border: 1px solid #F0D9B5; }")
                         .arg(background));
    return b;
}

/// The small × in a dialog's header: a flat `box`-pixel square with the muted close icon.
inline QPushButton* iconCloseButton(QWidget* parent, const QString& name, int box, int iconSize,
                                    const QString& tooltip) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(box, box);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; }"));
    b->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), iconSize, palette::mutedText)));
    b->setToolTip(tooltip);
    return b;
}

inline QPushButton* textButton(QWidget* parent, const QString& name,
                               const QString& color = QStringLiteral("#BCA58A")) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(color));
    return b;
}

/// Closes the route that holds `content` with `value`.
template <class T>
void closeWith(QWidget* content, T value) {
    if (auto* nav = Navigator::of(content)) nav->removeRouteOf(content, std::any(std::move(value)));
}
inline void closeWithout(QWidget* content) {
    if (auto* nav = Navigator::of(content)) nav->removeRouteOf(content);
}

/// The cancel and confirm buttons at the foot of a dialog.
struct ConfirmRow {
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
};

/// Adds to `into` the right-aligned row of a cancel text button named `cancelName` and the confirm button
/// that `makeConfirm` makes (after the cancel one, so the tab order runs left to right).
template <class MakeConfirm>
ConfirmRow addConfirmRow(QBoxLayout* into, QWidget* parent, const QString& cancelName, MakeConfirm makeConfirm) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    ConfirmRow buttons;
    buttons.cancel = textButton(parent, cancelName);
    buttons.confirm = makeConfirm();
    row->addWidget(buttons.cancel);
    row->addWidget(buttons.confirm);
    into->addLayout(row);
    return buttons;
}

/// The same row with a filled confirm button named `confirmName` on `confirmBackground`.
inline ConfirmRow addConfirmRow(QBoxLayout* into, QWidget* parent, const QString& cancelName,
                                const QString& confirmName, const QString& confirmBackground) {
    return addConfirmRow(into, parent, cancelName,
                         [&] { return filledButton(parent, confirmName, confirmBackground); });
}

/// The row of a yes-or-no dialog: cancel closes `card` with false, confirm with true.
inline ConfirmRow addAnswerRow(QBoxLayout* into, QWidget* card, const QString& cancelName,
                               const QString& confirmName, const QString& confirmBackground) {
    const ConfirmRow buttons = addConfirmRow(into, card, cancelName, confirmName, confirmBackground);
    QObject::connect(buttons.cancel, &QPushButton::clicked, card, [card] { closeWith(card, false); });
    QObject::connect(buttons.confirm, &QPushButton::clicked, card, [card] { closeWith(card, true); });
    return buttons;
}

inline DialogOptions barrier(bool dismissible, int alpha = 138) {
    DialogOptions o;
    o.barrierDismissible = dismissible;
    o.barrierColor = QColor(0, 0, 0, alpha);
    return o;
}

/// clamp(factor × the navigator's width, min, max): the width rule of the dialogs, taken at opening.
inline int clampedWidth(const QWidget* context, double factor, int min, int max) {
    const auto* nav = Navigator::of(context);
    const double screen = nav ? nav->width() : 0.0;
    return static_cast<int>(std::clamp(factor * screen, static_cast<double>(min), static_cast<double>(max)));
}

/// The height of the navigator that holds `context` (0 without one).
inline int screenHeight(const QWidget* context) {
    const auto* nav = Navigator::of(context);
    return nav ? nav->height() : 0;
}

/// Sizes a vertical scroll area to its body's height at `bodyWidth`, at most `maxHeight`, so that a
/// dialog is as tall as its content until the screen runs out.
inline void fitScrollHeight(QScrollArea* scroll, QWidget* body, int bodyWidth, int maxHeight) {
    body->setFixedWidth(bodyWidth);
    if (body->layout()) body->layout()->activate();
    const int wanted = body->hasHeightForWidth() ? body->heightForWidth(bodyWidth) : body->sizeHint().height();
    scroll->setFixedHeight(std::max(0, std::min(wanted, maxHeight)));
}

/// A vertical scroll area without a frame or ground, for the bodies of the dialogs.
inline QScrollArea* bodyScroll(QWidget* parent, const QString& name) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll_style::style(scroll);
    return scroll;
}

/// How a `Portrait` is drawn: its shape, ground and frame, and what stands in for a missing picture.
struct PortraitLook {
    /// The side of the square the shape sits in: the shape's own side plus twice `margin`.
    int size = 52;
    /// 0 draws a circle; more draws a square with corners of this radius.
    double cornerRadius = 0;
    /// Room between the square's edge and the shape, for the frame's stroke or the glow.
    double margin = 1;
    QColor ground = QColor::fromRgba(0xFF3A2419);
    /// The frame around the shape; none when invalid.
    QColor frame = QColor::fromRgba(0xFFD4A574);
    double frameWidth = 2;
    /// Soft rings of the frame's colour around the shape.
    bool glow = false;
    /// Stands for a missing picture in bold, at `fallbackTextSize` pixels (0: 45 % of the shape's height);
    /// when empty, the person icon stands for it.
    QString fallbackText;
    int fallbackTextSize = 0;
    /// The colours of that text and of the icon; invalid takes the frame's (without one, the muted text's).
    QColor fallbackColor;
    QColor iconColor;
    /// The icon's size as a share of the shape's height.
    double iconScale = 0.6;
    bool greyscale = false;
    /// Scales the picture once, averaging its pixels (softer at a small size), instead of sampling it at each paint.
    bool prescaled = false;
    /// A name under the picture, elided to the portrait's width, which is then 8 pixels more than the picture's.
    QString caption;
    QFont captionFont;
};

/// An officer's or leader's portrait: the asset picture cropped to fill a circle or a rounded square, drawn
/// as `PortraitLook` says.
class Portrait : public QWidget {
public:
    Portrait(QWidget* parent, const std::string& assetPath, PortraitLook look);
    /// The plain look: a circle of `diameter` pixels framed by `ring`.
    Portrait(QWidget* parent, const std::string& assetPath, int diameter, const QString& fallbackText = {},
             const QColor& ring = QColor::fromRgba(0xFFD4A574))
        : Portrait(parent, assetPath, PortraitLook{.size = diameter, .frame = ring, .fallbackText = fallbackText}) {}
    /// True when the picture was loaded.
    bool hasPicture() const { return !m_picture.isNull(); }
    const QString& caption() const { return m_look.caption; }
    /// The text that stands for a missing picture (it follows the language of the name it is taken from).
    void setFallbackText(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_picture;
    PortraitLook m_look;
};

/// A one-line label whose font shrinks (down to 60 %) so that its whole text fits its width.
class FitLabel : public QLabel {
public:
    explicit FitLabel(QWidget* parent, const QString& name = {});
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

/// A frameless, transparent vertical scroller that asks for the whole height of its content at the
/// width it gets, so a dialog is as tall as its content until the window is too low, and only then scrolls.
class GrowScrollArea : public QScrollArea {
public:
    explicit GrowScrollArea(QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

/// A small dark pill with a thin gold border holding `text` in light semi-bold type.
QLabel* chip(QWidget* parent, const QString& name, const QString& text);
/// An icon centred in a small circle tinted with `color`.
QLabel* tintedIconCircle(QWidget* parent, const QString& icon, const QColor& color, int diameter = 36,
                         int iconSize = 22);

/// The icon of a relation level, as the faction lists and menus show it.
QString relationIcon(FactionRelationLevel level);

/// The current locale's name for a stored name of a faction, officer or city of the running game (the
/// text itself without a game or a record of that name).
std::string shownName(const std::string& storedName);

}  // namespace th::dialog_kit
