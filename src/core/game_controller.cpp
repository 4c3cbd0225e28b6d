/*
 * Connects one running game's state and clock to its event bus. Set-up runs in a fixed order: the
 * state and bus are fetched from the registry, the state's three change callbacks are wrapped so
 * each still calls the handler installed before it, five daily callbacks are appended to the
 * clock, log listeners subscribe, and only then does the clock start. Every callback holds a weak
 * guard on the controller or a token of the game's scope, so callbacks left behind after dispose
 * or teardown return without touching a freed controller or a finished game. The daily upkeep for
 * march costs and stray officers works directly on the game state.
 */
#include "core/game_controller.hpp"

#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/battle_march_controller.hpp"
#include "events/service_registry.hpp"
#include "models/faction_treasury.hpp"
#include "models/game_state.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/battle_system.hpp"
#include "services/diplomacy_manager.hpp"
#include "services/march_service.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "utils/app_logger.hpp"
#include "utils/num.hpp"

namespace th {

namespace {

/// The computer's day: waits for the manager, then tells the screens which cities changed and whether
/// march orders wait. Holds what it needs by value, so a torn-down game finds nothing freed.
async::Task<void> runAiDay(std::shared_ptr<FactionAIManager> manager, std::weak_ptr<GameEventBus> bus,
                           async::AliveToken alive, int day) {
    // Any throw from the manager or the bus is caught here because the task is detached and
    // nothing awaits it; it is logged only while the game is alive.
    try {
        async::Task<std::set<int>> update = manager->onDailyUpdate(day);
        std::set<int> cities = co_await update;
        // The game may have ended while the manager's update ran; then nothing is fired.
        if (!alive.alive()) co_return;
        const auto gameBus = bus.lock();
        // A closed bus belongs to a disposed game, so the event is dropped rather than fired.
        if (!gameBus || gameBus->isClosed()) co_return;
        // The flag tells listeners whether march orders from the manager are still waiting.
        gameBus->fire(AiDailyUpdateEvent(std::move(cities), !manager->pendingMarches.empty()));
    } catch (...) {
        if (alive.alive()) logger().e("AI每日更新回调失败 (第" + std::to_string(day) + "天)", std::current_exception());
    }
}

// Returns no name for an unknown faction id, and every caller then skips its event or log line.
std::optional<std::string> factionName(const GameState& state, int factionId) {
    const auto it = state.factions.find(factionId);
    if (it == state.factions.end()) return std::nullopt;
    return it->second.name;
}


/// Runs the handler installed before the controller's, then announces the war on the game's bus.
async::Task<void> announceWarDeclared(WarDeclaredCallback previousDeclared, std::weak_ptr<GameState> weakState,
                                      std::weak_ptr<GameEventBus> bus, async::AliveToken game, int a, int b, int day) {
    // The earlier handler is awaited to the end first, so whatever it does happens before the war
    // is announced.
    if (previousDeclared) {
        async::Task<void> earlier = previousDeclared(a, b, day);
        co_await earlier;
    }
    // Checked again after the await, because the game, its state or its bus may be gone by the
    // time the earlier handler finishes.
    if (!game.alive()) co_return;
    const auto gameState = weakState.lock();
    const auto gameBus = bus.lock();
    if (!gameState || !gameBus) co_return;
    const auto nameA = factionName(*gameState, a);
    const auto nameB = factionName(*gameState, b);
    if (!nameA || !nameB) co_return;
    gameBus->fire(WarDeclaredEvent(a, *nameA, b, *nameB));
    logger().i("宣战事件已发布：" + *nameA + " -> " + *nameB);
}

}  // namespace

// Without a given scope the controller makes one and remembers that it owns it.
GameController::GameController(std::shared_ptr<async::Scope> scope) : m_scope(std::move(scope)) {
    if (!m_scope) {
        m_scope = std::make_shared<async::Scope>();
        m_ownsScope = true;
    }
}

// Only a scope it made itself is cancelled here; a shared scope is cancelled by the game's
// teardown.
GameController::~GameController() {
    if (m_ownsScope) m_scope->cancel();
}

// Events are dropped silently once the scope is cancelled or the bus has expired, so late
// callbacks post nothing.
void GameController::post(std::shared_ptr<const GameEvent> event) const {
    if (m_scope->isCancelled()) return;
    const auto bus = m_eventBus.lock();
    if (!bus) return;
    bus->fire(std::move(event));
}

// The state and bus must be fetched before the callbacks are set up, since each callback captures
// them; the clock is started last, after all five daily callbacks are appended.
async::Task<void> GameController::initialize() {
    m_gameState = serviceRegistry().getShared<GameState>();
    m_eventBus = serviceRegistry().getShared<GameEventBus>();
    setupGameStateCallbacks();
    setupTimeServiceCallbacks();
    subscribeToEvents();
    serviceRegistry().get<GameTimeService>().start();
    m_initialized = true;
    // All the work above is synchronous, so an already finished task is returned.
    return async::ready();
}

void GameController::setupGameStateCallbacks() {
    // A raw pointer to the state is enough inside its own callbacks, since the state is the one
    // calling them.
    GameState* state = m_gameState.get();
    std::weak_ptr<bool> alive = m_alive;
    GameController* self = this;

    // Each handler is chained: the handler already installed is kept by capture and runs first,
    // and the controller's part runs only if the controller still exists.
    RelationChangedCallback previousRelation = state->onRelationChanged();
    state->setOnRelationChanged([previousRelation, state, self, alive](int a, int b, int delta, const std::string& reason) {
        if (previousRelation) previousRelation(a, b, delta, reason);
        if (!alive.lock()) return;
        // A relation change is posted only when the state still has a relation for the pair.
        if (state->getFactionRelation(a, b)) self->post(std::make_shared<const RelationChangedEvent>(a, b));
    });

    WarStateChangedCallback previousWarState = state->onWarStateChanged();
    state->setOnWarStateChanged([previousWarState, state, self, alive](int a, int b, bool isAtWar,
                                                                      const std::string& reason) {
        if (previousWarState) previousWarState(a, b, isAtWar, reason);
        if (!alive.lock()) return;
        const auto nameA = factionName(*state, a);
        const auto nameB = factionName(*state, b);
        if (!nameA || !nameB) return;
        // The start of a war is only logged here, because its bus event comes from the
        // war-declared callback below; an end of war posts a peace event.
        if (isAtWar) {
            logger().i("战争状态变化: " + *nameA + " 与 " + *nameB + " 开战");
            return;
        }
        self->post(std::make_shared<const PeaceDeclaredEvent>(a, *nameA, b, *nameB));
    });

    WarDeclaredCallback previousDeclared = state->onWarDeclared();
    std::weak_ptr<GameState> weakState = m_gameState;
    std::weak_ptr<GameEventBus> bus = m_eventBus;
    // The token lets the announcement stop if the game's scope is cancelled while the earlier
    // handler runs.
    async::AliveToken game = m_scope->token();
    // Not a coroutine lambda: the game state calls a copy of the callback that is gone before the
    // handling resumes, so everything the handling needs travels as parameters of its own frame.
    state->setOnWarDeclared([previousDeclared, weakState, bus, game](int a, int b, int day) -> async::Task<void> {
        return announceWarDeclared(previousDeclared, weakState, bus, game, a, b, day);
    });
}

void GameController::setupTimeServiceCallbacks() {
    GameTimeService& clock = serviceRegistry().get<GameTimeService>();
    std::weak_ptr<bool> alive = m_alive;
    GameController* self = this;
    std::weak_ptr<GameEventBus> bus = m_eventBus;

    // The AI manager is looked up each day rather than captured, and its day runs detached under
    // the scope's token, so this callback returns at once.
    m_aiDayCallback = clock.addDailyCallback([self, alive, bus](int day) {
        if (!alive.lock() || self->m_scope->isCancelled()) return;
        try {
            auto manager = serviceRegistry().getShared<FactionAIManager>();
            async::detach(runAiDay(std::move(manager), bus, self->m_scope->token(), day));
        } catch (...) {
            logger().e("AI每日更新回调失败 (第" + std::to_string(day) + "天)", std::current_exception());
        }
    });
    // Each remaining daily callback catches its own exception and logs it with the day, so one
    // service's throw goes no further than its callback.
    m_diplomacyDayCallback = clock.addDailyCallback([self, alive](int day) {
        if (!alive.lock() || self->m_scope->isCancelled()) return;
        try {
            serviceRegistry().get<DiplomacyManager>().onDailyUpdate(day);
        } catch (...) {
            logger().e("外交每日更新失败 (第" + std::to_string(day) + "天)", std::current_exception());
        }
    });
    m_arrivalsDayCallback = clock.addDailyCallback([self, alive](int day) {
        if (!alive.lock() || self->m_scope->isCancelled()) return;
        try {
            serviceRegistry().get<OfficerRecruitmentManager>().onDailyUpdate(day);
        } catch (...) {
            logger().e("武将登场每日更新失败 (第" + std::to_string(day) + "天)", std::current_exception());
        }
    });
    m_marchExpensesDayCallback = clock.addDailyCallback([self, alive](int day) {
        if (!alive.lock() || self->m_scope->isCancelled()) return;
        try {
            self->processMarchExpenses();
        } catch (...) {
            logger().e("行军费用结算失败 (第" + std::to_string(day) + "天)", std::current_exception());
        }
    });
    m_strayOfficersDayCallback = clock.addDailyCallback([self, alive](int day) {
        if (!alive.lock() || self->m_scope->isCancelled()) return;
        try {
            self->handleOrphanOfficers(day);
        } catch (...) {
            logger().e("异常武将处理失败 (第" + std::to_string(day) + "天)", std::current_exception());
        }
    });
}

void GameController::subscribeToEvents() {
    // Nothing is subscribed if the bus is already gone.
    const auto bus = m_eventBus.lock();
    if (!bus) return;
    // Log only; they end when the bus is closed.
    m_subscriptions.push_back(bus->on<WarDeclaredEvent>().listen([](const WarDeclaredEvent& e) {
        logger().i("收到宣战事件: " + e.declaringFactionName + " -> " + e.targetFactionName);
    }));
    m_subscriptions.push_back(bus->on<PeaceDeclaredEvent>().listen([](const PeaceDeclaredEvent& e) {
        logger().i("收到停战事件: " + e.factionAName + " <-> " + e.factionBName);
    }));
}

async::Task<void> GameController::dispose() {
    // Each step looks its service up with find, so a service that is no longer registered is
    // skipped.
    if (auto state = serviceRegistry().find<GameState>()) {
        state->setOnRelationChanged({});
        state->setOnWarStateChanged({});
        state->setOnWarDeclared({});
    }
    if (auto clock = serviceRegistry().find<GameTimeService>()) {
        // Each id is reset after its removal, so a second dispose removes nothing twice.
        for (auto* id : {&m_aiDayCallback, &m_diplomacyDayCallback, &m_arrivalsDayCallback,
                         &m_marchExpensesDayCallback, &m_strayOfficersDayCallback}) {
            if (*id) clock->removeDailyCallback(**id);
            id->reset();
        }
    }
    m_initialized = false;
    return async::ready();
}

std::shared_ptr<BattleMarchController> GameController::battleMarchController() {
    // Built once and then reused; the seed is read only here, so setRandomSeed after the first
    // call does not affect the generator.
    if (!m_battleMarchController) {
        ServiceRegistry& registry = serviceRegistry();
        m_battleMarchController = std::make_shared<BattleMarchController>(
            registry.getShared<FactionAIManager>(), registry.getShared<BattleSystem>(),
            registry.getShared<GameEventBus>(), registry.getShared<GameState>(), registry.getShared<MarchService>(),
            registry.getShared<OfficerRecruitmentManager>(), registry.getShared<GameTimeService>(),
            m_randomSeed ? RandomSource(*m_randomSeed) : RandomSource());
    }
    return m_battleMarchController;
}

void GameController::processMarchExpenses() {
    // Falls back to the registered state when called before initialize has stored one.
    GameState& state = m_gameState ? *m_gameState : serviceRegistry().get<GameState>();
    tsl::ordered_map<int, std::int64_t> costs;
    for (const auto& [id, officer] : state.officerStates) {
        // Only officers marching to a target with an army and a faction pay; costs are summed per
        // faction in first-seen order.
        if (officer.taskStatus != OfficerTaskStatus::onExpedition || !officer.targetCityIdx || !officer.army ||
            !officer.factionId)
            continue;
        // The cost is 1 % of the army's troops, so 300 troops cost 3 gold a day, and an army whose
        // share rounds below 1 costs nothing.
        const std::int64_t cost = roundToInt<std::int64_t>(officer.army->totalTroops() * 0.01);
        if (cost < 1) continue;
        costs[*officer.factionId] += cost;
    }
    for (const auto& [factionId, cost] : costs) {
        const auto it = state.factions.find(factionId);
        // A faction missing from the state is skipped and its cost dropped.
        if (it == state.factions.end()) continue;
        const Faction updated = it->second.copyWith(
            {.funds = clampInt(static_cast<std::int64_t>(it->second.funds) - cost, 0, maxFactionFunds)});
        state.updateFaction(updated);
        logger().d(updated.name + " 行军费用: -" + std::to_string(cost) + " 金, 剩余: " + std::to_string(updated.funds) +
                   " 金");
    }
}

void GameController::handleOrphanOfficers(int day) {
    GameState& state = m_gameState ? *m_gameState : serviceRegistry().get<GameState>();
    // Ids are collected first, so the walk over officerStates ends before any service is called on
    // these officers.
    std::vector<int> strays;
    for (const auto& [id, officer] : state.officerStates) {
        // A stray is employed and on expedition, yet has neither a current city nor a target city.
        if (officer.employmentStatus == OfficerEmploymentStatus::employed &&
            officer.taskStatus == OfficerTaskStatus::onExpedition && !officer.cityIdx && !officer.targetCityIdx)
            strays.push_back(id);
    }
    if (strays.empty()) return;
    auto marches = serviceRegistry().getShared<MarchService>();
    auto arrivals = serviceRegistry().getShared<OfficerRecruitmentManager>();
    for (const int officerId : strays) {
        const auto officer = state.officers.find(officerId);
        const auto officerState = state.officerStates.find(officerId);
        // An id with no officer record or no faction is left as it is.
        if (officer == state.officers.end() || officerState == state.officerStates.end()) continue;
        if (!officerState->second.factionId) continue;
        const int factionId = *officerState->second.factionId;
        const auto faction = state.factions.find(factionId);
        const std::string name = faction != state.factions.end() ? faction->second.name : "未知势力";
        // The record is copied before the cleanup, so the return is scheduled from the officer's
        // data whatever the cleanup changes.
        const Officer record = officer->second;
        marches->cleanupOfficerFromCity(officerId);
        // The return is still scheduled when the faction is missing, with a placeholder faction
        // name.
        arrivals->scheduleEscapedOfficerReturn(record, factionId, name, day);
        if (const auto held = state.factions.find(factionId); held != state.factions.end()) {
            // The faction loses one officer, clamped to 0 through 999, so a count already at 0
            // stays at 0.
            state.updateFaction(held->second.copyWith({.officerCount = clampInt(held->second.officerCount - 1, 0, 999)}));
        }
        logger().w(record.name + " 状态异常(非行军且不在城池)，按战败逃脱处理");
    }
}

}  // namespace th
