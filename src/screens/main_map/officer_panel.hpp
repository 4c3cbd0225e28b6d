#pragma once

#include <QColor>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "app/game_dialogs.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "screens/main_map/side_panel.hpp"

namespace th {

class GameState;
class GameTimeService;

enum class OfficerSortOption { force, command, intelligence, politics, troops };

namespace main_map {

class CardList;

/// The chip of an officer sort option: its icon, accent colour and label in the current locale.
SortChipLook officerSortChip(OfficerSortOption option);

/// How the status chip of a task status looks.
struct StatusChipStyle {
    QString icon;
    QColor ink;
    QColor fill;
};
StatusChipStyle statusChipStyle(OfficerTaskStatus status);
/// The detail after "·" on the status chip (a garrison's city, a civil post's city, a diplomat's
/// target faction); empty when there is none.
QString officerTaskDetail(const GameState& state, const Officer& officer, const OfficerState& officerState);

/// The faction's officers of every status that have both records, sorted by an ability or by troops
/// (ties keep the state order).
std::vector<std::pair<Officer, OfficerState>> sortedOfficers(const GameState& state, int factionId,
                                                             OfficerSortOption option, bool ascending);

/// The player's officers: sort chips and one card per officer; a tap opens the officer menu.
class OfficerPanel : public SidePanelList {
public:
    OfficerPanel(std::shared_ptr<GameState> gameState, Faction faction, std::shared_ptr<GameTimeService> timeService,
                 OfficerMenuCallbacks callbacks, QWidget* parent = nullptr);

    void reload() override;
    OfficerSortOption sortOption() const { return m_sortOption; }
    bool ascending() const { return m_ascending; }
    void tapSort(OfficerSortOption option);
    /// What a tap on a row does, with the row as the dialog's context.
    void showOfficerMenu(QWidget* context, const Officer& officer, const OfficerState& officerState);
    /// A tap on the row of `officerId`: opens his menu with the live records.
    void tapOfficer(QWidget* context, int officerId);
    /// A widget that outlives the rows to open the menu on (the screen): a reload deletes the row the
    /// menu was opened from while the menu still works.
    void setDialogContext(QWidget* context) { m_dialogContext = context; }

private:
    QWidget* buildCard(const Officer& officer, const OfficerState& officerState);

    std::shared_ptr<GameState> m_gameState;
    Faction m_faction;
    std::shared_ptr<GameTimeService> m_timeService;
    OfficerMenuCallbacks m_callbacks;
    QPointer<QWidget> m_dialogContext;
    OfficerSortOption m_sortOption = OfficerSortOption::command;
    bool m_ascending = false;
};

}  // namespace main_map
}  // namespace th
