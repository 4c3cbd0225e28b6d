// The main map screen's side panel: which list it shows and what each list gets from the screen.
#include "app/game_dialogs.hpp"
#include "events/service_registry.hpp"
#include "i18n/locale_text.hpp"
#include "models/game_state.hpp"
#include "screens/main_map/city_panel.hpp"
#include "screens/main_map/faction_panel.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "screens/main_map/officer_panel.hpp"
#include "screens/main_map/side_panel.hpp"
#include "services/game_time_service.hpp"

namespace th {

namespace {

// Gives the header title of a list in the current locale; `none` falls out of the switch and
// yields an empty string.
QString panelTitle(MainMapPage::SidePanel panel) {
    switch (panel) {
        case MainMapPage::SidePanel::factions: return QString::fromStdString(byLocale("势力", "勢力", "勢力", "Factions"));
        case MainMapPage::SidePanel::cities: return QString::fromStdString(byLocale("城池", "據點", "拠点", "Cities"));
        case MainMapPage::SidePanel::officers: return QString::fromStdString(byLocale("武将", "武將", "武将", "Officers"));
        case MainMapPage::SidePanel::none: break;
    }
    return {};
}

}  // namespace

// The enum's integer value is the host's list key, so a list is built anew only when the chosen
// kind differs from the one shown; otherwise the kept list just reloads. With `none` the host is
// closed instead, and a null host makes this a no-op.
void MainMapPage::syncSidePanel() {
    if (!m_sidePanel) return;
    if (m_activeSidePanel == SidePanel::none) {
        m_sidePanel->setOpen(false);
        return;
    }
    const int key = static_cast<int>(m_activeSidePanel);
    if (m_sidePanel->listKey() != key) {
        // A new list starts with its own default sort.
        m_sidePanel->setList(key, panelTitle(m_activeSidePanel), buildSidePanelList(m_activeSidePanel));
    } else if (auto* list = m_sidePanel->list()) {
        list->reload();
    }
    m_sidePanel->setOpen(true);
}

// After a language change the title is fetched again and the open list reloads so its texts
// follow; nothing happens while no list is active.
void MainMapPage::retranslateSidePanel() {
    if (!m_sidePanel || m_activeSidePanel == SidePanel::none) return;
    m_sidePanel->setTitle(panelTitle(m_activeSidePanel));
    if (auto* list = m_sidePanel->list()) list->reload();
}

// The callbacks hold a QPointer to the page, so a tap that arrives after the page is gone does
// nothing. The city and officer lists need a selected faction; without one this returns null,
// which the host shows as an empty panel.
main_map::SidePanelList* MainMapPage::buildSidePanelList(SidePanel panel) {
    QPointer<MainMapPage> self(this);
    switch (panel) {
        case SidePanel::factions:
            return new main_map::FactionPanel(m_gameState, [self](const Faction& faction) {
                if (self) async::detach(self->onFactionTapped(faction));
            });
        case SidePanel::cities: {
            auto faction = m_gameState->selectedFaction();
            if (!faction) return nullptr;
            return new main_map::CityPanel(m_gameState, *faction, [self](const City& city, const CityState& cs) {
                if (self) self->showCityActionMenu(city, cs);
            });
        }
        case SidePanel::officers: {
            auto faction = m_gameState->selectedFaction();
            if (!faction) return nullptr;
            // The officer list also gets the game time service from the registry, the officer menu
            // callbacks and the dialog context.
            auto* list = new main_map::OfficerPanel(m_gameState, *faction, serviceRegistry().find<GameTimeService>(),
                                                    officerMenuCallbacks());
            list->setDialogContext(dialogContext());
            return list;
        }
        case SidePanel::none: break;
    }
    return nullptr;
}

}  // namespace th
