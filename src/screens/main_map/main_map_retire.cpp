// Retiring an army to its faction's capital: the order with its confirmation, the march home on the
// map and what happens when the army arrives (also when the capital moved meanwhile).
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game_dialogs.hpp"
#include "core/battle_march_controller.hpp"
#include "core/game_controller.hpp"
#include "events/service_registry.hpp"
#include "game/city_map_game.hpp"
#include "game/worlds/city_map_world.hpp"
#include "i18n/locale_text.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/translations.hpp"
#include "models/faction_treasury.hpp"
#include "models/game_state.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "screens/main_map/main_map_shared.hpp"
#include "services/path_finding_service.hpp"
#include "utils/app_logger.hpp"
#include "utils/num.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

using main_map_shared::kWarning;
using main_map_shared::kError;
// Toast styles for this file's messages. Only kHome sets its own duration (1500 ms); the others
// keep the default duration of QuickMessageOptions.
const QuickMessageOptions kInfo{.icon = "info", .backgroundColor = QColor::fromRgba(0xDDFF9800)};
const QuickMessageOptions kHome{.icon = "home", .backgroundColor = QColor::fromRgba(0xDD4CAF50), .durationMs = 1500};
const QuickMessageOptions kDirections{.icon = "directions", .backgroundColor = QColor::fromRgba(0xDD009688)};


/// The city's name for the current locale; a stand-in word for an index that is no city.
std::string cityName(const GameState& s, int idx) {
    auto it = s.cities.find(idx);
    // An index that is not in cities gives a fixed translated text instead of failing, so route
    // texts and toasts still print for it.
    if (it == s.cities.end()) return std::string(t().battle.march.nameOfARouteCityThatIsNotInCities);
    return localizedName(it->second.nameSimp, it->second.nameTrad, it->second.nameJa);
}

using main_map_shared::capitalNamed;

// Returns a copy of the officer's faction. It gives none when he has no faction id or when that id
// is missing from factions.
std::optional<Faction> factionOf(const GameState& s, const OfficerState& state) {
    if (!state.factionId) return std::nullopt;
    auto it = s.factions.find(*state.factionId);
    if (it == s.factions.end()) return std::nullopt;
    return it->second;
}

/// Gives the army's troops back to its faction's reserves, by troop type.
void returnTroops(GameState& s, const OfficerState& state) {
    // An officer without an army has nothing to give back, and neither has one whose faction
    // cannot be found.
    if (!state.army) return;
    auto faction = factionOf(s, state);
    if (!faction) return;
    const Army& a = *state.army;
    const std::pair<int, const std::string*> formations[] = {
        {a.mainForce, &a.mainForceType},     {a.vanguard, &a.vanguardType},
        {a.leftWing, &a.leftWingType},       {a.rightWing, &a.rightWingType},
        {a.leftReserve, &a.leftReserveType}, {a.rightReserve, &a.rightReserveType}};
    // Counts are summed in 64 bits, so six large formations cannot overflow int before clampToInt.
    // For example, a 3000 cavalry main force, a 1000 cavalry vanguard and a 500 archer left wing
    // give cavalry 4000, archer 500 and spearman 0. Formations of any other type add nothing.
    std::int64_t cavalry = 0, archer = 0, spearman = 0;
    for (const auto& [count, type] : formations) {
        if (count <= 0) continue;
        if (*type == troop_type::cavalry) cavalry += count;
        else if (*type == troop_type::archer) archer += count;
        else if (*type == troop_type::spearman) spearman += count;
    }
    // Every type is added, even one with a zero count. The faction copy is then written back once
    // through updateFaction.
    Faction f = *faction;
    f = addReserveTroops(f, troop_type::cavalry, clampToInt(cavalry));
    f = addReserveTroops(f, troop_type::archer, clampToInt(archer));
    f = addReserveTroops(f, troop_type::spearman, clampToInt(spearman));
    s.updateFaction(f);
}

