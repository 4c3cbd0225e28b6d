/*
 * Shows a city's action menu as a dialog card. It has a tinted header with the city type, a
 * capital badge and a close button, then rows to locate the city, relocate the capital, and
 * dismiss or appoint civil officers. CityActionMenuDialog::show builds a CityMenuCard from the
 * request and awaits it. The card rebuilds all its content from the request on every retranslate.
 * Relocation asks for a second confirmation, checks the request again against the live game state,
 * and then either closes and runs the request's callback or rebuilds to show why it is refused.
 */
#include "models/shown_names.hpp"
#include "widgets/dialogs/city_action_menu.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "i18n/locale_text.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

using namespace dialog_kit;

const QColor kActionAmber = QColor::fromRgba(0xFFFFA000);

// Picks the tint for city type 0 to 4. Any other value falls back to one grey.
QColor typeTint(int cityType) {
    switch (cityType) {
        case 0: return QColor(0x6E, 0xC4, 0x8A);
        case 1: return QColor(0x5C, 0x9C, 0xE6);
        case 2: return QColor(0xBB, 0x86, 0xFC);
        case 3: return QColor(0xF5, 0x7C, 0x00);
        case 4: return QColor(0xEF, 0x53, 0x50);
        default: return QColor(0x9E, 0x9E, 0x9E);
    }
}

/// One entry row; reacts to a click anywhere on it while enabled.
class MenuItem : public QFrame {
public:
    // Set only on enabled rows. A row without it ignores clicks.
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Fires on release, and only when the release is still inside the row. Pressing and then
        // dragging off the row does nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) {
            auto fn = onTap;  // the tap may close the menu
            fn();
        }
    }
};

