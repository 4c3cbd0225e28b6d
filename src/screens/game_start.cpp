#include "screens/game_start.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "audio/audio_manager.hpp"
#include "core/service_registry.hpp"
#include "models/game_state.hpp"
#include "theme/style.hpp"

namespace th {

async::Task<void> startGameServices(std::shared_ptr<GameState> state, std::optional<GameDate> initialDate) {
    (void)initialDate;
    // Until the game loop's set-up is available, a game is its state in the registry.
    serviceRegistry().unregister<GameState>();
    serviceRegistry().registerSingleton(std::move(state));
    co_return;
}

async::Task<void> stopGameServices() {
    serviceRegistry().unregister<GameState>();
    co_return;
}

std::shared_ptr<AudioManager> registeredAudioManager() { return serviceRegistry().find<AudioManager>(); }

namespace {

class MainMapPlaceholder : public QWidget {
public:
    explicit MainMapPlaceholder(std::shared_ptr<GameState> state) : m_state(std::move(state)) {
        setObjectName("mainMapPage");
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, palette::pageBackground);
        setPalette(pal);
    }

private:
    std::shared_ptr<GameState> m_state;
};

}  // namespace

QWidget* makeMainMapPage(std::shared_ptr<GameState> state) { return new MainMapPlaceholder(std::move(state)); }

}  // namespace th