/// The officer's state in the game when it is still the one the order was given on (same faction,
/// service, task, city and army or none); none when he has gone or moved on meanwhile.
std::optional<OfficerState> liveUnchanged(const GameState& s, const OfficerState& given) {
    // Compares only whether an army exists, not what it holds. An officer missing from
    // officerStates counts as changed.
    auto it = s.officerStates.find(given.officerId);
    if (it == s.officerStates.end()) return std::nullopt;
    const OfficerState& live = it->second;
    if (live.factionId != given.factionId || live.employmentStatus != given.employmentStatus ||
        live.taskStatus != given.taskStatus || live.cityIdx != given.cityIdx ||
        live.army.has_value() != given.army.has_value() || live.mission != given.mission)
        return std::nullopt;
    return live;
}

// The cancellation text is built in all four languages, and byLocale picks the one for the current
// locale.
std::string changedText(const std::string& name) {
    return byLocale(name + " 的状态已改变，卸甲归田取消", name + " 的狀態已改變，卸甲歸田取消",
                    name + "の状況が変わったため、帰農を中止しました",
                    name + "'s situation changed; retirement cancelled");
}

// Removal is only asked for when the world has a component for the officer, so calling this twice
// is harmless.
void removeMarker(CityMapWorld* world, int officerId) {
    if (world && world->armyComponent(officerId)) world->removeArmyComponent(officerId);
}

void refreshCityMarker(const GameState& s, CityMapWorld* world, int cityIdx) {
    if (!world) return;
    if (auto it = s.cityStates.find(cityIdx); it != s.cityStates.end()) world->updateCityState(it->second);
}

/// One retirement under way: what its arrival steps share.
struct RetireFlow : std::enable_shared_from_this<RetireFlow> {
    QPointer<MainMapPage> page;
    Officer officer;
    OfficerState given;      ///< the state the order was given on
    OfficerState departure;  ///< the state written when the army set out

    // Each arrival step checks this before touching the game. A page that is leaving or has no
    // game state ends the flow silently.
    bool alive() const { return page && !page->isLeaving() && page->gameState(); }
    GameState& game() const { return *page->gameState(); }
    CityMapWorld* world() const {
        const auto& map = page->mapGame();
        return map && map->cityMapWorld() ? map->cityMapWorld().get() : nullptr;
    }
    void toast(const std::string& text, const QuickMessageOptions& options) const {
        QuickMessageOverlay::show(page.data(), QString::fromStdString(text), options);
    }

    /// Sends the army on its way to the capital; the map view routes it and calls back once, at the end.
    void startLeg(const OfficerState& state, int capitalIdx, int fromIdx, bool firstSegment) {
        // With no map world, the function returns without starting a march, and the officer state
        // already written stays as it is.
        auto* w = world();
        if (!w) return;
        auto self = shared_from_this();
        MarchOptions options;
        options.isFinalDestination = true;
        options.isFirstSegment = firstSegment;
        options.startCityIdx = fromIdx;
        // The task is detached, so nothing waits on the march. The callback passes the capital
        // index that was fixed for this leg, not the one that holds at arrival.
        async::detach(w->startMarch(
            officer, state, capitalIdx, [self, capitalIdx] { self->handleRetireArrival(capitalIdx); }, options));
    }

