/*
 * Shows the menu that opens on a faction: `show` reads a snapshot of the player's relation to the
 * target from the game state once, builds a card with a header and up to four rows (locate, war or
 * peace, joint war, diplomat), and opens it on the navigator. A row's tap either shows a toast and
 * leaves the menu open, or closes the menu and runs a follow-up: a confirmation sub-dialog, the
 * joint war chooser or the diplomat dialogs. Because the game keeps running meanwhile, every
 * follow-up checks the live state again before it calls one of the request's callbacks, which make
 * the actual change. All texts are set through retranslate closures, so they follow a change of
 * language. The request sits in a shared_ptr that every closure copies, so it outlives the `show`
 * coroutine.
 */
#include "widgets/dialogs/faction_menu_dialog.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <memory>

#include <spdlog/spdlog.h>

#include "app/icons.hpp"
#include "game/engine/first_character.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "models/faction_relation_level.hpp"
#include "models/game_state.hpp"
#include "widgets/entry_widgets.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/diplomat_dialogs.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th::faction_menu {

using namespace dialog_kit;

namespace {

using Request = std::shared_ptr<const FactionMenuRequest>;

// Both are read as ARGB, so the top byte is the alpha. The first tints the refusal of a war on a
// neutral, friendly or allied faction; the second tints refusalToast.
const QColor kRefusal = QColor::fromRgba(0xDDF57C00);
const QColor kFactionMenuWarning = QColor::fromRgba(0xDDFF9800);

// Each passes the three stored forms of the name to localizedName.
std::string factionName(const Faction& f) { return localizedName(f.name, f.nameTrad, f.nameJa); }
std::string capitalName(const Faction& f) { return localizedName(f.capital, f.capitalTrad, f.capitalJa); }

// A default-constructed QColor is invalid, so callers that give no background keep the overlay's
// own.
void toast(QWidget* context, const std::string& text, const QString& icon, QColor background = QColor()) {
    QuickMessageOptions o;
    o.icon = icon;
    if (background.isValid()) o.backgroundColor = background;
    QuickMessageOverlay::show(context, QString::fromStdString(text), o);
}

/// A confirmed step that the game's present state no longer allows: the player is told why.
void refusalToast(QWidget* context, const std::string& text) {
    toast(context, text, QStringLiteral("warning"), kFactionMenuWarning);
}

/// A faction's round emblem in its colour: its portrait cut to a circle within a ring of it, or the first
/// character of its name.
Portrait* factionEmblem(QWidget* parent, const Faction& faction, int size, bool withPortrait) {
    // The faction's stored colour serves as both ground and ring. The chooser passes withPortrait
    // false, which gives an empty path. The fallback text size uses integer division: size 44
    // gives 19, size 32 gives 14.
    const QColor color = QColor::fromRgba(faction.color);
    return new Portrait(parent, withPortrait ? faction.avatarPath : std::string(),
                        PortraitLook{.size = size,
                                     .ground = color,
                                     .frame = color,
                                     .fallbackText = firstCharacter(factionName(faction)),
                                     .fallbackTextSize = size * 9 / 20,
                                     .fallbackColor = Qt::white});
}

/// One tappable row of the menu or a chooser: icon square (optional), title over subtitle, chevron.
class MenuRow : public QFrame {
public:
    // A disabled row is still built, with dimmed colours and 40% opacity, but m_enabled makes it
    // ignore taps.
    MenuRow(QWidget* parent, const QString& name, bool enabled) : QFrame(parent), m_enabled(enabled) {
        setObjectName(name);
        setProperty("menuEnabled", enabled);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAttribute(Qt::WA_StyledBackground);
        // The selector names this frame only, so the labels inside it don't take the background or
        // the hover tint.
        setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(255,255,255,8); border-radius: 8px; }"
                                     "QFrame#%1:hover { background: rgba(212,165,116,30); }")
                          .arg(name));
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(10);
        m_row = h;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        title = label(this, name + "Title",
                      QStringLiteral("font-weight: bold; color: %1;").arg(enabled ? "#F0D9B5" : "#8A7A66"));
        subtitle = label(this, name + "Subtitle",
                         QStringLiteral("font-size: 12px; color: %1;").arg(enabled ? "#BCA58A" : "#6E6254"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        m_texts = texts;
        // Stretch 1 gives the texts all spare width, which pushes the chevron to the right edge.
        h->addLayout(texts, 1);
        h->addWidget(iconLabel(this, QStringLiteral("chevron_right"), palette::mutedText, 20));
        if (!enabled) {
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(0.4);
            setGraphicsEffect(fade);
        }
    }
    /// Puts `w` before the texts.
    void setLeading(QWidget* w) { m_row->insertWidget(0, w); }
    // Runs only for an enabled row, on a release inside it.
    std::function<void()> onTap;
    QLabel* title;
    QLabel* subtitle;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        // A release outside the row is ignored, so dragging off a row cancels the tap. Calling
        // through the local copy keeps the closure alive even if the tap deletes the row.
        if (!m_enabled || !rect().contains(e->pos()) || !onTap) return;
        auto tap = onTap;  // the tap may close the dialog that holds this row
        tap();
    }
    // Accepting the press makes this row the mouse grabber, so the release comes back to it and
    // doesn't travel to the card.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

