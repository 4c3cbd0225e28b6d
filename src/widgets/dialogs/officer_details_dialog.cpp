/*
 * Builds the officer details card: a header with portrait, name, the four abilities and a close
 * button, then a scrolling body with an optional note, troop and morale cards and, for an officer
 * with an army, six painted formation cards. build() creates the widgets once, and retranslateFn
 * sets every text and then fits the scroll area, so calling retranslate again after the card is
 * shown refits it to the window. The officer menu path pauses game time under pauseReason and
 * lifts the pause when the dialog closes; the city detail path uses a larger variant and no pause.
 */
#include "widgets/dialogs/officer_details_dialog.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "i18n/translations.hpp"
#include "i18n/locale_settings.hpp"
#include "services/game_time_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/fit_scroll_area.hpp"

namespace th {

using namespace dialog_kit;

namespace {

// CSS colour with an alpha from 0 to 1; QColor(10, 20, 30) with 0.45 gives rgba(10,20,30,0.45).
QString colorCss(const QColor& c, double alpha = 1.0) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

const QColor kPurple = QColor::fromRgba(0xFF9C27B0);
const QColor kCavalry = QColor::fromRgba(0xFF795548);
const QColor kArcher = QColor::fromRgba(0xFF4CAF50);
const QColor kSpear = QColor::fromRgba(0xFF2196F3);

// Any type other than cavalry or archer, empty included, gets the spear colour.
QColor formationTypeColor(const std::string& type) {
    if (type == "cavalry") return kCavalry;
    if (type == "archer") return kArcher;
    return kSpear;
}

// Same fallback as the colour: every other type shares one chip text.
std::string_view formationChip(const OfficerDetailTexts& d, const std::string& type) {
    if (type == "cavalry") return d.cavalryChip;
    if (type == "archer") return d.archerChip;
    return d.chipOfAnyOtherType;
}

/// A small label above a bold value, both in the card's colour on a faint tint of it.
QFrame* attributeCard(QWidget* parent, const QString& name, const QColor& color, QLabel** labelOut,
                      QLabel** valueOut) {
    // The label and value are returned through the out-pointers so retranslateFn can fill them
    // later; the fill uses the colour at 14% opacity, the border at 45%.
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                            .arg(name, colorCss(color, 0.14), colorCss(color, 0.45)));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(6, 5, 6, 5);
    v->setSpacing(1);
    auto* l = new FitLabel(card, name + "Label");
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(color.name()));
    auto* value = label(card, name + "Value",
                        QStringLiteral("color: %1; font-weight: bold; font-size: 15px;").arg(color.name()), false);
    value->setAlignment(Qt::AlignCenter);
    value->setProperty("valueColor", color);
    v->addWidget(l);
    v->addWidget(value);
    *labelOut = l;
    *valueOut = value;
    return card;
}

