/*
 * Builds the city detail dialog: a header with the city picture, name, capital badge, type and
 * owner chip, a row of four figures, and a garrison section. show() creates a CityDetailCard and
 * hands it to the navigator. The card builds all its content in rebuild(), which runs again on
 * retranslation and on refresh(). The garrison comes from garrisonOfficers(), which filters the
 * city's officer list against the game state and orders it by command. Up to three officers get
 * full-width cards; more get narrow cards in a draggable strip, and a tap on any card opens that
 * officer's menu or details.
 */
#include "models/shown_names.hpp"
#include "widgets/dialogs/city_detail_dialog.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "i18n/localized_name.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"
#include "widgets/entry_widgets.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/dialogs/officer_details_dialog.hpp"
#include "widgets/dialogs/troop_text.hpp"
#include "widgets/scroll_style.hpp"

namespace th {

namespace {

using namespace dialog_kit;

// Qt style sheets take the alpha of rgba() as an integer from 0 to 255, so the four channels are
// written as they are; an opaque colour ends in ",255)".
QString colorCss(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

/// A frame that reports a left click released inside it.
class TapFrame : public QFrame {
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Only a release inside the frame's own rect counts, so pressing a card, sliding off it
        // and releasing elsewhere does not tap it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) {
            auto fn = onTap;  // the tap may close and delete this card
            fn();
        }
    }
};

/// The 36-pixel square that stands in for a missing city picture.
class FallbackCityIcon : public QWidget {
public:
    // The fill comes from CityDetailDialog::typeColor, and battlefield is set by the header for
    // city type 3.
    FallbackCityIcon(QWidget* parent, QColor fill, bool battlefield)
        : QWidget(parent), m_fill(fill), m_battlefield(battlefield) {
        setObjectName(QStringLiteral("cityDetailFallbackIcon"));
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(rect(), 8, 8);
        // The cross is drawn on top of the rounded fill only for battlefield cities; other cities
        // show the plain coloured square.
        if (m_battlefield) {
            QFont f = font();
            f.setPixelSize(22);
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(0xD3, 0x2F, 0x2F));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("✗"));
        }
    }

private:
    QColor m_fill;
    bool m_battlefield;
};

/// A sideways strip of cards that scrolls by dragging with any pointer and by the wheel's vertical delta.
class CardStrip : public QScrollArea {
public:
    // Both scroll bars stay hidden, so the strip scrolls only through the event filter below. The
    // 100-pixel height fits the 96-pixel narrow cards. The viewport is filtered so that a press on
    // the gaps between cards can also start a drag.
    explicit CardStrip(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("cityDetailGarrisonRow"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedHeight(100);
        setStyleSheet(scroll_style::ground());
        viewport()->installEventFilter(this);
    }
    /// Cards are watched too: a drag that starts on a card scrolls instead of tapping it.
    void watch(QWidget* card) { card->installEventFilter(this); }

protected:
    // One filter serves the viewport, every card and every card child, so it uses global positions
    // that stay comparable across those widgets while the content moves. A press only records
    // where it started and is passed on, so a card still sees it. A move with the left button
    // scrolls once the pointer has gone 6 pixels. For example, a press at x=200 with the bar at
    // 50, followed by a move to x=180, gives dx=-20 and sets the bar to 70.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(e);
                m_pressX = me->globalPosition().x();
                m_startValue = horizontalScrollBar()->value();
                m_dragging = false;
                return false;
            }
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(e);
                if (!(me->buttons() & Qt::LeftButton)) return false;
                const double dx = me->globalPosition().x() - m_pressX;
                if (!m_dragging && std::abs(dx) < 6) return false;
                m_dragging = true;
                horizontalScrollBar()->setValue(m_startValue - static_cast<int>(dx));
                return true;
            }
            // Consuming the release after a drag keeps it from reaching the TapFrame, so the card
            // under the pointer does not open.
            case QEvent::MouseButtonRelease:
                if (m_dragging) {
                    m_dragging = false;
                    return true;  // a drag is not a tap
                }
                return false;
            case QEvent::Wheel: {
                auto* we = static_cast<QWheelEvent*>(e);
                // The pixel delta is used when the device reports one; otherwise the angle delta
                // is used. Only the vertical component is read and applied sideways. The event is
                // consumed so the enclosing body scroll does not move as well.
                const int delta = !we->pixelDelta().isNull() ? we->pixelDelta().y() : we->angleDelta().y();
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta);  // clamped by the bar
                return true;
            }
            default: return false;
        }
    }

