// Taps on the map and march orders: the city detail, the officer menus of army markers, the map drag
// pause, march-target selection and the march confirmation.
#include <algorithm>

#include "app/game_dialogs.hpp"
#include "core/battle_march_controller.hpp"
#include "core/game_controller.hpp"
#include "events/service_registry.hpp"
#include "game/city_map_game.hpp"
#include "game/components/army_component.hpp"
#include "i18n/translations.hpp"
#include "i18n/locale_settings.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "screens/main_map/main_map_shared.hpp"
#include "services/game_time_service.hpp"
#include "services/path_finding_service.hpp"
#include "utils/app_logger.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

using main_map_shared::kWarning;
using main_map_shared::kError;

/// The faction's capital: the first city named as its capital, else the first city.
std::optional<City> capitalCity(const GameState& state, const Faction& faction) {
    // Cities are visited in the container's iteration order and matched by their nameSimp against
    // the faction's capital, so if two cities share that name the first one visited is returned,
    // as a copy.
    for (const auto& [idx, city] : state.cities)
        if (city.nameSimp == faction.capital) return city;
    // With no city named as the capital, the fallback is simply the first city in iteration order,
    // whatever its owner; only an empty city table yields no value.
    if (state.cities.empty()) return std::nullopt;
    return state.cities.begin()->second;
}

// Pairs a translated refusal text with the message style it is shown in; look is a reference to
// one of the shared styles, so whatever it refers to must outlive the struct.
struct MarchRefusalToast {
    std::string text;
    const QuickMessageOptions& look;
};

/// What the player is told of a refused march target: failures of the game's data in red, the player's miss
/// in orange.
MarchRefusalToast marchRefusalToast(MarchTargetRefusal refusal) {
    // The translation fields are copied into std::string for each case, so the toast keeps its
    // text however long it is displayed.
    const auto& m = t().mainMap;
    switch (refusal) {
        case MarchTargetRefusal::notHighlighted: return {std::string(m.tappedCityNotHighlighted), kWarning};
        case MarchTargetRefusal::noPathFinding: return {std::string(m.noPathFindingService), kError};
        case MarchTargetRefusal::noRerouteStart: return {std::string(m.reRouteNoStartPosition), kError};
        case MarchTargetRefusal::noArmyMarker: return {std::string(m.reRouteNoArmyMarker), kError};
        case MarchTargetRefusal::segmentEndsMissing: return {std::string(m.reRouteSegmentEndsMissing), kError};
        case MarchTargetRefusal::segmentCityMissing:
            return {std::string(m.reRouteASegmentCityNotInTheGameState), kError};
        case MarchTargetRefusal::officerHasNoCity: return {std::string(m.officerHasNoCity), kWarning};
        case MarchTargetRefusal::originMissing: return {std::string(m.originCityNotInTheGameState), kError};
        // noRoute leaves the switch and uses the shared return below, which is also where any
        // value without a case of its own ends up.
        case MarchTargetRefusal::noRoute: break;
    }
    return {std::string(m.noRoute), kWarning};
}

}  // namespace

// Debounces the pause taken while the map is dragged. The reason is added only when no release
// timer is running, and each drag restarts that timer, so the clock stays paused until
// kMapDragReleaseMs after the last drag. For example, drags at 0, 100 and 200 ms add "map_drag"
// once, at 0, and remove it at 200 ms plus kMapDragReleaseMs.
void MainMapPage::onMapDrag() {
    if (m_isDisposed) return;
    if (!m_mapDragTimer.isActive()) addPause("map_drag");
    m_mapDragTimer.cancel();
    QPointer<MainMapPage> self(this);
    m_mapDragTimer = async::setTimeout(kMapDragReleaseMs, [self] {
        if (!self) return;
        // The handle is cleared before the reason is removed, so the next drag finds no active
        // timer and takes the pause again.
        self->m_mapDragTimer = {};
        removePause("map_drag");
    });
}

// Opens the menu for a tapped army marker. It returns silently when there is no player faction, no
// state for the marker's officer or no dialog service. An officer of another faction gets only the
// details dialog; the player's own officer gets the full menu with the page's callbacks.
void MainMapPage::showArmyOfficerMenu(const std::shared_ptr<ArmyComponent>& army) {
    if (m_isDisposed || !army) return;
    auto player = m_gameState->selectedFaction();
    if (!player) return;
    const Officer officer = army->officer();
    auto stateIt = m_gameState->officerStates.find(officer.id);
    if (stateIt == m_gameState->officerStates.end()) return;
    const OfficerState state = stateIt->second;
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) return;
    auto clock = serviceRegistry().find<GameTimeService>();
    if (state.factionId != player->id) {
        dialogs->showOfficerDetails(dialogContext(), officer, state, clock);
        return;
    }
    dialogs->showOfficerMenu(dialogContext(), officerMenuCallbacks(), *player, m_gameState, officer, state, clock);
}