    // Here p is the capital index the leg was started for. The officer may reach it after the
    // faction has moved or lost its capital.
    void handleRetireArrival(int p) {
        if (!alive()) return;
        GameState& gs = game();
        auto it = gs.officerStates.find(officer.id);
        // Another order may have replaced the retirement during the march. An officer who is gone,
        // has a different mission or has lost his army is left untouched.
        if (it == gs.officerStates.end() || it->second.mission != MarchMission::retire || !it->second.army) return;
        const OfficerState current = it->second;
        const auto& tx = t().mainMap;
        const std::string name = officer.displayName();
        const auto faction = factionOf(gs, current);
        // A faction with no capital leaves the officer garrisoned in p with his army: target, path
        // and mission are cleared and he joins the city's officer list.
        if (!faction || faction->capital.empty()) {
            gs.updateOfficerState(current.copyWith({.cityIdx = p,
                                                    .targetCityIdx = th::clear,
                                                    .marchPath = std::vector<int>{},
                                                    .mission = MarchMission::none}));
            gs.addOfficerToCity(p, officer.id);
            refreshCityMarker(gs, world(), p);
            page->refreshGameUI();
            toast(fillText(tx.factionWithoutCapitalAtArrival, {{"name", name}, {"city", cityName(gs, p)}}), kInfo);
            return;
        }
        // The capital is looked up by name. The city's owner comes from cityStates and stays none
        // when p has no city state.
        const auto capital = capitalNamed(gs, faction->capital);
        std::optional<int> owner;
        if (auto cs = gs.cityStates.find(p); cs != gs.cityStates.end()) owner = cs->second.factionId;
        // A capital taken before the faction named another is no home: he never disbands in a foreign city.
        if (capital && capital->idx == p && owner == current.factionId) {
            // Troops go back before the state update, because that update clears the army that
            // returnTroops reads.
            returnTroops(gs, current);
            gs.updateOfficerState(current.copyWith({.taskStatus = OfficerTaskStatus::standby,
                                                    .army = th::clear,
                                                    .cityIdx = capital->idx,
                                                    .targetCityIdx = th::clear,
                                                    .marchPath = std::vector<int>{},
                                                    .mission = MarchMission::none}));
            removeMarker(world(), officer.id);
            refreshCityMarker(gs, world(), capital->idx);
            page->refreshGameUI();
            toast(fillText(tx.arrivedComplete, {{"name", name}, {"capital", cityName(gs, capital->idx)}}), kHome);
            return;
        }
        // The marker is removed on every remaining branch. continueRetireToCapital asks again,
        // which does nothing because removeMarker checks first.
        removeMarker(world(), officer.id);
        // City p no longer belongs to his faction, for example because it was taken during the
        // march.
        if (owner != current.factionId) {
            toast(fillText(tx.arrivedAtACityNotOfTheFaction, {{"name", name}, {"city", cityName(gs, p)}}), kWarning);
            settleStranded(current, p);
            return;
        }
        // The city is his faction's but no longer the capital, so the march goes on to the capital
        // that holds now. If that name resolves to no city, he settles in p instead.
        if (capital)
            continueRetireToCapital(p, capital->idx);
        else
            settleStranded(current, p);
    }

    /// A retirement that cannot go on ends the way any stalled march does: as a garrison of p when it is
    /// his faction's, else of the faction's city nearest to p, else on standby without a city. Left
    /// marching without a marker, no order could reach him again.
    void settleStranded(const OfficerState& current, int p) {
        // Settling is handed to the battle march controller's friendly-arrival handling with a
        // copy of the city. A missing controller or city only logs and leaves the officer's state
        // unchanged.
        auto controller = serviceRegistry().find<GameController>();
        auto bmc = controller ? controller->battleMarchController() : nullptr;
        auto city = game().cities.find(p);
        if (!bmc || city == game().cities.end()) {
            logger().w("卸甲归田中断，无法安置武将 " + std::to_string(officer.id));
            return;
        }
        const City copy = city->second;
        try {
            // An exception here is logged rather than propagated, so the UI refresh below still
            // runs.
            bmc->arriveAtFriendlyCity(officer, current, p, copy);
        } catch (const std::exception& e) {
            logger().e("卸甲归田中断后安置武将失败", e);
        }
        page->refreshGameUI();
    }

