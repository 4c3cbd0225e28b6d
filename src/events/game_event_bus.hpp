#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <vector>

#include "events/game_events.hpp"

namespace th {

/// A listener's hold on a bus stream; cancel() stops delivery to it.
class EventSubscription {
public:
    EventSubscription() = default;
    void cancel();
    /// True until cancelled or ended by the bus closing.
    bool isActive() const;

    /// Delivery state shared between the bus and the subscriber's handle.
    struct State {
        std::function<void(const GameEvent&)> handler;  // already filtered by type
        std::function<void()> onDone;
        bool active = true;
    };

private:
    friend class GameEventBus;
    explicit EventSubscription(std::shared_ptr<State> s) : m_state(std::move(s)) {}
    std::shared_ptr<State> m_state;
};

class GameEventBus;

/// A typed view of the bus's one broadcast stream.
template <class T>
class EventStream {
public:
    /// Receives every event of class T (or derived) posted after this call, asynchronously and in order.
    EventSubscription listen(std::function<void(const T&)> onData, std::function<void()> onDone = {});

private:
    friend class GameEventBus;
    explicit EventStream(GameEventBus* bus) : m_bus(bus) {}
    GameEventBus* m_bus;
};

/// Typed broadcast of game events from the rules to the screens; delivery always comes after the
/// posting step, in posting order; a failing subscriber does not disturb the others.
class GameEventBus {
public:
    GameEventBus();
    ~GameEventBus();

    /// Posts one event; dropped with a warning once the bus is closed.
    void fire(std::shared_ptr<const GameEvent> event);
    template <class E>
        requires std::derived_from<E, GameEvent>
    void fire(E event) {
        fire(std::shared_ptr<const GameEvent>(std::make_shared<const E>(std::move(event))));
    }

    template <class T>
    EventStream<T> on() {
        return EventStream<T>(this);
    }

    /// Closes the bus: queued events are still delivered, then every subscription ends.
    void dispose();
    bool isClosed() const { return m_closed; }

private:
    template <class T>
    friend class EventStream;
    EventSubscription subscribe(std::function<void(const GameEvent&)> handler, std::function<void()> onDone);

    std::vector<std::shared_ptr<EventSubscription::State>> m_subscriptions;
    bool m_closed = false;
};

template <class T>
EventSubscription EventStream<T>::listen(std::function<void(const T&)> onData, std::function<void()> onDone) {
    return m_bus->subscribe(
        [onData = std::move(onData)](const GameEvent& e) {
            if (auto* typed = dynamic_cast<const T*>(&e)) onData(*typed);
        },
        std::move(onDone));
}

}  // namespace th