private:
    bool m_enabled;
    QHBoxLayout* m_row;
    QVBoxLayout* m_texts;
};

/// The icon in a small rounded square tinted with its colour.
QLabel* iconSquare(QWidget* parent, const QString& icon, const QColor& color) {
    // A 34 px square holding a 20 px icon; the background is the icon's colour at alpha 45 of 255.
    auto* l = new QLabel(parent);
    l->setFixedSize(34, 34);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(Icons::pixmap(icon, 20, color));
    l->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,45); border-radius: 8px;")
                         .arg(color.red())
                         .arg(color.green())
                         .arg(color.blue()));
    return l;
}

// ---- Follow-ups of the entries; each runs after the menu has closed. ----

/// A confirmation sub-dialog; its action closes it and then runs `onConfirm`.
void showConfirm(QWidget* context, const QString& name, const QColor& color, std::function<std::string()> action,
                 std::function<std::string()> message, const QString& icon, std::function<std::string()> title,
                 std::function<void()> onConfirm) {
    // Title, message and action come as functions, so each retranslate builds them again in the
    // current language.
    SubDialog d = makeSubDialog(name, 320, icon, color);
    auto* text = label(d.card, name + "Message");
    d.body->addWidget(text);
    auto* act = addCancelAndAction(d, name + "Action", color);
    auto* card = d.card;
    // The card is the connection's context, so the slot goes away with the card. The card closes
    // before onConfirm runs, so a refusal toast appears with no sub-dialog left open.
    QObject::connect(act, &QPushButton::clicked, card, [card, onConfirm] {
        closeWithout(card);
        if (onConfirm) onConfirm();
    });
    auto* titleLabel = d.title;
    card->addRetranslate([=] {
        titleLabel->setText(QString::fromStdString(title()));
        text->setText(QString::fromStdString(message()));
        act->setText(QString::fromStdString(action()));
    });
    // Fills every text once before the card is shown.
    card->retranslate();
    // Not awaited: showConfirm returns at once, and the buttons' slots do all the work.
    async::detach(openSubDialog(context, card));
}

