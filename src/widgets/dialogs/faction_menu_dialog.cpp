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

const QColor kRefusal = QColor::fromRgba(0xDDF57C00);
const QColor kFactionMenuWarning = QColor::fromRgba(0xDDFF9800);

std::string factionName(const Faction& f) { return localizedName(f.name, f.nameTrad, f.nameJa); }
std::string capitalName(const Faction& f) { return localizedName(f.capital, f.capitalTrad, f.capitalJa); }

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

/// A faction's round emblem: its colour, its portrait cut to a circle, or the first character of its name.
class FactionEmblem : public QWidget {
public:
    FactionEmblem(QWidget* parent, const Faction& faction, int size, bool withPortrait)
        : QWidget(parent), m_color(QColor::fromRgba(faction.color)), m_name(factionName(faction)) {
        setFixedSize(size, size);
        if (withPortrait && !faction.avatarPath.empty()) m_picture = entry::assetPixmap(faction.avatarPath);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()));
        if (!m_picture.isNull()) {
            entry::paintCircularPicture(p, QRectF(rect()).adjusted(2, 2, -2, -2), m_picture);
            return;
        }
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(height() * 9 / 20);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, firstCharacter(m_name));
    }

private:
    QColor m_color;
    std::string m_name;
    QPixmap m_picture;
};

/// One tappable row of the menu or a chooser: icon square (optional), title over subtitle, chevron.
class MenuRow : public QFrame {
public:
    MenuRow(QWidget* parent, const QString& name, bool enabled) : QFrame(parent), m_enabled(enabled) {
        setObjectName(name);
        setProperty("menuEnabled", enabled);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAttribute(Qt::WA_StyledBackground);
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
    std::function<void()> onTap;
    QLabel* title;
    QLabel* subtitle;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (!m_enabled || !rect().contains(e->pos()) || !onTap) return;
        auto tap = onTap;  // the tap may close the dialog that holds this row
        tap();
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

private:
    bool m_enabled;
    QHBoxLayout* m_row;
    QVBoxLayout* m_texts;
};

/// The icon in a small rounded square tinted with its colour.
QLabel* iconSquare(QWidget* parent, const QString& icon, const QColor& color) {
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
    SubDialog d = makeSubDialog(name, 320, icon, color);
    auto* text = label(d.card, name + "Message");
    d.body->addWidget(text);
    auto* act = actionButton(d.card, name + "Action", color);
    addCancelAndAction(d, act);
    auto* card = d.card;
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
    card->retranslate();
    async::detach(openSubDialog(context, card));
}

void handleWarStateChange(QPointer<QWidget> context, const Request& r, bool atWar) {
    auto& gs = *r->gameState;
    const int p = r->playerFaction.id;
    const int tId = r->targetFaction.id;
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
                if (r->onWarStateChange) r->onWarStateChange(false);
            });
        return;
    }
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
            const auto refusal = level == FactionRelationLevel::neutral    ? w.neutralRefusal
                                 : level == FactionRelationLevel::friendly ? w.friendlyRefusal
                                                                           : w.alliedRefusal;
            toast(context, fillText(refusal, {{"target", targetName}}), QStringLiteral("pan_tool"), kRefusal);
            return;
        }
    }
    const int today = r->currentDay;
    showConfirm(
        context, QStringLiteral("warConfirm"), QColor::fromRgba(0xFFF44336),
        [] { return std::string(t().faction.war.warAction); }, message, QStringLiteral("bolt"),
        [] { return std::string(t().faction.war.warConfirmationTitle); },
        [r, p, tId, today, context, targetName] {
            // The confirmation holds no pause: a war or a peace may have come meanwhile.
            const auto& state = *r->gameState;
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

void showJointWarChooser(QPointer<QWidget> context, const Request& r, std::vector<Faction> candidates) {
    const QString name = QStringLiteral("jointWarChooser");
    SubDialog d = makeSubDialog(name, 320);
    auto* prompt = label(d.card, name + "Prompt", QStringLiteral("color: #BCA58A;"));
    d.body->addWidget(prompt);
    const Faction target = r->targetFaction;
    std::vector<std::pair<MenuRow*, Faction>> rows;
    for (const auto& enemy : candidates) {
        auto* row = new MenuRow(d.card, name + "Row" + QString::number(enemy.id), true);
        row->setLeading(new FactionEmblem(row, enemy, 32, false));
        d.body->addWidget(row);
        rows.emplace_back(row, enemy);
        auto* card = d.card;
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
            if (r->onRequestJointWar) r->onRequestJointWar(enemy);
        };
    }
    auto* titleLabel = d.title;
    d.card->addRetranslate([=] {
        const auto& tx = t().faction.jointWar;
        const std::string targetName = factionName(target);
        titleLabel->setText(qs(fillText(tx.chooserTitle, {{"target", targetName}})));
        prompt->setText(qs(tx.chooserPrompt));
        for (const auto& [row, enemy] : rows) {
            row->title->setText(QString::fromStdString(factionName(enemy)));
            const int value = r->gameState->getFactionRelationValue(target.id, enemy.id);
            row->subtitle->setText(
                qs(fillText(tx.rowRelationLine, {{"target", targetName}, {"value", std::to_string(value)}})));
        }
    });
    d.card->retranslate();
    async::detach(openSubDialog(context, d.card));
}

}  // namespace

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

