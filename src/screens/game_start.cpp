/*
 * Connects screens to the game's service registry. Starting installs a factory that wraps a fresh
 * `AudioManager` as the game audio manager, then runs the rules' service set-up. Stopping and
 * discarding go through the rules' tear-down. Discarding acts only while the given state is the
 * registered `GameState`. After the wait it also removes the march service, the audio manager and
 * the battle sound, unless a new game has registered in the meantime. `registeredAudioManager`
 * recovers the wrapped manager by a dynamic cast, so it returns only a manager registered through
 * this wrapper.
 */
#include "screens/game_start.hpp"

#include <QWidget>

#include "audio/audio_manager.hpp"
#include "core/game_setup.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "services/march_service.hpp"
#include "screens/main_map/main_map_page.hpp"

namespace th {

namespace {

/// The game's audio manager as the rules' set-up registers it.
class GameAudio final : public GameAudioManager {
public:
    GameAudio() : manager(std::make_shared<AudioManager>()) {}
    async::Task<void> preloadAll() override { return manager->preloadAll(); }
    async::Task<void> dispose() override { return manager->dispose(); }
    std::shared_ptr<AudioManager> manager;
};

}  // namespace

async::Task<void> startGameServices(std::shared_ptr<GameState> state, std::optional<GameDate> initialDate) {
    setGameAudioManagerFactory([] { return std::make_shared<GameAudio>(); });
    auto setup = setupGameServices(std::move(state), initialDate);
    co_await setup;
}

async::Task<void> stopGameServices() {
    auto dispose = disposeGameServices();
    co_await dispose;
}

async::Task<void> discardGameServices(std::shared_ptr<GameState> state) {
    auto& registry = serviceRegistry();
    if (registry.find<GameState>() != state) co_return;
    auto dispose = disposeGameServices();
    co_await dispose;
    // Another set-up may have begun during the wait: its services are not ours to remove.
    if (registry.isRegistered<GameState>()) co_return;
    registry.unregister<MarchService>();
    if (auto audio = registry.find<GameAudioManager>()) {
        registry.unregister<GameAudioManager>();
        registry.unregister<BattleSound>();
        // The audio manager is unregistered before its close is awaited, so no lookup finds it
        // half-closed.
        auto closed = audio->dispose();
        co_await closed;
    }
}

std::shared_ptr<AudioManager> registeredAudioManager() {
    if (auto audio = std::dynamic_pointer_cast<GameAudio>(serviceRegistry().find<GameAudioManager>()))
        return audio->manager;
    return nullptr;
}

QWidget* makeMainMapPage(std::shared_ptr<GameState> state) { return new MainMapPage(std::move(state)); }

}  // namespace th
