#include "async/scope.hpp"

#include <algorithm>

namespace th::async {

Scope::Scope() : m_alive(std::make_shared<bool>(true)) {}

Scope::~Scope() { cancel(); }

Timer Scope::setTimeout(int64_t ms, Callback fn) {
    std::erase_if(m_timers, [](const Timer& t) { return !t.isActive(); });
    AliveToken tok = token();
    Timer t = async::setTimeout(ms, [tok, fn = std::move(fn)] {
        if (tok.alive()) fn();
    });
    if (isCancelled()) t.cancel();
    m_timers.push_back(t);
    return t;
}

Timer Scope::setInterval(int64_t ms, Callback fn) {
    std::erase_if(m_timers, [](const Timer& t) { return !t.isActive(); });
    AliveToken tok = token();
    Timer t = async::setInterval(ms, [tok, fn = std::move(fn)] {
        if (tok.alive()) fn();
    });
    if (isCancelled()) t.cancel();
    m_timers.push_back(t);
    return t;
}

Task<void> Scope::delay(int64_t ms) {
    Completer<void> c;
    if (isCancelled()) {
        c.completeError(std::make_exception_ptr(CancelledError()));
        return c.task();
    }
    uint64_t id = onCancel([c]() mutable { c.completeError(std::make_exception_ptr(CancelledError())); });
    AliveToken tok = token();
    Scope* self = this;
    setTimeout(ms, [c, tok, self, id]() mutable {
        if (tok.alive()) self->removeOnCancel(id);
        c.complete();
    });
    return c.task();
}

uint64_t Scope::onCancel(Callback fn) {
    uint64_t id = m_nextId++;
    m_cancelHooks.emplace(id, std::move(fn));
    return id;
}

void Scope::removeOnCancel(uint64_t id) { m_cancelHooks.erase(id); }

void Scope::cancel() {
    if (!*m_alive) return;
    *m_alive = false;
    for (auto& t : m_timers) t.cancel();
    m_timers.clear();
    auto hooks = std::move(m_cancelHooks);
    m_cancelHooks.clear();
    for (auto& [id, fn] : hooks) fn();
}

}  // namespace th::async
