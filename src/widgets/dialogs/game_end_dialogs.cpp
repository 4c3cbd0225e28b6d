/*
 * Builds and opens the two end-of-game notices, victory and defeat, each shaped by the size of the
 * window it opens in. makeFrame decides between a compact side-by-side arrangement and a tall
 * column, sizes the card and gives back a scroll area whose body holds either a row or a column
 * layout. showVictory and showGameOver fill that body with a round emblem, a title, a bordered
 * info box and a gold home button, and set every text in the card's retranslateFn, which runs once
 * before the card is shown. The button runs the caller's callback, if one was given, and open
 * starts the notice without waiting for it.
 */
#include "widgets/dialogs/game_end_dialogs.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/dialogs/hostable_dialog.hpp"

namespace th::game_end_dialogs {

using namespace dialog_kit;

namespace {

// Shared by the trophy's fill and by the home button of both dialogs.
const QString kGoldGradient = QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:1, stop:0 #8B6914, stop:1 #A07828)");
// Fully opaque; the defeat flag's icon, border and title all use it.
const QColor kRed = QColor::fromRgba(0xFFEF6B6B);

// What makeFrame hands to the two builders: exactly one of column and row is set, chosen by
// compact, and the other stays null.
struct Frame {
    DialogCard* card;
    GrowScrollArea* scroll;
    QVBoxLayout* column;  ///< tall arrangement: the scrolling column; compact: unused
    QHBoxLayout* row;     ///< compact arrangement: the two parts; tall: unused
    bool compact;
};

/// The card with its size rule applied for the window it opens in.
Frame makeFrame(QWidget* context, const QString& name, int tallWidth) {
    // Without a navigator it falls back to 1280x800, which is landscape and so gives the compact
    // arrangement.
    const auto* nav = Navigator::of(context);
    const QSize screen = nav ? nav->size() : QSize(1280, 800);
    const bool compact = useCompactArrangement(screen);
    // Width is 520 in compact, else tallWidth, but never above the window width minus 32, and that
    // limit is never below 280. Example: a 360-wide tall window with tallWidth 380 gives min(380,
    // max(280, 328)) = 328; a 300-wide window gives 280.
    auto* card = new DialogCard(name, std::min(compact ? 520 : tallWidth, std::max(280, screen.width() - 32)));
    // Exposes the chosen arrangement as a dynamic property of the card.
    card->setProperty("compact", compact);
    // The card may take at most 85% of the window height, e.g. 680 of 800; the scroll area takes
    // up what does not fit.
    card->setMaximumHeight(static_cast<int>(screen.height() * 0.85));
    const int margin = compact ? 20 : 24;
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(margin, margin, margin, margin);
    auto* scroll = new GrowScrollArea(card);
    // The row or column layout below is installed on this body, so all content scrolls together
    // inside the card's margins.
    auto* body = new QWidget;
    scroll->setWidget(body);
    outer->addWidget(scroll);
    Frame f{card, scroll, nullptr, nullptr, compact};
    if (compact) {
        f.row = new QHBoxLayout(body);
        f.row->setContentsMargins(0, 0, 0, 0);
        f.row->setSpacing(18);
    } else {
        f.column = new QVBoxLayout(body);
        f.column->setContentsMargins(0, 0, 0, 0);
        f.column->setSpacing(14);
    }
    return f;
}

// Returns the same label so construction and centring fit in one expression.
QLabel* centred(QLabel* l) {
    l->setAlignment(Qt::AlignCenter);
    return l;
}

/// A round emblem: an icon in a circle with the given fill and border.
QLabel* emblem(QWidget* parent, const QString& name, const QString& icon, const QColor& iconColor, int diameter,
               const QString& fill, const QString& border) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFixedSize(diameter, diameter);
    l->setAlignment(Qt::AlignCenter);
    // The icon is half the diameter, e.g. 44 px in an 88 px emblem, and the radius of diameter/2
    // makes the box a circle.
    l->setPixmap(Icons::pixmap(icon, diameter / 2, iconColor));
    // The two-argument arg fills %1 and %2 with fill and border; the next arg fills %3 with the
    // radius.
    l->setStyleSheet(QStringLiteral("background: %1; border: %2; border-radius: %3px;")
                         .arg(fill, border)
                         .arg(diameter / 2));
    return l;
}

/// The full-width gold button with a house icon.
QPushButton* homeButton(QWidget* parent, const QString& name) {
    auto* b = filledButton(parent, name, kGoldGradient);
    b->setIcon(QIcon(Icons::pixmap(QStringLiteral("home"), 18, QColor::fromRgba(0xFFFFF5E6))));
    // Expanding horizontally so the button spans the full width of its column.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(40);
    return b;
}

/// A dark box with a thin gold border.
QFrame* infoCard(QWidget* parent, const QString& name) {
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    // The object-name selector keeps the border and background on the box itself; the labels
    // inside are QFrames too and would otherwise draw it as well.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(0,0,0,70); border: 1px solid rgba(212,165,116,120);"
                                      " border-radius: 10px; }")
                           .arg(name));
    return box;
}