// `atWar` is the menu's snapshot. It picks the peace path, which always asks for confirmation, or
// the war path, which depends on the relation level.
void handleWarStateChange(QPointer<QWidget> context, const Request& r, bool atWar) {
    auto& gs = *r->gameState;
    const int p = r->playerFaction.id;
    const int tId = r->targetFaction.id;
    // Copied so that the message closure holds its own Faction.
    const Faction target = r->targetFaction;
    if (atWar) {
        showConfirm(
            context, QStringLiteral("peaceConfirm"), QColor::fromRgba(0xFF4CAF50),
            [] { return std::string(t().faction.peace.peaceAction); },
            [target] { return fillText(t().faction.peace.peaceMessage, {{"target", factionName(target)}}); },
            QStringLiteral("handshake"), [] { return std::string(t().faction.peace.peaceConfirmationTitle); },
            [r, p, tId, context, target] {
                // Peace is only proposed for a war that still runs.
                if (!r->gameState->isAtWar(p, tId)) {
                    spdlog::warn("[FactionMenu] peace with {} skipped: no longer at war", tId);
                    refusalToast(context, fillText(t().faction.peace.noLongerAtWar, {{"target", factionName(target)}}));
                    return;
                }
                // false asks the caller for peace; this code itself changes no state.
                if (r->onWarStateChange) r->onWarStateChange(false);
            });
        return;
    }
    // Level and value are read at tap time, so the warning text shows the value from before the
    // confirmation, even if the relation moves while the dialog is open.
    const FactionRelationLevel level = gs.getFactionRelationLevel(p, tId);
    const int value = gs.getFactionRelationValue(p, tId);
    const std::string targetName = factionName(target);
    std::function<std::string()> message;
    switch (level) {
        case FactionRelationLevel::unfriendly:
            message = [targetName, value] {
                return fillText(t().faction.war.unfriendlyWarning,
                                {{"target", targetName}, {"value", std::to_string(value)}});
            };
            break;
        case FactionRelationLevel::hostile:
        case FactionRelationLevel::atWar:
            message = [targetName, value, level] {
                return fillText(t().faction.war.hostileWarning, {{"target", targetName},
                                                                 {"label", std::string(label(level))},
                                                                 {"value", std::to_string(value)}});
            };
            break;
        case FactionRelationLevel::neutral:
        case FactionRelationLevel::friendly:
        case FactionRelationLevel::allied: {
            const auto& w = t().faction.war;
            // allied is the only case left for the last branch.
            const auto refusal = level == FactionRelationLevel::neutral    ? w.neutralRefusal
                                 : level == FactionRelationLevel::friendly ? w.friendlyRefusal
                                                                           : w.alliedRefusal;
            // Neutral, friendly and allied are refused here, with no confirmation shown.
            toast(context, fillText(refusal, {{"target", targetName}}), QStringLiteral("pan_tool"), kRefusal);
            return;
        }
    }
    // Captured at tap time, so the check after confirmation uses this day, not a later one.
    const int today = r->currentDay;
    showConfirm(
        context, QStringLiteral("warConfirm"), QColor::fromRgba(0xFFF44336),
        [] { return std::string(t().faction.war.warAction); }, message, QStringLiteral("bolt"),
        [] { return std::string(t().faction.war.warConfirmationTitle); },
        [r, p, tId, today, context, targetName] {
            // The confirmation holds no pause: a war or a peace may have come meanwhile.
            const auto& state = *r->gameState;
            // Two refusals: the alreadyAtWar text when a war has begun meanwhile, or else the
            // cooldown text with the days left as of `today`.
            if (state.isAtWar(p, tId) || !state.canDeclareWar(p, tId, today)) {
                spdlog::warn("[FactionMenu] war on {} skipped: already at war or under the peace cooldown", tId);
                const auto& w = t().faction.war;
                refusalToast(context,
                             state.isAtWar(p, tId)
                                 ? fillText(w.alreadyAtWar, {{"target", targetName}})
                                 : fillText(w.cooldownRefusal,
                                            {{"target", targetName},
                                             {"days", std::to_string(state.getPeaceCooldownDaysLeft(p, tId, today))}}));
                return;
            }
            if (r->onWarStateChange) r->onWarStateChange(true);
        });
}

