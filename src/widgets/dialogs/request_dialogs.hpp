#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "async/task.hpp"
#include "i18n/locale_text.hpp"

namespace th::request_dialogs {

/// How long a request waits before the computer answers it for the player (hosted or all-AI play only).
inline constexpr int64_t kAutoAnswerMs = 5000;

/// The war request: true to declare war on `targetName`, false to reject; none when its route was removed.
/// In hosted or all-AI play it answers itself after 5 s with `resolver()`, asked at that moment.
async::Task<std::optional<bool>> showWarRequest(QWidget* context, std::string targetName,
                                                std::function<bool()> resolver);

/// The peace request between two parties (names shown as passed) under `prompt`; answers like the war request.
async::Task<std::optional<bool>> showPeaceRequest(QWidget* context, std::string firstName, std::string secondName,
                                                  std::function<bool()> resolver, LiveText prompt);

/// The incoming joint-war request: `message` and its `consequence` line, the main button labelled
/// `agreeLabel`, each made again when the language changes. In hosted or all-AI play it answers "no"
/// after 5 s, as the computer's own wait does.
async::Task<std::optional<bool>> showJointWarRequest(QWidget* context, LiveText message, LiveText consequence,
                                                     LiveText agreeLabel);

/// The player pronoun of the current locale ("你", "あなた", "You").
std::string playerPronoun();
/// `name`, or the player pronoun when it equals `playerFactionName` (an empty player name matches nothing).
std::string nameOrPronoun(const std::string& name, const std::string& playerFactionName);

}  // namespace th::request_dialogs
