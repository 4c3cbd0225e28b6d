#pragma once

#include "async/scope.hpp"
#include "async/task.hpp"
#include "models/faction.hpp"
#include "services/ai/ai_planners.hpp"
#include "services/ai/concurrency_limiter.hpp"
#include "services/ai/military/pending_march_queue.hpp"
#include "services/army_supply_service.hpp"
#include "services/civil_affairs_service.hpp"
#include "utils/random.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace th {

class GameState;
class GameTimeService;
class GameNotificationService;
class GameEventBus;
class AIPerformanceMonitor;
struct GameEvent;

/// What a planner needs of the running game besides its state: the game's scope (every wait of a turn
/// belongs to it), the game's own event bus and the shared march-order queue.
struct AIPlannerContext {
    std::shared_ptr<GameState> gameState;
    /// Cancelled when the game is torn down; a turn checks it after every wait and then stops quietly.
    std::shared_ptr<async::Scope> scope;
    /// The bus of this game, held weakly: events of a game that is gone are dropped, never sent to the next.
    std::weak_ptr<GameEventBus> eventBus;
    /// The manager's march-order queue; lives as long as the manager.
    PendingMarchQueue* pendingMarches = nullptr;

    /// Posts on this game's bus while the game runs; false (nothing posted) once it is gone or closed.
    bool post(std::shared_ptr<const GameEvent> event) const;
};

/// Optional parts of a manager; each left empty gets the program's default.
struct FactionAIManagerOptions {
    /// The running game's scope; by default the manager makes one of its own and cancels it in dispose().
    std::shared_ptr<async::Scope> scope;
    /// The game's bus; by default the one registered when the manager is made.
    std::shared_ptr<GameEventBus> eventBus;
    /// By default the process-wide monitor.
    AIPerformanceMonitor* monitor = nullptr;
    /// Planners to use instead of the defaults (tests, or planners built elsewhere).
    AIPlanners planners;
    /// Shuffles the personnel list; unseeded by default.
    std::optional<RandomSource> random;
};

/// The computer opponent's scheduler of one running game. Once a game day it repairs officer records,
/// settles each faction's month on its own day, keeps capitals valid, supplies garrisons, and runs the
/// internal-affairs, personnel, diplomacy and military planners of the computer-run factions on their
/// days. Owns the queue of march orders that the military planner hands to the battle and march
/// controller, and reacts to declared wars through the game state's war-declared callback.
class FactionAIManager : public std::enable_shared_from_this<FactionAIManager> {
public:
    /// Factions served together by a batched step; a 1 ms pause separates the chunks.
    static constexpr int batchSize = 3;

    /// Installs the war-declared handler as the game state's onWarDeclared, replacing whatever is there.
    FactionAIManager(std::shared_ptr<GameState> gameState, std::shared_ptr<GameTimeService> timeService,
                     std::shared_ptr<GameNotificationService> notificationService,
                     FactionAIManagerOptions options = {});
    ~FactionAIManager();
    FactionAIManager(const FactionAIManager&) = delete;
    FactionAIManager& operator=(const FactionAIManager&) = delete;

    /// March orders of the computer opponent, oldest first. The military planner appends to it, the
    /// battle and march controller copies and clears it; it lives as long as the manager.
    PendingMarchQueue pendingMarches;

    /// One day of the computer opponent; yields the cities whose markers must be refreshed. Never fails:
    /// a failure of the day's machinery, or the game's end while it waits, gives an empty set.
    async::Task<std::set<int>> onDailyUpdate(int day);

    /// Fails the turns waiting for a slot, empties pendingMarches, clears the diplomacy planner's
    /// memories, resets the monitor and takes the war-declared callback off the game state.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    /// Keeps the faction's capital in one of its own cities: true when it already is, or when the capital
    /// was moved to the best of them (city-type score plus productivity; earlier city state on a tie),
    /// with the faction's standby officers of the old capital. A move away from a lost capital posts
    /// CapitalRelocatedEvent ("capital_lost"); a first capital posts nothing. False, with nothing changed,
    /// when the faction owns no known city or the move fails.
    static bool checkAndUpdateCapital(const Faction& faction, GameState& gameState);

    /// Adjusts the planners of every manager made afterwards (the headless driver's recorders); the
    /// program installs none. Runs after the defaults are in place, so it may wrap them.
    using PlannerSetup = std::function<void(AIPlanners& planners, const AIPlannerContext& context)>;
    static void setPlannerSetup(PlannerSetup setup);

    // ---- Answers the computer gives for the player's faction ----

    /// Whether the player's faction, played by the computer, declares war on the target.
    bool decideWarRequestForPlayer(int targetFactionId);
    /// Whether the player's faction, played by the computer, accepts a ceasefire with the other faction.
    bool decidePeaceRequestForPlayer(int otherFactionId);
    /// The hosted answer to a peace request that concerns the player's faction, judged against the other
    /// party whichever side proposed (the player's own faction proposes when the computer plays it). The
    /// screen's self-closing dialog and the headless stand-in both answer through this.
    bool answerPeaceRequestForPlayer(int requesterFactionId, int targetFactionId);
    /// Whether a computer faction accepts the player's ceasefire proposal.
    bool evaluatePlayerPeaceRequest(int otherFactionId);
    /// A standby officer takes an army at the capital; true when the reserves paid for it.
    bool applyExpeditionFromStandby(const Army& army, const Faction& faction, const Officer& officer,
                                    const OfficerState& officerState, int capitalCityIdx);