/// One formation: its label over the troop-type chip and the plain troop count.
class FormationCard : public QWidget {
public:
    // The horizontal policy is Ignored so the grid's equal columns set the width whatever the
    // texts, and the painter fits the texts into it. The minimum height is 58 for the large
    // variant and 52 otherwise.
    FormationCard(QWidget* parent, const QString& name, int troops, std::string type, bool isMain, bool large)
        : QWidget(parent), m_troops(troops), m_type(std::move(type)), m_isMain(isMain), m_large(large) {
        setObjectName(name);
        setMinimumHeight(large ? 58 : 52);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // paintEvent reads the count back from this property, so the count text is fixed at
        // construction.
        setProperty("countText", QString::number(troops));
        setProperty("typeColor", formationTypeColor(m_type));
        setProperty("isMain", isMain);
    }
    // Called by retranslateFn on each language change; stores the texts for painting, mirrors them
    // in properties and repaints.
    void setTexts(const QString& label, const QString& chip) {
        m_label = label;
        m_chip = chip;
        setProperty("labelText", label);
        setProperty("chipText", chip);
        update();
    }
    QSize sizeHint() const override { return {70, m_large ? 58 : 52}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 1 so the frame pen stays inside the widget.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor gold = palette::gold;
        if (m_isMain) {
            p.setBrush(withOpacity(gold, 0.22));
            p.setPen(QPen(withOpacity(gold, 0.9), 1.6));
        } else {
            p.setBrush(QColor::fromRgba(0xFF2A1A10));
            p.setPen(QPen(withOpacity(gold, 0.3), 1));
        }
        p.drawRoundedRect(r, 7, 7);

        const QRectF inner = r.adjusted(4, 4, -4, -4);
        // Label: one line, scaled down to fit.
        QFont lf = font();
        lf.setPixelSize(11);
        lf.setBold(m_isMain);
        // A label wider than the inner box gets a proportionally smaller font, never below 6
        // pixels. For example, 80 pixels of text in a 62-pixel box give 11 * 62 / 80 = 8.5, so 8.
        const int natural = QFontMetrics(lf).horizontalAdvance(m_label);
        if (natural > inner.width() && natural > 0)
            lf.setPixelSize(std::max(6, static_cast<int>(11.0 * inner.width() / natural)));
        p.setFont(lf);
        p.setPen(m_isMain ? gold : palette::mutedText);
        const QRectF labelRect(inner.left(), inner.top(), inner.width(), inner.height() / 2);
        // The label takes the upper half of the inner box.
        p.drawText(labelRect, Qt::AlignCenter | Qt::TextSingleLine, m_label);

        // Chip and count share the lower half.
        const QColor typeColor = formationTypeColor(m_type);
        QFont cf = font();
        cf.setPixelSize(m_large ? 12 : 10);
        cf.setBold(true);
        QFont nf = font();
        nf.setPixelSize(m_large ? 13 : 11);
        nf.setBold(m_isMain);
        const QFontMetrics cfm(cf);
        const QFontMetrics nfm(nf);
        const double pad = m_large ? 5 : 4;
        const double gap = m_large ? 5 : 3;
        // The chip width includes its padding on both sides; the count width is the plain text
        // width.
        double chipW = cfm.horizontalAdvance(m_chip) + 2 * pad;
        double countW = nfm.horizontalAdvance(property("countText").toString());
        QString chip = m_chip;
        QString count = property("countText").toString();
        // Only the small variant shares the width; the large one draws chip and count at full
        // width. With inner width 60, gap 3, chip 40 and count 30, the share is 57, chipShare is
        // 57 * 40 / 70 = 32.6 and countShare is 24.4, and the chip text is elided to 32.6 - 8, or
        // 24 pixels.
        if (!m_large && chipW + gap + countW > inner.width()) {
            // The menu's copy shares the width and elides both.
            const double share = std::max(0.0, inner.width() - gap);
            const double chipShare = share * chipW / (chipW + countW);
            const double countShare = share - chipShare;
            chip = cfm.elidedText(m_chip, Qt::ElideRight, static_cast<int>(std::max(0.0, chipShare - 2 * pad)));
            count = nfm.elidedText(count, Qt::ElideRight, static_cast<int>(countShare));
            chipW = chipShare;
            countW = countShare;
        }
        const double rowH = m_large ? 18 : 16;
        const double total = chipW + gap + countW;
        // Chip and count are centred together across the width; y centres the row vertically in
        // the lower half.
        double x = inner.center().x() - total / 2;
        const double y = inner.top() + inner.height() / 2 + (inner.height() / 2 - rowH) / 2;
        const QRectF chipRect(x, y, chipW, rowH);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(typeColor, 0.2));
        p.drawRoundedRect(chipRect, 4, 4);
        p.setFont(cf);
        p.setPen(typeColor.lighter(150));  // the dark browns need the lift to read on the dark card
        p.drawText(chipRect, Qt::AlignCenter | Qt::TextSingleLine, chip);
        x += chipW + gap;
        p.setFont(nf);
        p.setPen(m_isMain ? gold : palette::lightText);
        p.drawText(QRectF(x, y, countW + 1, rowH), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, count);
    }

private:
    int m_troops;
    std::string m_type;
    bool m_isMain;
    bool m_large;
    QString m_label;
    QString m_chip;
};

// The city detail variant is 80% of the screen, clamped to 280..360; the menu variant is 85%,
// clamped to 290..380. A 400-wide screen gives 320 and 340; a 1280-wide one gives 360 and 380.
int cardWidth(OfficerDetailsDialog::Variant variant, int screenWidth) {
    if (variant == OfficerDetailsDialog::Variant::cityDetail)
        return static_cast<int>(std::clamp(0.8 * screenWidth, 280.0, 360.0));
    return static_cast<int>(std::clamp(0.85 * screenWidth, 290.0, 380.0));
}

// Prefers the navigator's width, falling back to the widget's window and, with neither, to 1280.
int screenWidthOf(QWidget* context) {
    if (auto* nav = Navigator::of(context)) return nav->width();
    return context && context->window() ? context->window()->width() : 1280;
}

// Lifts the pause that showOfficerDetails added once the dialog task ends, including when show
// returns at once for lack of a navigator, so the reason is removed on that path too.
async::Task<void> releaseWhenClosed(async::Task<void> open, std::shared_ptr<GameTimeService> timeService) {
    co_await open;
    if (timeService) timeService->removePauseReason(OfficerDetailsDialog::pauseReason);
}

}  // namespace

