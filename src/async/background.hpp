#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "async/event_loop.hpp"
#include "async/task.hpp"

namespace th::async {

/// What the program's end does with work still running: drops it, or waits for it (a save the player
/// started) within the bound of `background::finishBeforeExit`.
enum class AtExit { drop, finish };

/// Runs `work` on a thread of its own, then `then` on the current loop as a task. Nothing crosses between
/// the two but what `work` owns (a snapshot, a file, a slot for its result): `work` and its captures
/// live and die on the worker, `then` is kept, run and destroyed on the loop's thread only. When the loop
/// ends before the work, `then` goes with it unrun, and the work's end is not reported anywhere.
void runInBackground(std::function<void()> work, Callback then, AtExit atExit = AtExit::drop);

/// Runs `work` on a worker thread and completes on the current loop with its result or its error.
template <class T>
Task<T> inBackground(std::function<T()> work, AtExit atExit = AtExit::drop) {
    // Filled by the worker, read on the loop once the worker has handed it over.
    struct Outcome {
        std::optional<detail::StoredT<T>> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    Completer<T> done;
    runInBackground(
        [work = std::move(work), outcome] {
            try {
                if constexpr (std::is_void_v<T>) {
                    work();
                    outcome->value.emplace();
                } else {
                    outcome->value.emplace(work());
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
        },
        [done, outcome]() mutable {
            if (outcome->error)
                done.completeError(outcome->error);
            else if constexpr (std::is_void_v<T>)
                done.complete();
            else
                done.complete(std::move(*outcome->value));
        },
        atExit);
    return done.task();
}

/// What the loop backends use to take the workers' results in.
namespace background {
/// Posts to `loop`, as tasks, what completes its finished work.
void takeResults(EventLoop& loop);
/// Blocks until no work started from `loop` is still running; true when results are waiting.
bool waitForAll(EventLoop& loop);
/// True while work started from `loop` runs or its results wait.
bool busy(const EventLoop& loop);
/// Called (from the worker's thread, under a lock) when a result for `loop` arrives: must be thread-safe.
void setWaker(EventLoop& loop, std::function<void()> wake);
/// The loop is going (called on its thread): what would complete its unfinished work is destroyed here,
/// unrun, and results still to come are dropped.
void forget(EventLoop& loop);
/// Blocks until every work started with AtExit::finish has ended and handed its result to its loop, or
/// until `limit` has passed; true when none is left. Returns at once when none runs.
bool finishBeforeExit(std::chrono::milliseconds limit);
/// Test seam: called on the exiting thread when finishBeforeExit starts waiting for work, so that a
/// test can hold a worker back until the program's end waits for it.
void setExitWaitHook(std::function<void()> hook);
}  // namespace background

}  // namespace th::async