// Holds the request by value and owns the content widget it rebuilds. The rows always reflect
// m_request as last updated, which relocationConfirmed changes.
class CityMenuCard : public DialogCard {
public:
    CityMenuCard(CityActionMenuRequest request, int width, int maxHeight)
        : DialogCard(QStringLiteral("cityActionMenu"), width), m_request(std::move(request)), m_maxHeight(maxHeight) {
        // The outer layout has no margins and only ever holds the current content widget.
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        // Any retranslate rebuilds the whole content, not just the texts, so the relocation check
        // and the officer names are recomputed each time.
        retranslateFn = [this] { rebuild(); };
        rebuild();
    }

private:
    void rebuild() {
        // The old content is hidden at once, so it never shows beside the new one. It is deleted
        // later through Qt's deferred deletion.
        if (m_content) {
            m_content->hide();
            m_content->deleteLater();
        }
        // show() returns early without a game state, so the card is only built with one here.
        const auto& gs = *m_request.gameState;
        const City& city = m_request.city;
        // Computed afresh on every build, from the state the menu was opened (or last refreshed) with.
        const auto names = CityActionMenuDialog::civilOfficerNames(m_request.cityState, gs);
        const auto check = CityActionMenuDialog::canRelocateCapital(city, m_request.cityState,
                                                                    m_request.playerFaction, gs);
        const auto& menu = t().city.menu;
        m_content = new QWidget(this);
        layout()->addWidget(m_content);
        auto* v = new QVBoxLayout(m_content);
        v->setContentsMargins(0, 0, 0, 10);
        v->setSpacing(0);
        auto* header = buildHeader();
        v->addWidget(header);
        auto* scroll = bodyScroll(m_content, QStringLiteral("cityActionMenuBody"));
        auto* body = new QWidget;
        auto* bv = new QVBoxLayout(body);
        bv->setContentsMargins(12, 10, 12, 2);
        bv->setSpacing(8);
        bv->addWidget(item(body, "cityMenuLocate", "location_on", QColor(0x5C, 0x9C, 0xE6), menu.locateTitle,
                           qs(menu.locateSubtitle), true, [this] { closeThen(m_request.onLocate); }));
        // The relocate row is always present. When the check refuses, the row is greyed and
        // disabled, and its subtitle becomes the check's reason text.
        bv->addWidget(item(body, "cityMenuRelocate", "flag", check.allowed ? kActionAmber : QColor(0x8A, 0x7A, 0x6A),
                           menu.relocateTitle,
                           check.allowed ? qs(menu.relocateSubtitleWhenAllowed) : QString::fromStdString(check.reason),
                           check.allowed, [this] { askRelocation(); }));
        if (!names.empty()) {
            std::string joined;
            // Joins the names with commas. For example, {"A","B","C"} gives "A, B, C". A city with
            // officers gets the dismiss row; one with none gets the appoint row instead.
            for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? ", " : "") + names[i];
            bv->addWidget(item(body, "cityMenuDismiss", "cancel", QColor(0xF5, 0x7C, 0x00), menu.dismissTitle,
                               qs(fillText(menu.dismissSubtitle, {{"names", joined}})), true,
                               [this] { closeThen(m_request.onDismissCivilOfficer); }));
        } else {
            bv->addWidget(item(body, "cityMenuAppoint", "engineering", QColor(0x6E, 0xC4, 0x8A),
                               menu.civilAppointmentTitle, qs(menu.civilAppointmentSubtitle), true,
                               [this] { closeThen(m_request.onCivilAppointment); }));
        }
        scroll->setWidget(body);
        v->addWidget(scroll);
        // Caps the body at the menu's height budget minus the header and 12 pixels, and never
        // below 60. For example, maxHeight 600 with a 70-pixel header gives 518.
        fitScrollHeight(scroll, body, width() - 2, std::max(60, m_maxHeight - header->sizeHint().height() - 12));
        m_content->show();
    }

    // Built into m_content, so each rebuild creates a fresh header along with its close button and
    // connection.
    QWidget* buildHeader() {
        const City& city = m_request.city;
        const QColor tint = typeTint(city.cityType);
        auto* header = new QFrame(m_content);
        header->setObjectName(QStringLiteral("cityActionMenuHeader"));
        header->setStyleSheet(QStringLiteral("QFrame#cityActionMenuHeader { background: %1;"
                                             " border-top-left-radius: 12px; border-top-right-radius: 12px;"
                                             " border-bottom: 1px solid %2; }")
                                  .arg(cssRgba(tint, 40), cssRgba(tint, 120)));
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(14, 12, 8, 12);
        h->setSpacing(10);
        auto* badge = new QLabel(header);
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(Icons::pixmap(QStringLiteral("location_city"), 20, tint));
        badge->setStyleSheet(
            QStringLiteral("background: %1; border: 1px solid %2; border-radius: 18px;").arg(cssRgba(tint, 50), tint.name()));
        h->addWidget(badge);
        auto* col = new QVBoxLayout;
        col->setSpacing(3);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(6);
        auto* name = label(header, QStringLiteral("cityActionMenuName"),
                           QStringLiteral("font-weight: bold; font-size: 17px; color: #D4A574;"), false);
        name->setText(QString::fromStdString(localizedName(city.nameSimp, city.nameTrad, city.nameJa)));
        nameRow->addWidget(name);
        // The capital badge is shown only when the faction's capital name equals this city's
        // simplified name.
        if (CityActionMenuDialog::isCurrentCapital(city, m_request.playerFaction)) {
            auto* cap = new QFrame(header);
            cap->setObjectName(QStringLiteral("cityActionMenuCapitalBadge"));
            cap->setStyleSheet(QStringLiteral("QFrame#cityActionMenuCapitalBadge { background: %1; border: 1px solid"
                                              " #FFA000; border-radius: 8px; }")
                                   .arg(cssRgba(kActionAmber, 60)));
            auto* ch = new QHBoxLayout(cap);
            ch->setContentsMargins(5, 1, 7, 1);
            ch->setSpacing(2);
            ch->addWidget(iconLabel(cap, QStringLiteral("flag"), kActionAmber, 12));
            auto* text = label(cap, QStringLiteral("cityActionMenuCapitalText"),
                               QStringLiteral("color: #FFA000; font-size: 11px; font-weight: bold;"), false);
            text->setText(qs(t().city.capitalBadge));
            ch->addWidget(text);
            nameRow->addWidget(cap);
        }
        nameRow->addStretch();
        col->addLayout(nameRow);
        auto* chipRow = new QHBoxLayout;
        auto* chip = label(header, QStringLiteral("cityActionMenuType"),
                           QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                          " padding: 0px 8px; font-size: 11px;")
                               .arg(cssRgba(tint, 45), tint.name(), cssRgba(tint, 140)),
                           false);
        chip->setText(QString::fromStdString(cityTypeLabel(city)));
        chipRow->addWidget(chip);
        chipRow->addStretch();
        col->addLayout(chipRow);
        h->addLayout(col, 1);
        auto* close = iconCloseButton(header, QStringLiteral("cityActionMenuClose"), 32, 20, qs(t().common.closeButtonTooltip));
        // Closing from the header gives no result and runs no callback.
        QObject::connect(close, &QPushButton::clicked, this, [this] { closeWithout(this); });
        h->addWidget(close, 0, Qt::AlignTop);
        return header;
    }

    // Builds one row. A disabled row gets no tap handler, is faded to 0.4 opacity and is set
    // disabled. Its hover border also equals its normal border, so hovering changes nothing.
    QWidget* item(QWidget* parent, const char* name, const char* icon, const QColor& accent, std::string_view title,
                  const QString& subtitle, bool enabled, std::function<void()> onTap) {
        auto* row = new MenuItem;
        row->setParent(parent);
        const QString objectName = QString::fromLatin1(name);
        row->setObjectName(objectName);
        row->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(0,0,0,55); border: 1px solid %2;"
                                          " border-radius: 10px; }"
                                          "QFrame#%1:hover { border: 1px solid %3; }")
                               .arg(objectName, cssRgba(accent, 70), enabled ? accent.name() : cssRgba(accent, 70)));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 8, 8);
        h->setSpacing(10);
        auto* square = new QLabel(row);
        square->setFixedSize(34, 34);
        square->setAlignment(Qt::AlignCenter);
        square->setPixmap(Icons::pixmap(QString::fromLatin1(icon), 20, accent));
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(cssRgba(accent, 45)));
        h->addWidget(square);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* t = label(row, objectName + "Title",
                        QStringLiteral("font-weight: bold; font-size: 14px; color: %1;")
                            .arg(enabled ? QStringLiteral("#F0D9B5") : QStringLiteral("#9C8672")),
                        false);
        t->setText(qs(title));
        // Wraps rather than cuts: a disabled row shows no tooltip, and its reason (with the figure that
        // decides it) must be read whole.
        auto* s = label(row, objectName + "Subtitle",
                        QStringLiteral("font-size: 12px; color: %1;")
                            .arg(enabled ? QStringLiteral("#BCA58A") : QStringLiteral("#8A7A6A")));
        s->setText(subtitle);
        s->setProperty("fullText", subtitle);
        texts->addWidget(t);
        texts->addWidget(s);
        h->addLayout(texts, 1);
        h->addWidget(iconLabel(row, QStringLiteral("chevron_right"), palette::mutedText, 18));
        if (enabled) {
            row->setCursor(Qt::PointingHandCursor);
            // The handler is handed over only when enabled, so a disabled row cannot fire even if
            // it gets a click.
            row->onTap = std::move(onTap);
        } else {
            auto* fade = new QGraphicsOpacityEffect(row);
            fade->setOpacity(0.4);
            row->setGraphicsEffect(fade);
        }
        row->setEnabled(enabled);
        return row;
    }

    void closeThen(const std::function<void()>& callback) {
        // Copies the callback before closing, since closing may end this card and, with it,
        // m_request, which owns the callback.
        auto fn = callback;
        closeWithout(this);
        if (fn) fn();
    }

    void askRelocation() {
        // Guarded pointers let the detached coroutine notice if the menu or the navigator goes
        // away while the confirmation is open.
        QPointer<CityMenuCard> self(this);
        QPointer<Navigator> nav(Navigator::of(this));
        if (!nav) return;
        auto* confirm = relocationConfirm();
        async::detach(awaitRelocation(self, nav, confirm));
    }

    // Static, so the coroutine reaches the card only through the guarded pointer and never through
    // a this that may have been deleted.
    static async::Task<void> awaitRelocation(QPointer<CityMenuCard> self, QPointer<Navigator> nav, QWidget* confirm) {
        // The menu waits out of sight: its taller frame would stand around the confirmation's.
        if (self) self->hide();
        auto pending = nav->showDialogFor<bool>(confirm, barrier(true));
        const std::optional<bool> answer = co_await pending;
        // The menu is shown again whatever the answer, so it reappears after a cancel.
        if (self) self->show();
        // Only an explicit true continues. false, from cancel or the close button, and an empty
        // result both stop here.
        if (answer != std::optional<bool>(true)) co_return;
        if (!self || !nav || !nav->holds(self)) co_return;  // the menu has gone meanwhile
        self->relocationConfirmed();
    }

    /// The yes of the confirmation, checked again against the game as it is now.
    void relocationConfirmed() {
        const auto gs = m_request.gameState;
        const auto faction = gs->factions.find(m_request.playerFaction.id);
        const auto live = gs->getCityState(m_request.city.idx);
        const std::string city = localizedName(m_request.city.nameSimp, m_request.city.nameTrad, m_request.city.nameJa);
        // The relocation is dropped if the faction is gone, the city has no state, or the city is
        // now held by another faction. In each case an overlay says so and the menu closes.
        if (faction == gs->factions.end() || !live || live->factionId != m_request.playerFaction.id) {
            QuickMessageOverlay::show(Navigator::of(this), QString::fromStdString(byLocale(
                                                               city + " 已不属于本势力，迁都取消",
                                                               city + " 已不屬於本勢力，遷都取消",
                                                               city + "は自勢力の城ではなくなったため、遷都を中止しました",
                                                               city + " no longer belongs to your faction; relocation cancelled")),
                                      {.icon = QStringLiteral("warning"), .backgroundColor = QColor::fromRgba(0xDDFF9800)});
            closeWithout(this);
            return;
        }
        // Keeps the fresh faction and city state in the request, so the rebuild below and any
        // later one use live values.
        m_request.playerFaction = faction->second;
        m_request.cityState = *live;
        const auto check = CityActionMenuDialog::canRelocateCapital(m_request.city, *live, faction->second, *gs);
        if (!check.allowed) {
            // Show why, in the menu that stays open.
            retranslate();
            return;
        }
        closeThen(m_request.onRelocateCapital);
    }

    // Builds a card that answers with a bool: cancel and confirm through the answer row, and false
    // from the close button. The chips show the move from the current capital to this city.
    QWidget* relocationConfirm() {
        const QColor accent = kActionAmber;
        auto* card = new DialogCard(QStringLiteral("relocateConfirm"), 340);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(20, 16, 14, 16);
        v->setSpacing(12);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        header->addWidget(iconLabel(card, QStringLiteral("flag"), accent, 22));
        auto* title = label(card, QStringLiteral("relocateConfirmTitle"),
                            QStringLiteral("font-weight: bold; font-size: 17px; color: %1;").arg(accent.name()), false);
        header->addWidget(title, 1);
        auto* close = new QPushButton(card);
        close->setObjectName(QStringLiteral("relocateConfirmClose"));
        close->setFixedSize(30, 30);
        close->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; }"));
        close->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 18, palette::mutedText)));
        header->addWidget(close);
        v->addLayout(header);
        auto* question = label(card, QStringLiteral("relocateConfirmQuestion"));
        v->addWidget(question);
        auto chip = [&](const QString& name, const std::string& text) {
            auto* c = label(card, name,
                            QStringLiteral("background: %1; border: 1px solid %2; color: %2; border-radius: 11px;"
                                           " padding: 3px 12px; font-weight: bold;")
                                .arg(cssRgba(accent, 40), accent.name()),
                            false);
            c->setText(QString::fromStdString(text));
            return c;
        };
        auto* chips = new QHBoxLayout;
        chips->addStretch();
        chips->addWidget(chip(QStringLiteral("relocateConfirmFrom"), m_request.playerFaction.displayCapital()));
        chips->addWidget(iconLabel(card, QStringLiteral("arrow_forward"), accent, 20));
        chips->addWidget(chip(QStringLiteral("relocateConfirmTo"),
                              localizedName(m_request.city.nameSimp, m_request.city.nameTrad, m_request.city.nameJa)));
        chips->addStretch();
        v->addLayout(chips);
        auto* notes = new QFrame(card);
        notes->setObjectName(QStringLiteral("relocateNotes"));
        notes->setStyleSheet(QStringLiteral("QFrame#relocateNotes { background: rgba(0,0,0,60); border: 1px solid "
                                            "rgba(212,165,116,70); border-radius: 8px; }"));
        auto* nv = new QVBoxLayout(notes);
        nv->setContentsMargins(12, 10, 12, 10);
        auto* nh = new QHBoxLayout;
        nh->addWidget(iconLabel(notes, QStringLiteral("info"), palette::gold, 16));
        auto* heading = label(notes, QStringLiteral("relocateConfirmNotesHeading"), QStringLiteral("font-weight: bold;"));
        nh->addWidget(heading, 1);
        nv->addLayout(nh);
        auto* first = label(notes, QStringLiteral("relocateConfirmFirstNote"), QStringLiteral("color: #BCA58A;"));
        auto* second = label(notes, QStringLiteral("relocateConfirmSecondNote"), QStringLiteral("color: #BCA58A;"));
        nv->addWidget(first);
        nv->addWidget(second);
        v->addWidget(notes);
        const auto [cancel, ok] = addAnswerRow(v, card, QStringLiteral("relocateConfirmCancel"),
                                               QStringLiteral("relocateConfirmConfirm"), QStringLiteral("#B07800"));
        // The close button answers false, the same as cancel.
        QObject::connect(close, &QPushButton::clicked, card, [card] { closeWith(card, false); });
        card->retranslateFn = [=] {
            const auto& r = t().city.relocate;
            title->setText(qs(r.title));
            question->setText(qs(r.question));
            heading->setText(qs(r.notesHeading));
            first->setText(qs(r.firstNote));
            second->setText(qs(r.secondNote));
            cancel->setText(qs(r.cancelButton));
            ok->setText(qs(r.confirmButton));
            close->setToolTip(qs(t().common.closeButtonTooltip));
        };
        card->retranslate();
        return card;
    }

    CityActionMenuRequest m_request;
    int m_maxHeight;
    QPointer<QWidget> m_content;
};

}  // namespace

