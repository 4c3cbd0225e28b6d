/*
 * Drives a full game without a screen on a ManualLoop the caller owns. start() builds the chapter
 * state from the asset pack, hands factions to the AI as the options say, and sets up the game
 * services. It also binds a headless march-map world to the battle march controller and subscribes
 * to the event bus, where handlers count events and answer player requests. runDay() advances loop
 * time one clock tick at a time until the day changes, then counts new wars and optionally checks
 * invariants. Calls go start, then runDay or runDays, then stop; the destructor stops a game still
 * running.
 */
#include "sim/headless_game.hpp"

#include <stdexcept>

#include "async/scope.hpp"
#include "core/ai_daily_relay.hpp"
#include "core/battle_march_controller.hpp"
#include "core/game_controller.hpp"
#include "core/game_setup.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "models/game_state_invariants.hpp"
#include "pack/data_service.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/game_time_service.hpp"
#include "sim/headless_march_map_world.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

/// Runs the loop until `task` is done (it needs no timers) and hands back its value or error.
template <class T>
T settle(async::ManualLoop& loop, async::Task<T> task, const char* what) {
    // Only queued work runs here and loop time never advances, so a task waiting on a timer is
    // reported as unfinished instead of hanging.
    loop.runUntilIdle();
    if (!task.isDone()) throw std::runtime_error(std::string(what) + " did not finish");
    // result() rethrows the task's error to the caller.
    if constexpr (std::is_void_v<T>)
        task.result();
    else
        return task.result();
}

/// Longest stretch of loop time one game day may take before the driver gives up on a stalled clock.
constexpr std::int64_t kDayTimeoutMs = 10LL * 60 * 1000;

}  // namespace

HeadlessGame::HeadlessGame(async::ManualLoop& loop, HeadlessGameOptions options)
    : m_loop(loop), m_options(options) {}

HeadlessGame::~HeadlessGame() {
    // A destructor must not throw, so an error from stop is logged instead.
    if (m_running) {
        try {
            stop();
        } catch (...) {
            logger().e("无头游戏释放失败", std::current_exception());
        }
    }
}

async::Task<std::shared_ptr<GameState>> HeadlessGame::buildChapterState(int chapter,
                                                                         std::optional<int> playerFactionId) {
    const auto chapters = co_await DataService::loadScenarioChapters();
    const ScenarioChapter* found = nullptr;
    // There is no break, so when two entries share the chapter number the later one wins.
    for (const ScenarioChapter& c : *chapters)
        if (c.chapter == chapter) found = &c;
    if (!found) throw std::runtime_error("no chapter " + std::to_string(chapter) + " in the asset pack");
    const ScenarioChapter c = *found;
    Scenario scenario{.chapter = c.chapter, .title = c.title, .titleTrad = c.titleTrad, .titleJa = c.titleJa,
                      .description = c.startDate, .startDate = c.startDate};
    // Each list is awaited into a local first: g++ 12 mishandles co_await inside an aggregate initialiser.
    GameState::RawData raw;
    raw.factions = co_await DataService::loadFactions(c.chapter);
    auto cities = co_await DataService::loadCities();
    raw.cities = *cities;
    raw.cityStates = co_await DataService::loadCityStates(c.chapter);
    raw.officerStates = co_await DataService::loadOfficerStates(c.chapter);
    raw.officers = co_await DataService::loadOfficers(c.chapter);
    raw.scenario = scenario;
    if (raw.factions.empty()) throw std::runtime_error("chapter " + std::to_string(chapter) + " has no faction");
    // Without a player faction, the first faction in the chapter's list becomes the selected one.
    raw.selectedFactionId = playerFactionId.value_or(raw.factions.front().id);
    co_return std::make_shared<GameState>(GameState::fromRawData(raw));
}

