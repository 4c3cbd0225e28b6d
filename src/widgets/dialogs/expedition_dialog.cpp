/*
 * Builds the expedition card, where the player picks a troop type for each of the six army
 * positions and confirms the force to send. The dialog keeps two per-position arrays, types and
 * troop counts. allocateTroops recomputes every count from the faction's reserves whenever a type
 * changes. refresh copies counts, reserves and colours into the widgets held in Widgets, and
 * retranslateFn sets the texts, the width and the scroll fit. show pushes the card into the
 * window's Navigator and resolves with the answer map from confirm, or with nothing when the card
 * closes otherwise.
 */
#include "widgets/dialogs/expedition_dialog.hpp"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/navigator.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "widgets/dialogs/dialog_style.hpp"
#include "widgets/entry_widgets.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/fit_scroll_area.hpp"
#include "utils/app_logger.hpp"

namespace th {

using namespace dialog_kit;

namespace {

// Index i is position i throughout: this order indexes the position labels, the tile grid, the
// chips' ArmyPosition cast and the answer keys, which are these strings plus the same strings with
// a Type suffix.
constexpr std::array<const char*, armyPositionCount> kPositionKeys = {"mainForce", "vanguard",    "leftWing",
                                                                      "rightWing", "leftReserve", "rightReserve"};
/// The fixed log prefixes of each position's allocation line.
constexpr std::array<const char*, armyPositionCount> kLogPrefixes = {"主将分配：", "前锋分配：", "左翼分配：",
                                                                     "右翼分配：", "左备分配：", "右备分配："};

// position must be in 0..armyPositionCount-1, because the array is indexed without a check.
std::string positionLabel(int position) {
    const auto& p = t().battle.position;
    const std::array<std::string_view, armyPositionCount> labels = {p.mainForce,  p.vanguard,    p.leftWing,
                                                                    p.rightWing,  p.leftReserve, p.rightReserve};
    return std::string(labels[position]);
}

/// The troop-type label in simplified Chinese, for the fixed log texts.
std::string logTypeLabel(TroopType type) {
    // Returns fixed simplified-Chinese labels regardless of locale, so log lines read the same in
    // every language. A value outside the three types gives an empty string.
    switch (type) {
        case TroopType::cavalry: return "骑兵";
        case TroopType::archer: return "弓兵";
        case TroopType::spearman: return "枪兵";
    }
    return {};
}

bool englishLocale() { return LocaleSettings::currentLocale() == AppLocale::en; }

// Takes 85% of the window width, clamped to a locale-dependent range: 380–560 for English and
// 340–520 for other locales. A 1280-pixel window gives 1088, clamped to 560 or 520; a 500-pixel
// window gives 425 in both cases.
int dialogWidth(int screenWidth) {
    return englishLocale() ? static_cast<int>(std::clamp(0.85 * screenWidth, 380.0, 560.0))
                           : static_cast<int>(std::clamp(0.85 * screenWidth, 340.0, 520.0));
}

/// A one-line label that ends in an ellipsis when its text is too long.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Reporting a width of 10 lets the layout squeeze the label below its text width; paintEvent
    // then elides the text to fit whatever width the label gets.
    QSize minimumSizeHint() const override { return {10, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {10, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

/// The tappable troop-type chip: the type's icon over a glow of its colour, and its label.
class TypeChip : public QWidget {
public:
    TypeChip(QWidget* parent, const QString& name, std::function<void()> onTap)
        : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
        setMinimumWidth(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setType(TroopType type) {
        m_type = type;
        // The icon and label are cached, so painting never reloads them. A locale change needs
        // another setType call, which refresh makes.
        m_icon = entry::assetPixmap(std::string(troopTypeIcon(type)));
        m_label = QString::fromStdString(troopTypeLabel(type));
        setProperty("typeLabel", m_label);
        update();
    }
    QSize sizeHint() const override { return {96, 30}; }

protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        auto tap = m_onTap;  // the tap may rebuild its owner
        if (tap) tap();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The chip is filled with the type's colour at 18% and bordered at 75%. A radial glow of
        // radius 13 fades from 55% to transparent behind the 20-pixel icon, and the icon is
        // skipped if its image did not load.
        const QColor color = troopTypeColor(m_type);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(withOpacity(color, 0.18));
        p.setPen(QPen(withOpacity(color, 0.75), 1));
        p.drawRoundedRect(r, 7, 7);
        const QRectF iconRect(r.left() + 5, r.center().y() - 10, 20, 20);
        QRadialGradient glow(iconRect.center(), 13);
        glow.setColorAt(0, withOpacity(color, 0.55));
        glow.setColorAt(1, withOpacity(color, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(iconRect.center(), 13, 13);
        if (!m_icon.isNull()) p.drawPixmap(iconRect, m_icon, QRectF(m_icon.rect()));
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        // The text gets the width to the right of the icon, less 9 pixels. At the 96-pixel size
        // hint that is 95.5 − 25.5 − 9 = 61.
        const QRectF textRect(iconRect.right() + 5, r.top(), r.right() - iconRect.right() - 9, r.height());
        const int natural = QFontMetrics(f).horizontalAdvance(m_label);
        // A label wider than its room is shrunk in proportion but never below 7 pixels: 80 pixels
        // of text in 61 gives 12·61/80 ≈ 9, while 150 pixels gives 4.9, which is raised to 7.
        if (natural > textRect.width() && natural > 0)
            f.setPixelSize(std::max(7, static_cast<int>(12.0 * textRect.width() / natural)));
        p.setFont(f);
        p.setPen(color.lighter(125));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_label);
    }

private:
    std::function<void()> m_onTap;
    TroopType m_type = TroopType::cavalry;
    QPixmap m_icon;
    QString m_label;
};

// Both out-pointers must be valid; they receive the caption and value labels so the caller can
// fill them later. The card's fill uses the colour at 15% and its border at 55%.
QFrame* smallCard(QWidget* parent, const QString& name, const QColor& color, QLabel** labelOut, QLabel** valueOut) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 7px; }")
                            .arg(name, dialog_style::rgba(color, 0.15), dialog_style::rgba(color, 0.55)));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(8, 3, 8, 3);
    v->setSpacing(0);
    auto* l = label(card, name + "Label", QStringLiteral("color: %1; font-size: 10px;").arg(color.name()), false);
    auto* value =
        label(card, name + "Value", QStringLiteral("color: %1; font-weight: bold; font-size: 15px;").arg(color.name()),
              false);
    l->setAlignment(Qt::AlignCenter);
    value->setAlignment(Qt::AlignCenter);
    v->addWidget(l);
    v->addWidget(value);
    *labelOut = l;
    *valueOut = value;
    return card;
}

}  // namespace

// Returns locale-independent names, the inverse of troopTypeFromName. A value outside the three
// types falls back to cavalry.
std::string_view troopTypeName(TroopType type) {
    switch (type) {
        case TroopType::cavalry: return "cavalry";
        case TroopType::archer: return "archer";
        case TroopType::spearman: return "spearman";
    }
    return "cavalry";
}

// An unknown name gives nullopt rather than a default type, so callers can detect bad input.
std::optional<TroopType> troopTypeFromName(std::string_view name) {
    for (TroopType type : {TroopType::cavalry, TroopType::archer, TroopType::spearman})
        if (troopTypeName(type) == name) return type;
    return std::nullopt;
}

std::string troopTypeLabel(TroopType type) {
    const auto& e = t().enums.troopType;
    switch (type) {
        case TroopType::cavalry: return std::string(e.cavalry);
        case TroopType::archer: return std::string(e.archer);
        case TroopType::spearman: return std::string(e.spearman);
    }
    return {};
}

std::string_view troopTypeIcon(TroopType type) {
    switch (type) {
        case TroopType::cavalry: return "assets/images/qi.png";
        case TroopType::archer: return "assets/images/gong.png";
        case TroopType::spearman: return "assets/images/qiang.png";
    }
    return {};
}

QColor troopTypeColor(TroopType type) {
    switch (type) {
        case TroopType::cavalry: return QColor::fromRgba(0xFFA0785C);
        case TroopType::archer: return QColor::fromRgba(0xFF6EC48A);
        case TroopType::spearman: return QColor::fromRgba(0xFF5C9CE6);
    }
    return {};
}

// Steps through the underlying values 0, 1 and 2 and wraps around, so repeated taps on a chip
// follow the enum's value order.
TroopType nextTroopType(TroopType type) { return static_cast<TroopType>((static_cast<int>(type) + 1) % 3); }

// Holds pointers to the child widgets that refresh and retranslate update. Each array is indexed
// by position, in kPositionKeys order.
struct ExpeditionDialog::Widgets {
    QLabel* name = nullptr;
    QLabel* abilities = nullptr;
    QLabel* totalLabel = nullptr;
    QLabel* totalValue = nullptr;
    QLabel* moraleLabel = nullptr;
    QLabel* moraleValue = nullptr;
    QLabel* title = nullptr;
    QLabel* reserves = nullptr;
    std::array<QFrame*, armyPositionCount> tiles{};
    std::array<FitLabel*, armyPositionCount> positionLabels{};
    std::array<TypeChip*, armyPositionCount> chips{};
    std::array<QLabel*, armyPositionCount> counts{};
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
    QGraphicsOpacityEffect* confirmOpacity = nullptr;
    FitScrollArea* scroll = nullptr;
    QWidget* body = nullptr;
};

// Troops are allocated before build, so the first refresh inside build already has counts to show.
ExpeditionDialog::ExpeditionDialog(Officer officer, Faction faction, QWidget* parent)
    : DialogCard(QStringLiteral("expeditionDialog"), 0),
      m_officer(std::move(officer)),
      m_faction(std::move(faction)),
      m_w(std::make_unique<Widgets>()) {
    if (parent) setParent(parent);
    allocateTroops();
    build();
}

ExpeditionDialog::~ExpeditionDialog() = default;

int ExpeditionDialog::reserveOf(TroopType type) const {
    switch (type) {
        case TroopType::cavalry: return m_faction.reserveCavalry;
        case TroopType::archer: return m_faction.reserveArcher;
        case TroopType::spearman: return m_faction.reserveSpearman;
    }
    return 0;
}

// Starts from the full reserves each time and fills positions in index order; each position takes
// as much of its type's remaining reserve as the per-position cap allows. Earlier positions are
// served first: with 1500 cavalry, three cavalry positions and a cap of 1000, they get 1000, 500
// and 0. Every step is logged with fixed Chinese texts.
void ExpeditionDialog::allocateTroops() {
    std::array<int, 3> remaining = {reserveOf(TroopType::cavalry), reserveOf(TroopType::archer),
                                    reserveOf(TroopType::spearman)};
    auto& log = logger();
    log.i("预备兵力：骑兵" + std::to_string(remaining[0]) + ", 弓兵" + std::to_string(remaining[1]) + ", 枪兵" +
          std::to_string(remaining[2]));
    log.i("兵种配置：主将" + logTypeLabel(m_types[0]) + ", 前锋" + logTypeLabel(m_types[1]) + ", 左翼" +
          logTypeLabel(m_types[2]) + ", 右翼" + logTypeLabel(m_types[3]) + ", 左备" + logTypeLabel(m_types[4]) +
          ", 右备" + logTypeLabel(m_types[5]));
    for (int i = 0; i < armyPositionCount; ++i) {
        // remaining is ordered cavalry, archer, spearman and indexed by the type's underlying
        // value, so those types must be 0, 1 and 2. The log lines print the same order.
        int& r = remaining[static_cast<int>(m_types[i])];
        // A negative reserve (a damaged save) gives nothing rather than a negative position.
        const int share = std::clamp(r, 0, maxTroopsPerPosition);
        m_troops[i] = share;
        r -= share;
        log.i(std::string(kLogPrefixes[i]) + logTypeLabel(m_types[i]) + " " + std::to_string(share) + ", 剩余：骑" +
              std::to_string(remaining[0]) + ", 弓" + std::to_string(remaining[1]) + ", 枪" +
              std::to_string(remaining[2]));
    }
    log.i("总兵力：" + std::to_string(totalTroops()));
}

int ExpeditionDialog::totalTroops() const {
    int total = 0;
    for (int n : m_troops) total += n;
    return total;
}

// Gives the reserve minus what this type's positions hold. The result stays at or above zero
// unless the reserve itself is negative.
int ExpeditionDialog::remainingReserve(TroopType type) const {
    int left = reserveOf(type);
    for (int i = 0; i < armyPositionCount; ++i)
        if (m_types[i] == type) left -= m_troops[i];
    return left;
}

// Changing one position's type reallocates every position, because all positions draw on the same
// reserves.
void ExpeditionDialog::cycleTroopType(ArmyPosition position) {
    m_types[index(position)] = nextTroopType(m_types[index(position)]);
    allocateTroops();
    refresh();
}

// Each position contributes two entries, its count under its key and its type under the key plus
// Type, followed by morale and the total.
ExpeditionAnswer ExpeditionDialog::answer() const {
    ExpeditionAnswer a;
    for (int i = 0; i < armyPositionCount; ++i) {
        a[kPositionKeys[i]] = m_troops[i];
        a[std::string(kPositionKeys[i]) + "Type"] = m_types[i];
    }
    a["morale"] = morale;
    a["totalTroops"] = totalTroops();
    return a;
}

void ExpeditionDialog::confirm() {
    // A card with no troops cannot be confirmed. refresh also disables the button in that case,
    // and this check makes any other call return without closing.
    if (totalTroops() < 1) return;
    closeWith(this, answer());
}

void ExpeditionDialog::build() {
    auto& w = *m_w;
    // Everything except the footer goes into body, which the FitScrollArea wraps, so on short
    // windows the tiles scroll while the buttons stay visible.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 12);
    v->setSpacing(8);

    w.body = new QWidget;
    w.body->setObjectName(QStringLiteral("expeditionBody"));
    auto* b = new QVBoxLayout(w.body);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(8);

    // Header: portrait, name and abilities, total and morale cards.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    const QString localized = QString::fromStdString(m_officer.displayName());
    auto* portrait = new Portrait(w.body, m_officer.avatarPath, {.size = 46, .fallbackText = localized.left(1)});
    portrait->setObjectName(QStringLiteral("expeditionPortrait"));
    header->addWidget(portrait);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    w.name = label(w.body, QStringLiteral("expeditionOfficerName"),
                   QStringLiteral("font-weight: bold; font-size: 16px; color: #D4A574;"), false);
    w.abilities = label(w.body, QStringLiteral("expeditionAbilities"), QStringLiteral("color: #BCA58A; font-size: 11px;"),
                        false);
    names->addWidget(w.name);
    names->addWidget(w.abilities);
    header->addLayout(names, 1);
    header->addWidget(smallCard(w.body, QStringLiteral("expeditionTotal"), QColor::fromRgba(0xFF5C9CE6), &w.totalLabel,
                                &w.totalValue));
    header->addWidget(smallCard(w.body, QStringLiteral("expeditionMorale"), QColor::fromRgba(0xFFE6A84F),
                                &w.moraleLabel, &w.moraleValue));
    b->addLayout(header);

    auto* divider = new QFrame(w.body);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(212,165,116,70);"));
    b->addWidget(divider);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    w.title = label(w.body, QStringLiteral("expeditionTitle"),
                    QStringLiteral("font-weight: bold; font-size: 14px; color: #D4A574;"), false);
    w.reserves = new ElidedLabel(w.body);
    w.reserves->setObjectName(QStringLiteral("expeditionReserves"));
    w.reserves->setStyleSheet(QStringLiteral("color: #BCA58A; font-size: 11px;"));
    titleRow->addWidget(w.title);
    titleRow->addWidget(w.reserves, 1);
    b->addLayout(titleRow);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < armyPositionCount; ++i) {
        const QString key = QString::fromLatin1(kPositionKeys[i]);
        auto* tile = new QFrame(w.body);
        tile->setObjectName(QStringLiteral("expeditionTile_") + key);
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(8, 6, 8, 6);
        h->setSpacing(6);
        auto* pos = new FitLabel(tile, QStringLiteral("expeditionPosition_") + key);
        pos->setStyleSheet(QStringLiteral("color: #F0D9B5; font-size: 12px; font-weight: bold;"));
        pos->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        // Each chip's callback captures its position index and cycles only that position's type.
        auto* chip = new TypeChip(tile, QStringLiteral("expeditionChip_") + key,
                                  [this, i] { cycleTroopType(static_cast<ArmyPosition>(i)); });
        auto* count = label(tile, QStringLiteral("expeditionCount_") + key,
                            QStringLiteral("font-weight: bold; font-size: 14px; color: #F0D9B5;"), false);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Reserving room for four digits plus a margin keeps the count column's width steady as
        // the numbers change.
        count->setMinimumWidth(QFontMetrics(count->font()).horizontalAdvance(QStringLiteral("0000")) + 6);
        h->addWidget(pos);
        h->addWidget(chip, 1);
        h->addWidget(count);
        w.tiles[i] = tile;
        w.positionLabels[i] = pos;
        w.chips[i] = chip;
        w.counts[i] = count;
        // The grid has two columns: positions 0 and 1 share the first row, 2 and 3 the second, and
        // 4 and 5 the third.
        grid->addWidget(tile, i / 2, i % 2);
    }
    b->addLayout(grid);
    b->addStretch();

