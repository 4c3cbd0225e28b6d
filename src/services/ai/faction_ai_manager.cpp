/*
 * Runs the computer's daily turn for every faction that holds cities. Economy settlements, capital
 * checks and daily supply run for all of them; internal affairs, personnel, diplomacy and military
 * turns run for AI-enabled factions on fixed day cycles, and each step's time goes to the
 * performance monitor. The constructor fills in default planners, lets an optional process-wide
 * setup hook adjust them, and shares the game state, scope and event bus through one planner
 * context. Each turn reads the faction record held at that moment, so earlier steps' writes carry
 * forward. After each wait, a liveness check ends the day through cancellation if the game is
 * gone. The manager also answers the player's war and peace questions, runs emergency turns when
 * war is declared, and moves lost capitals.
 */
#include "services/ai/faction_ai_manager.hpp"

#include "core/game_event_bus.hpp"
#include "core/post_event.hpp"
#include "core/game_events.hpp"
#include "core/officer_events.hpp"
#include "core/service_registry.hpp"
#include "models/ai_logger.hpp"
#include "models/game_state.hpp"
#include "services/ai/ai_performance_monitor.hpp"
#include "services/ai/daily_supply.hpp"
#include "services/ai/diplomacy_ai.hpp"
#include "services/ai/economy_ai.hpp"
#include "services/ai/internal_affairs_ai.hpp"
#include "services/ai/military/military_ai.hpp"
#include "services/ai/officer_status_repair.hpp"
#include "services/ai/personnel_ai.hpp"
#include "services/captured_officer_service.hpp"
#include "services/free_officer_recruitment_service.hpp"
#include "utils/app_logger.hpp"

#include <algorithm>
#include <chrono>

