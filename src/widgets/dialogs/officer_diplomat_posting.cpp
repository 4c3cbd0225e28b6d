// Posting a standby officer as the player's diplomat to another faction: the faction chooser and the
// confirmation that posts him.
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "i18n/locale_settings.hpp"
#include "models/faction_relation_level.hpp"
#include "models/game_state.hpp"
#include "widgets/entry_widgets.hpp"
#include "services/game_time_service.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"
#include "widgets/dialogs/officer_menu_parts.hpp"

namespace th::officer_menu {

using namespace dialog_kit;

namespace {

/// The faction's picture in a rounded square framed in its colour; the first character of its name
/// when the picture is missing.
class FactionEmblem : public QWidget {
public:
    // An empty avatar path skips loading. The object name records whether the letter fallback is
    // in use, which is also the case when loading gave a null pixmap.
    FactionEmblem(QWidget* parent, const Faction& faction) : QWidget(parent), m_faction(faction) {
        setFixedSize(36, 36);
        m_picture = faction.avatarPath.empty() ? QPixmap() : entry::assetPixmap(faction.avatarPath);
        setObjectName(m_picture.isNull() ? "factionEmblemLetter" : "factionEmblemPicture");
    }
    /// The character drawn in place of a missing picture.
    QString letter() const { return qs(m_faction.displayName()).left(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = QColor::fromRgba(m_faction.color);
        // Inset by 1 px so the 1.5 px frame stroke drawn last stays inside the widget. The drawing
        // rect is 34 × 34.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(r, 7, 7);
        p.fillPath(path, withOpacity(color, 0.18));
        if (!m_picture.isNull()) {
            p.save();
            p.setClipPath(path);
            const QSizeF src = m_picture.size();
            // Scales the picture to cover the square and centres it, then clips it to the rounded
            // path. For example, a 68 × 34 picture gets scale max(0.5, 1) = 1 and keeps its size,
            // so it loses 17 px on each side.
            const double scale = std::max(r.width() / src.width(), r.height() / src.height());
            const QSizeF drawn = src * scale;
            p.drawPixmap(QRectF(r.center().x() - drawn.width() / 2, r.center().y() - drawn.height() / 2,
                                drawn.width(), drawn.height()),
                         m_picture, QRectF(QPointF(0, 0), src));
            p.restore();
        } else {
            QFont f = font();
            f.setBold(true);
            f.setPixelSize(17);
            p.setFont(f);
            p.setPen(color);
            p.drawText(r, Qt::AlignCenter, letter());
        }
        // The frame is drawn after the picture or letter, so it stays on top of both.
        p.setPen(QPen(color, 1.5));
        p.drawPath(path);
    }

private:
    Faction m_faction;
    QPixmap m_picture;
};

// The same colour fills the chip at alpha 45 and draws its border at alpha 160. The `%1`–`%3`
// placeholders are used twice each.
QString chipStyle(const QColor& color) {
    return QStringLiteral("background: rgba(%1,%2,%3,45); border: 1px solid rgba(%1,%2,%3,160); border-radius: 8px;")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue());
}

/// Posts the officer on confirmation. Game time runs while the confirmation is open: the live state
/// decides, and a faction that has received one of the player's diplomats meanwhile is refused.
void postDiplomat(const MenuArgs& args, const Faction& target) {
    // Without a game state, nothing is posted and no toast is shown.
    if (!args.gameState) return;
    GameState& state = *args.gameState;
    const int player = state.selectedFactionId;
    const auto refused = [&] {
        toast(args.context, std::string(t().officer.msg.postingRefused), QStringLiteral("error"),
              QColor::fromRgba(0xDDFF9800));
    };
    // Checked again here because game time kept running while the confirmation was open. A refusal
    // from `assignDiplomat` gets the same error toast.
    if (state.hasDiplomatTo(player, target.id)) {
        refused();
        return;
    }
    // The posting day is 0 when there is no time service.
    const int day = args.timeService ? args.timeService->getCurrentDay() : 0;
    if (!state.assignDiplomat(player, target.id, args.officer.id, day)) {
        refused();
        return;
    }
    // The caller's views refresh before the success toast appears.
    if (args.callbacks.onRefresh) args.callbacks.onRefresh();
    toast(args.context,
          args.officer.displayName() + " " + fillText(t().officer.msg.posted, {{"faction", target.displayName()}}),
          QStringLiteral("check_circle"));
}

// Takes `args` and `target` by value because the confirm button's lambda keeps them after this
// function returns. Without a navigator, nothing is shown.
void confirmAssignDiplomatFromOfficer(MenuArgs args, Faction target) {
    auto* nav = Navigator::of(args.context);
    if (!nav) return;
    const QColor purple = QColor::fromRgba(0xFFBA68C8);
    auto* card = new DialogCard(QStringLiteral("diplomatConfirm"), clampedWidth(args.context, 0.8, 270, 340));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(22, 20, 22, 14);
    v->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(iconLabel(card, QStringLiteral("person_add"), purple, 24));
    auto* title = label(card, QStringLiteral("diplomatConfirmTitle"), QStringLiteral("font-weight: bold; font-size: 17px;"));
    header->addWidget(title, 1);
    v->addLayout(header);
    auto* question = label(card, QStringLiteral("diplomatConfirmQuestion"));
    v->addWidget(question);
    auto* box = new QFrame(card);
    box->setObjectName(QStringLiteral("diplomatConfirmInfo"));
    box->setStyleSheet(QStringLiteral("QFrame#diplomatConfirmInfo { background: rgba(0,0,0,60); border: 1px solid "
                                      "rgba(186,104,200,110); border-radius: 8px; }"));
    auto* bv = new QVBoxLayout(box);
    bv->setContentsMargins(12, 10, 12, 10);
    bv->setSpacing(4);
    auto* residence = label(box, QStringLiteral("diplomatConfirmResidence"), QStringLiteral("color: #D9C4A0;"));
    auto* status = label(box, QStringLiteral("diplomatConfirmStatus"), QStringLiteral("color: #D9C4A0;"));
    auto* recall = label(box, QStringLiteral("diplomatConfirmRecall"), QStringLiteral("color: #D9C4A0;"));
    bv->addWidget(residence);
    bv->addWidget(status);
    bv->addWidget(recall);
    v->addWidget(box);
    const auto [cancel, confirm] = addConfirmRow(v, card, QStringLiteral("diplomatConfirmCancel"),
                                                 QStringLiteral("diplomatConfirmConfirm"), QStringLiteral("#7B1FA2"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeWithout(card); });
    QObject::connect(confirm, &QPushButton::clicked, card, [card, args, target] {
        // The card closes first, then the posting reads the live game state.
        closeWithout(card);
        postDiplomat(args, target);
    });
    const Officer officer = args.officer;
    // Fills every text from the current locale, including the officer and the faction's capital.
    // It runs once right after it is set, and the card calls it again on later language changes.
    card->retranslateFn = [=] {
        const auto& d = t().officer.diplomacy;
        title->setText(qs(d.confirmationTitleAndConfirmButton));
        question->setText(qs(fillText(d.question, {{"officer", officer.displayName()}, {"faction", target.displayName()}})));
        residence->setText(qs(fillText(d.residenceLine, {{"capital", target.displayCapital()}})));
        status->setText(qs(fillText(d.statusLine, {{"officer", officer.displayName()}})));
        recall->setText(qs(d.recallLine));
        cancel->setText(qs(d.cancel));
        confirm->setText(qs(d.confirmationTitleAndConfirmButton));
    };
    card->retranslate();
    async::detach(nav->showDialog(card, barrier(true)));
}

// The relation value, level and war state are read once when the row is built. The retranslate
// lambda reuses them, so a language change redraws the texts with the same numbers.
QFrame* candidateRow(QWidget* parent, const GameState& state, int player, const Faction& faction,
                     std::function<void()> onTap) {
    auto* row = new TapFrame;
    row->setParent(parent);
    // The faction id in the object name keeps each row's style-sheet selector, and so its hover
    // rule, to that row alone.
    row->setObjectName(QStringLiteral("diplomatCandidate_%1").arg(faction.id));
    row->setCursor(Qt::PointingHandCursor);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(20,12,8,150); border: 1px solid "
                                      "rgba(212,165,116,70); border-radius: 10px; }"
                                      "QFrame#%1:hover { background: rgba(212,165,116,30); }")
                           .arg(row->objectName()));
    row->onTap = std::move(onTap);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(10);
    h->addWidget(new FactionEmblem(row, faction));
    auto* words = new QVBoxLayout;
    words->setSpacing(3);
    auto* name = label(row, QStringLiteral("diplomatCandidateName"), QStringLiteral("font-weight: bold;"), false);
    words->addWidget(name);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* capital = label(row, QStringLiteral("diplomatCandidateCapital"), QStringLiteral("color: #BCA58A; font-size: 12px;"),
                          false);
    line->addWidget(capital);
    const int value = state.getFactionRelationValue(player, faction.id);
    const FactionRelationLevel level = state.getFactionRelationLevel(player, faction.id);
    const QColor levelColor = QColor::fromRgba(color(level));
    auto* chip = new QFrame(row);
    chip->setObjectName(QStringLiteral("diplomatCandidateRelationChip"));
    chip->setStyleSheet(QStringLiteral("QFrame#diplomatCandidateRelationChip { %1 }").arg(chipStyle(levelColor)));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(5, 1, 7, 1);
    chipRow->setSpacing(3);
    chipRow->addWidget(iconLabel(chip, relationIcon(level), levelColor, 12));
    auto* relation = label(chip, QStringLiteral("diplomatCandidateRelation"),
                           QStringLiteral("font-size: 11px; color: %1;").arg(levelColor.name()), false);
    chipRow->addWidget(relation);
    line->addWidget(chip);
    // The war chip exists only while the two factions are at war. Otherwise it stays null, and the
    // retranslate lambda skips it.
    QLabel* war = nullptr;
    if (state.isAtWar(player, faction.id)) {
        war = label(row, QStringLiteral("diplomatCandidateAtWar"),
                    QStringLiteral("background: #D32F2F; color: white; border-radius: 7px; padding: 1px 6px;"
                                   " font-size: 11px;"),
                    false);
        line->addWidget(war);
    }
    line->addStretch();
    words->addLayout(line);
    h->addLayout(words, 1);
    auto retranslate = [=] {
        name->setText(qs(faction.displayName()));
        capital->setText(qs(std::string(t().officer.diplomacy.capitalLabel) + " " + faction.displayCapital()));
        relation->setText(qs(std::string(label(level)) + " " + std::to_string(value)));
        if (war) war->setText(qs(t().officer.atWarChip));
    };
    retranslate();
    // The listener is removed when the row is destroyed, so a later language change never reaches
    // its deleted labels.
    const int listener = LocaleSettings::addListener([retranslate](AppLocale) { retranslate(); });
    QObject::connect(row, &QObject::destroyed, [listener] { LocaleSettings::removeListener(listener); });
    return row;
}

