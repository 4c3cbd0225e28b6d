// The main map screen's corner overlays: the faction summary at the top left and the notification card
// at the top right.
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "screens/main_map/faction_summary_overlay.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "screens/main_map/main_map_widgets.hpp"
#include "screens/main_map/notification_panel.hpp"
#include "services/game_notification_service.hpp"
#include "services/tutorial_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

void MainMapPage::buildOverlays() {
    m_factionDetail = new FactionDetailOverlay(this);
    m_tutorial.factionDetailKey()->widget = m_factionDetail;
    m_notificationPanel = new GameNotificationPanel(
        serviceRegistry().find<GameNotificationService>(),
        [](const GameNotification& n) { logger().d("点击通知: " + n.title); }, this);
}

void MainMapPage::refreshOverlays() {
    refreshFactionDetail();
    if (m_factionDetail) m_factionDetail->raise();
    if (m_notificationPanel) {
        m_notificationPanel->refresh();
        m_notificationPanel->raise();
    }
}

void MainMapPage::layoutOverlays() {
    if (m_factionDetail) {
        m_factionDetail->setScreenWidth(width());
        m_factionDetail->move(16, 16);
    }
    if (m_notificationPanel) m_notificationPanel->placeIn(size());
}

void MainMapPage::refreshFactionDetail() {
    if (!m_factionDetail) return;
    const auto faction = m_gameState->selectedFaction();
    if (!faction) {
        m_factionDetail->hide();
        return;
    }
    // Before the tutorial announces a step, and without a tutorial, nothing is forced.
    const bool tutorial = serviceRegistry().isRegistered<TutorialService>();
    const auto announced = [&](TutorialStep step) { return tutorial && m_tutorial.announcedStep() == step; };
    m_factionDetail->setInputs(*faction, announced(TutorialStep::factionDetail),
                               announced(TutorialStep::tapFactionList));
    m_factionDetail->show();
}

}  // namespace th