bool CityActionMenuDialog::isCurrentCapital(const City& city, const Faction& faction) {
    // The capital is stored as a name and compared with the city's simplified name, not with its
    // index.
    return faction.capital == city.nameSimp;
}

std::pair<std::optional<City>, std::optional<CityState>> CityActionMenuDialog::capitalCityAndState(
    const Faction& faction, const GameState& gameState) {
    if (faction.capital.empty()) return {};
    for (const auto& [idx, city] : gameState.cities) {
        if (city.nameSimp == faction.capital) return {city, gameState.getCityState(idx)};
    }
    return {};
}

CityActionMenuDialog::RelocationCheck CityActionMenuDialog::canRelocateCapital(const City& city,
                                                                               const CityState& cityState,
                                                                               const Faction& faction,
                                                                               const GameState& gameState) {
    const auto& r = t().city.relocate;
    if (isCurrentCapital(city, faction)) return {false, std::string(r.alreadyTheCapital)};
    const auto [capital, capitalState] = capitalCityAndState(faction, gameState);
    if (!capital || !capitalState) return {true, {}};
    if (city.cityType > 2) return {false, std::string(r.battlefieldOrPass)};
    if (city.cityType < capital->cityType && capital->cityType <= 2)
        return {false, fillText(r.smallerCityType, {{"capitalsTypeName", cityTypeLabel(*capital)}})};
    if (cityState.productivity < capitalState->productivity)
        return {false,
                fillText(r.lowerProductivity, {{"capitalsProductivity", std::to_string(capitalState->productivity)}})};
    return {true, {}};
}