// Three bands: 150 and above, 100 to 149, and below 100; a morale of 120 takes the middle colour.
QColor moraleColor(int morale) {
    if (morale >= 150) return QColor::fromRgba(0xFF4CAF50);
    if (morale >= 100) return QColor::fromRgba(0xFFFF9800);
    return QColor::fromRgba(0xFFF44336);
}

OfficerDetailsDialog::OfficerDetailsDialog(Officer officer, OfficerState state, Variant variant, int screenWidth,
                                           QWidget* parent)
    : DialogCard(QStringLiteral("officerDetailsDialog"), cardWidth(variant, screenWidth)),
      m_officer(std::move(officer)),
      m_state(std::move(state)),
      m_variant(variant) {
    if (parent) setParent(parent);
    // Without an army, troops and morale keep their initial values and the formation section is
    // left out.
    if (m_state.army) {
        m_totalTroops = m_state.army->totalTroops();
        m_morale = m_state.army->morale;
    }
    build();
}

OfficerDetailsDialog::~OfficerDetailsDialog() = default;

void OfficerDetailsDialog::build() {
    // The city detail variant draws taller formation cards with larger fonts.
    const bool large = m_variant == Variant::cityDetail;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(10);

    // Header: portrait, name and abilities, close button.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* portrait = new Portrait(this, m_officer.avatarPath, {.size = 52});
    portrait->setObjectName(QStringLiteral("officerDetailsPortrait"));
    header->addWidget(portrait, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = label(this, QStringLiteral("officerDetailsName"),
                       QStringLiteral("font-weight: bold; font-size: 17px; color: #D4A574;"), true);
    auto* abilities = label(this, QStringLiteral("officerDetailsAbilities"),
                            QStringLiteral("color: #BCA58A; font-size: 12px;"), true);
    names->addWidget(name);
    names->addWidget(abilities);
    header->addLayout(names, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("officerDetailsClose"));
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 20, palette::gold)));
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"
                                        "QToolButton:hover { background: rgba(212,165,116,40); border-radius: 4px; }"));
    header->addWidget(close, 0, Qt::AlignTop);
    v->addLayout(header);
    // Closes with no answer; show only awaits the closing.
    connect(close, &QToolButton::clicked, this, [this] { closeWithout(this); });

    // Body, scrolling when the window is low.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("officerDetailsBody"));
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto* b = new QVBoxLayout(body);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(8);

    // Created only when the officer has a note; retranslateFn tests it for null.
    QLabel* note = nullptr;
    if (m_officer.displayNote()) {
        note = label(body, QStringLiteral("officerDetailsNote"),
                     QStringLiteral("QLabel { background: rgba(0,0,0,60); border: 1px solid rgba(212,165,116,60);"
                                    " border-radius: 6px; padding: 6px 8px; font-size: 12px; color: #E8D3B0; }"));
        b->addWidget(note);
    }
    auto heading = [body](const QString& objectName) {
        return label(body, objectName, QStringLiteral("font-weight: bold; font-size: 13px; color: #D4A574;"), false);
    };
    auto* armyHeading = heading(QStringLiteral("officerDetailsArmyHeading"));
    b->addWidget(armyHeading);
    auto* stats = new QGridLayout;
    stats->setHorizontalSpacing(6);
    // Four equally stretched columns, the same as in the formation grid below.
    for (int c = 0; c < 4; ++c) stats->setColumnStretch(c, 1);
    QLabel* troopsLabel = nullptr;
    QLabel* troopsValue = nullptr;
    QLabel* moraleLabel = nullptr;
    QLabel* moraleValue = nullptr;
    stats->addWidget(attributeCard(body, QStringLiteral("officerDetailsTroops"), kPurple, &troopsLabel, &troopsValue),
                     0, 0);
    stats->addWidget(attributeCard(body, QStringLiteral("officerDetailsMorale"), moraleColor(m_morale), &moraleLabel,
                                   &moraleValue),
                     0, 1);
    // formatTroops gives the troop total its display form; morale is shown as the plain number.
    troopsValue->setText(QString::fromStdString(formatTroops(m_totalTroops)));
    moraleValue->setText(QString::number(m_morale));
    b->addLayout(stats);

    QLabel* formationHeading = nullptr;
    // These stay null without an army; retranslateFn touches them only under the same army test.
    std::array<FormationCard*, 6> cards{};
    if (m_state.army) {
        auto* divider = new QFrame(body);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: rgba(212,165,116,60);"));
        b->addWidget(divider);
        formationHeading = heading(QStringLiteral("officerDetailsFormationHeading"));
        b->addWidget(formationHeading);
        const Army& a = *m_state.army;
        // The order here must match names and the labels and types arrays in retranslateFn; index
        // 0, the main force, is drawn highlighted.
        const std::array<std::pair<int, const std::string*>, 6> units = {{{a.mainForce, &a.mainForceType},
                                                                          {a.vanguard, &a.vanguardType},
                                                                          {a.leftWing, &a.leftWingType},
                                                                          {a.rightWing, &a.rightWingType},
                                                                          {a.leftReserve, &a.leftReserveType},
                                                                          {a.rightReserve, &a.rightReserveType}}};
        static const std::array<const char*, 6> names = {"mainForce", "vanguard", "leftWing",
                                                         "rightWing", "leftReserve", "rightReserve"};
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(6);
        for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
        // Cards 0 to 3 fill row 0; cards 4 and 5 go to row 1, columns 1 and 2.
        for (int i = 0; i < 6; ++i) {
            cards[i] = new FormationCard(body, QStringLiteral("formationCard_%1").arg(names[i]), units[i].first,
                                         *units[i].second, i == 0, large);
            // Reserves stand centred under the first row.
            if (i < 4)
                grid->addWidget(cards[i], 0, i);
            else
                grid->addWidget(cards[i], 1, i - 3);
        }
        b->addLayout(grid);
    }
    // The stretch keeps the content at the top when the scroll area is taller.
    b->addStretch();

    auto* scroll = new FitScrollArea(this, QStringLiteral("officerDetailsScroll"));
    scroll->setWidget(body);
    v->addWidget(scroll, 1);

    // Captures the widget pointers built above by value; it reruns on each language change and in
    // the show paths once the card is on screen.
    retranslateFn = [=, this] {
        const auto& d = t().officer.detail;
        name->setText(QString::fromStdString(m_officer.displayName()));
        abilities->setText(qs(d.abilityLinePieceBeforeCommand) + QString::number(m_officer.command) +
                           qs(d.abilityLinePieceBeforeForce) + QString::number(m_officer.force) +
                           qs(d.abilityLinePieceBeforeIntelligence) + QString::number(m_officer.intelligence) +
                           qs(d.abilityLinePieceBeforePolitics) + QString::number(m_officer.politics));
        close->setToolTip(qs(t().common.closeButtonTooltip));
        if (note) note->setText(QString::fromStdString(m_officer.displayNote().value_or("")));
        armyHeading->setText(qs(d.armyHeading));
        troopsLabel->setText(qs(d.troopsCardLabel));
        moraleLabel->setText(qs(d.moraleCardLabel));
        if (formationHeading) formationHeading->setText(qs(d.formationHeading));
        if (m_state.army) {
            const Army& a = *m_state.army;
            const std::array<std::string_view, 6> labels = {d.mainForceCard,   d.vanguardCard,    d.leftWingCard,
                                                            d.rightWingCard,   d.leftReserveCard, d.rightReserveCard};
            const std::array<const std::string*, 6> types = {&a.mainForceType, &a.vanguardType,    &a.leftWingType,
                                                             &a.rightWingType, &a.leftReserveType, &a.rightReserveType};
            // Chip texts follow each formation's stored troop type, and labels follow its
            // position.
            for (int i = 0; i < 6; ++i) cards[i]->setTexts(qs(labels[i]), qs(formationChip(d, *types[i])));
        }
        // Fitting comes last so it measures the final texts.
        scroll->fitCard(this, 0.9);
    };
    retranslate();
}

