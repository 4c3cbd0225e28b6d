#pragma once

#include <memory>
#include <optional>

#include "async/scope.hpp"
#include "async/task.hpp"
#include "events/game_event_bus.hpp"
#include "services/game_time_service.hpp"

namespace th {

class BattleMarchController;
class GameState;

/// Wires the rules of one running game to its clock and bus: turns the game state's relation, war and
/// war-declared callbacks into bus events, runs the five daily callbacks (the computer's day, diplomacy
/// upkeep, officer arrivals, march expenses, stray officers) and starts the clock. Builds the battle and
/// march controller on first use. Every event goes to the bus of its own game, and nothing of the game
/// runs on once the game's scope is cancelled.
class GameController {
public:
    /// `scope` is the running game's (made by the set-up); by default the controller makes its own.
    explicit GameController(std::shared_ptr<async::Scope> scope = nullptr);
    /// Seeds the battle and march controller's generator (a seeded game repeats); call before its first use.
    void setRandomSeed(std::uint32_t seed) { m_randomSeed = seed; }
    ~GameController();
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    /// Chains the game-state callbacks, appends the daily callbacks, subscribes to the bus for the log and
    /// starts the clock. Needs the game state, the clock and the bus registered.
    async::Task<void> initialize();
    /// Clears the game state's callbacks and removes the daily callbacks from the registered clock.
    async::Task<void> dispose();

    /// The game's battle and march controller, built from the registered services on first use.
    std::shared_ptr<BattleMarchController> battleMarchController();

    /// Charges every faction the daily cost of its marching armies (1 % of their troops, rounded).
    void processMarchExpenses();
    /// Treats an employed officer on expedition with neither a city nor a target as escaped: he leaves
    /// every city list and returns to his faction later.
    void handleOrphanOfficers(int day);

    bool isInitialized() const { return m_initialized; }
    const std::shared_ptr<async::Scope>& scope() const { return m_scope; }

private:
    void setupGameStateCallbacks();
    void setupTimeServiceCallbacks();
    void subscribeToEvents();
    /// Posts on this game's bus unless the game is gone.
    void post(std::shared_ptr<const GameEvent> event) const;

    std::shared_ptr<async::Scope> m_scope;
    std::optional<std::uint32_t> m_randomSeed;
    bool m_ownsScope = false;
    std::shared_ptr<GameState> m_gameState;
    std::weak_ptr<GameEventBus> m_eventBus;
    std::shared_ptr<BattleMarchController> m_battleMarchController;
    std::optional<GameTimeService::CallbackId> m_aiDayCallback;
    std::optional<GameTimeService::CallbackId> m_diplomacyDayCallback;
    std::optional<GameTimeService::CallbackId> m_arrivalsDayCallback;
    std::optional<GameTimeService::CallbackId> m_marchExpensesDayCallback;
    std::optional<GameTimeService::CallbackId> m_strayOfficersDayCallback;
    std::vector<EventSubscription> m_subscriptions;
    bool m_initialized = false;
    // Lets callbacks left behind in the state, the clock or the bus find this controller gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