// Every callback captures a QPointer rather than this, so a menu that outlives the page turns each
// action into a no-op instead of calling into a destroyed widget.
OfficerMenuCallbacks MainMapPage::officerMenuCallbacks() {
    QPointer<MainMapPage> self(this);
    OfficerMenuCallbacks callbacks;
    callbacks.onCloseSidePanel = [self] {
        if (self) self->closeSidePanel();
    };
    // The menu reports positions as doubles; they are truncated to grid cells, so (12.7, 3.2)
    // centres on cell (12, 3).
    callbacks.onCenterOnPosition = [self](double x, double y) {
        if (self && self->m_mapGame) self->m_mapGame->centerOnArmyPosition(int(x), int(y));
    };
    callbacks.onCenterOnOfficer = [self](int officerId) {
        if (self) self->centerOnOfficerRealTimePosition(officerId);
    };
    callbacks.onMarchOrder = [self](const Officer& o, const OfficerState& s) {
        if (self) self->onOfficerMarchOrder(o, s);
    };
    callbacks.onReturnToCapital = [self](const Officer& o, const OfficerState& s) {
        if (self) async::detach(self->onOfficerReturnToCapital(o, s));
    };
    // After the general UI refresh, the player's capital's city state is sent again to the map
    // world. This stops quietly when there is no faction, map or world, no capital, or no state
    // entry for that capital.
    callbacks.onRefresh = [self] {
        if (!self) return;
        self->refreshGameUI();
        auto faction = self->m_gameState->selectedFaction();
        if (!faction || !self->m_mapGame || !self->m_mapGame->cityMapWorld()) return;
        if (auto capital = capitalCity(*self->m_gameState, *faction)) {
            auto it = self->m_gameState->cityStates.find(capital->idx);
            if (it != self->m_gameState->cityStates.end()) self->m_mapGame->cityMapWorld()->updateCityState(it->second);
        }
    };
    return callbacks;
}

// Prefers the live marker, whose world position is truncated to a grid cell, because the stored
// army coordinates can lag behind a moving army. Those coordinates are used only when the world
// has no marker for the officer, and nothing happens when the state has no army either.
void MainMapPage::centerOnOfficerRealTimePosition(int officerId) {
    if (!m_mapGame) return;
    if (auto world = m_mapGame->cityMapWorld()) {
        if (auto marker = world->armyComponent(officerId)) {
            const GridPoint g = worldToGridTruncated(marker->position());
            m_mapGame->centerOnArmyPosition(g.x, g.y);
            return;
        }
    }
    auto it = m_gameState->officerStates.find(officerId);
    if (it != m_gameState->officerStates.end() && it->second.army)
        m_mapGame->centerOnArmyPosition(it->second.army->x, it->second.army->y);
}

// While a march-target selection is active, a city tap picks the march target instead of opening
// the city detail.
void MainMapPage::showCityDetail(const City& city) {
    if (m_isDisposed) return;
    if (m_marchSelection.active()) {
        async::detach(selectMarchTarget(city));
        return;
    }
    async::detach(showCityDetailFlow(city));
}