// The menu variant, sized from the navigator's width; with no navigator nothing is shown and the
// task ends at once.
async::Task<void> OfficerDetailsDialog::show(QWidget* context, const Officer& officer, const OfficerState& state) {
    auto* nav = Navigator::of(context);
    if (!nav) co_return;
    auto* card = new OfficerDetailsDialog(officer, state, Variant::officerMenu, nav->width());
    auto pending = nav->showDialog(card, barrier(true));
    card->retranslate();  // the window height is known now
    co_await pending;
}

void OfficerDetailsDialog::showOfficerDetails(QWidget* context, const Officer& officer, const OfficerState& state,
                                              std::shared_ptr<GameTimeService> timeService) {
    // The pause starts before the dialog opens, and the detached chain removes it after show's
    // task finishes; this call returns at once.
    if (timeService) timeService->addPauseReason(pauseReason);
    async::detach(releaseWhenClosed(show(context, officer, state), std::move(timeService)));
}

// The larger variant without any game-time pause; the dialog runs detached and the call returns at
// once.
void OfficerDetailsDialog::showForCityDetail(QWidget* context, const Officer& officer, const OfficerState& state) {
    auto* nav = Navigator::of(context);
    if (!nav) return;
    auto* card = new OfficerDetailsDialog(officer, state, Variant::cityDetail, screenWidthOf(context));
    async::detach(nav->showDialog(card, barrier(true)));
    // Called after showDialog for the same reason as in show: the fit needs the window height.
    card->retranslate();
}

}  // namespace th
