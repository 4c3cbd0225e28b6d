/*
 * Delivers events by copying the live subscriptions at fire time and queuing one microtask that
 * calls each still-active handler, so delivery follows the posting step and keeps posting order.
 * Each subscription's State is shared by the bus, the subscriber's handle and any queued task.
 * Closing queues the endings behind deliveries already queued.
 */
#include "events/game_event_bus.hpp"

#include <algorithm>

#include "async/event_loop.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {
// Runs onDone at most once: active is cleared first and onDone is moved out before the call, so a
// second end does nothing.
void endSubscription(EventSubscription::State& s) {
    if (!s.active) return;
    s.active = false;
    if (s.onDone) {
        auto done = std::move(s.onDone);
        s.onDone = nullptr;
        done();
    }
}
}  // namespace

// Cancelling drops onDone without calling it; the state stays in the bus's list until the next
// fire prunes it.
void EventSubscription::cancel() {
    if (m_state) {
        m_state->active = false;
        m_state->onDone = nullptr;
    }
}

bool EventSubscription::isActive() const { return m_state && m_state->active; }

GameEventBus::GameEventBus() = default;

GameEventBus::~GameEventBus() {
    for (auto& s : m_subscriptions) s->active = false;
}

void GameEventBus::fire(std::shared_ptr<const GameEvent> event) {
    if (m_closed) {
        logger().w(std::string("事件总线已关闭，忽略事件: ") + event->eventName());
        return;
    }
    logger().d(std::string("事件发布: ") + event->eventName());
    std::erase_if(m_subscriptions, [](const auto& s) { return !s->active; });
    if (m_subscriptions.empty()) return;  // nobody listens: the event is lost
    // A listener added while this event waits never gets it; one cancelled before the microtask
    // runs is skipped by the active check.
    auto receivers = m_subscriptions;
    async::queueMicrotask([receivers = std::move(receivers), event = std::move(event)] {
        for (auto& s : receivers) {
            if (!s->active) continue;
            try {
                s->handler(*event);
            } catch (const std::exception& e) {
                logger().e(std::string("事件处理失败: ") + event->eventName(), e);
            } catch (...) {
                logger().e(std::string("事件处理失败: ") + event->eventName());
            }
        }
    });
}

EventSubscription GameEventBus::subscribe(std::function<void(const GameEvent&)> handler, std::function<void()> onDone) {
    auto state = std::make_shared<EventSubscription::State>();
    state->handler = std::move(handler);
    state->onDone = std::move(onDone);
    if (m_closed) {
        // A subscription to a closed bus ends at once, after the caller's step.
        async::queueMicrotask([state] { endSubscription(*state); });
    } else {
        m_subscriptions.push_back(state);
    }
    return EventSubscription(state);
}

void GameEventBus::dispose() {
    if (m_closed) return;
    m_closed = true;
    // Queued deliveries are microtasks ahead of this one, so they still arrive before the end.
    auto subs = std::move(m_subscriptions);
    m_subscriptions.clear();
    async::queueMicrotask([subs = std::move(subs)] {
        for (auto& s : subs) endSubscription(*s);
    });
}

}  // namespace th