    w.scroll = new FitScrollArea(this, QStringLiteral("expeditionScroll"));
    w.scroll->setWidget(w.body);
    v->addWidget(w.scroll, 1);

    const ConfirmRow footer =
        addConfirmRow(v, this, QStringLiteral("expeditionCancel"), QStringLiteral("expeditionConfirm"), QStringLiteral("#8B3A2A"));
    w.cancel = footer.cancel;
    w.confirm = footer.confirm;
    w.confirmOpacity = new QGraphicsOpacityEffect(w.confirm);
    // The opacity effect lets refresh dim the confirm button when it disables it.
    w.confirm->setGraphicsEffect(w.confirmOpacity);
    connect(w.cancel, &QPushButton::clicked, this, [this] { closeWithout(this); });
    connect(w.confirm, &QPushButton::clicked, this, [this] { confirm(); });

    retranslateFn = [this] {
        auto& w = *m_w;
        const auto& e = t().battle.expedition;
        w.name->setText(QString::fromStdString(m_officer.displayName()));
        w.abilities->setText(QString::fromStdString(fillText(e.abilityLine, {{"force", std::to_string(m_officer.force)},
                                                                              {"intelligence", std::to_string(m_officer.intelligence)},
                                                                              {"command", std::to_string(m_officer.command)},
                                                                              {"politics", std::to_string(m_officer.politics)}})));
        w.totalLabel->setText(qs(e.totalCardLabel));
        w.moraleLabel->setText(qs(e.moraleCardLabel));
        w.title->setText(qs(e.title));
        w.cancel->setText(qs(t().common.cancelButtonOfTheConfirmation));
        w.confirm->setText(qs(e.confirmButton));
        // The position column is 90 pixels wide in English and 32 in other locales.
        const int labelWidth = englishLocale() ? 90 : 32;
        for (int i = 0; i < armyPositionCount; ++i) {
            w.positionLabels[i]->setText(QString::fromStdString(positionLabel(i)));
            w.positionLabels[i]->setFixedWidth(labelWidth);
        }
        // refresh also runs here, so the reserve line and the chip labels follow a locale change.
        refresh();
        // The width follows the locale and the window; the scroll area takes what the window leaves.
        auto* nav = Navigator::of(this);
        // Without a navigator, the width is computed for a 1280-pixel window: 560 in English, 520
        // otherwise.
        const int screenW = nav ? nav->width() : 1280;
        setFixedWidth(dialogWidth(screenW));
        w.scroll->fitCard(this, 0.85);
    };
    retranslate();
}

// Writes the current counts, morale and remaining reserves into the labels, and recolours each
// tile by its type with a 10% fill and a 45% border. The confirm button is enabled and fully
// opaque only when at least one troop is assigned; otherwise it is disabled and drawn at 40%
// opacity.
void ExpeditionDialog::refresh() {
    auto& w = *m_w;
    const auto& e = t().battle.expedition;
    w.totalValue->setText(QString::number(totalTroops()));
    w.moraleValue->setText(QString::number(morale));
    w.reserves->setText(QString::fromStdString(
        fillText(e.remainingReserves, {{"cavalry", std::to_string(remainingReserve(TroopType::cavalry))},
                                       {"archers", std::to_string(remainingReserve(TroopType::archer))},
                                       {"spearmen", std::to_string(remainingReserve(TroopType::spearman))}})));
    for (int i = 0; i < armyPositionCount; ++i) {
        const QColor color = troopTypeColor(m_types[i]);
        w.tiles[i]->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                      .arg(w.tiles[i]->objectName(), dialog_style::rgba(color, 0.10), dialog_style::rgba(color, 0.45)));
        w.chips[i]->setType(m_types[i]);
        w.counts[i]->setText(QString::number(m_troops[i]));
    }
    const bool enabled = totalTroops() >= 1;
    w.confirm->setEnabled(enabled);
    w.confirmOpacity->setOpacity(enabled ? 1.0 : 0.4);
}

// When the context has no navigator, this resolves with nothing and creates no card. Otherwise the
// card is created without a parent and handed to the navigator, and the result of the awaited
// dialog is returned as is.
async::Task<std::optional<ExpeditionAnswer>> ExpeditionDialog::show(QWidget* context, const Officer& officer,
                                                                   const Faction& faction) {
    auto* nav = Navigator::of(context);
    if (!nav) co_return std::nullopt;
    auto* card = new ExpeditionDialog(officer, faction);
    auto pending = nav->showDialogFor<ExpeditionAnswer>(card, barrier(true));
    card->retranslate();  // sized against the window now that it is in the navigator
    co_return co_await pending;
}

}  // namespace th