// City is taken by value so the coroutine frame owns its own copy across the awaited dialog.
async::Task<void> MainMapPage::showCityDetailFlow(City city) {
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) co_return;
    // A city with no state entry gets a default state that carries only its index; its factionId
    // stays empty, so no owner is looked up for it.
    CityState cityState;
    cityState.cityIdx = city.idx;
    if (auto it = m_gameState->cityStates.find(city.idx); it != m_gameState->cityStates.end()) cityState = it->second;
    std::optional<Faction> owner;
    if (cityState.factionId)
        if (auto it = m_gameState->factions.find(*cityState.factionId); it != m_gameState->factions.end())
            owner = it->second;
    // Tapping one of the player's own cities finishes the tutorial's tapOwnCity step, but only
    // while that step is the current one.
    if (owner && owner->id == m_gameState->selectedFactionId)
        if (auto tutorial = serviceRegistry().find<TutorialService>();
            tutorial && tutorial->isActive() && tutorial->currentStep() == TutorialStep::tapOwnCity)
            tutorial->completeStep(TutorialStep::tapOwnCity);
    QPointer<MainMapPage> self(this);
    CityDetailRequest request{.city = city,
                              .cityState = cityState,
                              .owner = owner,
                              .gameState = m_gameState,
                              .timeService = serviceRegistry().find<GameTimeService>(),
                              .onMarchOrder = [self](const Officer& o, const OfficerState& s) {
                                  if (self) self->onOfficerMarchOrder(o, s);
                              },
                              .onReturnToCapital = [self](const Officer& o, const OfficerState& s) {
                                  if (self) async::detach(self->onOfficerReturnToCapital(o, s));
                              },
                              .onRefresh = [self] {
                                  if (self) self->refreshGameUI();
                              }};
    // The pause covers the whole dialog. Exceptions are caught and logged rather than rethrown, so
    // the removal below runs whether the dialog ends normally or fails.
    addPause("city_detail");
    try {
        auto shown = dialogs->showCityDetail(dialogContext(), std::move(request));
        co_await shown;
    } catch (const std::exception& e) {
        logger().e("城池详情对话框失败", e);
    }
    removePause("city_detail");
}

// Asks the controller whether the officer may march and, if so, switches the map into march-target
// selection.
void MainMapPage::onOfficerMarchOrder(const Officer& officer, const OfficerState& state) {
    if (m_isDisposed) return;
    auto bmc = battleMarchController();
    if (!bmc) {
        logger().e("行军指示：游戏控制器未注册");
        toast(std::string(t().mainMap.battleAndMarchControllerMissing), kError);
        return;
    }
    MarchSelectionResult result;
    // An exception is turned into a refusal with an empty message, which the check below then
    // reports with the generic refused-order text.
    try {
        result = bmc->prepareMarchSelection(officer, state);
    } catch (const std::exception& e) {
        logger().e("行军指示失败", e);
        result = MarchSelectionResult::refusal("");
    }
    // A reported success that carries no origin city is refused as well, because the map needs
    // that origin to highlight the reachable cities.
    if (!result.success || !result.originCity) {
        toast(result.errorMessage.empty() ? std::string(t().mainMap.marchOrderRefusedNoMessageGiven)
                                          : result.errorMessage,
              kWarning);
        return;
    }
    closeSidePanel();
    // begin records the officer, the state, the mid-march flag and the army position, which
    // selectMarchTarget and confirmMarch later read back.
    const bool entering = m_marchSelection.begin(officer, state, result.isMidMarch, result.armyPosition);
    rebuild();
    if (m_mapGame && m_mapGame->cityMapWorld())
        m_mapGame->cityMapWorld()->enterMarchSelectionMode(result.originCity->idx, result.reachableCityIdxs);
    // Only entering the mode takes the reason: a new order while it is on must not hold the clock for good.
    if (entering) addPause("march_selection");
}

// end returns false when no selection is active, so repeated calls, such as a second Escape, do
// nothing and remove the "march_selection" reason at most once.
void MainMapPage::cancelMarchSelection() {
    if (!m_marchSelection.end()) return;
    rebuild();
    if (m_mapGame && m_mapGame->cityMapWorld()) m_mapGame->cityMapWorld()->exitMarchSelectionMode();
    removePause("march_selection");
}

// Officer and state are copied out of the selection first, because the confirmation that follows
// is awaited and the selection can end or change meanwhile.
async::Task<void> MainMapPage::selectMarchTarget(City target) {
    if (!m_marchSelection.active() || !m_mapGame || !m_mapGame->cityMapWorld()) co_return;
    const Officer officer = *m_marchSelection.officer();
    const OfficerState state = *m_marchSelection.officerState();
    auto world = m_mapGame->cityMapWorld();
    // A re-route leaves from the road leg the army's marker is on now.
    std::optional<MarchLeg> leg;
    // Without a marker in the world, leg stays empty even for a re-route, and plan decides what to
    // do with that.
    if (m_marchSelection.isRerouting())
        if (auto marker = world->armyComponent(officer.id))
            leg = MarchLeg{marker->fromCityIdx(), marker->targetCityIdx()};
    const auto pathFinding = world->pathFindingService();
    auto result = m_marchSelection.plan(*m_gameState, target, world->reachableCityIdxs(), pathFinding.get(), leg);
    // A refused target only shows a toast. The selection is left on, so the player can tap another
    // highlighted city.
    if (const auto* refusal = std::get_if<MarchTargetRefusal>(&result)) {
        const auto told = marchRefusalToast(*refusal);
        toast(told.text, told.look);
        co_return;
    }
    // The variant now holds the plan, so std::get cannot throw here.
    auto plan = std::get<MarchTargetPlan>(std::move(result));
    auto confirm = confirmMarch(officer, state, plan.origin, target, std::move(plan.path), plan.marchingFactionId,
                                plan.reroute);
    co_await confirm;
}

