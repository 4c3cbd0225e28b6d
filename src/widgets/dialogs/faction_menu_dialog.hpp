#pragma once

#include <QColor>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

#include "app/game_dialogs.hpp"
#include "app/navigator.hpp"
#include "async/task.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

namespace th {

class GameState;

namespace faction_menu {

/// The factions at war with `playerId`, in the order the game stores the relations.
std::vector<int> playerEnemies(const GameState& state, int playerId);

/// The player's enemies that `targetId` could be asked to fight: a stored relation of the target to
/// them below 0 and not already at war with the target (asking for a war that runs would do nothing).
std::vector<int> jointWarCandidates(const GameState& state, int playerId, int targetId);

/// The menu of one faction as seen from the player's: locate its capital, war or peace, a joint war,
/// and the diplomat posted there. A tap outside closes it. Completes when the menu closes; the
/// follow-up dialogs of its entries open after that and hold no pause reason of their own (the
/// diplomat chooser holds "diplomat_select").
async::Task<void> show(QWidget* context, FactionMenuRequest request);

/// A sub-dialog of the menu: a fixed-width card with a header (optional icon, bold title, close button)
/// over `body`. A tap outside or the close button closes it without any effect.
struct SubDialog {
    dialog_kit::DialogCard* card = nullptr;
    QVBoxLayout* body = nullptr;
    QLabel* title = nullptr;
    QPushButton* close = nullptr;
};
SubDialog makeSubDialog(const QString& name, int width, const QString& icon = {}, const QColor& iconColor = {});
/// Adds the sub-dialog's foot, aligned to the end: the cancel text button (only closes) and the filled main
/// action named `actionName` in `color`, which it returns.
QPushButton* addCancelAndAction(SubDialog& dialog, const QString& actionName, const QColor& color);
/// Opens a sub-dialog on the navigator of `context`; completes with its value when it has closed.
async::Task<Navigator::Result> openSubDialog(QWidget* context, QWidget* card);

}  // namespace faction_menu
}  // namespace th
