#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "async/event_loop.hpp"

namespace th::async {

/// Raised into awaiters of work that was cancelled (a torn-down game scope).
class CancelledError : public std::runtime_error {
public:
    CancelledError() : std::runtime_error("operation cancelled") {}
};

/// Called with an error that no awaiter ever observed, when its task is released.
void setUnobservedErrorHandler(std::function<void(std::exception_ptr)> handler);
void reportUnobservedError(std::exception_ptr error);

namespace detail {

struct Unit {};

/// Result slot shared by a task, its coroutine and its awaiters.
template <class T>
struct TaskState {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    bool observed = false;
    /// Nothing can finish the task any more (its coroutine was destroyed, its completers are gone).
    bool abandoned = false;
    int completers = 0;
    std::vector<Callback> waiters;

    ~TaskState() {
        if (error && !observed) reportUnobservedError(error);
    }

    void finish() {
        done = true;
        auto waiting = std::move(waiters);
        waiters.clear();
        // Awaiting code always resumes through the microtask queue, never inline.
        for (auto& w : waiting) queueMicrotask(std::move(w));
    }
    void setValue(T v) {
        if (done) return;
        value.emplace(std::move(v));
        finish();
    }
    void setError(std::exception_ptr e) {
        if (done) return;
        error = std::move(e);
        finish();
    }
    void whenDone(Callback fn) {
        if (done)
            queueMicrotask(std::move(fn));
        else if (!abandoned)
            waiters.push_back(std::move(fn));
    }
    /// What waits for a task that can never finish would wait for ever: it is let go, which destroys the
    /// coroutine frames among it (and lets go of detach()'s hold on their tasks in turn).
    void abandon() {
        if (done) return;
        abandoned = true;
        auto waiting = std::move(waiters);
        waiters.clear();
    }
};

}  // namespace detail

template <class T = void>
class Task;
template <class T = void>
class Completer;

namespace detail {

template <class T>
using StoredT = std::conditional_t<std::is_void_v<T>, Unit, T>;

/// The way back into a suspended coroutine, held by what it waits for. It owns the frame until it runs: a
/// frame that nothing can resume any more (its wait was dropped, or the loop ended with the resumption
/// still queued) is destroyed, not leaked.
class Resumption {
public:
    explicit Resumption(std::coroutine_handle<> frame) : m_frame(std::make_shared<Frame>(frame)) {}
    void operator()() const { std::exchange(m_frame->handle, {}).resume(); }
    /// Gives the frame back to the coroutine machinery (the wait could not be set up: it resumes with the error).
    void release() const { m_frame->handle = {}; }

    /// Hands a resumption of `frame` to `schedule`, which keeps it until the frame may go on.
    template <class Schedule>
    static void suspend(std::coroutine_handle<> frame, Schedule&& schedule) {
        const Resumption resumption(frame);
        try {
            schedule(resumption);
        } catch (...) {
            resumption.release();
            throw;
        }
    }

private:
    struct Frame {
        std::coroutine_handle<> handle;
        explicit Frame(std::coroutine_handle<> h) : handle(h) {}
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
        ~Frame() {
            if (handle) handle.destroy();
        }
    };
    std::shared_ptr<Frame> m_frame;
};

template <class T>
struct PromiseBase {
    std::shared_ptr<TaskState<StoredT<T>>> state = std::make_shared<TaskState<StoredT<T>>>();

    PromiseBase() = default;
    PromiseBase(const PromiseBase&) = delete;
    PromiseBase& operator=(const PromiseBase&) = delete;
    // A frame destroyed before it finished never will.
    ~PromiseBase() { state->abandon(); }

    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->setError(std::current_exception()); }
};

template <class T>
struct Promise : PromiseBase<T> {
    Task<T> get_return_object();
    template <class U>
    void return_value(U&& v) {
        this->state->setValue(T(std::forward<U>(v)));
    }
};

template <>
struct Promise<void> : PromiseBase<void> {
    Task<void> get_return_object();
    void return_void() { this->state->setValue(Unit{}); }
};

}  // namespace detail

