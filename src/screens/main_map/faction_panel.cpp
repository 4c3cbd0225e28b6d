// The side panel's faction list: every faction with its standing toward the player.
#include "screens/main_map/faction_panel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <map>

#include "i18n/locale_text.hpp"
#include "i18n/localized_name.hpp"
#include "models/game_state.hpp"
#include "theme/style.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

namespace th::main_map {

using dialog_kit::qs;
using dialog_kit::relationIcon;

FactionPanel::FactionPanel(std::shared_ptr<GameState> gameState, FactionTap onFactionTap, QWidget* parent)
    : SidePanelList(parent), m_gameState(std::move(gameState)), m_onFactionTap(std::move(onFactionTap)) {
    setObjectName(QStringLiteral("factionPanel"));
    // Filled at once, so the panel has its cards on construction.
    reload();
}

void FactionPanel::reload() {
    // City counts are tallied in one pass over the city states. Unowned states are skipped, and a
    // faction with no cities gets 0 from the lookup below.
    std::map<int, int> cityCounts;
    for (const auto& [idx, cs] : m_gameState->cityStates)
        if (cs.factionId) ++cityCounts[*cs.factionId];
    std::vector<QWidget*> cards;
    // One card per faction, in the iteration order of the game's faction container, the player's
    // included.
    for (const auto& [id, faction] : m_gameState->factions) {
        auto count = cityCounts.find(id);
        cards.push_back(buildCard(faction, count == cityCounts.end() ? 0 : count->second));
    }
    m_cards->setCards(cards);
}

QWidget* FactionPanel::buildCard(const Faction& faction, int cityCount) {
    // The player is whichever faction `selectedFactionId` names; its card gets the gold border and
    // the player badge.
    const int playerId = m_gameState->selectedFactionId;
    const bool isPlayer = faction.id == playerId;
    auto* card = new PanelCard(nullptr, QStringLiteral("factionCard"),
                               isPlayer ? withOpacity(palette::gold, 0.5) : C::cardBorder);
    card->setProperty("factionId", faction.id);
    // The faction as the game holds it at the tap, not as the row was drawn.
    card->onTap = [tap = m_onFactionTap, state = m_gameState, faction] {
        // The lambda holds a shared pointer to the game state, so the lookup stays valid for the
        // card's lifetime. If the faction is no longer present, the copy taken when the row was
        // drawn is passed instead.
        auto live = state->factions.find(faction.id);
        if (tap) tap(live != state->factions.end() ? live->second : faction);
    };
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    const std::string name = localizedName(faction.name, faction.nameTrad, faction.nameJa);
    // The emblem tries the faction's own avatar, then the default one, with the name's first
    // character as the last fallback.
    row->addWidget(new RoundEmblem(card, {faction.avatarPath, std::string(Faction::defaultAvatarPath)},
                                   firstCharacter(name)),
                   0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    row->addLayout(column, 1);

    auto* title = new QHBoxLayout;
    title->setSpacing(0);
    auto* nameLabel = new dialog_kit::FitLabel(card, QStringLiteral("factionName"));
    nameLabel->setText(qs(name));
    nameLabel->setStyleSheet(QStringLiteral("QLabel { color: #F0D9B5; font-size: 15px; font-weight: bold; }"));
    title->addWidget(nameLabel, 0);
    title->addSpacing(8);
    if (isPlayer) {
        title->addWidget(badge(card, QStringLiteral("playerBadge"), qs(byLocale("我方", "我方", "自軍", "Player")),
                               palette::gold, withOpacity(palette::gold, 0.3), 11, 4, withOpacity(palette::gold, 0.5)));
    } else {
        // Only non-player factions show a relation level toward the player, with an icon, a label
        // and a level colour.
        const auto level = m_gameState->getFactionRelationLevel(playerId, faction.id);
        const QColor levelColor = QColor::fromRgba(color(level));
        auto* relation = iconText(card, QStringLiteral("relation"), relationIcon(level), qs(label(level)), levelColor,
                                  12, 16, 500);
        relation->layout()->setSpacing(4);
        relation->setProperty("icon", relationIcon(level));
        title->addWidget(relation);
        // A diplomat mark appears only when a diplomat links the two factions and the officer
        // still has a record.
        if (auto diplomat = m_gameState->getDiplomatBetween(playerId, faction.id)) {
            auto officer = m_gameState->officers.find(diplomat->officerId);
            if (officer != m_gameState->officers.end()) {
                title->addSpacing(6);
                title->addWidget(iconText(card, QStringLiteral("diplomatMark"), "badge", qs(officer->second.displayName()),
                                          QColor::fromRgba(0xFFAB47BC), 11, 12, 500));
            }
        }
    }
    title->addStretch(1);
    column->addLayout(title);

    // The capital label is always present; it stays empty after its colon when the faction has no
    // capital.
    QString line = qs(byLocale("武将: ", "武將: ", "武将: ", "Officers: ")) +
                   QString::number(m_gameState->getOfficerIdsForFaction(faction.id).size()) +
                   qs(byLocale(" | 城池: ", " | 據點: ", " | 拠点: ", " | Cities: ")) + QString::number(cityCount) +
                   qs(byLocale(" | 首都: ", " | 首都: ", " | 首都: ", " | Capital: "));
    if (!faction.capital.empty()) line += qs(localizedName(faction.capital, faction.capitalTrad, faction.capitalJa));
    auto* info = new dialog_kit::FitLabel(card, QStringLiteral("factionInfo"));
    info->setText(line);
    info->setStyleSheet(QStringLiteral("QLabel { color: #BCA58A; font-size: 12px; }"));
    column->addWidget(info);
    return card;
}

}  // namespace th::main_map
