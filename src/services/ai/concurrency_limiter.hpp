#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <utility>

#include "async/task.hpp"

namespace th {

/// Raised into a caller of ConcurrencyLimiter::schedule whose wait for a slot was cancelled.
class LimiterCancelledError : public std::runtime_error {
public:
    LimiterCancelledError() : std::runtime_error("Task cancelled: queue cleared") {}
};

/// Caps how many planner tasks run at once on the one event loop ("running" = started, not finished).
class ConcurrencyLimiter {
public:
    explicit ConcurrencyLimiter(int maxConcurrent = 5) : m_maxConcurrent(maxConcurrent) {}
    ConcurrencyLimiter(const ConcurrencyLimiter&) = delete;
    ConcurrencyLimiter& operator=(const ConcurrencyLimiter&) = delete;

    /// Runs `task` once fewer than the cap are running; completes with its result or its error.
    /// A waiter woken by a finishing task checks the count again, so a newcomer may take the slot first.
    template <class T>
    async::Task<T> schedule(std::function<async::Task<T>()> task) {
        while (m_running >= m_maxConcurrent) {
            async::Completer<void> slot;
            m_waiting.push_back(slot);
            // Awaited into a local first (see the house notes on co_await in full-expressions).
            async::Task<void> wait = slot.task();
            co_await wait;
        }
        ++m_running;
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                async::Task<void> running = task();
                co_await running;
            } catch (...) {
                failure = std::current_exception();
            }
            release();
            if (failure) std::rethrow_exception(failure);
        } else {
            std::optional<T> value;
            try {
                async::Task<T> running = task();
                value.emplace(co_await running);
            } catch (...) {
                failure = std::current_exception();
            }
            release();
            if (failure) std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }

    /// Fails every caller still waiting for a slot; running tasks go on and the count stays.
    void clearQueue();

    int running() const { return m_running; }
    int waiting() const { return static_cast<int>(m_waiting.size()); }
    int maxConcurrent() const { return m_maxConcurrent; }

private:
    void release();

    int m_maxConcurrent;
    int m_running = 0;
    std::deque<async::Completer<void>> m_waiting;
};

}  // namespace th