// Expects a non-null game state, which `onOfficerDiplomacy` checks before calling. The card's
// height is capped at 80% of the navigator's.
void showSelectFactionDialog(std::vector<Faction> candidates, MenuArgs args) {
    auto* nav = Navigator::of(args.context);
    if (!nav) return;
    const GameState& state = *args.gameState;
    const int player = state.selectedFactionId;
    auto* card = new DialogCard(QStringLiteral("diplomatChooser"), clampedWidth(args.context, 0.85, 290, 380));
    card->setMaximumHeight(static_cast<int>(0.8 * nav->height()));
    // The close button and row taps may fire after the card is gone, so they reach it only through
    // this guard.
    QPointer<QWidget> guard(card);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 16);
    v->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(buildPortrait(card, args.officer.avatarPath, 36, palette::gold));
    auto* title = label(card, QStringLiteral("diplomatChooserTitle"), QStringLiteral("font-weight: bold; font-size: 16px;"));
    header->addWidget(title, 1);
    auto* closeButton = new QPushButton(card);
    closeButton->setObjectName(QStringLiteral("diplomatChooserClose"));
    closeButton->setIcon(QIcon(Icons::pixmap(QStringLiteral("close"), 20, palette::mutedText)));
    closeButton->setFixedSize(32, 32);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; }"));
    QObject::connect(closeButton, &QPushButton::clicked, card, [guard] {
        if (guard) closeWithout(guard);
    });
    header->addWidget(closeButton);
    v->addLayout(header);
    auto* prompt = label(card, QStringLiteral("diplomatChooserPrompt"), QStringLiteral("color: #BCA58A;"));
    v->addWidget(prompt);
    auto* scroll = bodyScroll(card, QStringLiteral("diplomatChooserList"));
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(8);
    for (const Faction& f : candidates) {
        // A tap closes the chooser, then opens the confirmation with its own copy of that faction.
        lv->addWidget(candidateRow(list, state, player, f, [guard, args, f] {
            if (guard) closeWithout(guard);
            confirmAssignDiplomatFromOfficer(args, f);
        }));
    }
    scroll->setWidget(list);
    v->addWidget(scroll, 1);
    const Officer officer = args.officer;
    card->retranslateFn = [=] {
        title->setText(qs(officer.displayName() + " " + std::string(t().officer.menu.diplomaticPostTitle)));
        closeButton->setToolTip(qs(t().officer.diplomacy.cancel));
        prompt->setText(qs(t().officer.diplomacy.chooserPrompt));
        list->adjustSize();
        // The list shows without scrolling up to 80% of the navigator height less 120 px. For
        // example, a 600 px navigator gives 480 − 120 = 360 px.
        scroll->setMinimumHeight(std::min(list->sizeHint().height(), static_cast<int>(0.8 * nav->height()) - 120));
    };
    card->retranslate();
    async::detach(nav->showDialog(card, barrier(true)));
}

}  // namespace

