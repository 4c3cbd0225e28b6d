#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "async/task.hpp"

namespace th::war_notification_dialog {

/// Tells of a war (`isDeclaration`) or a ceasefire between two factions; a name equal to
/// `playerFactionName` shows as the player pronoun. `onClose` runs once when the notice closes through
/// its button or, in hosted or all-AI play, after 5 s; not when its route is removed otherwise.
/// Completes once the notice has closed.
async::Task<void> show(QWidget* context, std::string firstName, std::string secondName, bool isDeclaration,
                       std::function<void()> onClose, std::string playerFactionName);

}  // namespace th::war_notification_dialog
