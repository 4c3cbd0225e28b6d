/*
 * Runs the faction menu's diplomat flows as coroutines built on the faction-menu sub-dialog
 * helpers. Posting goes from runAssign to chooseOfficer, which lists one OfficerTile per officer
 * and resolves with the tapped Officer, then to confirmAssign, whose action posts the officer
 * through GameState::assignDiplomat and reports by toast. Recall is a single confirmation in
 * runRecall that cancels the assignment. Each dialog builds its widgets, registers a retranslate
 * closure that fills every text, calls it once, and only then opens and awaits the card. Action
 * handlers close their card before touching game state and call the request's onRefresh after a
 * change.
 */
#include "widgets/dialogs/diplomat_dialogs.hpp"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

#include "app/icons.hpp"
#include "events/service_registry.hpp"
#include "game/engine/first_character.hpp"
#include "i18n/locale_text.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"
#include "widgets/entry_widgets.hpp"
#include "services/game_time_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/faction_menu_dialog.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th::diplomat_dialogs {

using namespace dialog_kit;
using faction_menu::SubDialog;

namespace {

std::string factionName(const Faction& f) { return localizedName(f.name, f.nameTrad, f.nameJa); }
std::string capitalName(const Faction& f) { return localizedName(f.capital, f.capitalTrad, f.capitalJa); }

// Only a valid colour overrides the overlay's background; the default argument is an invalid
// QColor, so callers that pass none keep the overlay's own look.
void toast(QWidget* context, const std::string& text, const QString& icon, QColor background = QColor()) {
    QuickMessageOptions o;
    o.icon = icon;
    if (background.isValid()) o.backgroundColor = background;
    QuickMessageOverlay::show(context, QString::fromStdString(text), o);
}

/// The ability line of a chooser row.
std::string abilityLine(const Officer& o) {
    // The numbers are the officer's raw politics and intelligence values; the four byLocale
    // variants differ only in their labels, and the first two are identical.
    const std::string p = std::to_string(o.politics);
    const std::string i = std::to_string(o.intelligence);
    return byLocale("政治: " + p + " | 智力: " + i, "政治: " + p + " | 智力: " + i, "政治: " + p + " | 知力: " + i,
                    "Politics: " + p + " | Intelligence: " + i);
}

/// One officer of the chooser: portrait, name over the ability line, rating chip.
class OfficerTile : public QFrame {
public:
    // The tile keeps its own copy of the Officer, so taps and retranslation use the values taken
    // when the chooser opened. The constructor sets no text: retranslate must run before the tile
    // is shown.
    OfficerTile(QWidget* parent, const Officer& officer) : QFrame(parent), officer(officer) {
        // The object name carries the officer id, and the style sheet is scoped to that name, so
        // the background and hover rules apply to this frame and not to its child labels.
        // WA_StyledBackground makes a plain QFrame paint that style-sheet background.
        setObjectName(QStringLiteral("diplomatChooserRow%1").arg(officer.id));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(255,255,255,8); border-radius: 8px; }"
                                     "QFrame#%1:hover { background: rgba(212,165,116,30); }")
                          .arg(objectName()));
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(10, 6, 10, 6);
        h->setSpacing(10);
        // Rounded corners; the name's first character in gold when the picture cannot be loaded.
        portrait = new Portrait(this, officer.avatarPath,
                                {.size = 36,
                                 .cornerRadius = 6,
                                 .margin = 0,
                                 .frame = QColor(),
                                 .fallbackTextSize = 17,
                                 .fallbackColor = palette::gold});
        h->addWidget(portrait);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        name = label(this, objectName() + "Name", QStringLiteral("font-weight: bold;"), false);
        abilities = label(this, objectName() + "Abilities", QStringLiteral("color: #BCA58A; font-size: 12px;"),
                          false);
        // The chip uses the same politics bands as politicsLabel. Its text takes the rating
        // colour, and its background takes the same colour at alpha 38 of 255.
        const QColor c = politicsColor(officer.politics);
        rating = label(this, objectName() + "Rating",
                       QStringLiteral("color: %1; background: rgba(%2,%3,%4,38); border-radius: 8px;"
                                      " padding: 1px 8px; font-size: 12px; font-weight: bold;")
                           .arg(c.name())
                           .arg(c.red())
                           .arg(c.green())
                           .arg(c.blue()),
                       false);
        rating->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The chip sits at the end of the name's row, so the ability line keeps the whole width.
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(name, 1);
        nameRow->addWidget(rating);
        texts->addLayout(nameRow);
        texts->addWidget(abilities);
        h->addLayout(texts, 1);
    }
    void retranslate() {
        portrait->setFallbackText(firstCharacter(officer.displayName()));
        name->setText(QString::fromStdString(officer.displayName()));
        abilities->setText(QString::fromStdString(abilityLine(officer)));
        rating->setText(QString::fromStdString(politicsLabel(officer.politics)));
    }
    std::function<void()> onTap;
    Officer officer;