// One enabled row per candidate, in the given order. Titles and subtitles are set only in the
// retranslate closure below.
void showJointWarChooser(QPointer<QWidget> context, const Request& r, std::vector<Faction> candidates) {
    const QString name = QStringLiteral("jointWarChooser");
    SubDialog d = makeSubDialog(name, 320);
    auto* prompt = label(d.card, name + "Prompt", QStringLiteral("color: #BCA58A;"));
    d.body->addWidget(prompt);
    const Faction target = r->targetFaction;
    std::vector<std::pair<MenuRow*, Faction>> rows;
    for (const auto& enemy : candidates) {
        auto* row = new MenuRow(d.card, name + "Row" + QString::number(enemy.id), true);
        row->setLeading(factionEmblem(row, enemy, 32, false));
        d.body->addWidget(row);
        rows.emplace_back(row, enemy);
        auto* card = d.card;
        // The chooser closes before the check, so a refusal toast leaves no dialog open.
        row->onTap = [card, r, enemy, context] {
            closeWithout(card);
            // Never name a faction that is already at war with the target.
            if (r->gameState->isAtWar(r->targetFaction.id, enemy.id)) {
                spdlog::warn("[FactionMenu] joint war on {} skipped: {} is already at war with it", enemy.id,
                             r->targetFaction.id);
                refusalToast(context, fillText(t().faction.jointWar.targetAlreadyAtWar,
                                               {{"target", factionName(r->targetFaction)},
                                                {"enemy", factionName(enemy)}}));
                return;
            }
            // The callback gets a copy of the Faction captured when the row was built.
            if (r->onRequestJointWar) r->onRequestJointWar(enemy);
        };
    }
    auto* titleLabel = d.title;
    d.card->addRetranslate([=] {
        const auto& tx = t().faction.jointWar;
        const std::string targetName = factionName(target);
        titleLabel->setText(qs(fillText(tx.chooserTitle, {{"target", targetName}})));
        prompt->setText(qs(tx.chooserPrompt));
        // `rows` is copied into this closure. Its raw row pointers stay valid because the rows are
        // children of the card that owns the closure.
        for (const auto& [row, enemy] : rows) {
            row->title->setText(QString::fromStdString(factionName(enemy)));
            // Read from the live game state on every retranslate, not from a snapshot.
            const int value = r->gameState->getFactionRelationValue(target.id, enemy.id);
            row->subtitle->setText(
                qs(fillText(tx.rowRelationLine, {{"target", targetName}, {"value", std::to_string(value)}})));
        }
    });
    d.card->retranslate();
    async::detach(openSubDialog(context, d.card));
}

}  // namespace

// A relation record may hold the player on either side, so both sides are checked. The order of
// the result follows the iteration order of factionRelations.
std::vector<int> playerEnemies(const GameState& state, int playerId) {
    std::vector<int> enemies;
    for (const auto& [key, rel] : state.factionRelations) {
        if (!rel.isAtWar) continue;
        if (rel.factionAId == playerId)
            enemies.push_back(rel.factionBId);
        else if (rel.factionBId == playerId)
            enemies.push_back(rel.factionAId);
    }
    return enemies;
}

// Example: the player is at war with 2 and 5 and the target is 3. If relation(3,2) is −20 and not
// at war, 2 qualifies. If 3 is already at war with 5, 5 is left out. An enemy with no record for
// the target is left out too.
std::vector<int> jointWarCandidates(const GameState& state, int playerId, int targetId) {
    std::vector<int> out;
    for (int enemy : playerEnemies(state, playerId)) {
        if (enemy == targetId) continue;
        const auto rel = state.getFactionRelation(targetId, enemy);
        if (rel && rel->relationValue < 0 && !rel->isAtWar) out.push_back(enemy);
    }
    return out;
}

// Builds a card whose header holds an optional icon, a title that takes the spare width, and a
// close button. The returned body is the card's main column, so widgets added later go below the
// header. The close button's tooltip is set only by retranslate, so callers must call it before
// showing.
SubDialog makeSubDialog(const QString& name, int width, const QString& icon, const QColor& iconColor) {
    SubDialog d;
    d.card = new DialogCard(name, width);
    auto* v = new QVBoxLayout(d.card);
    v->setContentsMargins(18, 14, 14, 14);
    v->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    if (!icon.isEmpty()) header->addWidget(iconLabel(d.card, icon, iconColor, 22));
    d.title = label(d.card, name + "Title", QStringLiteral("font-weight: bold; font-size: 16px; color: #D4A574;"));
    header->addWidget(d.title, 1);
    d.close = new QPushButton(d.card);
    d.close->setObjectName(name + "Close");
    d.close->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 18, palette::mutedText)));
    d.close->setFixedSize(30, 30);
    d.close->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; }"));
    d.close->setCursor(Qt::PointingHandCursor);
    auto* card = d.card;
    QObject::connect(d.close, &QPushButton::clicked, card, [card] { closeWithout(card); });
    header->addWidget(d.close, 0, Qt::AlignTop);
    v->addLayout(header);
    d.body = v;
    auto* closeButton = d.close;
    d.card->addRetranslate([closeButton] { closeButton->setToolTip(qs(t().common.closeButtonTooltip)); });
    return d;
}

