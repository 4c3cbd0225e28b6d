/*
 * Holds the process's one ServiceRegistry, created on first call.
 */
#include "events/service_registry.hpp"

namespace th {

ServiceRegistry& serviceRegistry() {
    static ServiceRegistry registry;
    return registry;
}

}  // namespace th
