#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "async/event_loop.hpp"
#include "async/task.hpp"

namespace th::async {

/// What the program's end does with work still running: drops it, or waits for it (a save the player
/// started) within the bound of `background::finishBeforeExit`.
enum class AtExit { drop, finish };

/// Runs `work` on a thread of its own; the callback it returns runs on the current loop as a task.
/// The rules stay on the loop: `work` must own everything it touches (a snapshot, a file). When the
/// loop is gone before the work ends, the callback is dropped.
void runInBackground(std::function<Callback()> work, AtExit atExit = AtExit::drop);

/// Runs `work` on a worker thread and completes on the current loop with its result or its error.
template <class T>
Task<T> inBackground(std::function<T()> work, AtExit atExit = AtExit::drop) {
    Completer<T> done;
    runInBackground([work = std::move(work), done]() mutable -> Callback {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                return [done]() mutable { done.complete(); };
            } else {
                auto value = std::make_shared<T>(work());
                return [done, value]() mutable { done.complete(std::move(*value)); };
            }
        } catch (...) {
            return [done, error = std::current_exception()]() mutable { done.completeError(error); };
        }
    }, atExit);
    return done.task();
}

/// What the loop backends use to take the workers' results in.
namespace background {
/// Posts to `loop`, as tasks, the callbacks its finished work handed back.
void takeResults(EventLoop& loop);
/// Blocks until no work started from `loop` is still running; true when results are waiting.
bool waitForAll(EventLoop& loop);
/// True while work started from `loop` runs or its results wait.
bool busy(const EventLoop& loop);
/// Called (from the worker's thread, under a lock) when a result for `loop` arrives: must be thread-safe.
void setWaker(EventLoop& loop, std::function<void()> wake);
/// The loop is going: results still to come are dropped.
void forget(EventLoop& loop);
/// Blocks until every work started with AtExit::finish has ended and handed its result to its loop, or
/// until `limit` has passed; true when none is left. Returns at once when none runs.
bool finishBeforeExit(std::chrono::milliseconds limit);
/// Test seam: called on the exiting thread when finishBeforeExit starts waiting for work, so that a
/// test can hold a worker back until the program's end waits for it.
void setExitWaitHook(std::function<void()> hook);
}  // namespace background

}  // namespace th::async