// Adds the cancel and confirm row to the body and wires up only the cancel button. The caller
// connects the returned confirm button and sets its text.
QPushButton* addCancelAndAction(SubDialog& dialog, const QString& actionName, const QColor& color) {
    auto* card = dialog.card;
    const ConfirmRow row = addConfirmRow(dialog.body, card, card->objectName() + "Cancel", actionName, color.name());
    QObject::connect(row.cancel, &QPushButton::clicked, card, [card] { closeWithout(card); });
    card->addRetranslate([cancel = row.cancel] { cancel->setText(qs(t().common.cancelButtonOfTheConfirmationSubDialogs)); });
    return row.confirm;
}

// With no navigator nothing else owns the card, so it is deleted here and the answer is none.
async::Task<Navigator::Result> openSubDialog(QWidget* context, QWidget* card) {
    auto* nav = Navigator::of(context);
    if (!nav) {
        delete card;
        co_return std::nullopt;
    }
    // Shown with barrier(true); the navigator's result is passed on as is.
    auto pending = nav->showDialog(card, barrier(true));
    co_return co_await pending;
}

namespace {

/// What the menu shows about the target faction, read once when it opens.
struct FactionMenuFacts {
    // A snapshot: the menu never refreshes while it is open, which is why every follow-up checks
    // the live state again.
    bool own = false;
    bool atWar = false;
    FactionRelationLevel level = FactionRelationLevel::neutral;
    std::optional<DiplomatAssignment> diplomat;
    std::string diplomatName;
    int peaceCooldownDays = 0;
    bool canChangeWarState = false;
    bool hasEnemies = false;
    bool canJointWar = false;
};

FactionMenuFacts readFactionMenuFacts(const FactionMenuRequest& r) {
    const GameState& gs = *r.gameState;
    const int p = r.playerFaction.id;
    const int target = r.targetFaction.id;
    FactionMenuFacts f;
    f.own = target == p;
    f.atWar = gs.isAtWar(p, target);
    f.level = gs.getFactionRelationLevel(p, target);
    // diplomatName stays empty if the assigned officer id is not among the officers.
    f.diplomat = gs.getDiplomatBetween(p, target);
    if (f.diplomat)
        if (auto it = gs.officers.find(f.diplomat->officerId); it != gs.officers.end())
            f.diplomatName = it->second.displayName();
    // When at war, no peace cooldown applies, so it counts as 0.
    f.peaceCooldownDays = f.atWar ? 0 : gs.getPeaceCooldownDaysLeft(p, target, r.currentDay);
    // For the player's own faction the remaining flags stay false; those rows are not built for
    // it.
    if (f.own) return f;
    // Peace is always offered at war; war is offered only when canDeclareWar allows it today.
    f.canChangeWarState = f.atWar || gs.canDeclareWar(p, target, r.currentDay);
    f.hasEnemies = !playerEnemies(gs, p).empty();
    // Joint war needs peace with the target and at least one candidate.
    f.canJointWar = !f.atWar && !jointWarCandidates(gs, p, target).empty();
    return f;
}

/// The labels of the header that follow the language.
struct FactionMenuHeader {
    // Widgets that the card owns; the retranslate closure keeps copies of these pointers.
    QLabel* name = nullptr;
    QLabel* badgeText = nullptr;
    QPushButton* close = nullptr;
};

/// The header's style: a gradient of the badge colour fading downwards, rounded like the card's top.
QString headerStyle(const QColor& c) {
    // Alpha falls from 38 at the top to 0 at the bottom. The selector is fixed to
    // factionMenuHeader, which matches only because show passes the name "factionMenu".
    return QStringLiteral("QFrame#factionMenuHeader { border: none; border-top-left-radius: 12px;"
                          " border-top-right-radius: 12px; background: qlineargradient(x1:0,y1:0,x2:0,y2:1,"
                          " stop:0 rgba(%1,%2,%3,38), stop:1 rgba(%1,%2,%3,0)); }")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

/// The relation badge: the level's icon and name on its colour (red at war).
QFrame* relationBadge(QWidget* parent, const QString& name, FactionRelationLevel level, const QColor& color,
                      QLabel** text) {
    auto* badge = new QFrame(parent);
    badge->setObjectName(name + "Badge");
    badge->setProperty("badgeColor", color.name(QColor::HexArgb));
    // This selector too is fixed to factionMenuBadge, so it depends on the name "factionMenu".
    // Alpha 204 of 255.
    badge->setStyleSheet(QStringLiteral("QFrame#factionMenuBadge { background: rgba(%1,%2,%3,204); border: none;"
                                        " border-radius: 9px; }")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue()));
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(8, 2, 10, 2);
    row->setSpacing(4);
    auto* icon = iconLabel(badge, relationIcon(level), Qt::white, 14);
    // The object name ends with the level's icon name.
    icon->setObjectName(name + "BadgeIcon_" + relationIcon(level));
    row->addWidget(icon);
    *text = label(badge, name + "BadgeText", QStringLiteral("color: white; font-size: 12px;"), false);
    row->addWidget(*text);
    return badge;
}

/// Emblem, name over the relation badge, close button; tinted with the badge colour.
FactionMenuHeader addFactionMenuHeader(DialogCard* card, QVBoxLayout* column, const QString& name,
                                       const Faction& target, const FactionMenuFacts& facts) {
    // War overrides the level's colour with red, but the badge text still shows label(level).
    const QColor badgeColor = facts.atWar ? QColor::fromRgba(0xFFEF5350) : QColor::fromRgba(color(facts.level));
    FactionMenuHeader parts;
    auto* header = new QFrame(card);
    header->setObjectName(name + "Header");
    header->setStyleSheet(headerStyle(badgeColor));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 12, 10, 10);
    row->setSpacing(10);
    row->addWidget(factionEmblem(header, target, 44, true));
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    parts.name = label(header, name + "Name", QStringLiteral("font-weight: bold; font-size: 16px;"), false);
    names->addWidget(parts.name);
    names->addWidget(relationBadge(header, name, facts.level, badgeColor, &parts.badgeText), 0, Qt::AlignLeft);
    row->addLayout(names, 1);
    parts.close = new QPushButton(header);
    parts.close->setObjectName(name + "Close");
    parts.close->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 18, palette::mutedText)));
    parts.close->setFixedSize(30, 30);
    parts.close->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; }"));
    parts.close->setCursor(Qt::PointingHandCursor);
    QObject::connect(parts.close, &QPushButton::clicked, card, [card] { closeWithout(card); });
    row->addWidget(parts.close, 0, Qt::AlignTop);
    column->addWidget(header);
    return parts;
}

