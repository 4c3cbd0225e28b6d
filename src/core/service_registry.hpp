#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "async/task.hpp"
#include "services/game_time_service.hpp"

namespace th {

class GameState;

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

/// The audio manager as the rules' set-up sees it. The application shell implements it (and, for the
/// battle rules, BattleSound); the set-up registers each game's instance last, under this type.
class GameAudioManager {
public:
    virtual ~GameAudioManager() = default;
    /// Prepares the players; a failure ends the set-up.
    virtual async::Task<void> preloadAll() = 0;
    virtual async::Task<void> dispose() = 0;
};

/// Makes the audio manager of a new game.
using GameAudioManagerFactory = std::function<std::shared_ptr<GameAudioManager>()>;

/// Installs the factory the set-up uses for the audio manager; none (the default) leaves audio out.
void setGameAudioManagerFactory(GameAudioManagerFactory factory);

/// The game's start date from a chapter's start-date text: "184-1-1" or the first "184年1月1日" in the
/// text. Anything else (also an impossible calendar date) gives 1 January 184, with a warning logged.
GameDate parseChapterStartDate(const std::string& text);

/// Registers the services of one game for `state`, in their fixed order, and starts its clock; a loaded
/// game passes its saved date. The game's async::Scope is registered too: the game's un-awaited work
/// belongs to it. A game still registered is torn down first. A set-up that fails part-way tears down
/// what it built and raises the error. A `seed` fixes every generator the game's rules draw from
/// (battles, marches, the computer's planners, diplomacy, arrivals), so that a seeded game repeats.
async::Task<void> setupGameServices(std::shared_ptr<GameState> state, std::optional<GameDate> initialDate = {},
                                    std::optional<std::uint32_t> seed = {});

/// Cancels the game's scope, then disposes and removes the game's services in their fixed order. The
/// march service and the audio manager stay registered until the next set-up.
async::Task<void> disposeGameServices();

}  // namespace th