// Starts the notice and returns at once, so callers hear of the player's choice only through the
// button callbacks.
void open(QWidget* context, DialogCard* card) {
    // Neither dialog is given a time, so neither ever closes by itself.
    async::detach(showHostableNotice(context, card, std::nullopt, {}));
}

}  // namespace

// Compact when the window is lower than 500 or wider than tall. Example: 1280x800 and 800x450 are
// compact, 400x900 is tall.
bool useCompactArrangement(QSize screen) { return screen.height() < 500 || screen.width() > screen.height(); }

void showVictory(QWidget* context, std::function<void()> onConfirm, const std::string& factionName) {
    const QString name = QStringLiteral("victoryDialog");
    Frame f = makeFrame(context, name, 380);
    QWidget* body = f.scroll->widget();
    // The palette gold as a colour name for the style sheets below.
    const QString gold = palette::gold.name();
    auto* trophy = emblem(body, name + "Trophy", QStringLiteral("emoji_events"), QColor::fromRgba(0xFFFFF5E6),
                          f.compact ? 64 : 88, kGoldGradient, QStringLiteral("2px solid rgba(212,165,116,110)"));
    // The text comes later from retranslateFn; only style and size (24 compact, 30 tall) are fixed
    // here.
    auto* title = centred(label(body, name + "Title",
                                QStringLiteral("font-weight: bold; font-size: %1px; color: %2;")
                                    .arg(f.compact ? 24 : 30)
                                    .arg(gold)));
    auto* victoryCard = infoCard(body, name + "Card");
    auto* cv = new QVBoxLayout(victoryCard);
    cv->setContentsMargins(14, 14, 14, 14);
    cv->setSpacing(10);
    auto* nameRow = new QHBoxLayout;
    nameRow->addStretch();
    nameRow->addWidget(iconLabel(victoryCard, QStringLiteral("shield"), palette::gold, 22));
    auto* faction = label(victoryCard, name + "Faction", QStringLiteral("font-weight: bold; font-size: 20px;"), false);
    faction->setText(QString::fromStdString(factionName));
    nameRow->addWidget(faction);
    nameRow->addStretch();
    cv->addLayout(nameRow);
    auto* badge = centred(label(victoryCard, name + "Badge",
                                QStringLiteral("color: %1; background: rgba(212,165,116,40); border-radius: 10px;"
                                               " padding: 3px 14px; letter-spacing: 3px;")
                                    .arg(gold),
                                false));
    cv->addWidget(badge, 0, Qt::AlignHCenter);
    auto* button = homeButton(body, name + "Confirm");
    // Subtitle and congratulation exist only in the tall arrangement; they stay null in compact,
    // which retranslateFn checks.
    QLabel* subtitle = nullptr;
    QLabel* congratulation = nullptr;
    // Compact: emblem and title on the left, card and button on the right, sharing the width 2:3;
    // the stretches centre each side vertically.
    if (f.compact) {
        auto* left = new QVBoxLayout;
        left->addStretch();
        left->addWidget(trophy, 0, Qt::AlignHCenter);
        left->addWidget(title);
        left->addStretch();
        auto* right = new QVBoxLayout;
        right->setSpacing(14);
        right->addStretch();
        right->addWidget(victoryCard);
        right->addWidget(button);
        right->addStretch();
        f.row->addLayout(left, 2);
        f.row->addLayout(right, 3);
    } else {
        subtitle = centred(label(body, name + "Subtitle",
                                 QStringLiteral("color: #BCA58A; font-size: 12px; letter-spacing: 2px;")));
        congratulation = centred(label(body, name + "Congratulation"));
        f.column->addWidget(trophy, 0, Qt::AlignHCenter);
        f.column->addWidget(title);
        f.column->addWidget(subtitle);
        f.column->addWidget(victoryCard);
        f.column->addWidget(congratulation);
        f.column->addWidget(button);
    }
    // The card is the connection's context, so the connection ends with the card. The callback is
    // copied into a local first so the function being run stays alive even if running it deletes
    // the card and with it this lambda.
    QObject::connect(button, &QPushButton::clicked, f.card, [onConfirm] {
        if (onConfirm) {
            auto callback = onConfirm;
            callback();
        }
    });
    // Captures by value the label pointers and the frame; every text is set here so all of them
    // can be set again from one place.
    f.card->retranslateFn = [=] {
        const auto& tx = t().gameOver;
        title->setText(qs(tx.victoryTitleAlsoInsideTheCardBadge));
        // The badge repeats the victory title, filled into the "title" placeholder of its own
        // text.
        badge->setText(qs(fillText(tx.victoryCardBadge, {{"title", tx.victoryTitleAlsoInsideTheCardBadge}})));
        if (subtitle) subtitle->setText(qs(tx.victorySubtitle));
        if (congratulation) congratulation->setText(qs(tx.victoryCongratulation));
        button->setText(qs(tx.victoryButton));
        // New texts can change the wrapped height, so the scroll area recomputes its size.
        f.scroll->updateGeometry();
    };
    // Runs the text setup once so the card has its texts before it opens.
    f.card->retranslate();
    open(context, f.card);
}