private:
    // m_pressX and m_startValue are captured at each press; m_dragging turns on after the 6-pixel
    // threshold and off at the next release.
    double m_pressX = 0;
    int m_startValue = 0;
    bool m_dragging = false;
};

// Holds its own copy of the request and rebuilds its whole content widget whenever the language
// changes or refresh() is called.
class CityDetailCard : public DialogCard {
public:
    CityDetailCard(CityDetailRequest request, int width, int maxHeight)
        : DialogCard(QStringLiteral("cityDetail"), width), m_request(std::move(request)), m_maxHeight(maxHeight) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        // Binding retranslation to rebuild() means retranslate(), which refresh() also calls, lays
        // out everything again with the current locale's texts.
        retranslateFn = [this] { rebuild(); };
        rebuild();
    }

    /// Re-reads the city's state and the garrison from the game and lays the dialog out again.
    void refresh() {
        if (m_request.gameState) {
            if (auto live = m_request.gameState->getCityState(m_request.city.idx)) m_request.cityState = *live;
        }
        retranslate();
    }

private:
    // The old content is hidden and its deletion deferred, so that a widget still handling an
    // event that led here is not destroyed beneath the call.
    void rebuild() {
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = new QWidget(this);
        layout()->addWidget(m_content);
        auto* v = new QVBoxLayout(m_content);
        v->setContentsMargins(0, 0, 0, 12);
        v->setSpacing(0);
        auto* header = buildHeader();
        v->addWidget(header);
        auto* scroll = bodyScroll(m_content, QStringLiteral("cityDetailBody"));
        auto* body = new QWidget;
        auto* bv = new QVBoxLayout(body);
        bv->setContentsMargins(16, 12, 16, 4);
        bv->setSpacing(14);
        bv->addWidget(buildFigures(body));
        buildGarrison(body, bv);
        scroll->setWidget(body);
        v->addWidget(scroll);
        header->adjustSize();
        // adjustSize makes the header's size hint current first. The body may then use the maximum
        // height minus the header and 14 more pixels, but never less than 80. For example, a 600
        // cap and a 70-pixel header leave 516.
        fitScrollHeight(scroll, body, width() - 2, std::max(80, m_maxHeight - header->sizeHint().height() - 14));
        m_content->show();
    }

    QWidget* buildHeader() {
        const City& city = m_request.city;
        const auto& owner = m_request.owner;
        auto* header = new QFrame(m_content);
        header->setObjectName(QStringLiteral("cityDetailHeader"));
        header->setStyleSheet(QStringLiteral("QFrame#cityDetailHeader { background: rgba(0,0,0,70);"
                                             " border-top-left-radius: 12px; border-top-right-radius: 12px;"
                                             " border-bottom: 1px solid rgba(139,105,20,160); }"));
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(16, 12, 10, 12);
        h->setSpacing(10);
        // When the city picture cannot be loaded, a painted square in the city type's colour takes
        // its place.
        const QPixmap picture = entry::assetPixmap("assets/images/icon_city.png");
        if (!picture.isNull()) {
            auto* icon = new QLabel(header);
            icon->setObjectName(QStringLiteral("cityDetailIcon"));
            icon->setFixedSize(36, 36);
            icon->setPixmap(picture.scaled(36, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            h->addWidget(icon, 0, Qt::AlignTop);
        } else {
            h->addWidget(new FallbackCityIcon(header, CityDetailDialog::typeColor(city.cityType, owner),
                                              city.cityType == 3),
                         0, Qt::AlignTop);
        }
        auto* col = new QVBoxLayout;
        col->setSpacing(4);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        auto* name = label(header, QStringLiteral("cityDetailName"),
                           QStringLiteral("font-weight: bold; font-size: 18px; color: #D4A574;"), false);
        name->setText(QString::fromStdString(localizedName(city.nameSimp, city.nameTrad, city.nameJa)));
        nameRow->addWidget(name);
        // The badge appears when the owner's capital text equals the city's simplified name,
        // whatever the current display language.
        if (owner && owner->capital == city.nameSimp) {
            auto* badge = new QFrame(header);
            badge->setObjectName(QStringLiteral("cityDetailCapitalBadge"));
            badge->setStyleSheet(QStringLiteral("QFrame#cityDetailCapitalBadge { background: #FFA000;"
                                                " border-radius: 8px; }"));
            auto* bh = new QHBoxLayout(badge);
            bh->setContentsMargins(5, 1, 7, 1);
            bh->setSpacing(2);
            bh->addWidget(iconLabel(badge, QStringLiteral("star"), QColor(0x3D, 0x24, 0x15), 12));
            auto* text = label(badge, QStringLiteral("cityDetailCapitalText"),
                               QStringLiteral("color: #3D2415; font-size: 11px; font-weight: bold;"), false);
            text->setText(qs(t().city.capitalBadge));
            bh->addWidget(text);
            nameRow->addWidget(badge);
        }
        nameRow->addStretch();
        col->addLayout(nameRow);
        auto* subRow = new QHBoxLayout;
        subRow->setSpacing(8);
        auto* type = label(header, QStringLiteral("cityDetailType"), QStringLiteral("color: #BCA58A; font-size: 12px;"),
                           false);
        type->setText(QString::fromStdString(cityTypeLabel(city)));
        subRow->addWidget(type);
        if (owner) {
            // The owner colour is stored as ARGB; the chip draws it at 85% opacity.
            const QColor color = QColor::fromRgba(owner->color);
            auto* chip = label(header, QStringLiteral("cityDetailOwnerChip"),
                               QStringLiteral("background: %1; color: #FFF5E6; border-radius: 8px; padding: 1px 8px;"
                                              " font-size: 12px; font-weight: bold;")
                                   .arg(colorCss(withOpacity(color, 0.85))),
                               false);
            chip->setText(QString::fromStdString(owner->displayName()));
            subRow->addWidget(chip);
        }
        subRow->addStretch();
        col->addLayout(subRow);
        h->addLayout(col, 1);
        auto* close = iconCloseButton(header, QStringLiteral("cityDetailClose"), 32, 20, qs(t().common.closeButtonTooltip));
        // The close button dismisses the dialog without a result.
        QObject::connect(close, &QPushButton::clicked, this, [this] { closeWithout(this); });
        h->addWidget(close, 0, Qt::AlignTop);
        return header;
    }

    // Each figure's name goes into its object names, so every box gets its own style selector and
    // distinct label and value names.
    QWidget* buildFigures(QWidget* parent) {
        const auto& c = t().city;
        const CityState& s = m_request.cityState;
        auto* row = new QWidget(parent);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        struct Figure {
            const char* name;
            std::string_view label;
            int value;
        };
        const Figure figures[] = {{"Troops", c.defenceTroopsLabel, s.troops},
                                  {"Productivity", c.productivityLabel, s.productivity},
                                  {"Growth", c.growthLabel, s.riseRate},
                                  {"Disaster", c.disasterPreventionLabel, s.disasterRate}};
        for (const auto& f : figures) {
            auto* box = new QFrame(row);
            // Four boxes of equal width, whatever their labels ask for.
            box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            const QString name = QStringLiteral("cityDetailFigure") + QLatin1String(f.name);
            box->setObjectName(name);
            box->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(0,0,0,60); border: 1px solid"
                                              " rgba(212,165,116,60); border-radius: 8px; }")
                                   .arg(name));
            auto* bv = new QVBoxLayout(box);
            bv->setContentsMargins(4, 6, 4, 6);
            bv->setSpacing(2);
            auto* l = label(box, name + "Label", QStringLiteral("color: #BCA58A; font-size: 11px;"), true);
            l->setText(qs(f.label));
            l->setAlignment(Qt::AlignCenter);
            auto* value = label(box, name + "Value", QStringLiteral("font-weight: bold; font-size: 15px;"), false);
            value->setText(QString::number(f.value));
            value->setAlignment(Qt::AlignCenter);
            bv->addWidget(l);
            bv->addWidget(value);
            // Only the troops box is recognized, by comparing its label with the troops label, and
            // only it gets the explanatory tooltip.
            if (f.label == c.defenceTroopsLabel) box->setToolTip(qs(c.defenceTroopsTooltip));
            h->addWidget(box, 1);
        }
        return row;
    }

    // Without a game state there are no entries, and the dashed placeholder is shown instead.
    // Otherwise a title row carries a badge with the count and the summed troops. For example, two
    // officers with 3000 and 1500 troops show "2", the plural text, the formatted 4500 and the
    // closing text. A single officer uses the singular text instead.
    void buildGarrison(QWidget* parent, QVBoxLayout* v) {
        const auto& c = t().city;
        const auto entries = m_request.gameState
                                 ? CityDetailDialog::garrisonOfficers(m_request.city, m_request.cityState,
                                                                      *m_request.gameState)
                                 : std::vector<CityDetailDialog::GarrisonOfficerInfo>{};
        if (entries.empty()) {
            auto* box = new QFrame(parent);
            box->setObjectName(QStringLiteral("cityDetailNoGarrison"));
            box->setStyleSheet(QStringLiteral("QFrame#cityDetailNoGarrison { background: rgba(0,0,0,50);"
                                              " border: 1px dashed rgba(212,165,116,70); border-radius: 8px; }"));
            auto* bv = new QVBoxLayout(box);
            bv->setContentsMargins(8, 16, 8, 16);
            bv->addWidget(iconLabel(box, QStringLiteral("security"), palette::mutedText, 28), 0, Qt::AlignHCenter);
            auto* text = label(box, QStringLiteral("cityDetailNoGarrisonText"), QStringLiteral("color: #BCA58A;"));
            text->setAlignment(Qt::AlignCenter);
            text->setText(qs(c.noGarrison));
            bv->addWidget(text);
            v->addWidget(box);
            return;
        }
        auto* head = new QHBoxLayout;
        head->setSpacing(6);
        head->addWidget(iconLabel(parent, QStringLiteral("shield"), QColor(0x5C, 0x9C, 0xE6), 18));
        auto* title = label(parent, QStringLiteral("cityDetailGarrisonTitle"),
                            QStringLiteral("font-weight: bold; color: #D4A574;"), false);
        title->setText(qs(c.garrisonTitle));
        head->addWidget(title);
        head->addStretch();
        auto* badge = label(parent, QStringLiteral("cityDetailGarrisonBadge"),
                            QStringLiteral("background: rgba(92,156,230,40); border: 1px solid rgba(92,156,230,120);"
                                           " border-radius: 9px; padding: 1px 8px; font-size: 12px;"),
                            false);
        badge->setText(QString::number(entries.size()) +
                       qs(entries.size() == 1 ? c.garrisonBadgeAfterOneEntry : c.garrisonBadgeAfterTheNumberOfEntries) +
                       QString::fromStdString(formatTroops(CityDetailDialog::garrisonTroops(entries))) +
                       qs(c.garrisonBadgeAfterTheTroops));
        head->addWidget(badge);
        v->addLayout(head);
        // Three or fewer officers stack as full-width cards in the body; four or more go into the
        // horizontal strip of narrow cards.
        if (entries.size() <= 3) {
            for (const auto& e : entries) v->addWidget(fullCard(parent, e));
            return;
        }
        auto* strip = new CardStrip(parent);
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        for (const auto& e : entries) {
            auto* card = narrowCard(inner, e);
            strip->watch(card);
            // A press lands on the deepest child under the pointer, so every label inside a card
            // must be watched too, or a drag starting on text would never scroll.
            for (auto* child : card->findChildren<QWidget*>()) strip->watch(child);
            h->addWidget(card);
        }
        strip->setWidget(inner);
        // Sizing the inner widget to all its cards gives the strip its horizontal scroll range.
        inner->adjustSize();
        v->addWidget(strip);
    }

    // The object name includes the officer id, so each card's style rule, including its hover
    // border, applies to that card alone. The tap captures only the id, so openOfficer reads the
    // game as it is at tap time.
    TapFrame* cardFrame(QWidget* parent, const CityDetailDialog::GarrisonOfficerInfo& e) {
        auto* card = new TapFrame;
        card->setParent(parent);
        const QString name = QStringLiteral("garrisonCard_%1").arg(e.officer.id);
        card->setObjectName(name);
        card->setCursor(Qt::PointingHandCursor);
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(61,36,21,200); border: 1px solid"
                                           " rgba(212,165,116,90); border-radius: 8px; }"
                                           "QFrame#%1:hover { border: 1px solid #D4A574; }")
                                .arg(name));
        const int id = e.officer.id;
        card->onTap = [this, id] { openOfficer(id); };
        return card;
    }

    QLabel* commandBadge(QWidget* parent, const Officer& o) {
        auto* b = label(parent, QStringLiteral("garrisonCommand"),
                        QStringLiteral("background: rgba(212,165,116,45); color: #D4A574; border-radius: 6px;"
                                       " padding: 0px 5px; font-size: 11px; font-weight: bold;"),
                        false);
        b->setText(qs(t().officer.detail.commandBadgeBeforeTheValue) + QString::number(o.command));
        return b;
    }

    QWidget* fullCard(QWidget* parent, const CityDetailDialog::GarrisonOfficerInfo& e) {
        const auto& d = t().officer.detail;
        // An officer without an army shows 0 troops and 0 morale rather than being hidden.
        const int troops = e.officerState.army ? e.officerState.army->totalTroops() : 0;
        const int morale = e.officerState.army ? e.officerState.army->morale : 0;
        auto* card = cardFrame(parent, e);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(12, 8, 12, 8);
        auto* left = new QVBoxLayout;
        left->setSpacing(3);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(6);
        auto* name = label(card, QStringLiteral("garrisonName"), QStringLiteral("font-weight: bold; font-size: 14px;"),
                           false);
        name->setText(QString::fromStdString(localizedName(e.officer.name, e.officer.nameTrad, e.officer.nameJa)));
        nameRow->addWidget(name);
        nameRow->addWidget(commandBadge(card, e.officer));
        nameRow->addStretch();
        left->addLayout(nameRow);
        auto* abilities = label(card, QStringLiteral("garrisonAbilities"),
                                QStringLiteral("color: #BCA58A; font-size: 12px;"), false);
        abilities->setText(qs(d.fullWidthCardBeforeTheForce) + QString::number(e.officer.force) +
                           qs(d.fullWidthCardBetweenForceAndIntelligence) + QString::number(e.officer.intelligence));
        left->addWidget(abilities);
        h->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(3);
        auto* troopRow = new QHBoxLayout;
        troopRow->setSpacing(4);
        troopRow->addStretch();
        troopRow->addWidget(iconLabel(card, QStringLiteral("people"), palette::gold, 14));
        auto* troopText = label(card, QStringLiteral("garrisonTroops"), QStringLiteral("font-weight: bold;"), false);
        troopText->setText(QString::fromStdString(formatTroops(troops)));
        troopRow->addWidget(troopText);
        right->addLayout(troopRow);
        // The morale colour tints both the heart icon and the morale text.
        const QColor mc = CityDetailDialog::moraleColor(morale);
        auto* moraleRow = new QHBoxLayout;
        moraleRow->setSpacing(4);
        moraleRow->addStretch();
        moraleRow->addWidget(iconLabel(card, QStringLiteral("favorite"), mc, 14));
        auto* moraleText = label(card, QStringLiteral("garrisonMorale"),
                                 QStringLiteral("color: %1; font-size: 12px;").arg(mc.name()), false);
        moraleText->setText(qs(t().city.fullWidthCardBeforeTheMorale) + QString::number(morale));
        moraleRow->addWidget(moraleText);
        right->addLayout(moraleRow);
        h->addLayout(right);
        return card;
    }

    QWidget* narrowCard(QWidget* parent, const CityDetailDialog::GarrisonOfficerInfo& e) {
        const auto& d = t().officer.detail;
        const int troops = e.officerState.army ? e.officerState.army->totalTroops() : 0;
        const int morale = e.officerState.army ? e.officerState.army->morale : 0;
        auto* card = cardFrame(parent, e);
        card->setFixedSize(140, 96);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(8, 6, 8, 6);
        v->setSpacing(2);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(4);
        auto* badge = commandBadge(card, e.officer);
        auto* name = label(card, QStringLiteral("garrisonName"), QStringLiteral("font-weight: bold; font-size: 13px;"),
                           false);
        const QString full =
            QString::fromStdString(localizedName(e.officer.name, e.officer.nameTrad, e.officer.nameJa));
        // The name gets the card width less the 8-pixel margins on both sides, the badge width and
        // the 4-pixel spacing. With a 40-pixel badge that leaves 80 pixels. A longer name is cut
        // with an ellipsis, and the tooltip keeps the full name.
        const int room = 140 - 16 - badge->sizeHint().width() - 4;
        name->setText(name->fontMetrics().elidedText(full, Qt::ElideRight, room));
        name->setToolTip(full);
        nameRow->addWidget(name, 1);
        nameRow->addWidget(badge);
        v->addLayout(nameRow);
        auto* abilities = label(card, QStringLiteral("garrisonAbilities"),
                                QStringLiteral("color: #BCA58A; font-size: 11px;"), false);
        abilities->setText(qs(d.narrowCardBeforeTheForce) + QString::number(e.officer.force) + QStringLiteral(" ") +
                           qs(d.narrowCardBeforeTheIntelligence) + QString::number(e.officer.intelligence));
        v->addWidget(abilities);
        v->addStretch();
        auto* foot = new QHBoxLayout;
        foot->setSpacing(3);
        foot->addWidget(iconLabel(card, QStringLiteral("people"), palette::gold, 13));
        auto* troopText = label(card, QStringLiteral("garrisonTroops"), QStringLiteral("font-weight: bold;"), false);
        troopText->setText(QString::fromStdString(formatTroops(troops)));
        foot->addWidget(troopText);
        foot->addStretch();
        const QColor mc = CityDetailDialog::moraleColor(morale);
        foot->addWidget(iconLabel(card, QStringLiteral("favorite"), mc, 13));
        auto* moraleText = label(card, QStringLiteral("garrisonMorale"),
                                 QStringLiteral("color: %1; font-size: 12px;").arg(mc.name()), false);
        moraleText->setText(QString::number(morale));
        foot->addWidget(moraleText);
        v->addLayout(foot);
        return card;
    }

    /// A tap on a garrison card: the officer menu for the player's own officer in an owned city, else
    /// the read-only details. The officer is read from the game as it is now, not as the card shows it.
    void openOfficer(int officerId) {
        // Nothing opens if there is no game state or if the officer lacks either record.
        auto gs = m_request.gameState;
        if (!gs) return;
        const auto oit = gs->officers.find(officerId);
        const auto sit = gs->officerStates.find(officerId);
        if (oit == gs->officers.end() || sit == gs->officerStates.end()) return;
        // Copies are taken so the dialogs opened below hold values that later changes to the game
        // maps cannot alter.
        const Officer officer = oit->second;
        const OfficerState state = sit->second;
        // The officer menu is used only when the officer belongs to the selected faction and the
        // city has an owner. In every other case the read-only details open.
        if (state.factionId == gs->selectedFactionId && m_request.owner) {
            auto* dialogs = GameDialogs::instance();
            if (!dialogs) return;
            Faction owner = *m_request.owner;
            // The request's owner copy is replaced by the game's current record for that faction
            // id, when one exists.
            if (auto f = gs->factions.find(owner.id); f != gs->factions.end()) owner = f->second;
            // The callbacks can run after this card has closed, so they reach it only through a
            // guarded pointer that becomes null once the card is deleted.
            QPointer<CityDetailCard> self(this);
            OfficerMenuCallbacks callbacks;
            // Copies are made before the card closes, so the request's march callback gets values
            // that do not depend on the referenced objects surviving the close.
            callbacks.onMarchOrder = [self, fn = m_request.onMarchOrder](const Officer& o, const OfficerState& s) {
                const Officer officerCopy = o;
                const OfficerState stateCopy = s;
                if (self) closeWithout(self);
                if (fn) fn(officerCopy, stateCopy);
            };
            // The request's callback runs first, then the card, if still open, reloads the city so
            // the garrison reflects the return.
            callbacks.onReturnToCapital = [self, fn = m_request.onReturnToCapital](const Officer& o,
                                                                                   const OfficerState& s) {
                if (fn) fn(o, s);
                if (self) self->refresh();
            };
            callbacks.onRefresh = [self, fn = m_request.onRefresh] {
                if (fn) fn();
                if (self) self->refresh();
            };
            dialogs->showOfficerMenu(this, std::move(callbacks), owner, gs, officer, state, m_request.timeService);
            return;
        }
        // The city detail beneath keeps the game paused: the details hold no reason of their own.
        OfficerDetailsDialog::showForCityDetail(this, officer, state);
    }

    CityDetailRequest m_request;
    int m_maxHeight;
    QPointer<QWidget> m_content;
};

}  // namespace

