#pragma once

#include <QWidget>

#include "async/task.hpp"
#include "services/officer_recruitment_manager.hpp"

namespace th::recruitment_notice {

/// Seconds the notice stays open: fewer while the computer plays the player's faction.
inline constexpr int kSeconds = 10;
inline constexpr int kHostedSeconds = 6;

/// Tells that an officer joined, returned or was hired for the player's faction. It closes itself when
/// its countdown ends (whatever was opened above it) or by its button; a tap outside does nothing.
/// Completes once it has closed.
async::Task<void> show(QWidget* context, OfficerRecruitmentEvent event);

}  // namespace th::recruitment_notice
