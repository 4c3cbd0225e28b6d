#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "async/task.hpp"

namespace th::async {

/// Tells a late continuation whether the scope it belonged to is still running.
class AliveToken {
public:
    AliveToken() = default;
    explicit AliveToken(std::weak_ptr<const bool> flag) : m_flag(std::move(flag)) {}
    bool alive() const {
        auto f = m_flag.lock();
        return f && *f;
    }

private:
    std::weak_ptr<const bool> m_flag;
};

/// The lifetime of one running game as its un-awaited work sees it. The scope owns the game's timers and
/// pending requests, not its tasks: cancel() (or destruction) stops the timers, fails the scope's delays
/// with CancelledError and answers pending requests with their fallback. A task the game started with
/// detach() runs on until its next await; it learns of the end from such a failed delay or fallback
/// answer, or from token(), and must then touch nothing of the game. The scope's waits belong to the loop
/// they were made on: that loop's end drops them unrun (and the frames waiting on them), and a scope that
/// ends later finds nothing of them left to answer.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    bool isCancelled() const { return !*m_alive; }
    AliveToken token() const { return AliveToken(m_alive); }

    /// A timer that is cancelled with the scope (does nothing once the scope is cancelled).
    Timer setTimeout(int64_t ms, Callback fn);
    Timer setInterval(int64_t ms, Callback fn);
    /// Finishes after ms, or fails with CancelledError when the scope is cancelled first.
    Task<void> delay(int64_t ms);

    /// Registers fn to run once at cancellation; the current loop keeps it (one must be running), and its
    /// end drops it unrun. Returns an id for removeOnCancel.
    uint64_t onCancel(Callback fn);
    void removeOnCancel(uint64_t id);

    /// A request that is answered with `fallback` if the scope is cancelled while it is pending.
    template <class T>
    Task<T> track(Completer<T> completer, T fallback) {
        if (isCancelled()) {
            completer.complete(std::move(fallback));
            return completer.task();
        }
        uint64_t id = onCancel([completer, fallback]() mutable { completer.complete(std::move(fallback)); });
        Task<T> t = completer.task();
        std::weak_ptr<const bool> weak = m_alive;
        Scope* self = this;
        t.onDone([weak, self, id] {
            if (auto a = weak.lock(); a && *a) self->removeOnCancel(id);
        });
        return t;
    }

    /// Cancels everything the scope owns; idempotent.
    void cancel();

private:
    std::shared_ptr<bool> m_alive;
    std::vector<Timer> m_timers;
    std::map<uint64_t, KeptCallback> m_cancelHooks;
    uint64_t m_nextId = 1;
};

}  // namespace th::async