// Same frame and layout scheme as showVictory, with a red flag emblem and an info box naming the
// destroyed faction and its conqueror.
void showGameOver(QWidget* context, const Officer& conqueror, std::function<void()> onReturn,
                  const std::string& factionName) {
    const QString name = QStringLiteral("gameOverDialog");
    Frame f = makeFrame(context, name, 360);
    QWidget* body = f.scroll->widget();
    // The emblem is 60 px in compact and 80 px tall; its border takes the same red as the title.
    auto* flag = emblem(body, name + "Flag", QStringLiteral("outlined_flag"), kRed, f.compact ? 60 : 80,
                        QStringLiteral("#4A2020"), QStringLiteral("2px solid %1").arg(kRed.name()));
    auto* title = centred(label(body, name + "Title",
                                QStringLiteral("font-weight: bold; font-size: %1px; color: %2;")
                                    .arg(f.compact ? 22 : 26)
                                    .arg(kRed.name())));
    auto* infoBox = infoCard(body, name + "Card");
    auto* cv = new QVBoxLayout(infoBox);
    cv->setContentsMargins(14, 12, 14, 12);
    cv->setSpacing(10);
    auto* factionRow = new QHBoxLayout;
    factionRow->addStretch();
    factionRow->addWidget(iconLabel(infoBox, QStringLiteral("shield"), palette::mutedText, 18));
    auto* faction = label(infoBox, name + "Faction", QStringLiteral("font-weight: 600; font-size: 16px;"), false);
    faction->setText(QString::fromStdString(factionName));
    factionRow->addWidget(faction);
    auto* destroyed = label(infoBox, name + "Destroyed", QStringLiteral("color: #BCA58A; font-size: 12px;"), false);
    factionRow->addWidget(destroyed);
    factionRow->addStretch();
    cv->addLayout(factionRow);
    // A one-pixel gold divider between the faction row and the conqueror row.
    auto* line = new QFrame(infoBox);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(212,165,116,70); border: none;"));
    cv->addWidget(line);
    auto* conquerorRow = new QHBoxLayout;
    conquerorRow->addStretch();
    conquerorRow->addWidget(iconLabel(infoBox, QStringLiteral("military_tech"), palette::gold, 18));
    auto* conquerorLabel = label(infoBox, name + "ConquerorLabel",
                                 QStringLiteral("color: %1;").arg(palette::gold.name()), false);
    auto* conquerorName = label(infoBox, name + "Conqueror", QStringLiteral("font-weight: bold;"), false);
    conquerorRow->addWidget(conquerorLabel);
    conquerorRow->addWidget(conquerorName);
    conquerorRow->addStretch();
    cv->addLayout(conquerorRow);
    auto* button = homeButton(body, name + "Return");
    // defeat exists only in the tall arrangement and shortLine only in compact; the unused one
    // stays null, which retranslateFn checks.
    QLabel* defeat = nullptr;
    QLabel* shortLine = nullptr;
    if (f.compact) {
        shortLine = centred(label(body, name + "ShortLine", QStringLiteral("color: #BCA58A;")));
        auto* left = new QVBoxLayout;
        left->addStretch();
        left->addWidget(flag, 0, Qt::AlignHCenter);
        left->addWidget(title);
        left->addWidget(shortLine);
        left->addStretch();
        auto* right = new QVBoxLayout;
        right->setSpacing(14);
        right->addStretch();
        right->addWidget(infoBox);
        right->addWidget(button);
        right->addStretch();
        f.row->addLayout(left, 2);
        f.row->addLayout(right, 3);
    } else {
        defeat = centred(label(body, name + "Defeat"));
        f.column->addWidget(flag, 0, Qt::AlignHCenter);
        f.column->addWidget(title);
        f.column->addWidget(infoBox);
        f.column->addWidget(defeat);
        f.column->addWidget(button);
    }
    QObject::connect(button, &QPushButton::clicked, f.card, [onReturn] {
        if (onReturn) {
            auto callback = onReturn;
            callback();
        }
    });
    // The [=] capture copies conqueror into the lambda, so the name is still available after the
    // caller's object is gone.
    f.card->retranslateFn = [=] {
        const auto& tx = t().gameOver;
        title->setText(qs(tx.gameOverTitle));
        destroyed->setText(qs(tx.gameOverDestroyedMark));
        conquerorLabel->setText(qs(tx.gameOverConquerorLabel));
        // The conqueror's name is chosen among its three name fields by localizedName each time
        // texts are set.
        conquerorName->setText(
            QString::fromStdString(localizedName(conqueror.name, conqueror.nameTrad, conqueror.nameJa)));
        if (defeat) defeat->setText(qs(tx.gameOverDefeatMessage));
        if (shortLine) shortLine->setText(qs(tx.gameOverShortLine));
        button->setText(qs(tx.gameOverButton));
        f.scroll->updateGeometry();
    };
    f.card->retranslate();
    open(context, f.card);
}

}  // namespace th::game_end_dialogs