std::vector<std::string> CityActionMenuDialog::civilOfficerNames(const CityState& cityState,
                                                                 const GameState& gameState) {
    std::vector<std::string> names;
    // Officer ids that are not in the officers map are skipped, so the list can be shorter than
    // the ids the city reports.
    for (int id : gameState.getCivilOfficersInCity(cityState.cityIdx)) {
        const auto it = gameState.officers.find(id);
        if (it == gameState.officers.end()) continue;
        names.push_back(localizedName(it->second.name, it->second.nameTrad, it->second.nameJa));
    }
    return names;
}

async::Task<void> CityActionMenuDialog::show(QWidget* context, CityActionMenuRequest request) {
    // With no navigator or game state, no card is made and the task ends at once.
    auto* nav = Navigator::of(context);
    if (!nav || !request.gameState) co_return;
    const int width = clampedWidth(context, 0.85, 270, 340);
    // The height budget is 80% of the screen height, cut to an integer. For example, 1000 gives
    // 800.
    const int maxHeight = static_cast<int>(0.8 * screenHeight(context));
    auto* card = new CityMenuCard(std::move(request), width, maxHeight);
    auto pending = nav->showDialog(card, barrier(true));
    // Completes only when the menu closes. The rows' callbacks run from within the card before
    // that.
    co_await pending;
}

}  // namespace th
