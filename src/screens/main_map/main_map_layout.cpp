// The main map screen's layers: the map view, the loading veil, the march-selection banner, the side
// panel host and the top-right bar with the date chip, the settings button and the panel buttons.
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <algorithm>

#include "app/navigator.hpp"
#include "events/service_registry.hpp"
#include "game/city_map_game.hpp"
#include "game/worlds/city_map_world.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "screens/main_map/main_map_widgets.hpp"
#include "screens/main_map/mini_map_overlay.hpp"
#include "screens/main_map/side_panel.hpp"
#include "screens/main_map/tutorial_overlay.hpp"
#include "services/game_time_service.hpp"
#include "theme/style.hpp"
#include "utils/app_logger.hpp"
#include "widgets/map_view_widget.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

/// A full-screen scrim under an open side panel; a tap on it closes the panel.
class PanelScrim : public QWidget {
public:
    // The panelOverlay palette colour fills the whole widget, because auto-fill is on.
    explicit PanelScrim(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName("sidePanelScrim");
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, C::panelOverlay);
        setPalette(pal);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        // The callback is copied first so the call keeps its own callable, even if the tap changes
        // or destroys the scrim.
        auto tap = m_onTap;
        if (tap) tap();
    }

private:
    std::function<void()> m_onTap;
};

struct PanelButtonSpec {
    const char* asset;
    const char* name;
    TutorialStep step;
    MainMapPage::SidePanel panel;
};
// The buttons appear in the bar in this order, after the date chip and the settings button.
constexpr PanelButtonSpec kPanelButtons[] = {
    {"assets/images/fashion.png", "factionsButton", TutorialStep::tapFactionList, MainMapPage::SidePanel::factions},
    {"assets/images/cities.png", "citiesButton", TutorialStep::tapCityList, MainMapPage::SidePanel::cities},
    {"assets/images/officer.png", "officersButton", TutorialStep::tapOfficerList, MainMapPage::SidePanel::officers},
};

}  // namespace

