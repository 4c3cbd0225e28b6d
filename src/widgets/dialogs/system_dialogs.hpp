#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "app/game_dialogs.hpp"
#include "async/task.hpp"
#include "services/game_save.hpp"

namespace th {

/// The confirmations, notices, save list and settings of a running game, as in-window dialogs on the
/// navigator that holds `context`. Without a navigator they answer none at once. The dialog service
/// implementation forwards its methods of the same names here.
namespace system_dialogs {

async::Task<std::optional<bool>> showRetireConfirm(QWidget* context, std::string capitalName, std::string cityName,
                                                   std::string officerName, std::string routeText);
async::Task<std::optional<bool>> showExitConfirm(QWidget* context);
async::Task<std::optional<bool>> showLoadGameConfirm(QWidget* context);
/// A tap outside does nothing: only the three buttons answer.
async::Task<std::optional<WindowCloseAction>> showWindowCloseConfirm(QWidget* context);
/// Returns at once; the OK button or a tap outside closes it.
void showInfo(QWidget* context, const std::string& message, const std::string& title);
/// A spinner card that a tap outside does not close; the caller removes it (Navigator::removeRouteOf).
QPointer<QWidget> showLoading(QWidget* context, const std::string& message);

/// The chosen save, or none when closed without a choice.
async::Task<std::optional<GameSaveMetadata>> showSaveList(QWidget* context, std::vector<GameSaveMetadata> saves);

/// Completes when the dialog has closed. Speed, audio, AI and language act at once while it stays open.
async::Task<void> showSettings(QWidget* context, SettingsDialogRequest request);

/// The label of a speed chip: "½", "1x", "2x", "4x" (the nearest within 0.01), else empty.
QString speedLabel(double speed);

}  // namespace system_dialogs
}  // namespace th
