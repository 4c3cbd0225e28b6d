#include "services/ai/concurrency_limiter.hpp"

namespace th {

void ConcurrencyLimiter::release() {
    --m_running;
    if (m_waiting.empty()) return;
    async::Completer<void> next = m_waiting.front();
    m_waiting.pop_front();
    // The woken caller resumes after the current step, through the microtask queue.
    next.complete();
}

void ConcurrencyLimiter::clearQueue() {
    while (!m_waiting.empty()) {
        async::Completer<void> waiter = m_waiting.front();
        m_waiting.pop_front();
        waiter.completeError(std::make_exception_ptr(LimiterCancelledError()));
    }
}

}  // namespace th