    // Starts a further leg from p when arrival finds the capital elsewhere. isFirstSegment is
    // false and the start city is p.
    void continueRetireToCapital(int p, int capitalIdx) {
        if (!alive()) return;
        GameState& gs = game();
        auto* w = world();
        removeMarker(w, officer.id);
        const auto& tx = t().mainMap;
        auto paths = w ? w->pathFindingService() : nullptr;
        auto it = gs.officerStates.find(officer.id);
        // The departure state is used when the officer is missing from officerStates, so the
        // settling and the new leg still have a state to build on.
        const OfficerState base = it != gs.officerStates.end() ? it->second : departure;
        if (!paths) {
            toast(std::string(tx.noPathFindingServiceContinue), kError);
            settleStranded(base, p);
            return;
        }
        // The path uses the faction of the state the order was given on. If he had none, the
        // player's selected faction is used.
        const int marching = given.factionId.value_or(gs.selectedFactionId);
        auto path = paths->findPath(marching, p, capitalIdx);
        if (!path || path->empty()) {
            toast(fillText(tx.noRouteOnward, {{"city", cityName(gs, p)}}), kWarning);
            settleStranded(base, p);
            return;
        }
        const OfficerState leg = base.copyWith({.taskStatus = OfficerTaskStatus::onExpedition,
                                                .cityIdx = th::clear,
                                                .targetCityIdx = capitalIdx,
                                                .marchPath = *path,
                                                .mission = MarchMission::retire});
        gs.updateOfficerState(leg);
        startLeg(leg, capitalIdx, p, false);
        // A capital index missing from cities gives an empty name in the toast.
        const std::string capital = gs.cities.count(capitalIdx) ? cityName(gs, capitalIdx) : std::string();
        toast(fillText(tx.marchContinued, {{"name", officer.displayName()}, {"capital", capital}}), kDirections);
    }
};

}  // namespace

