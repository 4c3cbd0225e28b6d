#pragma once

#include <concepts>

#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"

namespace th {

/// Posts an event on the bus of the running game; false (and nothing posted) when no bus is registered.
template <class E>
    requires std::derived_from<E, GameEvent>
bool postIfBusRegistered(E event) {
    const auto bus = serviceRegistry().find<GameEventBus>();
    if (!bus) return false;
    bus->fire(std::move(event));
    return true;
}

}  // namespace th