void HeadlessGame::start() {
    if (m_running) return;
    m_state = settle(m_loop, buildChapterState(m_options.chapter, m_options.playerFactionId), "building the chapter");
    // allAI gives every faction to the computer. Otherwise only Hosted enables the player's
    // faction; with Yes or No that faction stays human and requests get the fixed answer.
    if (m_options.allAI)
        for (const auto& [id, faction] : m_state->factions) m_state->setFactionAIEnabled(id, true);
    else if (m_options.answer == HeadlessGameOptions::Answer::Hosted)
        // The computer plays the player's faction, as the settings' switch does in the game.
        m_state->setFactionAIEnabled(m_state->selectedFactionId, true);

    settle(m_loop, setupGameServices(m_state, std::nullopt, m_options.seed), "setting up the game");
    // Set only after setup returns, so if building or setup throws, stop() and the destructor have
    // nothing to tear down.
    m_running = true;
    ServiceRegistry& registry = serviceRegistry();
    auto timeService = registry.getShared<GameTimeService>();
    timeService->setSpeed(m_options.speed);
    m_bus = registry.getShared<GameEventBus>();
    m_controller = registry.get<GameController>().battleMarchController();

    std::vector<Road> roads = settle(m_loop, DataService::loadRoads(), "reading the roads");
    m_world = std::make_shared<HeadlessMarchMapWorld>(m_state, timeService, std::move(roads), m_options.frameMs);
    m_controller->bindGame(m_world);
    // The encounter hook holds the controller weakly, so an encounter after stop() resets it is
    // still counted but not fought.
    std::weak_ptr<BattleMarchController> controller = m_controller;
    m_world->onEncounter = [this, controller](std::shared_ptr<ArmyMarkerView> a, std::shared_ptr<ArmyMarkerView> b) {
        ++m_stats.fieldBattles;
        if (auto c = controller.lock()) c->handleFieldBattle(a, b);
    };
    m_world->start(registry.get<async::Scope>());
    m_controller->onVictory = [this] { m_stats.victory = true; };
    m_controller->onPlayerFactionDestroyed = [this](const Faction&, const std::optional<Officer>&) {
        m_stats.playerDefeated = true;
    };
    for (const auto& [key, relation] : m_state->factionRelations)
        if (relation.isAtWar) m_pairsAtWar.insert(key);  // the chapter's own wars are not counted as starts
    subscribe();
}

void HeadlessGame::subscribe() {
    auto scope = serviceRegistry().getShared<async::Scope>();
    std::weak_ptr<BattleMarchController> controller = m_controller;
    std::weak_ptr<FactionAIManager> manager = serviceRegistry().getShared<FactionAIManager>();
    std::weak_ptr<async::Scope> weakScope = scope;

    // Each AI day is counted, and march requests are handed over only while the controller and the
    // service scope are both alive and the scope is not cancelled.
    m_subscriptions.push_back(m_bus->on<AiDailyUpdateEvent>().listen([this, controller, weakScope](const AiDailyUpdateEvent& e) {
        ++m_stats.aiDays;
        relayAiDailyUpdate(e, *m_state, m_world.get(), [this, controller, weakScope] {
            auto c = controller.lock();
            auto s = weakScope.lock();
            if (!c || !s || s->isCancelled()) return;
            ++m_stats.marchHandOvers;
            // detach starts march processing on the loop without waiting for it to end.
            async::detach(c->processAIMarchRequests());
        });
    }));
    m_subscriptions.push_back(m_bus->on<WarRequestEvent>().listen([this, manager](const WarRequestEvent& e) {
        ++m_stats.requestsAnswered;
        auto m = manager.lock();
        // The hosted answer asks the AI manager; once the manager is gone the answer is no.
        if (e.onResponse) e.onResponse(answer([&] { return m && m->decideWarRequestForPlayer(e.targetFactionId); }));
    }));
    m_subscriptions.push_back(m_bus->on<PeaceRequestEvent>().listen([this, manager](const PeaceRequestEvent& e) {
        ++m_stats.requestsAnswered;
        auto m = manager.lock();
        if (e.onResponse)
            e.onResponse(answer([&] { return m && m->answerPeaceRequestForPlayer(e.requesterFactionId, e.targetFactionId); }));
    }));
    m_subscriptions.push_back(m_bus->on<JointWarRequestEvent>().listen([this](const JointWarRequestEvent& e) {
        ++m_stats.requestsAnswered;
        // The hosted player joins no one's war; a human stand-in answers as told.
        if (e.onResponse) e.onResponse(answer([] { return false; }));
    }));
    m_subscriptions.push_back(m_bus->on<PeaceDeclaredEvent>().listen([this](const PeaceDeclaredEvent&) { ++m_stats.peaces; }));
    m_subscriptions.push_back(
        m_bus->on<SiegeBattleTriggeredEvent>().listen([this](const SiegeBattleTriggeredEvent&) { ++m_stats.sieges; }));
    m_subscriptions.push_back(
        m_bus->on<CityCapturedEvent>().listen([this](const CityCapturedEvent&) { ++m_stats.cityCaptures; }));
    m_subscriptions.push_back(
        m_bus->on<OfficerCapturedEvent>().listen([this](const OfficerCapturedEvent&) { ++m_stats.officerCaptures; }));
    m_subscriptions.push_back(
        m_bus->on<FactionDestroyedEvent>().listen([this](const FactionDestroyedEvent&) { ++m_stats.factionsDestroyed; }));
}

