/*
 * Builds and tears down the registered services of one game. Set-up first disposes any game still
 * registered, then replaces each service in dependency order: scope, bus, state, clock,
 * notifications, paths, battle, diplomacy, AI, arrivals, supply, march, controller, tutorial,
 * audio. With a seed, every generator is drawn from one master generator in that fixed order, so a
 * seeded game repeats. Any failure tears everything down before rethrowing. Teardown cancels the
 * game's scope first and then disposes the services roughly in reverse.
 */
#include "core/game_setup.hpp"

#include "utils/random.hpp"

#include <regex>
#include <vector>

#include "async/scope.hpp"
#include "core/game_controller.hpp"
#include "events/game_event_bus.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "services/ai/ai_performance_monitor.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/army_supply_service.hpp"
#include "services/battle_sound.hpp"
#include "services/battle_system.hpp"
#include "services/diplomacy_manager.hpp"
#include "services/game_notification_service.hpp"
#include "services/game_save_service.hpp"
#include "services/march_service.hpp"
#include "services/officer_recruitment_manager.hpp"
#include "services/path_finding_service.hpp"
#include "services/tutorial_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

// A function-local static, so the factory exists on first use and is shared by every set-up.
GameAudioManagerFactory& audioFactory() {
    static GameAudioManagerFactory factory;
    return factory;
}

/// Unregisters T's instance (if any) and registers `instance` in its place; the old one is not disposed.
template <class T>
void replace(std::shared_ptr<T> instance) {
    serviceRegistry().unregister<T>();
    serviceRegistry().registerSingleton<T>(std::move(instance));
}

// std::stoi must consume the whole piece, so a piece with trailing characters such as 12x throws
// instead of reading 12; stoi itself throws on text with no digits or on overflow.
int parseDatePiece(const std::string& text) {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size()) throw std::invalid_argument("not an integer: " + text);
    return value;
}

}  // namespace

void setGameAudioManagerFactory(GameAudioManagerFactory factory) { audioFactory() = std::move(factory); }

GameDate parseChapterStartDate(const std::string& text) {
    using namespace std::chrono;
    // Every failure below, whether a bad split, a non-number or an impossible date, ends in the
    // catch and yields the fixed default date with a warning.
    try {
        int y = 0, m = 0, d = 0;
        if (text.find('-') != std::string::npos) {
            std::vector<std::string> pieces;
            std::size_t from = 0;
            // Splits on every dash: text with two dashes gives three pieces, and an extra or
            // missing dash gives a count other than three, which fails.
            for (std::size_t at; (at = text.find('-', from)) != std::string::npos; from = at + 1)
                pieces.push_back(text.substr(from, at - from));
            pieces.push_back(text.substr(from));
            if (pieces.size() != 3) throw std::invalid_argument("Invalid ISO date format");
            y = parseDatePiece(pieces[0]);
            m = parseDatePiece(pieces[1]);
            d = parseDatePiece(pieces[2]);
        } else {
            // regex_search finds the year-month-day pattern anywhere in the text, so surrounding
            // words are allowed.
            static const std::regex chinese("(\\d{1,4})年(\\d{1,2})月(\\d{1,2})日");
            std::smatch match;
            if (!std::regex_search(text, match, chinese)) throw std::invalid_argument("Invalid Chinese date format");
            y = parseDatePiece(match[1]);
            m = parseDatePiece(match[2]);
            d = parseDatePiece(match[3]);
        }
        // A negative month or day becomes a large unsigned value in these casts; the m < 1 and d <
        // 1 tests below reject such values explicitly.
        const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
        // A month 13 or a 31 February is no date; it gets the default like any other unreadable text.
        if (m < 1 || d < 1 || !date.ok()) throw std::invalid_argument("Invalid date: " + text);
        return sys_days{date};
    } catch (const std::exception& e) {
        logger().w("无法解析章节日期: " + text + ", 使用默认日期. 错误: " + e.what());
        return sys_days{year{184} / January / 1};
    }
}

