#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace th {

/// The process-wide registry of singletons keyed by type; its contents live for one game.
class ServiceRegistry {
public:
    template <class T>
    void registerSingleton(std::shared_ptr<T> instance) {
        m_services[std::type_index(typeid(T))] = std::move(instance);
    }
    template <class T>
    bool isRegistered() const {
        return m_services.count(std::type_index(typeid(T))) != 0;
    }
    /// The registered instance; throws std::logic_error naming the type when none is registered.
    template <class T>
    T& get() const {
        return *getShared<T>();
    }
    template <class T>
    std::shared_ptr<T> getShared() const {
        auto it = m_services.find(std::type_index(typeid(T)));
        if (it == m_services.end())
            throw std::logic_error(std::string("service not registered: ") + typeid(T).name());
        return std::static_pointer_cast<T>(it->second);
    }
    /// The registered instance or null.
    template <class T>
    std::shared_ptr<T> find() const {
        auto it = m_services.find(std::type_index(typeid(T)));
        return it == m_services.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    /// Removes the type's entry without disposing the instance.
    template <class T>
    void unregister() {
        m_services.erase(std::type_index(typeid(T)));
    }
    void clear() { m_services.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_services;
};

/// The one registry of the process.
ServiceRegistry& serviceRegistry();

}  // namespace th