    // ---- Parts for the game's other services and for tests ----

    const AIPlannerContext& context() const { return m_context; }
    const std::shared_ptr<async::Scope>& scope() const { return m_scope; }
    ConcurrencyLimiter& limiter() { return m_limiter; }
    AIPerformanceMonitor& monitor() { return *m_monitor; }
    EconomyPlanner& economyPlanner() { return *m_economyAI; }
    InternalAffairsPlanner& internalAffairsPlanner() { return *m_internalAffairsAI; }
    DiplomacyPlanner& diplomacyPlanner() { return *m_diplomacyAI; }
    MilitaryPlanner& militaryPlanner() { return *m_militaryAI; }
    PersonnelPlanner& personnelPlanner() { return *m_personnelAI; }
    /// The manager's own difficulty: hard, used only for the answers given for the player's faction.
    AIDifficulty difficulty() const { return m_difficulty; }

    /// Whether the computer plays this faction today: its AI switch is on and it holds a city.
    bool shouldProcessAI(const Faction& faction) const;
    /// The faction's day of the 30-day cycle on which it settles its month.
    static int settlementDay(int factionId, int playerFactionId);
    /// Whether a computer faction has a diplomacy turn on this day.
    static bool isDiplomacyDay(int factionId, int day);

    using Clock = std::chrono::steady_clock;

private:
    /// Whole milliseconds of each step of one AI day (0 for a step that did not run).
    struct DayStepTimes {
        std::int64_t economy = 0, capitals = 0, supply = 0, internal = 0, personnel = 0, diplomacy = 0,
                     military = 0;
    };
    /// What one AI day reports to the monitor when it ends.
    struct DayReport {
        int day = 0;
        Clock::time_point start;
        std::size_t activeCount = 0;
        std::size_t aiCount = 0;
        int decisionTasks = 0;
        DayStepTimes times;
    };

    /// Throws CancelledError once the game has ended (after every wait of a step).
    void stopIfGameGone() const;
    /// Every faction that holds a city, in faction-map order.
    std::vector<Faction> factionsWithCities() const;
    /// The daily supply of each faction; the cities whose garrisons changed.
    std::set<int> supplyAll(const std::vector<Faction>& active);
    /// The factions of today's personnel step, shuffled.
    std::vector<int> personnelTurnOrder(const std::vector<int>& aiIds);
    static void recordDay(AIPerformanceMonitor& monitor, const std::string& dayOperation, const DayReport& report);

    /// The computer opponent's reaction to a declared war: emergency diplomacy and military turns.
    async::Task<void> handleWarDeclared(int attackerId, int defenderId, int day);

    /// Runs `task` for each faction still held, at most batchSize at once through the limiter, with a
    /// 1 ms pause between chunks. Fails when a task fails (after its chunk) or the game ends meanwhile.
    async::Task<void> processBatch(std::vector<int> factionIds, std::function<async::Task<void>(Faction)> task);

    async::Task<std::set<int>> processEconomy(Faction faction, int day);
    async::Task<void> processInternalAffairs(Faction faction, int day);
    async::Task<std::vector<int>> processPersonnel(Faction faction, int day);
    void processPlayerAutoRecruitmentForFaction(const Faction& faction);
    async::Task<void> processDiplomacy(Faction faction, int day, bool isEmergency = false);
    async::Task<void> processMilitary(Faction faction, int day);

    /// The record the game state holds now, or none when the faction is gone.
    std::optional<Faction> currentRecord(int factionId) const;
    bool gameAlive() const { return !m_scope->isCancelled() && !m_disposed; }

    std::shared_ptr<GameState> m_gameState;
    // Kept for the manager's lifetime; no step uses them.
    std::shared_ptr<GameTimeService> m_timeService;
    std::shared_ptr<GameNotificationService> m_notificationService;
    std::shared_ptr<async::Scope> m_scope;
    bool m_ownsScope = false;
    AIPlannerContext m_context;
    AIPerformanceMonitor* m_monitor;
    AIDifficulty m_difficulty = AIDifficulty::hard;
    ConcurrencyLimiter m_limiter{5};
    std::unique_ptr<EconomyPlanner> m_economyAI;
    std::unique_ptr<InternalAffairsPlanner> m_internalAffairsAI;
    std::unique_ptr<MilitaryPlanner> m_militaryAI;
    std::unique_ptr<DiplomacyPlanner> m_diplomacyAI;
    std::unique_ptr<PersonnelPlanner> m_personnelAI;
    std::unique_ptr<CivilAffairsService> m_civilAffairsService;
    ArmySupplyService m_supplyService;
    RandomSource m_random;
    bool m_disposed = false;
    // Lets a war-declared callback left in the game state find this manager disposed or gone.
    std::shared_ptr<bool> m_handlerGuard = std::make_shared<bool>(true);
};

}  // namespace th