protected:
    // Accepting the press makes this tile the mouse grabber, so the matching release is delivered
    // here.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        // The tap fires only when the release lands inside the tile, so dragging off the row
        // cancels it. onTap is copied first because the tap closes the card, and the closing
        // card's teardown could free this tile and its stored function while the call runs.
        if (rect().contains(e->pos()) && onTap) {
            auto tap = onTap;
            tap();
        }
    }

private:
    Portrait* portrait;
    QLabel* name;
    QLabel* abilities;
    QLabel* rating;
};

// Resolves with the tapped officer, or with nothing when the card is dismissed any other way.
// target and officers are taken by value, so they live in the coroutine frame across the wait. The
// list sits in a GrowScrollArea under a 480-pixel cap on the card, so a long list scrolls instead
// of growing the card.
async::Task<std::optional<Officer>> chooseOfficer(QWidget* context, Faction target, std::vector<Officer> officers) {
    const QString name = QStringLiteral("diplomatChooser");
    SubDialog d = faction_menu::makeSubDialog(name, 340);
    d.card->setMaximumHeight(480);
    auto* scroll = new GrowScrollArea(d.card);
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(6);
    std::vector<OfficerTile*> tiles;
    for (const auto& o : officers) {
        auto* tile = new OfficerTile(list, o);
        auto* card = d.card;
        // Each tile closes the card with its own Officer copy as the result value, which the
        // checks after the await unpack.
        tile->onTap = [card, o] { closeWith(card, o); };
        lv->addWidget(tile);
        tiles.push_back(tile);
    }
    scroll->setWidget(list);
    d.body->addWidget(scroll, 1);
    auto* title = d.title;
    d.card->addRetranslate([=] {
        title->setText(qs(fillText(t().faction.diplomat.chooserTitle, {{"target", factionName(target)}})));
        for (auto* tile : tiles) tile->retranslate();
        // Translated names and labels change the list's height, so the scroll area is asked to
        // recompute its size.
        scroll->updateGeometry();
    });
    d.card->retranslate();
    auto pending = faction_menu::openSubDialog(context, d.card);
    Navigator::Result result = co_await pending;
    // An empty result or an empty value means the card closed without a choice. A value of any
    // type other than Officer fails the any_cast below and is treated the same way.
    if (!result || !result->has_value()) co_return std::nullopt;
    if (const Officer* o = std::any_cast<Officer>(&*result)) co_return *o;
    co_return std::nullopt;
}