// Keeps every faction except the player's that holds at least one city and has no diplomat from
// the player yet. The list is sorted from the lowest relation value up, and the stable sort keeps
// the order of `state.factions` among equal values.
std::vector<Faction> diplomatCandidates(const GameState& state) {
    const int player = state.selectedFactionId;
    std::vector<Faction> out;
    for (const auto& [id, faction] : state.factions) {
        if (id == player) continue;
        const bool holdsCity = std::any_of(state.cityStates.begin(), state.cityStates.end(),
                                           [id = id](const auto& entry) { return entry.second.factionId == id; });
        if (!holdsCity || state.hasDiplomatTo(player, id)) continue;
        out.push_back(faction);
    }
    std::stable_sort(out.begin(), out.end(), [&](const Faction& a, const Faction& b) {
        return state.getFactionRelationValue(player, a.id) < state.getFactionRelationValue(player, b.id);
    });
    return out;
}

// Without a game state, nothing happens. With no candidate faction, only an info toast appears,
// and no chooser opens.
void onOfficerDiplomacy(MenuArgs args) {
    if (!args.gameState) return;
    auto candidates = diplomatCandidates(*args.gameState);
    if (candidates.empty()) {
        toast(args.context, std::string(t().officer.msg.noCandidate), QStringLiteral("info"));
        return;
    }
    showSelectFactionDialog(std::move(candidates), std::move(args));
}

}  // namespace th::officer_menu
