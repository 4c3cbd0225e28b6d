#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "models/faction.hpp"
#include "models/faction_relation_level.hpp"
#include "screens/main_map/side_panel.hpp"

namespace th {

class GameState;

namespace main_map {

class CardList;

/// Every faction in stored order with its relation to the player, the player's diplomat there, and
/// its officer count, city count and capital; a tap on a card calls `onFactionTap`.
class FactionPanel : public SidePanelList {
public:
    using FactionTap = std::function<void(const Faction&)>;
    FactionPanel(std::shared_ptr<GameState> gameState, FactionTap onFactionTap, QWidget* parent = nullptr);

    void reload() override;

private:
    QWidget* buildCard(const Faction& faction, int cityCount);

    std::shared_ptr<GameState> m_gameState;
    FactionTap m_onFactionTap;
};

}  // namespace main_map
}  // namespace th
