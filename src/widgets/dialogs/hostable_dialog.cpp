/*
 * Opens a modal dialog on the context's navigator and, when a close time is given and the computer
 * answers by itself (hosted player or all-AI mode), arms a timer that closes that dialog's own
 * route with the resolver's answer and then runs the timeout callback. A shared OpenDialog links
 * the timer and the awaiting coroutine, so whichever ends the dialog first makes the other do
 * nothing.
 */
#include "widgets/dialogs/hostable_dialog.hpp"

#include <QPointer>

#include <memory>

#include "async/event_loop.hpp"
#include "services/ai/hosted_dialog_utils.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

namespace th::hosted_dialog {

namespace {

/// What one open dialog keeps: the closed flag makes a late expiry, and a second close, do nothing.
struct OpenDialog {
    bool closed = false;
    async::Timer timer;
    QPointer<QWidget> content;
};

}  // namespace

bool answersByItself() { return HostedDialogUtils::isHostedPlayerMode() || HostedDialogUtils::isAllAIMode(); }

async::Task<Navigator::Result> show(QWidget* context, QWidget* content, std::optional<int64_t> autoCloseMs,
                                    std::function<void()> onTimeout, std::function<std::any()> resolve) {
    auto* nav = Navigator::of(context);
    if (!nav) {
        // The content is owned from here on; with no navigator to take it, it is freed.
        delete content;
        co_return std::nullopt;
    }
    const bool armed = autoCloseMs.has_value() && answersByItself();
    // Shared so the timer's lambda keeps it alive after this coroutine ends.
    auto state = std::make_shared<OpenDialog>();
    state->content = content;
    QPointer<Navigator> navGuard(nav);
    auto pending = nav->showDialog(content, dialog_kit::barrier(false));
    if (armed) {
        state->timer = async::setTimeout(*autoCloseMs, [state, navGuard, onTimeout, resolve] {
            if (state->closed) return;
            state->closed = true;
            // Only this dialog's own route closes, even when another one was opened above it.
            if (state->content && navGuard && navGuard->depth() > 1 && navGuard->holds(state->content)) {
                std::any answer = resolve ? resolve() : std::any();
                if (answer.has_value())
                    navGuard->removeRouteOf(state->content, std::move(answer));
                else
                    navGuard->removeRouteOf(state->content);
            }
            if (onTimeout) {
                auto callback = onTimeout;
                callback();
            }
        });
    }
    Navigator::Result result = co_await pending;
    // Marks the dialog closed and stops the timer, so an expiry still pending does nothing.
    state->closed = true;
    state->timer.cancel();
    co_return result;
}

}  // namespace th::hosted_dialog