// Yes and No decide without calling `hosted`; only Hosted evaluates it, so the AI manager is
// consulted in that mode alone.
bool HeadlessGame::answer(const std::function<bool()>& hosted) const {
    switch (m_options.answer) {
        case HeadlessGameOptions::Answer::Yes: return true;
        case HeadlessGameOptions::Answer::No: return false;
        case HeadlessGameOptions::Answer::Hosted: break;
    }
    return hosted();
}

void HeadlessGame::countWarStarts() {
    // Read from the relations themselves, so that a war counts however it began.
    for (const auto& [key, relation] : m_state->factionRelations) {
        // A pair is counted when it first appears at war. A pair that makes peace is forgotten, so
        // a later war between the same two counts again. Because this runs once a day, a war that
        // starts and ends within one day is never seen.
        if (relation.isAtWar && m_pairsAtWar.insert(key).second) ++m_stats.wars;
        if (!relation.isAtWar) m_pairsAtWar.erase(key);
    }
}

int HeadlessGame::currentDay() const {
    const auto timeService = clock();
    // Returns 0 when the registry holds no clock, for example before start or after stop.
    return timeService ? timeService->getCurrentDay() : 0;
}

std::shared_ptr<GameTimeService> HeadlessGame::clock() const { return serviceRegistry().find<GameTimeService>(); }

std::shared_ptr<FactionAIManager> HeadlessGame::aiManager() const { return serviceRegistry().find<FactionAIManager>(); }

HeadlessDayReport HeadlessGame::runDay() {
    if (!m_running) throw std::logic_error("HeadlessGame: not started");
    const auto timeService = clock();
    const int before = timeService->getCurrentDay();
    std::int64_t waited = 0;
    // Time moves in steps of the clock's tick interval, read again on every pass. A day usually
    // ends after several ticks.
    while (timeService->getCurrentDay() == before) {
        const std::int64_t step = timeService->tickIntervalMs();
        m_loop.advance(step);
        waited += step;
        // kDayTimeoutMs is ten minutes of loop time; with no day change by then, this throws
        // instead of looping forever.
        if (waited > kDayTimeoutMs)
            throw std::runtime_error("HeadlessGame: the clock stood still after day " + std::to_string(before));
    }
    countWarStarts();
    HeadlessDayReport report;
    report.day = timeService->getCurrentDay();
    if (m_options.checkInvariants) {
        report.violations = checkGameStateInvariants(*m_state);
        const auto manager = aiManager();
        // The watch is told which officers still have a pending march order; without an AI manager
        // none do.
        std::vector<std::string> stranded = m_strandedWatch.check(*m_state, report.day, [&manager](int officerId) {
            return manager && manager->pendingMarches.hasOrderFor(officerId);
        });
        report.violations.insert(report.violations.end(), stranded.begin(), stranded.end());
    }
    return report;
}

void HeadlessGame::runDays(int days, const std::function<bool(const HeadlessDayReport&)>& onDay) {
    for (int i = 0; i < days; ++i) {
        const HeadlessDayReport report = runDay();
        // Stops early when onDay returns false; an empty onDay plays every day.
        if (onDay && !onDay(report)) return;
    }
}

void HeadlessGame::stop() {
    if (!m_running) return;
    m_running = false;
    // Handlers and controller callbacks are cleared before disposal, so teardown cannot write into
    // m_stats. The extra runUntilIdle lets work queued by disposal finish before the world and bus
    // are released.
    for (auto& subscription : m_subscriptions) subscription.cancel();
    m_subscriptions.clear();
    if (m_controller) {
        m_controller->onVictory = {};
        m_controller->onPlayerFactionDestroyed = {};
    }
    settle(m_loop, disposeGameServices(), "tearing the game down");
    m_loop.runUntilIdle();
    m_controller.reset();
    m_world.reset();
    m_bus.reset();
}

}  // namespace th