// All arguments are taken by value because they have to survive the awaited dialog inside the
// coroutine frame.
async::Task<void> MainMapPage::confirmMarch(Officer officer, OfficerState state, City origin, City target,
                                            std::vector<int> path, int marchingFactionId, bool reroute) {
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) co_return;
    QPointer<MainMapPage> self(this);
    const auto player = m_gameState->selectedFaction();
    // The target's owner is empty both when the city has no state entry and when that state has no
    // faction.
    std::optional<int> targetOwner;
    if (auto it = m_gameState->cityStates.find(target.idx); it != m_gameState->cityStates.end())
        targetOwner = it->second.factionId;
    const bool canIntercept = MarchTargetSelection::detectIncomingEnemy(*m_gameState, origin.idx,
                                                                        m_gameState->selectedFactionId, target.idx);
    // Retiring is offered only for a target that the player owns and that bears the player's
    // capital name; an empty owner never equals the player's id.
    const bool canRetire = player && targetOwner == player->id && target.nameSimp == player->capital;
    MarchConfirmationRequest request{.officer = officer,
                                     .fromCity = origin,
                                     .toCity = target,
                                     .route = path,
                                     .pathFinding = m_mapGame->cityMapWorld()->pathFindingService(),
                                     .marchingFactionId = marchingFactionId,
                                     .cities = m_mapGame->cityMapWorld()->cities(),
                                     .isReroute = reroute,
                                     .targetFactionId = targetOwner,
                                     .playerFactionId = m_gameState->selectedFactionId,
                                     .canRetire = canRetire,
                                     .canIntercept = canIntercept};
    // The re-route start position is taken before the dialog opens, so the march uses where the
    // selection stood at that moment.
    const std::optional<Vec2> startPosition = m_marchSelection.rerouteStartPosition();
    addPause("march_confirm");
    std::optional<MarchConfirmAction> answer;
    try {
        auto ask = dialogs->showMarchConfirmation(dialogContext(), std::move(request));
        answer = co_await ask;
    } catch (const std::exception& e) {
        logger().e("行军确认对话框失败", e);
    }
    removePause("march_confirm");
    // The page may have been destroyed or left during the dialog, so from here on it is reached
    // only through self.
    if (!self || self->m_isDisposed) co_return;
    // An empty answer, from a failed dialog, counts as cancel as well.
    if (!answer || *answer == MarchConfirmAction::cancel) co_return;  // the selection stays on
    auto bmc = self->battleMarchController();
    if (!bmc) {
        logger().e("行军确认：游戏控制器未注册");
        co_return;
    }
    // The controller is handed this callback so that it can end the selection when it is done with
    // the march; the callback does nothing if the page is gone.
    MarchSelectionDoneCallback done = [self] {
        if (self) self->cancelMarchSelection();
    };
    // Only a re-route passes a start position; a new march passes none.
    const std::optional<Vec2> from = reroute ? startPosition : std::nullopt;
    try {
        switch (*answer) {
            case MarchConfirmAction::attack:
                bmc->executeMarch(target.idx, MarchMission::attack, officer, state, done, from);
                break;
            case MarchConfirmAction::intercept:
                // Intercepting is carried out only for a new march. For a re-route, this case and
                // retire below do nothing and leave the selection on.
                if (!reroute) bmc->executeMarch(target.idx, MarchMission::intercept, officer, state, done);
                break;
            case MarchConfirmAction::march:
                bmc->executeMarch(target.idx, MarchMission::transfer, officer, state, done, from);
                break;
            case MarchConfirmAction::retire:
                if (reroute) break;
                // The selection ends before the return to the capital starts, so the map leaves
                // selection mode first.
                self->cancelMarchSelection();
                async::detach(self->onOfficerReturnToCapital(officer, state));
                break;
            case MarchConfirmAction::cancel:
                break;
        }
    } catch (const std::exception& e) {
        logger().e("行军指示执行失败", e);
    }
}

}  // namespace th