/// An eagerly started coroutine: runs synchronously to its first co_await; awaiting it always suspends
/// and resumes through the microtask queue; an exception reaches the awaiter. A task is awaited, kept,
/// or handed to detach(); dropping one on the floor is a warning.
template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Stored = detail::StoredT<T>;

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<Stored>> s) : m_state(std::move(s)) {}

    bool valid() const { return static_cast<bool>(m_state); }
    bool isDone() const { return m_state && m_state->done; }
    bool hasError() const { return m_state && m_state->done && m_state->error; }

    /// The finished value (rethrows the task's error); only valid once isDone().
    decltype(auto) result() const {
        if (!m_state || !m_state->done) throw std::logic_error("task has not finished");
        m_state->observed = true;
        if (m_state->error) std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*m_state->value);
    }
    /// The error the task ended with, if any (marks it observed).
    std::exception_ptr error() const {
        if (!m_state) return nullptr;
        m_state->observed = true;
        return m_state->error;
    }

    /// Runs fn (through a microtask) once the task has finished.
    void onDone(Callback fn) const {
        if (m_state) m_state->whenDone(std::move(fn));
    }

    struct Awaiter {
        std::shared_ptr<detail::TaskState<Stored>> state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            detail::Resumption::suspend(h, [this](const detail::Resumption& r) { state->whenDone(r); });
        }
        T await_resume() {
            state->observed = true;
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) return *state->value;
        }
    };
    Awaiter operator co_await() const {
        if (!m_state) throw std::logic_error("awaiting an empty task");
        return Awaiter{m_state};
    }

private:
    std::shared_ptr<detail::TaskState<Stored>> m_state;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
    return Task<T>(this->state);
}
inline Task<void> Promise<void>::get_return_object() { return Task<void>(this->state); }
}  // namespace detail

/// A one-shot promise: the first complete() or completeError() wins, later ones are ignored. When its last
/// copy goes unanswered, the task is abandoned: what waits for it is let go, not leaked.
template <class T>
class Completer {
public:
    using Stored = detail::StoredT<T>;
    Completer() : m_state(std::make_shared<detail::TaskState<Stored>>()) { ++m_state->completers; }
    // A moved-from completer stays a valid copy, as before.
    Completer(const Completer& other) : m_state(other.m_state) { ++m_state->completers; }
    Completer& operator=(const Completer& other) {
        Completer copy(other);
        std::swap(m_state, copy.m_state);
        return *this;
    }
    ~Completer() {
        if (--m_state->completers == 0) m_state->abandon();
    }

    Task<T> task() const { return Task<T>(m_state); }
    bool isCompleted() const { return m_state->done; }

    template <class U = T>
        requires(!std::is_void_v<U>)
    void complete(U value) {
        m_state->setValue(std::move(value));
    }
    template <class U = T>
        requires std::is_void_v<U>
    void complete() {
        m_state->setValue(detail::Unit{});
    }
    void completeError(std::exception_ptr e) { m_state->setError(std::move(e)); }

private:
    std::shared_ptr<detail::TaskState<Stored>> m_state;
};

/// An already finished task.
template <class T>
Task<T> ready(T value) {
    Completer<T> c;
    c.complete(std::move(value));
    return c.task();
}
inline Task<void> ready() {
    Completer<void> c;
    c.complete();
    return c.task();
}

/// A task that has failed with the given error.
template <class T = void, class E>
Task<T> failed(E error) {
    Completer<T> c;
    c.completeError(std::make_exception_ptr(std::move(error)));
    return c.task();
}

/// Finishes after ms milliseconds of loop time.
Task<void> delay(int64_t ms);

/// Suspends and resumes as a posted task, after every queued microtask.
struct YieldNow {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        detail::Resumption::suspend(h, [](const detail::Resumption& r) { post(r); });
    }
    void await_resume() const noexcept {}
};
inline YieldNow yieldNow() { return {}; }

/// The task's value, or `fallback` when it has not finished within ms milliseconds.
template <class T>
Task<T> timeout(Task<T> task, int64_t ms, T fallback) {
    Completer<T> c;
    Timer timer = setTimeout(ms, [c, fallback]() mutable { c.complete(fallback); });
    task.onDone([c, task, timer]() mutable {
        timer.cancel();
        if (c.isCompleted()) {
            task.error();  // the fallback already answered; the late error is not the awaiter's
            return;
        }
        if (auto e = task.error())
            c.completeError(e);
        else
            c.complete(task.result());
    });
    return c.task();
}

/// Waits for every task; the values in order, or the first error in order of the list.
template <class T>
Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks) {
    std::vector<T> out;
    out.reserve(tasks.size());
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            out.push_back(co_await t);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return out;
}
Task<void> whenAll(std::vector<Task<void>> tasks);

/// The one way to let work run on that nobody awaits: the task keeps itself alive until it ends, and an
/// error it ends with goes to the unobserved-error handler. Work of a running game checks its Scope's
/// token (or awaits the scope's delays) so that it stops once the game is torn down.
template <class T>
void detach(Task<T> task) {
    task.onDone([task] {
        if (auto e = task.error()) reportUnobservedError(e);
    });
}

}  // namespace th::async