/// The menu's rows; those after "locate" exist only for another faction.
struct FactionMenuRows {
    MenuRow* locate = nullptr;
    MenuRow* war = nullptr;
    MenuRow* joint = nullptr;
    MenuRow* diplomat = nullptr;
};

/// The menu's scrolling list and what its rows' taps need.
struct FactionMenuList {
    // Bundles what the row builders need. Each tap closure copies r, card and context.
    QWidget* widget;
    QVBoxLayout* column;
    DialogCard* card;
    Request r;
    QPointer<QWidget> context;

    // Rows appear in the order of the calls: locate, war or peace, joint war, diplomat.
    MenuRow* add(const QString& rowName, bool enabled, const QString& icon, QRgb iconColor) {
        auto* row = new MenuRow(widget, rowName, enabled);
        row->setLeading(iconSquare(row, icon, QColor::fromRgba(iconColor)));
        column->addWidget(row);
        return row;
    }
};

MenuRow* addLocateRow(FactionMenuList& list, const QString& name) {
    // Enabled only when the target's capital field is not empty. A tap closes the menu, then calls
    // onLocateCapital if one is set.
    auto* row = list.add(name + "Locate", !list.r->targetFaction.capital.empty(), QStringLiteral("location_on"),
                         0xFF64B5F6);
    row->onTap = [card = list.card, r = list.r] {
        closeWithout(card);
        if (r->onLocateCapital) r->onLocateCapital();
    };
    return row;
}

/// War when at peace, peace when at war; disabled while a declaration is not allowed yet.
MenuRow* addWarOrPeaceRow(FactionMenuList& list, const QString& name, const FactionMenuFacts& facts) {
    // The snapshot picks the row's name, icon and colour. canChangeWarState is false only at
    // peace, so only the War row can be disabled.
    auto* row = facts.atWar ? list.add(name + "Peace", facts.canChangeWarState, QStringLiteral("handshake"), 0xFF81C784)
                            : list.add(name + "War", facts.canChangeWarState, QStringLiteral("bolt"), 0xFFE57373);
    // The atWar snapshot travels to handleWarStateChange; the confirmation there checks the live
    // state again.
    row->onTap = [card = list.card, r = list.r, ctx = list.context, atWar = facts.atWar] {
        closeWithout(card);
        handleWarStateChange(ctx, r, atWar);
    };
    return row;
}