async::Task<void> setupGameServices(std::shared_ptr<GameState> state, std::optional<GameDate> initialDate,
                                    std::optional<std::uint32_t> seed) {
    ServiceRegistry& registry = serviceRegistry();
    // Two games never share the registry: a second clock would drive the same manager.
    if (registry.isRegistered<GameState>() || registry.isRegistered<GameController>()) {
        logger().w("上一局游戏的服务仍在注册中，先释放");
        // The earlier game is torn down and awaited before any service of the new one is
        // registered.
        async::Task<void> teardown = disposeGameServices();
        co_await teardown;
    }
    // The exception is stored and handled after the try block because C++ does not allow co_await
    // inside a catch handler, and the teardown must be awaited.
    std::exception_ptr failure;
    try {
        auto scope = std::make_shared<async::Scope>();
        // The new scope is registered first and handed to the AI manager and the controller, so
        // cancelling it during teardown stops their work.
        replace<async::Scope>(scope);

        // An existing bus is kept and reused; only a missing one is created.
        if (!registry.isRegistered<GameEventBus>()) registry.registerSingleton(std::make_shared<GameEventBus>());
        auto bus = registry.getShared<GameEventBus>();

        replace<GameState>(state);
        // Runs right after the state is registered, before any service below reads it.
        fixEmploymentStatusInconsistency(*state);

        registry.unregister<GameTimeService>();
        const GameDate startDate = parseChapterStartDate(state->scenario.startDate);
        auto clock = std::make_shared<GameTimeService>(startDate);
        // The chapter start date still goes to the arrivals manager below, even when a given
        // initial date moves the clock elsewhere.
        if (initialDate) clock->setCurrentDate(*initialDate);
        registry.registerSingleton(clock);

        auto notifications = std::make_shared<GameNotificationService>();
        replace<GameNotificationService>(notifications);

        registry.unregister<PathFindingService>();
        std::vector<Road> roads = co_await DataService::loadRoads();
        // A teardown during the road load cancels the scope; the set-up then stops through the
        // catch below instead of registering into a disposed game.
        if (scope->isCancelled()) throw async::CancelledError();
        std::vector<City> cities;
        cities.reserve(state->cities.size());
        for (const auto& [idx, city] : state->cities) cities.push_back(city);
        registry.registerSingleton(std::make_shared<PathFindingService>(std::move(cities), state, std::move(roads)));

        // Every service's generator is drawn from one master generator in a fixed order.
        auto master = seed ? std::make_shared<RandomSource>(*seed) : nullptr;
        // Called only where master is non-null, and each call advances the master, so the order of
        // calls below fixes which seed each service gets; reordering them changes every seeded
        // game.
        const auto nextSeed = [master] { return static_cast<std::uint32_t>(master->engine()()); };
        // Without a seed the factory is empty; with one, the service gets its own source, seeded
        // once from the master, which hands out a freshly seeded generator on each call.
        const auto factoryFrom = [master, &nextSeed]() -> std::function<RandomSource()> {
            if (!master) return {};
            auto source = std::make_shared<RandomSource>(nextSeed());
            return [source] { return RandomSource(static_cast<std::uint32_t>(source->engine()())); };
        };
        replace<BattleSystem>(master ? std::make_shared<BattleSystem>(nextSeed()) : std::make_shared<BattleSystem>());
        replace<DiplomacyManager>(std::make_shared<DiplomacyManager>(state, factoryFrom()));

        AIPerformanceMonitor& monitor = AIPerformanceMonitor::instance();
        // The shared instance is registered without ownership: it lives for the whole process.
        replace<AIPerformanceMonitor>(std::shared_ptr<AIPerformanceMonitor>(&monitor, [](AIPerformanceMonitor*) {}));
        replace<FactionAIManager>(std::make_shared<FactionAIManager>(
            state, clock, notifications,
            FactionAIManagerOptions{.scope = scope, .eventBus = bus, .monitor = &monitor,
                                    .random = master ? std::optional<RandomSource>(RandomSource(nextSeed()))
                                                     : std::nullopt}));

        registry.unregister<OfficerRecruitmentManager>();
        auto arrivals =
            std::make_shared<OfficerRecruitmentManager>(state, state->scenario.chapter, startDate, factoryFrom());
        // The arrivals manager is registered only after its initialization completes and only if
        // the scope is still live.
        async::Task<void> arrivalsReady = arrivals->initialize();
        co_await arrivalsReady;
        if (scope->isCancelled()) throw async::CancelledError();
        registry.registerSingleton(arrivals);

        registry.unregister<ArmySupplyService>();
        registry.unregister<MarchService>();
        registry.registerSingleton(std::make_shared<ArmySupplyService>());
        registry.registerSingleton(std::make_shared<MarchService>(state));

        registry.unregister<GameController>();
        // Created after every service that its initialize and its battle and march controller look
        // up from the registry has been registered.
        auto controller = std::make_shared<GameController>(scope);
        // This is the last seed drawn from the master, after the services above.
        if (master) controller->setRandomSeed(nextSeed());
        async::Task<void> controllerReady = controller->initialize();
        co_await controllerReady;
        if (scope->isCancelled()) throw async::CancelledError();
        registry.registerSingleton(controller);

        // An old tutorial is disposed before its replacement gets the new clock.
        if (auto tutorial = registry.find<TutorialService>()) {
            tutorial->dispose();
            registry.unregister<TutorialService>();
        }
        registry.registerSingleton(std::make_shared<TutorialService>(clock));

        // The previous audio manager is disposed and awaited before the new one preloads, and its
        // BattleSound registration is removed with it.
        if (auto audio = registry.find<GameAudioManager>()) {
            async::Task<void> closed = audio->dispose();
            co_await closed;
            registry.unregister<GameAudioManager>();
            registry.unregister<BattleSound>();
        }
        if (const GameAudioManagerFactory& factory = audioFactory()) {
            std::shared_ptr<GameAudioManager> audio = factory();
            // The factory may return nothing, and then the game runs without audio services.
            if (audio) {
                async::Task<void> prepared = audio->preloadAll();
                co_await prepared;
                registry.registerSingleton(audio);
                // When the audio manager also implements BattleSound, the same object is
                // registered under that type too.
                if (auto sound = std::dynamic_pointer_cast<BattleSound>(audio)) registry.registerSingleton(sound);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Everything registered so far is torn down before the original exception is rethrown to the
    // caller.
    if (failure) {
        logger().e("游戏服务初始化失败，释放已创建的服务", failure);
        async::Task<void> teardown = disposeGameServices();
        co_await teardown;
        std::rethrow_exception(failure);
    }
}

async::Task<void> disposeGameServices() {
    ServiceRegistry& registry = serviceRegistry();
    // First of all: nothing of the game (its AI day, waits, replies, pauses) may run on.
    if (auto scope = registry.find<async::Scope>()) scope->cancel();

    if (auto tutorial = registry.find<TutorialService>()) {
        tutorial->dispose();
        registry.unregister<TutorialService>();
    }
    // The controller is disposed while the state and clock are still registered, since its dispose
    // clears callbacks on both.
    if (auto controller = registry.find<GameController>()) {
        async::Task<void> disposed = controller->dispose();
        co_await disposed;
        registry.unregister<GameController>();
    }
    registry.unregister<ArmySupplyService>();
    if (auto arrivals = registry.find<OfficerRecruitmentManager>()) {
        arrivals->dispose();
        registry.unregister<OfficerRecruitmentManager>();
    }
    if (auto manager = registry.find<FactionAIManager>()) {
        manager->dispose();
        registry.unregister<FactionAIManager>();
    }
    // Only unregistered, because the registration does not own the process-wide monitor.
    registry.unregister<AIPerformanceMonitor>();
    if (auto diplomacy = registry.find<DiplomacyManager>()) {
        diplomacy->dispose();
        registry.unregister<DiplomacyManager>();
    }
    registry.unregister<BattleSystem>();
    registry.unregister<PathFindingService>();
    if (auto notifications = registry.find<GameNotificationService>()) {
        notifications->dispose();
        registry.unregister<GameNotificationService>();
    }
    if (auto clock = registry.find<GameTimeService>()) {
        clock->dispose();
        registry.unregister<GameTimeService>();
    }
    registry.unregister<GameState>();
    // The bus is disposed near the end, after the controller and the AI manager, which both hold
    // it.
    if (auto bus = registry.find<GameEventBus>()) {
        bus->dispose();
        registry.unregister<GameEventBus>();
    }
    // The cancelled scope is unregistered last.
    registry.unregister<async::Scope>();
}

}  // namespace th
