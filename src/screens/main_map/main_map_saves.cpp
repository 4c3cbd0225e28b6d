#include "screens/main_map/main_map_saves.hpp"

#include "app/game_dialogs.hpp"
#include "app/navigator.hpp"
#include "events/service_registry.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"
#include "screens/game_start.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "screens/save_load_failure_text.hpp"
#include "services/game_save_service.hpp"
#include "services/game_time_service.hpp"
#include "services/save_storage.hpp"
#include "utils/app_logger.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

void savesToast(QWidget* page, const std::string& text, const QuickMessageOptions& options) {
    QuickMessageOverlay::show(page, QString::fromStdString(text), options);
}

}  // namespace

async::Task<bool> MainMapSaves::save() { return saveFrom(m_page); }

async::Task<void> MainMapSaves::load() { return loadInto(m_page); }

async::Task<bool> MainMapSaves::saveFrom(QPointer<MainMapPage> page) {
    if (!page) co_return false;
    auto state = page->gameState();
    try {
        auto clock = serviceRegistry().find<GameTimeService>();
        if (!clock) throw std::runtime_error("game clock not registered");
        GameSaveService service(std::make_shared<SaveStorage>());
        auto save = service.saveGame(clock->currentDate(), *state);
        co_await save;
    } catch (const std::exception& e) {
        logger().e("保存游戏失败", e);
        if (page) savesToast(page, fillText(t().save.saveFailed, {{"error", e.what()}}), {.durationMs = 3000});
        co_return false;
    }
    if (page) savesToast(page, std::string(t().save.saved), {});
    co_return true;
}

async::Task<void> MainMapSaves::loadInto(QPointer<MainMapPage> page) {
    if (!page || page->isLeaving()) co_return;
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) co_return;
    GameSaveService service(std::make_shared<SaveStorage>());
    auto listing = service.listSaves();
    auto saves = co_await listing;
    if (!page || page->isLeaving()) co_return;
    if (saves.empty()) {
        dialogs->showInfo(page, std::string(t().save.noSavesMessage), std::string(t().save.noSavesTitle));
        co_return;
    }
    auto choosing = dialogs->showSaveList(page, saves);
    auto choice = co_await choosing;
    if (!page || page->isLeaving() || !choice) co_return;
    auto confirming = dialogs->showLoadGameConfirm(page);
    auto confirmed = co_await confirming;
    if (!page || page->isLeaving() || confirmed != true) co_return;
    auto reading = service.loadListedSave(*choice);
    SaveLoadOutcome outcome = co_await reading;
    if (!page || page->isLeaving()) co_return;
    if (!outcome.game) {
        showSaveLoadFailure(page, *choice, outcome.failure);
        co_return;
    }
    auto loaded = std::move(outcome.game);
    // From here the screen is leaving; it says so before any wait, so a second load stops above.
    page->leaveForLoad();
    try {
        auto stop = stopGameServices();
        co_await stop;
        auto setup = startGameServices(loaded->state, loaded->currentGameDate);
        co_await setup;
    } catch (const std::exception& e) {
        logger().e("初始化游戏服务失败", e);
        // The old game is gone; the title screen is the only safe place left.
        if (page) {
            showSaveLoadFailure(page, *choice, SaveLoadFailure::setUp);
            if (auto* nav = Navigator::of(page)) nav->popUntilFirst();
        }
        co_return;
    }
    // The new screen takes the place of this one and of every route above it (an event dialog, a menu),
    // so exactly one map screen is left. A screen that is no longer shown leaves no game behind.
    Navigator* nav = page ? Navigator::of(page) : nullptr;
    if (!nav || !nav->holds(page)) {
        auto discard = discardGameServices(loaded->state);
        co_await discard;
        co_return;
    }
    async::detach(nav->replaceFrom(page, new MainMapPage(loaded->state)));
}

}  // namespace th
