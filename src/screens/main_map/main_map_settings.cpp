// Settings, save and load from the main map screen.
#include "app/game_dialogs.hpp"
#include "app/navigator.hpp"
#include "events/service_registry.hpp"
#include "i18n/translations.hpp"
#include "i18n/locale_settings.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "screens/game_start.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "screens/save_load_failure_text.hpp"
#include "services/game_save_service.hpp"
#include "services/game_time_service.hpp"
#include "services/save_storage.hpp"
#include "utils/app_logger.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

void MainMapPage::showSettingsDialog() {
    if (m_isDisposed) return;
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) return;
    const int factionId = m_gameState->selectedFactionId;
    auto it = m_gameState->factionAIEnabled.find(factionId);
    const bool aiOn = it != m_gameState->factionAIEnabled.end() && it->second;
    auto clock = serviceRegistry().find<GameTimeService>();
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
                if (auto c = serviceRegistry().find<GameTimeService>()) c->setSpeed(speed);
            },
        .hasMapWorld = true};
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

async::Task<bool> MainMapPage::saveGame() {
    QPointer<MainMapPage> self(this);
    auto state = m_gameState;
    try {
        auto clock = serviceRegistry().find<GameTimeService>();
        if (!clock) throw std::runtime_error("game clock not registered");
        GameSaveService service(std::make_shared<SaveStorage>());
        auto save = service.saveGame(clock->currentDate(), *state);
        co_await save;
    } catch (const std::exception& e) {
        logger().e("保存游戏失败", e);
        if (self)
            self->toast(fillText(t().save.saveFailed, {{"error", e.what()}}), {.durationMs = 3000});
        co_return false;
    }
    if (self) self->toast(std::string(t().save.saved), {});
    co_return true;
}

async::Task<void> MainMapPage::loadGame() {
    if (m_isDisposed) co_return;
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) co_return;
    QPointer<MainMapPage> self(this);
    GameSaveService service(std::make_shared<SaveStorage>());
    auto listing = service.listSaves();
    auto saves = co_await listing;
    if (!self || self->m_isDisposed) co_return;
    if (saves.empty()) {
        dialogs->showInfo(self, std::string(t().save.noSavesMessage), std::string(t().save.noSavesTitle));
        co_return;
    }
    auto choosing = dialogs->showSaveList(self, saves);
    auto choice = co_await choosing;
    if (!self || self->m_isDisposed || !choice) co_return;
    auto confirming = dialogs->showLoadGameConfirm(self);
    auto confirmed = co_await confirming;
    if (!self || self->m_isDisposed || confirmed != true) co_return;
    auto reading = service.loadListedSave(*choice);
    SaveLoadOutcome outcome = co_await reading;
    if (!self || self->m_isDisposed) co_return;
    if (!outcome.game) {
        self->toast(saveLoadFailureText(*choice, outcome.failure),
                    {.icon = "error", .backgroundColor = QColor::fromRgba(0xDDD32F2F), .durationMs = 3000});
        co_return;
    }
    auto loaded = std::move(outcome.game);
    // From here the screen is leaving; the flag is set before any wait, so a second load stops above.
    self->m_isDisposed = true;
    self->m_mapDragTimer.cancel();
    self->m_engineWatchdogTimer.cancel();
    self->m_loadTimeoutTimer.cancel();
    self->m_lateRestoreTimer.cancel();
    self->cancelEventSubscriptions();
    if (self->m_tutorialStepSubscription) self->m_tutorialStepSubscription->cancel();
    self->m_tutorialStepSubscription.reset();
    QuickMessageOverlay::clear();
    try {
        auto stop = stopGameServices();
        co_await stop;
        auto setup = startGameServices(loaded->state, loaded->currentGameDate);
        co_await setup;
    } catch (const std::exception& e) {
        logger().e("初始化游戏服务失败", e);
        // The old game is gone; the title screen is the only safe place left.
        if (self) {
            self->toast(std::string(t().save.saveReadFailed), {.durationMs = 3000});
            if (auto* nav = self->navigator()) nav->popUntilFirst();
        }
        co_return;
    }
    // The new screen takes the place of this one and of every route above it (an event dialog, a menu),
    // so exactly one map screen is left. A screen that is no longer shown leaves no game behind.
    Navigator* nav = self ? self->navigator() : nullptr;
    if (!nav || !nav->holds(self)) {
        auto discard = discardGameServices(loaded->state);
        co_await discard;
        co_return;
    }
    async::detach(nav->replaceFrom(self, new MainMapPage(loaded->state)));
}

}  // namespace th
