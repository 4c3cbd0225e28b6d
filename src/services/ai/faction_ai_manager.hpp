#pragma once

#include "async/task.hpp"
#include "models/faction.hpp"
#include "services/ai/pending_march.hpp"

#include <memory>
#include <set>
#include <vector>

namespace th {

class GameState;
class GameTimeService;
class GameNotificationService;

/// The computer opponent's scheduler of one running game: owns the queue of march orders that its
/// military planner hands to the battle and march controller, reacts to declared wars through the game
/// state's war-declared callback, and keeps every faction's capital in one of its own cities.
class FactionAIManager {
public:
    /// Installs the war-declared handler as the game state's onWarDeclared, replacing whatever is there.
    FactionAIManager(std::shared_ptr<GameState> gameState, std::shared_ptr<GameTimeService> timeService,
                     std::shared_ptr<GameNotificationService> notificationService);
    ~FactionAIManager();
    FactionAIManager(const FactionAIManager&) = delete;
    FactionAIManager& operator=(const FactionAIManager&) = delete;

    /// March orders of the computer opponent, oldest first. The military planner appends to it, the
    /// battle and march controller copies and clears it; it lives as long as the manager.
    std::vector<PendingMarch> pendingMarches;

    /// One day of the computer opponent for every faction with cities; yields the cities whose markers
    /// must be refreshed. The planners that fill the day are not part of the game yet, so a day changes
    /// nothing and yields no city.
    async::Task<std::set<int>> onDailyUpdate(int day);

    /// Empties pendingMarches and takes the war-declared callback (whatever is installed) off the game state.
    void dispose();

    /// Keeps the faction's capital in one of its own cities: true when it already is, or when the capital
    /// was moved to the best of them (city-type score plus productivity; earlier city state on a tie),
    /// with the faction's standby officers of the old capital. A move away from a lost capital posts
    /// CapitalRelocatedEvent ("capital_lost"); a first capital posts nothing. False, with nothing changed,
    /// when the faction owns no known city or the move fails.
    static bool checkAndUpdateCapital(const Faction& faction, GameState& gameState);

private:
    /// The computer opponent's reaction to a declared war; both factions must still be in the game.
    async::Task<void> handleWarDeclared(int attackerId, int defenderId, int day);

    std::shared_ptr<GameState> m_gameState;
    // Kept for the manager's lifetime; the planners that will use them are not part of the game yet.
    std::shared_ptr<GameTimeService> m_timeService;
    std::shared_ptr<GameNotificationService> m_notificationService;
    // Lets a war-declared callback left in the game state find this manager gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