/// The joint war: tells why when the player has no enemy or no faction would join, else opens the chooser.
MenuRow* addJointWarRow(FactionMenuList& list, const QString& name, const FactionMenuFacts& facts) {
    // Disabled unless canJointWar. Still, the tap works from the current state, and when nothing
    // qualifies it shows a toast and leaves the menu open.
    auto* row = list.add(name + "JointWar", facts.canJointWar, QStringLiteral("group"), 0xFFFFB74D);
    row->onTap = [card = list.card, r = list.r, ctx = list.context] {
        const auto& state = *r->gameState;
        if (playerEnemies(state, r->playerFaction.id).empty()) {
            toast(ctx, std::string(t().faction.jointWar.noEnemyToast), QStringLiteral("info"));
            return;
        }
        std::vector<Faction> candidates;
        for (int id : jointWarCandidates(state, r->playerFaction.id, r->targetFaction.id))
            if (auto it = state.factions.find(id); it != state.factions.end()) candidates.push_back(it->second);
        if (candidates.empty()) {
            toast(ctx, fillText(t().faction.jointWar.noCandidateToast, {{"target", factionName(r->targetFaction)}}),
                  QStringLiteral("info"));
            return;
        }
        // The menu closes only when the chooser will really open.
        closeWithout(card);
        showJointWarChooser(ctx, r, std::move(candidates));
    };
    return row;
}

/// Recalls the diplomat posted with the faction, or sends one when none is.
MenuRow* addDiplomatRow(FactionMenuList& list, const QString& name, const FactionMenuFacts& facts) {
    // Recall when a diplomat is posted, send otherwise; both are disabled at war. The assignment
    // is copied when the row is built.
    if (facts.diplomat) {
        auto* row = list.add(name + "Recall", !facts.atWar, QStringLiteral("person_remove"), 0xFFFFA726);
        row->onTap = [card = list.card, r = list.r, ctx = list.context, assignment = *facts.diplomat] {
            closeWithout(card);
            async::detach(diplomat_dialogs::runRecall(ctx, r, assignment));
        };
        return row;
    }
    auto* row = list.add(name + "Send", !facts.atWar, QStringLiteral("person_add"), 0xFFBA68C8);
    row->onTap = [card = list.card, r = list.r, ctx = list.context] {
        // The officer list is built at tap time. If it is empty, only a toast is shown and the
        // menu stays open.
        auto officers = diplomat_dialogs::availableOfficers(*r->gameState, r->playerFaction.id);
        if (officers.empty()) {
            toast(ctx, std::string(t().faction.diplomat.noOfficerToast), QStringLiteral("info"));
            return;
        }
        closeWithout(card);
        // Takes "diplomat_select" in this step, before the caller lets go of the menu's pause.
        async::detach(diplomat_dialogs::runAssign(ctx, r, std::move(officers)));
    };
    return row;
}

QString locateSubtitle(const Faction& target) {
    const auto& tx = t().faction.menu;
    return target.capital.empty() ? qs(tx.locateSubtitleWithoutCapital)
                                  : qs(fillText(tx.locateSubtitleWithCapital, {{"capital", capitalName(target)}}));
}

/// At war: the way to peace; at peace: open, or the days left of the cooldown after the last peace.
QString warSubtitle(const FactionMenuFacts& facts) {
    const auto& tx = t().faction.menu;
    if (facts.atWar) return qs(tx.atWarSubtitle);
    // 0 days or fewer means no cooldown. Exactly 1 takes the singular text. Example: 3 gives
    // cooldownSubtitle with days "3".
    if (facts.peaceCooldownDays < 1) return qs(tx.openWarSubtitle);
    return qs(fillText(facts.peaceCooldownDays == 1 ? tx.cooldownSubtitleOne : tx.cooldownSubtitle,
                       {{"days", std::to_string(facts.peaceCooldownDays)}}));
}