// Walks the city's officer ids in order. An id is skipped when either record is missing, when its
// state places it in another city, or when it has no army. When the city's faction id tests true,
// officers of another faction are skipped as well. The stable sort orders by command from high to
// low and keeps ties in list order: commands 70, 85, 70 become 85, then the first 70, then the
// second.
std::vector<CityDetailDialog::GarrisonOfficerInfo> CityDetailDialog::garrisonOfficers(const City& city,
                                                                                      const CityState& cityState,
                                                                                      const GameState& gameState) {
    std::vector<GarrisonOfficerInfo> entries;
    for (int id : cityState.officers) {
        const auto oit = gameState.officers.find(id);
        const auto sit = gameState.officerStates.find(id);
        if (oit == gameState.officers.end() || sit == gameState.officerStates.end()) continue;
        const OfficerState& s = sit->second;
        if (s.cityIdx != city.idx || !s.army) continue;
        if (cityState.factionId && s.factionId != cityState.factionId) continue;
        entries.push_back({oit->second, s});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.officer.command > b.officer.command; });
    return entries;
}

// Entries from garrisonOfficers always have an army, but the check lets any list be summed,
// counting a missing army as 0.
int CityDetailDialog::garrisonTroops(const std::vector<GarrisonOfficerInfo>& entries) {
    int sum = 0;
    for (const auto& e : entries) sum += e.officerState.army ? e.officerState.army->totalTroops() : 0;
    return sum;
}

