/*
 * Routes errors that no awaiter observed to a settable handler or to stderr, and builds the
 * loop-timed delay and the void form of whenAll on Completer and co_await.
 */
#include "async/task.hpp"

#include <cstdio>

namespace th::async {

namespace {
std::function<void(std::exception_ptr)>& unobservedHandler() {
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}
}  // namespace

void setUnobservedErrorHandler(std::function<void(std::exception_ptr)> handler) {
    unobservedHandler() = std::move(handler);
}

void reportUnobservedError(std::exception_ptr error) {
    // An installed handler takes every unobserved error, CancelledError included; only without one
    // is it printed.
    if (auto& h = unobservedHandler()) {
        h(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        // Cancellation at tear-down is expected and not worth a line.
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unobserved async error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unobserved async error of unknown type\n");
    }
}

Task<void> delay(int64_t ms) {
    Completer<void> c;
    // If the loop ends before the timer fires, dropping its callback drops the last completer
    // copy, so the task is abandoned rather than left pending.
    setTimeout(ms, [c]() mutable { c.complete(); });
    return c.task();
}

Task<void> whenAll(std::vector<Task<void>> tasks) {
    std::exception_ptr first;
    // Every task is awaited, even after a failure, so each error counts as observed; with B
    // failing x and C failing y, x is rethrown once C ends.
    for (auto& t : tasks) {
        try {
            co_await t;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace th::async