// context is a QPointer, so if the widget is destroyed while the card is open, the toasts in the
// click handler get null instead of a dangling pointer. The shared request is captured by the
// handler, which keeps it alive after this coroutine has moved on.
async::Task<void> confirmAssign(QPointer<QWidget> context, std::shared_ptr<const FactionMenuRequest> r,
                                Officer officer) {
    const QString name = QStringLiteral("diplomatConfirm");
    const Faction target = r->targetFaction;
    SubDialog d = faction_menu::makeSubDialog(name, 340, QStringLiteral("person_add"), QColor::fromRgba(0xFFBA68C8));
    auto* message = label(d.card, name + "Message");
    d.body->addWidget(message);
    auto* box = new QFrame(d.card);
    box->setObjectName(name + "Box");
    box->setStyleSheet(QStringLiteral("QFrame#diplomatConfirmBox { background: rgba(0,0,0,60); border: 1px solid "
                                      "rgba(186,104,200,110); border-radius: 8px; }"));
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(12, 8, 12, 8);
    bv->setSpacing(3);
    auto* residence = label(box, name + "Residence", QStringLiteral("color: #BCA58A;"));
    auto* status = label(box, name + "Status", QStringLiteral("color: #BCA58A;"));
    auto* note = label(box, name + "Note", QStringLiteral("color: #BCA58A;"));
    bv->addWidget(residence);
    bv->addWidget(status);
    bv->addWidget(note);
    d.body->addWidget(box);
    auto* action = faction_menu::addCancelAndAction(d, name + "Action", QColor::fromRgba(0xFF9C27B0));
    auto* card = d.card;
    QObject::connect(action, &QPushButton::clicked, card, [card, context, r, officer] {
        // The card is closed before the posting, so the confirmation is gone however the posting
        // ends.
        closeWithout(card);
        const auto posting =
            r->gameState->assignDiplomat(r->playerFaction.id, r->targetFaction.id, officer.id, r->currentDay);
        // A falsy result means the game state refused the posting. Nothing changed, so there is no
        // refresh, only the error toast.
        if (!posting) {
            toast(context, std::string(t().faction.diplomat.postingFailedToast), QStringLiteral("error"),
                  QColor::fromRgba(0xDDFF9800));
            return;
        }
        // The refresh runs before the success toast, so the menu already shows the new posting
        // when the message appears.
        if (r->onRefresh) r->onRefresh();
        // The translated text is appended after the officer's name and one space, so its wording
        // must continue from the name.
        toast(context,
              officer.displayName() + " " +
                  fillText(t().faction.diplomat.postedToastAfterTheOfficerAndOneSpace,
                           {{"target", factionName(r->targetFaction)}}),
              QStringLiteral("check_circle"));
    });
    auto* title = d.title;
    card->addRetranslate([=] {
        const auto& tx = t().faction.diplomat;
        const std::string who = officer.displayName();
        const std::string where = factionName(target);
        // The title and the action button show the same translated string.
        title->setText(qs(tx.confirmationTitleAlsoTheConfirmationAction));
        message->setText(qs(fillText(tx.confirmationMessage, {{"officer", who}, {"target", where}})));
        residence->setText(qs(fillText(tx.residenceLine, {{"capital", capitalName(target)}})));
        status->setText(qs(fillText(tx.statusLine, {{"officer", who}})));
        note->setText(qs(tx.recallNote));
        action->setText(qs(tx.confirmationTitleAlsoTheConfirmationAction));
    });
    card->retranslate();
    auto pending = faction_menu::openSubDialog(context, card);
    // Returns only once the card has closed. The result is ignored because the click handler does
    // all the work.
    co_await pending;
}

}  // namespace

// Keeps officers of factionId that are both standby and employed, skips ids that have no Officer
// record, and orders the rest by politics, highest first. The stable sort keeps map order for
// ties: politics 85, 92, 85 gives 92 followed by the two 85s in their original order. When no
// officer qualifies, the result is empty.
std::vector<Officer> availableOfficers(const GameState& state, int factionId) {
    std::vector<Officer> out;
    for (const auto& [id, s] : state.officerStates) {
        if (s.factionId != factionId || s.taskStatus != OfficerTaskStatus::standby ||
            s.employmentStatus != OfficerEmploymentStatus::employed)
            continue;
        if (auto it = state.officers.find(id); it != state.officers.end()) out.push_back(it->second);
    }
    std::stable_sort(out.begin(), out.end(), [](const Officer& a, const Officer& b) { return a.politics > b.politics; });
    return out;
}

std::string politicsLabel(int politics) {
    const auto& r = t().faction.rating;
    // "More than 89" means 90 or above. The bands are 90+ excellent, 80–89 outstanding, 70–79
    // good, 60–69 average and below 60 poor, so 89 gives outstanding and 59 gives poor.
    if (politics > 89) return std::string(r.excellent);
    if (politics >= 80) return std::string(r.outstanding);
    if (politics >= 70) return std::string(r.good);
    if (politics >= 60) return std::string(r.average);
    return std::string(r.poor);
}

QColor politicsColor(int politics) {
    // Uses the same bands as politicsLabel, so a tile's chip colour always matches its rating
    // word.
    if (politics > 89) return QColor::fromRgba(0xFF9C27B0);
    if (politics >= 80) return QColor::fromRgba(0xFF2196F3);
    if (politics >= 70) return QColor::fromRgba(0xFF4CAF50);
    if (politics >= 60) return QColor::fromRgba(0xFFFF9800);
    return QColor::fromRgba(0xFF9E9E9E);
}

async::Task<void> runAssign(QWidget* context, std::shared_ptr<const FactionMenuRequest> request,
                            std::vector<Officer> officers) {
    // Lets the flow skip the confirmation if the context widget is destroyed while the chooser is
    // open.
    QPointer<QWidget> ctx(context);
    // Taken before the first wait, in the step that closed the menu.
    auto clock = serviceRegistry().find<GameTimeService>();
    // A missing service just means no pause. The same check guards the removal at the end, so the
    // add and the remove stay paired.
    if (clock) clock->addPauseReason("diplomat_select");
    auto chosen = chooseOfficer(context, request->targetFaction, officers);
    std::optional<Officer> officer = co_await chosen;
    // A cancelled chooser skips the confirmation but still falls through to the removal below.
    if (officer && ctx) {
        auto confirm = confirmAssign(ctx, request, *officer);
        co_await confirm;
    }
    // Runs once both dialogs have closed, on the cancelled path as well as the confirmed one.
    if (clock) clock->removePauseReason("diplomat_select");
}

