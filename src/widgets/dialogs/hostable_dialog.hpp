#pragma once

#include <QWidget>

#include <any>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/navigator.hpp"
#include "async/task.hpp"

namespace th {

/// How a hostable dialog may answer itself. With a time and while the computer plays the player's
/// faction (or every faction), the dialog closes after that time with the resolver's answer, computed
/// at that moment, and then `onTimeout` runs. Whether it is armed is decided once, when it opens.
template <class T>
struct HostableOptions {
    std::optional<int64_t> autoCloseMs;
    std::function<void()> onTimeout;
    std::function<T()> resolveTimeoutResult;
};

namespace hosted_dialog {

/// True when the computer plays the player's faction or every faction with cities (false without a game).
bool answersByItself();

/// Opens `content` as a modal dialog on the navigator of `context` that a tap outside does not close.
/// Completes with the value it closed with, or none (also at once, when `context` is in no navigator).
async::Task<Navigator::Result> show(QWidget* context, QWidget* content, std::optional<int64_t> autoCloseMs,
                                    std::function<void()> onTimeout, std::function<std::any()> resolve);

}  // namespace hosted_dialog

/// The typed form: the answer of the dialog as a T, none when it closed without one.
template <class T>
async::Task<std::optional<T>> showHostableDialog(QWidget* context, QWidget* content, HostableOptions<T> options) {
    std::function<std::any()> resolve;
    if (options.resolveTimeoutResult)
        resolve = [r = std::move(options.resolveTimeoutResult)]() -> std::any { return std::any(r()); };
    auto pending = hosted_dialog::show(context, content, options.autoCloseMs, std::move(options.onTimeout),
                                       std::move(resolve));
    Navigator::Result result = co_await pending;
    if (!result || !result->has_value()) co_return std::nullopt;
    if (const T* v = std::any_cast<T>(&*result)) co_return *v;
    co_return std::nullopt;
}

/// The answerless form (notices): completes once the dialog has closed.
inline async::Task<void> showHostableNotice(QWidget* context, QWidget* content, std::optional<int64_t> autoCloseMs,
                                           std::function<void()> onTimeout) {
    auto pending = hosted_dialog::show(context, content, autoCloseMs, std::move(onTimeout), {});
    co_await pending;
}

}  // namespace th
