#pragma once

#include <functional>
#include <memory>

#include "async/event_loop.hpp"
#include "async/task.hpp"

namespace th::async {

/// Runs `work` on a thread of its own; the callback it returns runs on the current loop as a task.
/// The rules stay on the loop: `work` must own everything it touches (a snapshot, a file). When the
/// loop is gone before the work ends, the callback is dropped.
void runInBackground(std::function<Callback()> work);

/// Runs `work` on a worker thread and completes on the current loop with its result or its error.
template <class T>
Task<T> inBackground(std::function<T()> work) {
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
    });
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
}  // namespace background

}  // namespace th::async