/// A disabled joint war says why.
QString jointWarSubtitle(const FactionMenuFacts& facts, const Faction& target) {
    // Reasons in order of precedence: at war, then enemies but no candidate, then no enemy at all.
    // Two of them reuse the toast texts.
    const auto& jw = t().faction.jointWar;
    if (facts.canJointWar) return qs(t().faction.menu.jointWarSubtitle);
    if (facts.atWar) return qs(t().faction.menu.jointWarAtWarReason);
    if (facts.hasEnemies) return qs(fillText(jw.noCandidateToast, {{"target", factionName(target)}}));
    return qs(jw.noEnemyToast);
}

// Uses the snapshot facts, so after a change of language the texts describe the state at opening.
// For the player's own faction only `locate` is non-null.
void retranslateFactionMenu(const FactionMenuHeader& header, const FactionMenuRows& rows, const Faction& target,
                            const FactionMenuFacts& facts) {
    const auto& tx = t().faction.menu;
    header.name->setText(QString::fromStdString(factionName(target)));
    header.badgeText->setText(qs(label(facts.level)));
    header.close->setToolTip(qs(t().common.closeButtonTooltip));
    rows.locate->title->setText(qs(tx.locateTitle));
    rows.locate->subtitle->setText(locateSubtitle(target));
    if (rows.war) {
        rows.war->title->setText(qs(facts.atWar ? tx.peaceTitle : tx.warTitle));
        rows.war->subtitle->setText(warSubtitle(facts));
    }
    if (rows.joint) {
        rows.joint->title->setText(qs(tx.jointWarTitle));
        rows.joint->subtitle->setText(jointWarSubtitle(facts, target));
    }
    if (rows.diplomat && facts.diplomat) {
        rows.diplomat->title->setText(qs(tx.recallTitle));
        rows.diplomat->subtitle->setText(
            qs(fillText(tx.recallSubtitle, {{"name", facts.diplomatName}, {"capital", capitalName(target)}})));
    } else if (rows.diplomat) {
        rows.diplomat->title->setText(qs(tx.sendTitle));
        rows.diplomat->subtitle->setText(qs(tx.sendSubtitle));
    }
}

}  // namespace

async::Task<void> show(QWidget* context, FactionMenuRequest request) {
    auto* nav = Navigator::of(context);
    // With no navigator or game state it returns at once, without building anything.
    if (!nav || !request.gameState) co_return;
    // Shared so that every tap closure and follow-up can keep the request after this coroutine
    // ends.
    const Request r = std::make_shared<const FactionMenuRequest>(std::move(request));
    const FactionMenuFacts facts = readFactionMenuFacts(*r);
    const Faction& target = r->targetFaction;

    const QString name = QStringLiteral("factionMenu");
    // Width is 85% of the navigator, clamped to 280–360: width 300 gives 255 and then 280, width
    // 400 gives 340, width 500 gives 425 and then 360.
    auto* card = new DialogCard(name, std::clamp(static_cast<int>(0.85 * nav->width()), 280, 360));
    card->setMaximumHeight(static_cast<int>(0.8 * nav->height()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(8);
    const FactionMenuHeader header = addFactionMenuHeader(card, column, name, target, facts);

    // The rows go in a scroll area below the header with stretch 1. listWidget has no parent until
    // setWidget takes it.
    auto* scroll = new GrowScrollArea(card);
    auto* listWidget = new QWidget;
    auto* listColumn = new QVBoxLayout(listWidget);
    listColumn->setContentsMargins(10, 0, 10, 0);
    listColumn->setSpacing(6);
    scroll->setWidget(listWidget);
    column->addWidget(scroll, 1);

    // A QPointer, so closures that run after the context widget is destroyed see null.
    FactionMenuList list{listWidget, listColumn, card, r, QPointer<QWidget>(context)};
    FactionMenuRows rows;
    rows.locate = addLocateRow(list, name);
    if (!facts.own) {
        rows.war = addWarOrPeaceRow(list, name, facts);
        rows.joint = addJointWarRow(list, name, facts);
        rows.diplomat = addDiplomatRow(list, name, facts);
    }

    // Captures copies of the header, the rows and the facts. After new texts the scroll area is
    // asked to measure again, since row heights may change.
    card->retranslateFn = [header, rows, target, facts, scroll] {
        retranslateFactionMenu(header, rows, target, facts);
        scroll->updateGeometry();
    };
    card->retranslate();
    // show stays suspended until the menu closes; the navigator's result is not used.
    auto pending = nav->showDialog(card, barrier(true));
    co_await pending;
}

}  // namespace th::faction_menu