// Opens the recall confirmation for one posting and returns when it closes. The officer's display
// name is looked up once, before the card opens; an officer with no record leaves the name empty
// in every text.
async::Task<void> runRecall(QWidget* context, std::shared_ptr<const FactionMenuRequest> r,
                            DiplomatAssignment assignment) {
    QPointer<QWidget> ctx(context);
    const QString name = QStringLiteral("recallConfirm");
    const QColor orange = QColor::fromRgba(0xFFFFA726);
    std::string recalledName;
    if (auto it = r->gameState->officers.find(assignment.officerId); it != r->gameState->officers.end())
        recalledName = it->second.displayName();
    const Faction target = r->targetFaction;
    SubDialog d = faction_menu::makeSubDialog(name, 340, QStringLiteral("person_remove"), orange);
    auto* message = label(d.card, name + "Message");
    d.body->addWidget(message);
    auto* box = new QFrame(d.card);
    box->setObjectName(name + "Box");
    box->setStyleSheet(QStringLiteral("QFrame#recallConfirmBox { background: rgba(255,167,38,30); border: 1px solid "
                                      "rgba(255,167,38,110); border-radius: 8px; }"));
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(12, 8, 12, 8);
    bv->setSpacing(4);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(iconLabel(box, QStringLiteral("warning_amber"), QColor::fromRgba(0xFFFFC107), 16));
    auto* heading = label(box, name + "Heading", QStringLiteral("font-weight: bold; color: #FFC107;"));
    headingRow->addWidget(heading, 1);
    bv->addLayout(headingRow);
    auto* consequences = label(box, name + "Consequences", QStringLiteral("color: #BCA58A;"));
    bv->addWidget(consequences);
    d.body->addWidget(box);
    auto* action = faction_menu::addCancelAndAction(d, name + "Action", QColor::fromRgba(0xFFF57C00));
    auto* card = d.card;
    // assignment and recalledName are captured by value, so the handler checks and reports the
    // posting as it stood when the card opened.
    QObject::connect(action, &QPushButton::clicked, card, [card, ctx, r, assignment, recalledName] {
        closeWithout(card);
        const std::string where = factionName(r->targetFaction);
        // The posting may have ended while the confirmation was open (its officer fell, the target
        // was destroyed): then nothing was recalled, and saying so is the honest answer.
        if (!r->gameState->diplomatAssignments.contains(assignment.id)) {
            if (r->onRefresh) r->onRefresh();
            toast(ctx,
                  byLocale("外交官 " + recalledName + " 已不在 " + where + "，无需撤回",
                           "外交官 " + recalledName + " 已不在 " + where + "，無需撤回",
                           "外交官" + recalledName + "は既に" + where + "に駐在していません",
                           "Diplomat " + recalledName + " is no longer posted to " + where),
                  QStringLiteral("warning"), QColor::fromRgba(0xDDFF9800));
            return;
        }
        // Reached only when the posting still exists. The refresh follows, so the menu drops the
        // posting before the toast appears.
        r->gameState->cancelDiplomatAssignment(assignment.id);
        if (r->onRefresh) r->onRefresh();
        toast(ctx, fillText(t().faction.diplomat.recalledToast, {{"name", recalledName}, {"target", where}}),
              QStringLiteral("cancel"));
    });
    auto* title = d.title;
    card->addRetranslate([=] {
        const auto& tx = t().faction.diplomat;
        const std::string where = factionName(target);
        title->setText(qs(tx.recallTitle));
        message->setText(qs(fillText(tx.recallMessage, {{"target", where}, {"name", recalledName}})));
        heading->setText(qs(tx.consequencesHeading));
        consequences->setText(qs(fillText(tx.consequencesText, {{"target", where},
                                                                {"name", recalledName},
                                                                {"cost", std::to_string(assignment.totalCost)}})));
        action->setText(qs(tx.recallAction));
    });
    card->retranslate();
    auto pending = faction_menu::openSubDialog(ctx, card);
    // Waits until the card closes; by then the click handler has already acted, or the card was
    // dismissed.
    co_await pending;
}

}  // namespace th::diplomat_dialogs