std::vector<int> jointWarCandidates(const GameState& state, int playerId, int targetId) {
    std::vector<int> out;
    for (int enemy : playerEnemies(state, playerId)) {
        if (enemy == targetId) continue;
        const auto rel = state.getFactionRelation(targetId, enemy);
        if (rel && rel->relationValue < 0 && !rel->isAtWar) out.push_back(enemy);
    }
    return out;
}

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

QPushButton* actionButton(QWidget* parent, const QString& name, const QColor& color) {
    return filledButton(parent, name, color.name());
}

void addCancelAndAction(SubDialog& dialog, QPushButton* action) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = textButton(dialog.card, dialog.card->objectName() + "Cancel");
    auto* card = dialog.card;
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeWithout(card); });
    row->addWidget(cancel);
    row->addWidget(action);
    dialog.body->addLayout(row);
    card->addRetranslate([cancel] { cancel->setText(qs(t().common.cancelButtonOfTheConfirmationSubDialogs)); });
}

async::Task<Navigator::Result> openSubDialog(QWidget* context, QWidget* card) {
    auto* nav = Navigator::of(context);
    if (!nav) {
        delete card;
        co_return std::nullopt;
    }
    auto pending = nav->showDialog(card, barrier(true));
    co_return co_await pending;
}

async::Task<void> show(QWidget* context, FactionMenuRequest request) {
    auto* nav = Navigator::of(context);
    if (!nav || !request.gameState) co_return;
    const Request r = std::make_shared<const FactionMenuRequest>(std::move(request));
    const GameState& gs = *r->gameState;
    const Faction& target = r->targetFaction;
    const int p = r->playerFaction.id;
    const int tId = target.id;
    const bool own = tId == p;
    const bool atWar = gs.isAtWar(p, tId);
    const FactionRelationLevel level = gs.getFactionRelationLevel(p, tId);
    const std::optional<DiplomatAssignment> diplomat = gs.getDiplomatBetween(p, tId);
    std::string diplomatName;
    if (diplomat) {
        if (auto it = gs.officers.find(diplomat->officerId); it != gs.officers.end()) diplomatName = it->second.displayName();
    }
    const int cooldown = atWar ? 0 : gs.getPeaceCooldownDaysLeft(p, tId, r->currentDay);

    const QString name = QStringLiteral("factionMenu");
    const int width = std::clamp(static_cast<int>(0.85 * nav->width()), 280, 360);
    auto* card = new DialogCard(name, width);
    card->setMaximumHeight(static_cast<int>(0.8 * nav->height()));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 10);
    v->setSpacing(8);

    // Header: emblem, name over the relation badge, close button; tinted with the badge colour.
    const QColor badgeColor = atWar ? QColor::fromRgba(0xFFEF5350) : QColor::fromRgba(color(level));
    auto* header = new QFrame(card);
    header->setObjectName(name + "Header");
    header->setStyleSheet(
        QStringLiteral("QFrame#factionMenuHeader { border: none; border-top-left-radius: 12px;"
                       " border-top-right-radius: 12px; background: qlineargradient(x1:0,y1:0,x2:0,y2:1,"
                       " stop:0 rgba(%1,%2,%3,38), stop:1 rgba(%1,%2,%3,0)); }")
            .arg(badgeColor.red())
            .arg(badgeColor.green())
            .arg(badgeColor.blue()));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(14, 12, 10, 10);
    hh->setSpacing(10);
    hh->addWidget(new FactionEmblem(header, target, 44, true));
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* targetLabel = label(header, name + "Name", QStringLiteral("font-weight: bold; font-size: 16px;"), false);
    names->addWidget(targetLabel);
    auto* badge = new QFrame(header);
    badge->setObjectName(name + "Badge");
    badge->setProperty("badgeColor", badgeColor.name(QColor::HexArgb));
    badge->setStyleSheet(QStringLiteral("QFrame#factionMenuBadge { background: rgba(%1,%2,%3,204); border: none;"
                                        " border-radius: 9px; }")
                             .arg(badgeColor.red())
                             .arg(badgeColor.green())
                             .arg(badgeColor.blue()));
    auto* bh = new QHBoxLayout(badge);
    bh->setContentsMargins(8, 2, 10, 2);
    bh->setSpacing(4);
    auto* badgeIconLabel = iconLabel(badge, relationIcon(level), Qt::white, 14);
    badgeIconLabel->setObjectName(name + "BadgeIcon_" + relationIcon(level));
    bh->addWidget(badgeIconLabel);
    auto* badgeText = label(badge, name + "BadgeText", QStringLiteral("color: white; font-size: 12px;"), false);
    bh->addWidget(badgeText);
    names->addWidget(badge, 0, Qt::AlignLeft);
    hh->addLayout(names, 1);
    auto* close = new QPushButton(header);
    close->setObjectName(name + "Close");
    close->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 18, palette::mutedText)));
    close->setFixedSize(30, 30);
    close->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; }"));
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QPushButton::clicked, card, [card] { closeWithout(card); });
    hh->addWidget(close, 0, Qt::AlignTop);
    v->addWidget(header);

    auto* scroll = new GrowScrollArea(card);
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(10, 0, 10, 0);
    lv->setSpacing(6);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    QPointer<QWidget> ctx(context);
    auto addRow = [&](const QString& rowName, bool enabled, const QString& icon, QRgb iconColor) {
        auto* row = new MenuRow(list, rowName, enabled);
        row->setLeading(iconSquare(row, icon, QColor::fromRgba(iconColor)));
        lv->addWidget(row);
        return row;
    };

    // Locate.
    auto* locate = addRow(name + "Locate", !target.capital.empty(), QStringLiteral("location_on"), 0xFF64B5F6);
    locate->onTap = [card, r] {
        closeWithout(card);
        if (r->onLocateCapital) r->onLocateCapital();
    };
    MenuRow* war = nullptr;
    MenuRow* joint = nullptr;
    MenuRow* diplomatRow = nullptr;
    bool hasEnemies = false;
    bool canJoint = false;
    if (!own) {
        const bool canChange = atWar || gs.canDeclareWar(p, tId, r->currentDay);
        war = atWar ? addRow(name + "Peace", canChange, QStringLiteral("handshake"), 0xFF81C784)
                    : addRow(name + "War", canChange, QStringLiteral("bolt"), 0xFFE57373);
        war->onTap = [card, r, ctx, atWar] {
            closeWithout(card);
            handleWarStateChange(ctx, r, atWar);
        };
        hasEnemies = !playerEnemies(gs, p).empty();
        canJoint = !atWar && !jointWarCandidates(gs, p, tId).empty();
        joint = addRow(name + "JointWar", canJoint, QStringLiteral("group"), 0xFFFFB74D);
        joint->onTap = [card, r, ctx] {
            const auto& state = *r->gameState;
            if (playerEnemies(state, r->playerFaction.id).empty()) {
                toast(ctx, std::string(t().faction.jointWar.noEnemyToast), QStringLiteral("info"));
                return;
            }
            std::vector<Faction> candidates;
            for (int id : jointWarCandidates(state, r->playerFaction.id, r->targetFaction.id))
                if (auto it = state.factions.find(id); it != state.factions.end()) candidates.push_back(it->second);
            if (candidates.empty()) {
                toast(ctx,
                      fillText(t().faction.jointWar.noCandidateToast, {{"target", factionName(r->targetFaction)}}),
                      QStringLiteral("info"));
                return;
            }
            closeWithout(card);
            showJointWarChooser(ctx, r, std::move(candidates));
        };
        if (diplomat) {
            diplomatRow = addRow(name + "Recall", !atWar, QStringLiteral("person_remove"), 0xFFFFA726);
            const DiplomatAssignment assignment = *diplomat;
            diplomatRow->onTap = [card, r, ctx, assignment] {
                closeWithout(card);
                async::detach(diplomat_dialogs::runRecall(ctx, r, assignment));
            };
        } else {
            diplomatRow = addRow(name + "Send", !atWar, QStringLiteral("person_add"), 0xFFBA68C8);
            diplomatRow->onTap = [card, r, ctx] {
                auto officers = diplomat_dialogs::availableOfficers(*r->gameState, r->playerFaction.id);
                if (officers.empty()) {
                    toast(ctx, std::string(t().faction.diplomat.noOfficerToast), QStringLiteral("info"));
                    return;
                }
                closeWithout(card);
                // Takes "diplomat_select" in this step, before the caller lets go of the menu's pause.
                async::detach(diplomat_dialogs::runAssign(ctx, r, std::move(officers)));
            };
        }
    }

    card->retranslateFn = [=] {
        const auto& tx = t().faction.menu;
        targetLabel->setText(QString::fromStdString(factionName(target)));
        badgeText->setText(qs(label(level)));
        close->setToolTip(qs(t().common.closeButtonTooltip));
        locate->title->setText(qs(tx.locateTitle));
        locate->subtitle->setText(target.capital.empty()
                                      ? qs(tx.locateSubtitleWithoutCapital)
                                      : qs(fillText(tx.locateSubtitleWithCapital, {{"capital", capitalName(target)}})));
        if (war) {
            war->title->setText(qs(atWar ? tx.peaceTitle : tx.warTitle));
            war->subtitle->setText(atWar ? qs(tx.atWarSubtitle)
                                   : cooldown < 1
                                       ? qs(tx.openWarSubtitle)
                                       : qs(fillText(cooldown == 1 ? tx.cooldownSubtitleOne : tx.cooldownSubtitle, {{"days", std::to_string(cooldown)}})));
        }
        if (joint) {
            joint->title->setText(qs(tx.jointWarTitle));
            // A disabled entry says why.
            const auto& jw = t().faction.jointWar;
            joint->subtitle->setText(canJoint     ? qs(tx.jointWarSubtitle)
                                     : atWar      ? qs(tx.jointWarAtWarReason)
                                     : hasEnemies ? qs(fillText(jw.noCandidateToast, {{"target", factionName(target)}}))
                                                  : qs(jw.noEnemyToast));
        }
        if (diplomatRow && diplomat) {
            diplomatRow->title->setText(qs(tx.recallTitle));
            diplomatRow->subtitle->setText(
                qs(fillText(tx.recallSubtitle, {{"name", diplomatName}, {"capital", capitalName(target)}})));
        } else if (diplomatRow) {
            diplomatRow->title->setText(qs(tx.sendTitle));
            diplomatRow->subtitle->setText(qs(tx.sendSubtitle));
        }
        scroll->updateGeometry();
    };
    card->retranslate();
    auto pending = nav->showDialog(card, barrier(true));
    co_await pending;
}

}  // namespace th::faction_menu
