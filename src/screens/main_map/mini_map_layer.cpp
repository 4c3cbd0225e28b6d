// The main map screen's mini-map layer: the overlay in the bottom-left corner, fed with fresh copies of
// the game's cities, city states and factions, and following the tutorial's steps.
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "screens/main_map/main_map_widgets.hpp"
#include "screens/main_map/mini_map_overlay.hpp"
#include "services/tutorial_service.hpp"

namespace th {

namespace {

MiniMapOverlay::Inputs miniMapInputs(const GameState& state, const std::shared_ptr<CityMapGame>& game,
                                     const std::optional<TutorialStep>& step, QPointer<MainMapPage> page) {
    auto cities = std::make_shared<std::vector<City>>();
    cities->reserve(state.cities.size());
    for (const auto& [idx, city] : state.cities) cities->push_back(city);
    auto cityStates = std::make_shared<std::vector<CityState>>();
    cityStates->reserve(state.cityStates.size());
    for (const auto& [idx, s] : state.cityStates) cityStates->push_back(s);
    auto factions = std::make_shared<std::vector<Faction>>();
    factions->reserve(state.factions.size());
    for (const auto& [id, f] : state.factions) factions->push_back(f);
    // Without a tutorial the steps it announced earlier no longer count.
    const bool tutorial = step && serviceRegistry().find<TutorialService>();
    return {.game = game,
            .cities = std::move(cities),
            .cityStates = std::move(cityStates),
            .factions = std::move(factions),
            .hidden = tutorial && *step == TutorialStep::factionDetail,
            .forceExpanded = tutorial && *step == TutorialStep::miniMap,
            .onMapDrag = [page] {
                if (page) page->onMapDrag();
            }};
}

}  // namespace

void MainMapPage::buildMiniMap() {
    if (!m_mapGame || m_miniMap) return;
    m_miniMap = new MiniMapOverlay(miniMapInputs(*m_gameState, m_mapGame, m_tutorial.announcedStep(), this), this);
    m_tutorial.miniMapKey()->widget = m_miniMap;
}

void MainMapPage::refreshMiniMap() {
    if (!m_miniMap || m_isDisposed) return;
    m_miniMap->setInputs(miniMapInputs(*m_gameState, m_mapGame, m_tutorial.announcedStep(), this));
}

}  // namespace th