void MainMapPage::buildLayers() {
    // Without services or a map game, only the error view is built. None of the other layer
    // pointers are set, so rebuild and layoutLayers skip them.
    if (!m_servicesReady || !m_mapGame) {
        m_errorView = new main_map::ErrorView(this);
        layoutLayers();
        return;
    }
    m_mapView = new MapViewWidget(m_mapGame, this);
    m_mapView->setObjectName("mapView");
    m_veil = new main_map::LoadingVeil(this);
    m_banner = new main_map::MarchBanner(this);
    connect(m_banner->cancelButton(), &QPushButton::clicked, this, [this] { cancelMarchSelection(); });
    m_scrim = new PanelScrim([this] { closeSidePanel(); }, this);
    buildMiniMap();
    buildOverlays();
    m_sidePanel = new main_map::SidePanelHost(this);
    m_sidePanel->onClose = [this] { closeSidePanel(); };

    m_topBar = new QWidget(this);
    m_topBar->setObjectName("topBar");
    auto* row = new QHBoxLayout(m_topBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_dateChip = new main_map::DateChip(m_topBar);
    // The chip follows the time service, which may be null if none is registered. Its size is
    // fixed from its first size hint.
    m_dateChip->follow(serviceRegistry().find<GameTimeService>());
    m_dateChip->setFixedSize(m_dateChip->sizeHint());
    m_dateChip->onTap = [this] { onDateChipTapped(); };
    // The tutorial's date-display key points at the chip so a tutorial step can refer to it.
    m_tutorial.dateDisplayKey()->widget = m_dateChip;
    row->addWidget(m_dateChip, 0, Qt::AlignVCenter);
    row->addSpacing(4);  // 12 with the row's spacing
    auto* settings = new main_map::PictureButton("assets/images/icon_setting.png", 40, 8, true, m_topBar);
    settings->setObjectName("settingsButton");
    connect(settings, &QPushButton::clicked, this, [this] { showSettingsDialog(); });
    m_settingsButton = settings;
    row->addWidget(settings, 0, Qt::AlignVCenter);
    for (const auto& entry : kPanelButtons) {
        auto* b = new main_map::PictureButton(entry.asset, 64, 10, false, m_topBar);
        b->setObjectName(entry.name);
        // A tap completes the tutorial step only while the tutorial is active and this button's
        // step is the current one. It then toggles the panel either way.
        connect(b, &QPushButton::clicked, this, [this, entry] {
            if (auto tutorial = serviceRegistry().find<TutorialService>();
                tutorial && tutorial->isActive() && tutorial->currentStep() == entry.step)
                tutorial->completeStep(entry.step);
            toggleSidePanel(entry.panel);
        });
        m_panelButtons.emplace_back(b);
        row->addWidget(b, 0, Qt::AlignVCenter);
    }
    m_topBar->adjustSize();

    // Tutorial: its steps are drawn above the screen while a tutorial service is registered.
    if (auto tutorial = serviceRegistry().find<TutorialService>())
        m_tutorialOverlay = new TutorialOverlay(tutorial, this);
    rebuild();
}

void MainMapPage::rebuild() {
    // In the error-view case, only the layout and the rebuilt signal run.
    if (!m_mapView) {
        layoutLayers();
        emit rebuilt();
        return;
    }
    if (m_veil) m_veil->setVisible(m_isLoading);
    refreshMiniMap();
    if (m_banner) {
        const auto& officer = m_marchSelection.officer();
        m_banner->setVisible(m_marchSelection.active());
        // The officer name is updated only when an officer is set; otherwise the banner keeps its
        // earlier text.
        if (officer) m_banner->setOfficerName(QString::fromStdString(officer->displayName()));
    }
    if (m_scrim) m_scrim->setVisible(m_activeSidePanel != SidePanel::none);
    syncSidePanel();
    // Bottom to top: map, veil, banner, corner overlays, scrim, panel, top bar.
    if (m_veil) m_veil->raise();
    if (m_banner) m_banner->raise();
    if (m_miniMap) m_miniMap->raiseLayer();
    // The corner overlays are raised here, between the mini map and the scrim.
    refreshOverlays();
    if (m_scrim) m_scrim->raise();
    if (m_sidePanel) m_sidePanel->raise();
    if (m_topBar) m_topBar->raise();
    layoutLayers();
    emit rebuilt();
}

void MainMapPage::layoutLayers() {
    const QRect all = rect();
    if (m_errorView) m_errorView->setGeometry(all);
    if (m_mapView) m_mapView->setGeometry(all);
    if (m_veil) m_veil->setGeometry(all);
    if (m_scrim) m_scrim->setGeometry(all);
    if (m_sidePanel) m_sidePanel->place(size());
    if (m_banner) {
        m_banner->adjustSize();
        // The banner is capped at width minus 32 and at 80 px high, centred, 80 px from the top.
        // For a width of 1000 and a hint of 1200×50, it is 968×50 at x = 16.
        const QSize s = m_banner->sizeHint().boundedTo(QSize(width() - 32, 80));
        m_banner->setGeometry((width() - s.width()) / 2, 80, s.width(), s.height());
    }
    layoutOverlays();
    if (m_topBar) {
        const QSize s = m_topBar->sizeHint();
        // The top bar sits 16 px from the right and top edges. A 300 px bar on a 1000 px page
        // starts at x = 684.
        m_topBar->setGeometry(width() - 16 - s.width(), 16, s.width(), s.height());
    }
}

void MainMapPage::retranslate() {
    if (m_banner) m_banner->retranslate();
    retranslateSidePanel();
    // City labels are rebuilt in the new language before the view repaints.
    if (m_mapGame && m_mapGame->cityMapWorld()) m_mapGame->cityMapWorld()->relabelCities();
    if (m_mapView) m_mapView->update();
    layoutLayers();
    update();
}

void MainMapPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// A new view is made around the same game. It is sized, lowered under every other layer and shown
// before the old one is deleted later, then rebuild restores the stacking.
void MainMapPage::setMapViewKey() {
    if (!m_mapGame || !m_mapView) return;
    // A new view around the same game: nothing of the game is reloaded.
    auto* fresh = new MapViewWidget(m_mapGame, this);
    fresh->setObjectName("mapView");
    fresh->setGeometry(rect());
    fresh->lower();
    fresh->show();
    m_mapView->deleteLater();
    m_mapView = fresh;
    rebuild();
}

void MainMapPage::refreshGameUI() {
    ++m_dailyUpdateVersion;
    rebuild();
}

void MainMapPage::onDateChipTapped() {
    // While the tutorial is active, a tap only shows a toast.
    if (auto tutorial = serviceRegistry().find<TutorialService>(); tutorial && tutorial->isActive()) {
        toast(std::string(t().mainMap.dateTapDuringTheTutorial),
              {.icon = "school", .backgroundColor = QColor::fromRgba(0xDD795548)});
        return;
    }
    auto clock = serviceRegistry().find<GameTimeService>();
    // A tap while paused clears every pause reason at once, including those held by open dialogs
    // and the side panel.
    if (clock && clock->isPaused()) clock->clearAllPauseReasons();
}

void MainMapPage::toggleSidePanel(SidePanel panel) {
    if (m_isDisposed || panel == SidePanel::none) return;
    const bool wasOpen = m_activeSidePanel != SidePanel::none;
    // Tapping the open panel closes it; tapping another one switches to it. For example, factions
    // open → tap cities → cities open.
    m_activeSidePanel = m_activeSidePanel == panel ? SidePanel::none : panel;
    const bool isOpen = m_activeSidePanel != SidePanel::none;
    rebuild();
    // Switching lists keeps the one reason.
    if (wasOpen && !isOpen) clearPause("side_panel");
    if (!wasOpen && isOpen) addPause("side_panel");
}

void MainMapPage::closeSidePanel() {
    // Closing when nothing is open does nothing, so no pause is cleared and rebuild does not run.
    if (m_activeSidePanel == SidePanel::none) return;
    m_activeSidePanel = SidePanel::none;
    rebuild();
    clearPause("side_panel");
}

}  // namespace th
