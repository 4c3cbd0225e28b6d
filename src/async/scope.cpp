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
    // Kept by the loop, not by the scope: a hook often holds what a frame waits on, and a scope the frame
    // holds (or one outliving the loop) would otherwise keep that frame for ever.
    KeptCallback hook = keep(std::move(fn));
    uint64_t id = m_nextId++;
    m_cancelHooks.emplace(id, std::move(hook));
    return id;
}

void Scope::removeOnCancel(uint64_t id) {
    // The extracted node (and the hook in it) goes at the end of this statement, once the map is consistent
    // again: what the hook holds may reach this scope on its way out.
    m_cancelHooks.extract(id);
}

void Scope::cancel() {
    if (!*m_alive) return;
    *m_alive = false;
    for (auto& t : m_timers) t.cancel();
    m_timers.clear();
    auto hooks = std::move(m_cancelHooks);
    m_cancelHooks.clear();
    for (auto& [id, hook] : hooks)
        if (Callback fn = hook.take()) fn();
}

}  // namespace th::async
