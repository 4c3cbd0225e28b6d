// The settings dialog of the main map screen; saving and loading are MainMapSaves'.
#include "app/game_dialogs.hpp"
#include "events/service_registry.hpp"
#include "i18n/translations.hpp"
#include "i18n/locale_settings.hpp"
#include "models/game_state.hpp"
#include "screens/game_start.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "services/game_time_service.hpp"
#include "utils/app_logger.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

void MainMapPage::showSettingsDialog() {
    if (m_isDisposed) return;
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) return;
    // A faction that is missing from factionAIEnabled counts as AI off, so the dialog opens with
    // the toggle unset.
    const int factionId = m_gameState->selectedFactionId;
    auto it = m_gameState->factionAIEnabled.find(factionId);
    const bool aiOn = it != m_gameState->factionAIEnabled.end() && it->second;
    auto clock = serviceRegistry().find<GameTimeService>();
    // The callbacks and the detached dialog task hold this QPointer instead of this, because the
    // dialog can outlive the page; each one checks it before touching the page.
    QPointer<MainMapPage> self(this);
    SettingsDialogRequest request{
        .aiControlEnabled = aiOn,
        .audioManager = registeredAudioManager().get(),
        .onAIToggle =
            [self, factionId](bool on) {
                if (!self) return;
                self->m_gameState->setFactionAIEnabled(factionId, on);
                self->refreshGameUI();
                self->toast(std::string(on ? t().mainMap.aIControlOn : t().mainMap.aIControlOff), {.durationMs = 3000});
            },
        .onExit =
            [self] {
                if (self) async::detach(self->confirmExit());
            },
        .onLoad =
            [self] {
                if (self) async::detach(self->loadGame());
            },
        .currentSpeed = clock ? clock->speed() : 1.0,
        .onSave =
            [self] {
                if (self) async::detach(self->saveGame());
            },
        .onSpeedChanged =
            [](double speed) {
                // Looks the clock up again on every change instead of using the one found above,
                // so a clock registered or replaced later is the one that gets the speed.
                if (auto c = serviceRegistry().find<GameTimeService>()) c->setSpeed(speed);
            },
        .hasMapWorld = true};
    // The pause is keyed by name so the task below can lift the same one; the removal runs after a
    // normal close and after a caught exception alike.
    addPause("settings_dialog");
    async::detach([](QPointer<MainMapPage> self, GameDialogs* dialogs, SettingsDialogRequest request) -> async::Task<void> {
        try {
            auto shown = dialogs->showSettings(self, std::move(request));
            co_await shown;
        } catch (const std::exception& e) {
            logger().e("设置对话框失败", e);
        }
        removePause("settings_dialog");
    }(self, dialogs, std::move(request)));
}

async::Task<bool> MainMapPage::saveGame() { return m_saves.save(); }

async::Task<void> MainMapPage::loadGame() { return m_saves.load(); }

// Marks the page disposed first, so showSettingsDialog and refreshMiniMap return early, then
// cancels its timers, event subscriptions and tutorial listening so nothing fires into a page that
// is being replaced.
void MainMapPage::leaveForLoad() {
    m_isDisposed = true;
    m_mapDragTimer.cancel();
    m_engineWatchdogTimer.cancel();
    m_loadTimeoutTimer.cancel();
    m_lateRestoreTimer.cancel();
    cancelEventSubscriptions();
    m_tutorial.stop();
    QuickMessageOverlay::clear();
}

}  // namespace th