// Validates the order, disbands in place when he already stands in the capital, and otherwise asks
// for confirmation. After the answer it checks everything again before the army sets out.
async::Task<void> MainMapPage::onOfficerReturnToCapital(Officer officer, OfficerState state) {
    if (m_isDisposed) co_return;
    const auto& tx = t().mainMap;
    const std::string name = officer.displayName();
    int capitalIdx = 0;
    {
        GameState& gs = *m_gameState;
        const auto faction = factionOf(gs, state);
        const auto capital = faction ? capitalNamed(gs, faction->capital) : std::nullopt;
        if (!capital) {
            toast(std::string(tx.noFactionOrNoCapital), kError);
            co_return;
        }
        // Orders come from menus opened a while ago: act on the officer as he is now.
        auto live = liveUnchanged(gs, state);
        if (!live) {
            toast(changedText(name), kWarning);
            co_return;
        }
        // From here on, state is the officer as he is now, not as the menu saw him.
        state = *live;
        capitalIdx = capital->idx;
        auto* world = m_mapGame && m_mapGame->cityMapWorld() ? m_mapGame->cityMapWorld().get() : nullptr;
        // Already in the capital: he disbands at once with no dialog, and the capital's detail is
        // shown.
        if (state.cityIdx == capital->idx) {
            returnTroops(gs, state);
            gs.updateOfficerState(state.copyWith({.taskStatus = OfficerTaskStatus::standby,
                                                  .army = th::clear,
                                                  .cityIdx = capital->idx,
                                                  .targetCityIdx = th::clear,
                                                  .marchPath = std::vector<int>{},
                                                  .mission = MarchMission::none}));
            removeMarker(world, officer.id);
            refreshCityMarker(gs, world, capital->idx);
            refreshGameUI();
            showCityDetail(*capital);
            toast(fillText(tx.retiredInPlace, {{"name", name}}), kHome);
            co_return;
        }
    }
    // An officer on a road has no city to start a route from.
    if (!state.cityIdx) {
        toast(fillText(tx.armyOnARoad, {{"name", name}}), kWarning);
        co_return;
    }
    auto* dialogs = GameDialogs::instance();
    std::optional<bool> answer;
    std::string capitalName, currentName, routeText;
    const int currentIdx = *state.cityIdx;
    {
        GameState& gs = *m_gameState;
        if (!gs.cities.count(currentIdx)) {
            toast(std::string(tx.currentCityNotInTheGameState), kError);
            co_return;
        }
        auto* world = m_mapGame ? m_mapGame->cityMapWorld().get() : nullptr;
        auto paths = world ? world->pathFindingService() : nullptr;
        if (!paths) {
            toast(std::string(tx.noPathFindingService), kError);
            co_return;
        }
        capitalName = cityName(gs, capitalIdx);
        currentName = cityName(gs, currentIdx);
        // An officer without a faction routes as the player's selected faction.
        const int marching = state.factionId.value_or(gs.selectedFactionId);
        auto path = paths->findPath(marching, currentIdx, capitalIdx);
        if (!path || path->empty()) {
            toast(fillText(tx.noRouteAtTheOrder, {{"city", currentName}, {"capital", capitalName}}), kWarning);
            co_return;
        }
        // Joins every city index of the path into one line with arrows, for example three indices
        // into "A → B → C".
        for (std::size_t i = 0; i < path->size(); ++i) routeText += (i ? " → " : "") + cityName(gs, (*path)[i]);
    }
    // Without a dialog service, the order ends with no message.
    if (!dialogs) co_return;
    // The page may be destroyed while the dialog is open; the QPointer tells whether it still
    // exists.
    QPointer<MainMapPage> self(this);
    try {
        auto ask = dialogs->showRetireConfirm(dialogContext(), capitalName, currentName, name, routeText);
        answer = co_await ask;
    } catch (const std::exception& e) {
        logger().e("卸甲归田确认对话框失败", e);
    }
    // The answer stays none when the dialog throws. Only an explicit yes goes on.
    if (!self || self->m_isDisposed || answer != std::optional<bool>(true)) co_return;

    // The game ran on while the player read the dialog: start from what holds now, or not at all.
    GameState& gs = *self->m_gameState;
    auto live = liveUnchanged(gs, state);
    const auto faction = factionOf(gs, state);
    const auto capital = faction ? capitalNamed(gs, faction->capital) : std::nullopt;
    // The capital must still be the one shown in the dialog. If it moved, the player would have
    // confirmed a different route.
    if (!live || !capital || capital->idx != capitalIdx) {
        self->toast(changedText(name), kWarning);
        co_return;
    }
    auto* world = self->m_mapGame ? self->m_mapGame->cityMapWorld().get() : nullptr;
    auto paths = world ? world->pathFindingService() : nullptr;
    if (!paths) {
        self->toast(std::string(t().mainMap.noPathFindingService), kError);
        co_return;
    }
    // The path is recomputed with the live faction, since routes may have changed while the dialog
    // was open.
    auto path = paths->findPath(live->factionId.value_or(gs.selectedFactionId), currentIdx, capitalIdx);
    if (!path || path->empty()) {
        self->toast(fillText(t().mainMap.noRouteAtTheOrder,
                             {{"city", cityName(gs, currentIdx)}, {"capital", cityName(gs, capitalIdx)}}),
                    kWarning);
        co_return;
    }

    // The order of the steps matters: the departure state is written before the officer leaves the
    // city's list. The city marker is then refreshed from that list, and only after that does the
    // march start.
    self->closeSidePanel();
    auto flow = std::make_shared<RetireFlow>();
    flow->page = self;
    flow->officer = officer;
    flow->given = state;
    // given keeps the pre-dialog live state for later path lookups. departure is the marching
    // state that arrival falls back on when the officer disappears.
    flow->departure = live->copyWith({.taskStatus = OfficerTaskStatus::onExpedition,
                                      .cityIdx = th::clear,
                                      .targetCityIdx = capitalIdx,
                                      .marchPath = *path,
                                      .mission = MarchMission::retire});
    gs.updateOfficerState(flow->departure);
    gs.removeOfficerFromCity(currentIdx, officer.id);
    refreshCityMarker(gs, world, currentIdx);
    flow->startLeg(flow->departure, capitalIdx, currentIdx, true);
    self->refreshGameUI();
    self->toast(fillText(t().mainMap.marchStarted, {{"name", name}, {"capital", cityName(gs, capitalIdx)}}),
                kDirections);
}

}  // namespace th