// Three bands: below 100, 100 to 149, and 150 or more.
QColor CityDetailDialog::moraleColor(int morale) {
    if (morale < 100) return QColor(0xEF, 0x53, 0x50);
    if (morale < 150) return QColor(0xFF, 0xA7, 0x26);
    return QColor(0x66, 0xBB, 0x6A);
}

// Type 3 is white whatever the owner. An unowned city gets a fixed opaque colour. Otherwise the
// owner's colour is used at 60% opacity.
QColor CityDetailDialog::typeColor(int cityType, const std::optional<Faction>& owner) {
    if (cityType == 3) return Qt::white;
    if (!owner) return QColor::fromRgba(0xFFBCA58A);
    return withOpacity(QColor::fromRgba(owner->color), 0.6);
}

// Without a navigator for the context, the task completes at once and nothing is shown. The width
// comes from clampedWidth with factor 0.85 and bounds of 300 and 380. The height cap is 85% of the
// screen height. The task completes when the navigator's pending dialog completes.
async::Task<void> CityDetailDialog::show(QWidget* context, CityDetailRequest request) {
    auto* nav = Navigator::of(context);
    if (!nav) co_return;
    const int width = clampedWidth(context, 0.85, 300, 380);
    const int maxHeight = static_cast<int>(0.85 * screenHeight(context));
    auto* card = new CityDetailCard(std::move(request), width, maxHeight);
    auto pending = nav->showDialog(card, barrier(true));
    co_await pending;
}

}  // namespace th
