#pragma once

#include <QColor>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/game_dialogs.hpp"
#include "async/task.hpp"
#include "models/diplomat_assignment.hpp"
#include "models/officer.hpp"

namespace th {

class GameState;

namespace diplomat_dialogs {

/// The employed standby officers of `factionId` that have a record, highest politics first.
std::vector<Officer> availableOfficers(const GameState& state, int factionId);

/// The rating word of a politics value in the current locale, and the chooser's colour for it.
std::string politicsLabel(int politics);
QColor politicsColor(int politics);

/// The posting flow from the faction menu: the officer chooser, then the confirmation, which posts the
/// officer to the menu's target. Holds the pause reason "diplomat_select" (taken before its first
/// wait) until both have closed. `officers` is not empty.
async::Task<void> runAssign(QWidget* context, std::shared_ptr<const FactionMenuRequest> request,
                            std::vector<Officer> officers);

/// The recall confirmation of `assignment`; its action ends the posting, or warns when it is gone.
async::Task<void> runRecall(QWidget* context, std::shared_ptr<const FactionMenuRequest> request,
                            DiplomatAssignment assignment);

}  // namespace diplomat_dialogs
}  // namespace th