namespace th {

namespace {

/// A capital candidate: its city index and score.
struct CapitalCandidate {
    int cityIdx;
    // The city type's base plus the city's productivity, held as long long.
    long long score;
};

/// The city type's base of the capital score: small, medium, large, battlefield, pass; 0 otherwise.
int capitalTypeScore(int cityType) {
    static constexpr int scores[] = {600, 800, 1000, 400, 200};
    return cityType >= 0 && cityType < 5 ? scores[cityType] : 0;
}

/// Whether the faction owns a city whose simplified-Chinese name is `capital`.
bool holdsCapital(const GameState& state, int factionId, const std::string& capital) {
    // Scans every city state rather than a per-faction list. A city state whose index is missing
    // from state.cities is skipped.
    for (const auto& [idx, cityState] : state.cityStates) {
        if (cityState.factionId != factionId) continue;
        const auto city = state.cities.find(idx);
        if (city != state.cities.end() && city->second.nameSimp == capital) return true;
    }
    return false;
}

// A missing bus and a throwing bus both end in a warning, so a capital move never fails because of
// its notice.
void postCapitalRelocated(CapitalRelocatedEvent event) {
    try {
        if (!postIfBusRegistered(std::move(event))) logger().w("迁都事件未发布: 没有事件总线");
    } catch (...) {
        // The move stands; only the notice is lost.
        logger().w("迁都事件发布失败: " + describeError(std::current_exception()));
    }
}

// A function-local static, so one setup hook is shared by every manager built after
// setPlannerSetup.
FactionAIManager::PlannerSetup& plannerSetup() {
    static FactionAIManager::PlannerSetup setup;
    return setup;
}

/// ((a mod n) + n) mod n: never negative.
int floorMod(long long a, int n) { return static_cast<int>(((a % n) + n) % n); }

using Clock = FactionAIManager::Clock;

std::int64_t elapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

}  // namespace

// Returns false without firing when the scope is cancelled, the bus has expired or the bus is
// closed. The event is then dropped.
bool AIPlannerContext::post(std::shared_ptr<const GameEvent> event) const {
    if (scope && scope->isCancelled()) return false;
    const auto bus = eventBus.lock();
    if (!bus || bus->isClosed()) return false;
    bus->fire(std::move(event));
    return true;
}

FactionAIManager::FactionAIManager(std::shared_ptr<GameState> gameState, std::shared_ptr<GameTimeService> timeService,
                                   std::shared_ptr<GameNotificationService> notificationService,
                                   FactionAIManagerOptions options)
    : m_gameState(std::move(gameState)),
      m_timeService(std::move(timeService)),
      m_notificationService(std::move(notificationService)),
      m_scope(std::move(options.scope)),
      m_monitor(options.monitor ? options.monitor : &AIPerformanceMonitor::instance()),
      m_random(options.random ? std::move(*options.random) : RandomSource()) {
    // The manager owns the scope only when it creates it here, and only an owned scope is
    // cancelled by the destructor or dispose.
    if (!m_scope) {
        m_scope = std::make_shared<async::Scope>();
        m_ownsScope = true;
    }
    // The bus may be null. In that case every post through the context returns false.
    std::shared_ptr<GameEventBus> bus = options.eventBus ? options.eventBus : serviceRegistry().find<GameEventBus>();
    m_context = AIPlannerContext{m_gameState, m_scope, bus, &pendingMarches};

    AIPlanners planners = std::move(options.planners);
    if (!planners.economy) planners.economy = std::make_unique<EconomyAI>(m_gameState);
    // The planners' generators come from the manager's, so that a seeded game repeats exactly.
    const auto plannerRandom = [this] { return RandomSource(static_cast<std::uint32_t>(m_random.engine()())); };
    // Default planners draw seeds in a fixed order: internal affairs, then diplomacy, then
    // personnel. An injected planner draws none, which shifts the seeds of those after it.
    if (!planners.internalAffairs)
        planners.internalAffairs = std::make_unique<InternalAffairsAI>(m_gameState, AILogger::instance(), plannerRandom());
    // The military planner shares pendingMarches with the manager, which dispose clears.
    if (!planners.military)
        planners.military = std::make_unique<MilitaryAI>(m_gameState, AILogger::instance(), pendingMarches);
    if (!planners.diplomacy)
        planners.diplomacy = std::make_unique<DiplomacyAI>(m_context, AILogger::instance(), plannerRandom());
    if (!planners.personnel)
        planners.personnel = std::make_unique<PersonnelAI>(m_gameState, AILogger::instance(), plannerRandom());
    // The hook runs after the defaults are filled in, so it sees every planner and may replace any
    // of them. An empty setup is skipped.
    if (const PlannerSetup& setup = plannerSetup()) setup(planners, m_context);
    m_economyAI = std::move(planners.economy);
    m_internalAffairsAI = std::move(planners.internalAffairs);
    m_militaryAI = std::move(planners.military);
    m_diplomacyAI = std::move(planners.diplomacy);
    m_personnelAI = std::move(planners.personnel);
    // Civil affairs is not injectable: it is always built here on the same game state.
    m_civilAffairsService = std::make_unique<CivilAffairsService>(m_gameState);

    // The war handler holds a raw pointer to the manager. It calls handleWarDeclared only while
    // the scope's token is alive and the guard can still be locked, and dispose resets that guard.
    async::AliveToken alive = m_scope->token();
    FactionAIManager* self = this;
    std::weak_ptr<bool> disposedGuard = m_handlerGuard;
    m_gameState->setOnWarDeclared([self, alive, disposedGuard](int attackerId, int defenderId,
                                                              int day) -> async::Task<void> {
        if (!alive.alive() || !disposedGuard.lock()) return async::ready();
        return self->handleWarDeclared(attackerId, defenderId, day);
    });
}

// Only managers constructed after this call see the new hook, since the constructor reads it once.
void FactionAIManager::setPlannerSetup(PlannerSetup setup) { plannerSetup() = std::move(setup); }

FactionAIManager::~FactionAIManager() {
    // A scope passed in through the options is left running for its owner.
    if (m_ownsScope) m_scope->cancel();
}

// Returns a copy of the record the game state holds now, or nullopt for a faction that is gone.
std::optional<Faction> FactionAIManager::currentRecord(int factionId) const {
    const auto it = m_gameState->factions.find(factionId);
    if (it == m_gameState->factions.end()) return std::nullopt;
    return it->second;
}

// A faction without an entry in factionAIEnabled counts as disabled.
bool FactionAIManager::shouldProcessAI(const Faction& faction) const {
    const auto it = m_gameState->factionAIEnabled.find(faction.id);
    // The record's cityCount is the chapter's opening figure; the map says who still holds a city.
    return it != m_gameState->factionAIEnabled.end() && it->second &&
           m_gameState->getCityCountForFaction(faction.id) >= 1;
}

int FactionAIManager::settlementDay(int factionId, int playerFactionId) {
    // The player settles on cycle day 1. Others are spread over days 2 to 30 by id, so id 31
    // settles on day floorMod(31,29)+2 = 4.
    return factionId == playerFactionId ? 1 : floorMod(factionId, 29) + 2;
}

// Every faction acts on day 1. After that, each acts every 30 days from day 10 + (7×id mod 20).
// For id 3 the offset is 1, giving days 11, 41, 71 and so on.
bool FactionAIManager::isDiplomacyDay(int factionId, int day) {
    if (day == 1) return true;
    const long long x = static_cast<long long>(day) - 10 - floorMod(7LL * factionId, 20);
    return x >= 0 && x % 30 == 0;
}

async::Task<std::set<int>> FactionAIManager::onDailyUpdate(int day) {
    // Keeps the manager (its limiter and planners) alive while the day waits, even past a tear-down.
    const auto keepAlive = weak_from_this().lock();
    AIPerformanceMonitor& monitor = *m_monitor;
    const std::string dayOperation = monitor.startOperation("daily_update", "all_factions");
    DayReport report{.day = day, .start = Clock::now()};
    std::set<int> result;

    // Every wait below is followed by stopIfGameGone(): a game torn down meanwhile ends the day through
    // the catch, which stops the day's operation and, the game being gone, logs nothing.
    try {
        // A snapshot taken at the start of the day. Later steps re-read records by id, and AI
        // turns skip factions that are gone.
        const std::vector<Faction> active = factionsWithCities();
        report.activeCount = active.size();
        // With no faction holding a city, the operation stops with a count of 0 and no cities are
        // returned.
        if (active.empty()) {
            monitor.stopOperation(dayOperation, Json{{"factions_count", 0}});
            co_return std::set<int>{};
        }
        monitor.recordMetric("active_factions", static_cast<std::int64_t>(report.activeCount));

        // Officer statuses are repaired before any settlement or planner reads them.
        fixOfficerStatusInconsistency(*m_gameState);

        Clock::time_point stepStart = Clock::now();
        // Settlements run one at a time, so each one sees what the previous one wrote.
        for (const Faction& faction : active) {
            // The record held now: an earlier settlement or step may have replaced the start-of-day one.
            async::Task<std::set<int>> settlement = processEconomy(currentRecord(faction.id).value_or(faction), day);
            std::set<int> cities = co_await settlement;
            stopIfGameGone();
            result.insert(cities.begin(), cities.end());
        }
        report.times.economy = elapsedMs(stepStart);

        stepStart = Clock::now();
        // Runs after every settlement, over the same snapshot of active factions.
        checkAndUpdateAllCapitals(*m_gameState, active);
        report.times.capitals = elapsedMs(stepStart);

        stepStart = Clock::now();
        const std::set<int> supplied = supplyAll(active);
        result.insert(supplied.begin(), supplied.end());
        report.times.supply = elapsedMs(stepStart);

        std::vector<int> aiIds;
        // Only factions with AI enabled and at least one city take planner turns.
        for (const Faction& faction : active)
            if (shouldProcessAI(faction)) aiIds.push_back(faction.id);
        report.aiCount = aiIds.size();

        // Internal affairs runs every third day, in batches.
        if (day % 3 == 0) {
            stepStart = Clock::now();
            async::Task<void> batch =
                processBatch(aiIds, [this, day](Faction f) { return processInternalAffairs(std::move(f), day); });
            co_await batch;
            stopIfGameGone();
            report.decisionTasks += static_cast<int>(aiIds.size());
            report.times.internal = elapsedMs(stepStart);
        }

        // Personnel runs every seventh day, one faction at a time in shuffled order. The selected
        // faction always takes the auto-recruitment branch here instead of a planner turn, even
        // when its AI is enabled.
        if (day % 7 == 0) {
            stepStart = Clock::now();
            const std::vector<int> personnel = personnelTurnOrder(aiIds);
            std::set<int> failedCaptives;
            for (const int factionId : personnel) {
                const std::optional<Faction> record = currentRecord(factionId);
                if (!record) continue;
                if (factionId == m_gameState->selectedFactionId) {
                    processPlayerAutoRecruitmentForFaction(*record);
                    continue;
                }
                async::Task<std::vector<int>> turn = processPersonnel(*record, day);
                std::vector<int> failed = co_await turn;
                stopIfGameGone();
                failedCaptives.insert(failed.begin(), failed.end());
            }
            // Captives whose recruitment failed are gathered over every turn, without duplicates,
            // and lose loyalty in one batch call.
            if (!failedCaptives.empty()) {
                CapturedOfficerService captives(m_gameState);
                captives.decreaseLoyaltyBatch(std::vector<int>(failedCaptives.begin(), failedCaptives.end()));
            }
            report.decisionTasks += static_cast<int>(personnel.size());
            report.times.personnel = elapsedMs(stepStart);
        }

        std::vector<int> diplomacyIds;
        for (const int id : aiIds)
            if (isDiplomacyDay(id, day)) diplomacyIds.push_back(id);
        if (!diplomacyIds.empty()) {
            stepStart = Clock::now();
            async::Task<void> batch =
                processBatch(diplomacyIds, [this, day](Faction f) { return processDiplomacy(std::move(f), day); });
            co_await batch;
            stopIfGameGone();
            report.decisionTasks += static_cast<int>(diplomacyIds.size());
            report.times.diplomacy = elapsedMs(stepStart);
        }

        if (day % 2 == 0) {
            stepStart = Clock::now();
            // Cleared before the batch, so the touched set read afterwards holds only this day's
            // military moves.
            m_militaryAI->touchedCityIdxs().clear();
            async::Task<void> batch =
                processBatch(aiIds, [this, day](Faction f) { return processMilitary(std::move(f), day); });
            co_await batch;
            stopIfGameGone();
            const std::set<int>& touched = m_militaryAI->touchedCityIdxs();
            result.insert(touched.begin(), touched.end());
            report.decisionTasks += static_cast<int>(aiIds.size());
            report.times.military = elapsedMs(stepStart);
        }

        recordDay(monitor, dayOperation, report);
    } catch (...) {
        monitor.stopOperation(dayOperation);
        if (gameAlive()) logger().e("AI每日更新失败 (第" + std::to_string(day) + "天)", std::current_exception());
        co_return std::set<int>{};
    }

    try {
        // This is the number of chunks processBatch would form for the active factions, rounded
        // up. For example, 25 factions with a batch size of 10 make 3.
        monitor.recordMetric("batch_count",
                             static_cast<std::int64_t>((report.activeCount + batchSize - 1) / batchSize));
        if (day % 30 == 0) monitor.logSummary();
    } catch (...) {
        // A failure in this wrap-up also returns an empty set, even though the day's work has
        // already been applied.
        logger().e("AI每日更新收尾失败 (第" + std::to_string(day) + "天)", std::current_exception());
        co_return std::set<int>{};
    }
    co_return result;
}

void FactionAIManager::stopIfGameGone() const {
    // The thrown cancellation is caught by onDailyUpdate's handler, which ends the day.
    if (!gameAlive()) throw async::CancelledError();
}

std::vector<Faction> FactionAIManager::factionsWithCities() const {
    std::vector<Faction> active;
    for (const auto& [id, faction] : m_gameState->factions)
        if (m_gameState->getCityCountForFaction(id) > 0) active.push_back(faction);
    return active;
}

// Supply runs one faction at a time, each from its freshly read record.
std::set<int> FactionAIManager::supplyAll(const std::vector<Faction>& active) {
    std::set<int> cities;
    for (const Faction& faction : active) {
        const Faction record = currentRecord(faction.id).value_or(faction);
        const std::set<int> supplied = processDailySupply(*m_gameState, m_supplyService, *m_monitor, record);
        cities.insert(supplied.begin(), supplied.end());
    }
    return cities;
}

std::vector<int> FactionAIManager::personnelTurnOrder(const std::vector<int>& aiIds) {
    // The player's own faction takes part (its automatic recruitment) while the computer does not play it.
    const int playerId = m_gameState->selectedFactionId;
    std::vector<int> order;
    const auto playerAI = m_gameState->factionAIEnabled.find(playerId);
    const bool playerAIOn = playerAI != m_gameState->factionAIEnabled.end() && playerAI->second;
    // The player is added only while its AI is off, which is exactly when it is absent from aiIds,
    // so it never appears twice.
    if (m_gameState->factions.contains(playerId) && !playerAIOn) order.push_back(playerId);
    order.insert(order.end(), aiIds.begin(), aiIds.end());
    // The shuffle uses the manager's engine, so a seeded game repeats the same order.
    std::shuffle(order.begin(), order.end(), m_random.engine());
    return order;
}

void FactionAIManager::recordDay(AIPerformanceMonitor& monitor, const std::string& dayOperation,
                                 const DayReport& report) {
    const DayStepTimes& times = report.times;
    monitor.stopOperation(dayOperation, Json{{"day", report.day},
                                             {"factions_count", report.activeCount},
                                             {"ai_factions", report.aiCount},
                                             {"total_ms", elapsedMs(report.start)},
                                             {"economy_ms", times.economy},
                                             {"capitals_ms", times.capitals},
                                             {"supply_ms", times.supply},
                                             {"internal_ms", times.internal},
                                             {"personnel_ms", times.personnel},
                                             {"diplomacy_ms", times.diplomacy},
                                             {"military_ms", times.military}});
    // Two fixed tasks per active faction (economy and supply) besides the planner turns.
    monitor.recordMetric("total_tasks", 2 * static_cast<std::int64_t>(report.activeCount) + report.decisionTasks);
    // Steps skipped on this day still report whatever their time field holds in the report.
    monitor.recordMetric("daily_economy_ms", times.economy);
    monitor.recordMetric("daily_capitals_ms", times.capitals);
    monitor.recordMetric("daily_supply_ms", times.supply);
    monitor.recordMetric("daily_internal_ms", times.internal);
    monitor.recordMetric("daily_personnel_ms", times.personnel);
    monitor.recordMetric("daily_diplomacy_ms", times.diplomacy);
    monitor.recordMetric("daily_military_ms", times.military);
}

async::Task<void> FactionAIManager::processBatch(std::vector<int> factionIds,
                                                 std::function<async::Task<void>(Faction)> task) {
    const auto keepAlive = weak_from_this().lock();
    // Factions are split into chunks of batchSize. Each chunk's turns go through the limiter and
    // are awaited together before the next chunk starts.
    for (std::size_t start = 0; start < factionIds.size(); start += batchSize) {
        if (start > 0) {
            // Lets the event loop breathe between chunks; fails with the game's cancellation.
            async::Task<void> pause = m_scope->delay(1);
            co_await pause;
            stopIfGameGone();
        }
        const std::size_t end = std::min(factionIds.size(), start + batchSize);
        std::vector<async::Task<void>> chunk;
        for (std::size_t i = start; i < end; ++i) {
            const int factionId = factionIds[i];
            // The task function is copied into every closure, so all turns share no callable state
            // with the caller.
            chunk.push_back(m_limiter.schedule<void>([this, factionId, task]() -> async::Task<void> {
                // Mapped when the turn starts: it sees what earlier turns left, and skips a faction that is gone.
                const std::optional<Faction> record = currentRecord(factionId);
                if (!record || !gameAlive()) return async::ready();
                return task(*record);
            }));
        }
        // Waits for every turn in the chunk, then checks that the game still exists before going
        // on.
        async::Task<void> all = async::whenAll(std::move(chunk));
        co_await all;
        stopIfGameGone();
    }
}

async::Task<std::set<int>> FactionAIManager::processEconomy(Faction faction, int day) {
    // The day is mapped to 1..30 of a monthly cycle: day 30 gives 30 and day 31 gives 1. A faction
    // settles only on its own cycle day.
    const int cycleDay = floorMod(static_cast<long long>(day) - 1, 30) + 1;
    if (cycleDay != settlementDay(faction.id, m_gameState->selectedFactionId)) co_return std::set<int>{};
    const auto keepAlive = weak_from_this().lock();
    std::set<int> cities;
    const std::string operation = m_monitor->startOperation("economy_decision", std::to_string(faction.id));
    try {
        async::Task<void> production = m_economyAI->processMonthlyProduction(faction, faction.aiDifficulty);
        co_await production;
        // If the game went away during production, civil growth is skipped and no cities are
        // reported.
        if (!gameAlive()) {
            m_monitor->stopOperation(operation);
            co_return cities;
        }
        // Only cities of officers whose civil affairs succeeded are reported as changed.
        const CivilAffairsReport report = m_civilAffairsService->processMonthlyGrowth(faction.id);
        for (const auto& officer : report.results)
            if (officer.success) cities.insert(officer.cityIdx);
        // The logged funds come from the record passed in, so they predate this settlement's
        // write.
        m_monitor->stopOperation(operation, Json{{"faction_name", faction.name},
                                                 {"city_count", m_gameState->getCityCountForFaction(faction.id)},
                                                 {"funds", faction.funds},
                                                 {"civil_officers", report.results.size()},
                                                 {"civil_salary", report.civilSalary}});
    } catch (...) {
        m_monitor->stopOperation(operation);
        // A failed settlement is only logged as a warning, and the day goes on with the other
        // factions.
        logger().w("经济结算失败 (势力 " + std::to_string(faction.id) + "): " + describeError(std::current_exception()));
    }
    co_return cities;
}

async::Task<void> FactionAIManager::processInternalAffairs(Faction faction, int day) {
    const auto keepAlive = weak_from_this().lock();
    const std::string operation = m_monitor->startOperation("internal_affairs_decision", std::to_string(faction.id));
    try {
        async::Task<void> turn =
            m_internalAffairsAI->makeDecisions(faction, faction.aiDifficulty, faction.aiPersonality, day);
        co_await turn;
        m_monitor->stopOperation(operation, Json{{"faction_name", faction.name},
                                                 {"city_count", m_gameState->getCityCountForFaction(faction.id)},
                                                 {"officer_count", faction.officerCount}});
    } catch (...) {
        m_monitor->stopOperation(operation);
        // Errors are swallowed so that one faction's failure does not stop the batch. They are
        // logged only while the game is alive.
        if (gameAlive()) AILogger::instance().error("内政决策失败: " + describeError(std::current_exception()));
    }
}

async::Task<std::vector<int>> FactionAIManager::processPersonnel(Faction faction, int day) {
    const auto keepAlive = weak_from_this().lock();
    const std::string operation = m_monitor->startOperation("personnel_decision", std::to_string(faction.id));
    std::vector<int> failed;
    try {
        async::Task<std::vector<int>> turn = m_personnelAI->makeDecisions(faction, faction.aiDifficulty, day);
        failed = co_await turn;
        m_monitor->stopOperation(operation,
                                 Json{{"faction_name", faction.name}, {"officer_count", faction.officerCount}});
    } catch (...) {
        m_monitor->stopOperation(operation);
        if (gameAlive()) AILogger::instance().error("人事决策失败: " + describeError(std::current_exception()));
        // After a failure no captive is reported, so no captive loses loyalty for this turn.
        failed.clear();
    }
    co_return failed;
}

void FactionAIManager::processPlayerAutoRecruitmentForFaction(const Faction& faction) {
    // A generator of its own for each step, drawn from the manager's so that a seeded game repeats.
    RandomSource random(static_cast<std::uint32_t>(m_random.engine()()));
    FreeOfficerRecruitmentService hiring(m_gameState, &random);
    const std::vector<FreeOfficerRecruitResult> hires = hiring.autoRecruit(faction, false);
    if (hires.empty()) return;
    const async::WallTime now = async::wallNow();
    // Every hire from one call is posted with the same timestamp. Posts are dropped when the bus
    // is gone or the scope is cancelled.
    for (const FreeOfficerRecruitResult& hire : hires) {
        m_context.post(std::make_shared<const PlayerAutoRecruitedEvent>(hire.officerId, hire.officer.name, faction.id,
                                                                        faction.name, now, hire.officer, hire.cost,
                                                                        hire.loyalty));
    }
}

async::Task<void> FactionAIManager::processDiplomacy(Faction faction, int day, bool isEmergency) {
    const auto keepAlive = weak_from_this().lock();
    const std::string operation = m_monitor->startOperation("diplomacy_decision", std::to_string(faction.id));
    try {
        async::Task<void> turn =
            m_diplomacyAI->makeDecisions(faction, faction.aiDifficulty, faction.aiPersonality, day, isEmergency);
        co_await turn;
        m_monitor->stopOperation(operation, Json{{"faction_name", faction.name}, {"diplomacy_active", true}});
    } catch (...) {
        m_monitor->stopOperation(operation);
        if (gameAlive()) AILogger::instance().error("外交决策失败: " + describeError(std::current_exception()));
    }
}

async::Task<void> FactionAIManager::processMilitary(Faction faction, int day) {
    const auto keepAlive = weak_from_this().lock();
    const std::string operation = m_monitor->startOperation("military_decision", std::to_string(faction.id));
    try {
        async::Task<void> turn = m_militaryAI->makeDecisions(faction, faction.aiDifficulty, day);
        co_await turn;
        // Armies are counted after the turn, so the report shows what the turn left behind.
        int armies = 0;
        for (const auto& [id, officer] : m_gameState->officerStates)
            if (officer.factionId == faction.id && officer.army) ++armies;
        m_monitor->stopOperation(operation, Json{{"faction_name", faction.name}, {"army_count", armies}});
    } catch (...) {
        m_monitor->stopOperation(operation);
        if (gameAlive()) AILogger::instance().error("军事决策失败: " + describeError(std::current_exception()));
    }
}

void FactionAIManager::dispose() {
    // dispose runs once. It drops queued turns and pending marches, clears diplomacy's cache,
    // resets the monitor and unregisters the war handler. It then resets the guard that handler
    // checks, and cancels the scope only if the manager owns it.
    if (m_disposed) return;
    m_disposed = true;
    m_limiter.clearQueue();
    pendingMarches.clear();
    m_diplomacyAI->clearCache();
    // By default this is the process-wide monitor instance, so its recorded data is reset for
    // every user.
    m_monitor->reset();
    m_gameState->setOnWarDeclared({});
    m_handlerGuard.reset();
    if (m_ownsScope) m_scope->cancel();
}

async::Task<void> FactionAIManager::handleWarDeclared(int attackerId, int defenderId, int day) {
    const auto keepAlive = weak_from_this().lock();
    // Looked up again: either side may have been destroyed since the declaration.
    if (!m_gameState->factions.contains(attackerId) || !m_gameState->factions.contains(defenderId)) co_return;
    // The attacker is served first, then the defender. The player's own faction gets an emergency
    // turn only when its AI is enabled.
    for (const int side : {attackerId, defenderId}) {
        if (!gameAlive()) co_return;
        if (side == m_gameState->selectedFactionId) {
            const auto ai = m_gameState->factionAIEnabled.find(side);
            if (ai == m_gameState->factionAIEnabled.end() || !ai->second) continue;
        }
        const std::optional<Faction> record = currentRecord(side);
        if (!record) continue;
        // Each side gets an emergency diplomacy turn first, then a military turn.
        async::Task<void> diplomacy = processDiplomacy(*record, day, true);
        co_await diplomacy;
        if (!gameAlive()) co_return;
        // The diplomacy turn may have changed the record; the military turn starts from the one held now.
        const std::optional<Faction> now = currentRecord(side);
        if (!now) continue;
        // Military errors are caught here, while diplomacy errors are handled inside
        // processDiplomacy.
        try {
            async::Task<void> turn = m_militaryAI->makeDecisions(*now, now->aiDifficulty, day);
            co_await turn;
        } catch (...) {
            // An emergency turn that fails is lost; the other side is still served.
        }
    }
}

bool FactionAIManager::decideWarRequestForPlayer(int targetFactionId) {
    const auto player = currentRecord(m_gameState->selectedFactionId);
    const auto target = currentRecord(targetFactionId);
    if (!player || !target) return false;
    // The player is the evaluator, but with the manager's m_difficulty rather than the player's
    // aiDifficulty. A score above 45 agrees to war.
    return m_diplomacyAI->evaluateWarDesirability(*player, *target, AIDifficultyConfig::getConfig(m_difficulty),
                                                  AIPersonalityConfig::forPersonality(player->aiPersonality)) > 45;
}

bool FactionAIManager::decidePeaceRequestForPlayer(int otherFactionId) {
    const auto player = currentRecord(m_gameState->selectedFactionId);
    const auto other = currentRecord(otherFactionId);
    if (!player || !other) return false;
    // The player is the evaluator, and a score above 60 accepts peace.
    return m_diplomacyAI->evaluatePeaceDesirability(*player, *other) > 60;
}

bool FactionAIManager::answerPeaceRequestForPlayer(int requesterFactionId, int targetFactionId) {
    // The request is built only to find which party is not the player. Its other fields are left
    // empty.
    const PeaceRequestEvent request(requesterFactionId, {}, {}, {}, targetFactionId);
    return decidePeaceRequestForPlayer(request.otherPartyId(m_gameState->selectedFactionId));
}

bool FactionAIManager::evaluatePlayerPeaceRequest(int otherFactionId) {
    const auto player = currentRecord(m_gameState->selectedFactionId);
    const auto other = currentRecord(otherFactionId);
    if (!player || !other) return false;
    // The other faction is the evaluator, judging peace with the player. A score above 60 accepts.
    return m_diplomacyAI->evaluatePeaceDesirability(*other, *player) > 60;
}

bool FactionAIManager::applyExpeditionFromStandby(const Army& army, const Faction& faction, const Officer& officer,
                                                  const OfficerState& officerState, int capitalCityIdx) {
    return m_militaryAI->onExpeditionFromStandby(army, capitalCityIdx, faction, officer, officerState);
}

bool FactionAIManager::checkAndUpdateCapital(const Faction& faction, GameState& gameState) {
    // The record held by the game state is the truth: a caller's copy may predate an earlier move.
    const auto held = gameState.factions.find(faction.id);
    const Faction current = held != gameState.factions.end() ? held->second : faction;

    const bool hadCapital = !current.capital.empty();
    if (hadCapital && holdsCapital(gameState, current.id, current.capital)) return true;

    // A large city with productivity 300 scores 1300, so a medium city with 600, scoring 1400, is
    // preferred. The stable sort keeps getCitiesForFaction's order among equal scores.
    std::vector<CapitalCandidate> candidates;
    for (const CityState& cityState : gameState.getCitiesForFaction(current.id)) {
        const auto city = gameState.cities.find(cityState.cityIdx);
        if (city == gameState.cities.end()) continue;
        candidates.push_back({cityState.cityIdx, static_cast<long long>(capitalTypeScore(city->second.cityType)) +
                                                     cityState.productivity});
    }
    // A faction with no cities gets no capital, and the method returns false.
    if (candidates.empty()) return false;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CapitalCandidate& a, const CapitalCandidate& b) { return a.score > b.score; });

    const int newCapitalIdx = candidates.front().cityIdx;
    // If the relocation fails, the method returns false and posts no notice.
    if (!gameState.relocateCapital(current.id, newCapitalIdx).succeeded) return false;
    // Assigning a first capital to a faction that had none is silent: nothing is logged or posted.
    if (!hadCapital) return true;

    const std::string& newCapital = gameState.cities.at(newCapitalIdx).nameSimp;
    logger().i("🏛️ " + current.name + " 失去都城 " + current.capital + "，迁都至 " + newCapital);
    postCapitalRelocated(CapitalRelocatedEvent(current.name, current.capital, newCapital, "capital_lost"));
    return true;
}

}  // namespace th
