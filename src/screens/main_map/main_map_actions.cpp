// City and faction actions of the side panels: the city action menu with its civil appointment,
// dismissal, centring and capital move, and the faction menu with war, peace and joint war.
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

#include "app/game_dialogs.hpp"
#include "events/service_registry.hpp"
#include "game/city_map_game.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/translations.hpp"
#include "models/game_state.hpp"
#include "screens/main_map/main_map_page.hpp"
#include "screens/main_map/main_map_shared.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/game_time_service.hpp"
#include "services/tutorial_service.hpp"
#include "utils/app_logger.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

namespace {

// Each picks one of the record's three stored spellings through localizedName.
std::string cityLabel(const City& c) { return localizedName(c.nameSimp, c.nameTrad, c.nameJa); }
std::string factionLabel(const Faction& f) { return localizedName(f.name, f.nameTrad, f.nameJa); }
std::string officerLabel(const Officer& o) { return localizedName(o.name, o.nameTrad, o.nameJa); }

// The background is set only when one is given; otherwise the defaults of QuickMessageOptions
// stay.
QuickMessageOptions toastStyle(const char* icon, std::optional<QRgb> background = std::nullopt) {
    QuickMessageOptions o;
    o.icon = QString::fromLatin1(icon);
    if (background) o.backgroundColor = QColor::fromRgba(*background);
    return o;
}

void toast(MainMapPage* page, const std::string& text, const QuickMessageOptions& options) {
    QuickMessageOverlay::show(page, QString::fromStdString(text), options);
}

/// A confirmed order that the live game no longer allows: the player is told why.
void refusalToast(MainMapPage* page, const std::string& text) { toast(page, text, toastStyle("warning", 0xDDFF9800)); }

using main_map_shared::capitalNamed;

// Completes the step only while the tutorial is active and waiting on that exact step, so repeated
// or out-of-order taps do nothing.
void completeTutorialStep(TutorialStep step) {
    if (auto tutorial = serviceRegistry().find<TutorialService>();
        tutorial && tutorial->isActive() && tutorial->currentStep() == step)
        tutorial->completeStep(step);
}

// Day 0 when no game-time service is registered.
int today() {
    auto clock = serviceRegistry().find<GameTimeService>();
    return clock ? clock->getCurrentDay() : 0;
}

/// Releases a menu's pause once it has closed, on the clock it was taken on (not a later game's).
async::Task<void> releaseWhenClosed(async::Task<void> shown, std::shared_ptr<GameTimeService> clock,
                                    std::string reason) {
    // A failing dialog is logged, not rethrown, so the pause below is removed either way.
    try {
        co_await shown;
    } catch (const std::exception& e) {
        logger().e("菜单对话框失败 (" + reason + ")", e);
    }
    // Uses the clock captured when the menu opened. Nothing is released if no clock existed then.
    if (clock) clock->removePauseReason(reason);
}

void relocateCapital(MainMapPage& page, const City& city) {
    GameState& gs = *page.gameState();
    const CapitalRelocation moved = gs.relocateCapital(gs.selectedFactionId, city.idx);
    // Returns silently when the game refuses the move. On success the UI is refreshed before the
    // toast.
    if (!moved.succeeded) return;
    page.refreshGameUI();
    const auto& tx = t().mainMap;
    const std::string name = cityLabel(city);
    // The text depends on the officer count: 0 uses the no-officer text, 1 the single-officer
    // text, and 3 the plural text with n = 3.
    toast(&page,
          moved.officersMoved < 1
              ? fillText(tx.capitalMovedNoOfficerMoved, {{"city", name}})
              : fillText(moved.officersMoved == 1 ? tx.capitalMovedWithOneOfficer : tx.capitalMovedWithOfficers, {{"city", name}, {"n", std::to_string(moved.officersMoved)}}),
          toastStyle("flag", 0xDDFF8F00));
}

void appointCivilOfficer(MainMapPage& page, const City& city, const Officer& officer) {
    GameState& gs = *page.gameState();
    auto it = gs.officerStates.find(officer.id);
    const auto& msg = t().officer.msg;
    // An officer without a state is logged as an error and reported to the player as no longer
    // available.
    if (it == gs.officerStates.end()) {
        logger().e("内政任命失败: 武将没有状态 (武将 " + std::to_string(officer.id) + ")");
        refusalToast(&page, fillText(msg.officerNoLongerAvailable, {{"officer", officerLabel(officer)}}));
        return;
    }
    // The chooser offered a waiting officer of the player's for an own city without a civil officer;
    // the game may have moved on since, and one city never gets two.
    const OfficerState state = it->second;
    const auto cityState = gs.getCityState(city.idx);
    if (state.factionId != gs.selectedFactionId || state.employmentStatus != OfficerEmploymentStatus::employed ||
        state.taskStatus != OfficerTaskStatus::standby || !cityState || cityState->factionId != gs.selectedFactionId ||
        !gs.getCivilOfficersInCity(city.idx).empty()) {
        logger().w("内政任命取消: 武将或城池已变化 (武将 " + std::to_string(officer.id) + ", 城池 " +
                   std::to_string(city.idx) + ")");
        // The refusal names the first failing check, in order: the officer's readiness, then the
        // city's ownership, then an existing civil officer.
        const bool officerReady = state.factionId == gs.selectedFactionId &&
                                  state.employmentStatus == OfficerEmploymentStatus::employed &&
                                  state.taskStatus == OfficerTaskStatus::standby;
        const bool cityOurs = cityState && cityState->factionId == gs.selectedFactionId;
        refusalToast(&page, !officerReady ? fillText(msg.officerNoLongerAvailable, {{"officer", officerLabel(officer)}})
                            : !cityOurs   ? fillText(msg.cityNoLongerOwned, {{"city", cityLabel(city)}})
                                          : fillText(t().city.civil.alreadyHasCivilOfficer, {{"city", cityLabel(city)}}));
        return;
    }
    // Posts the copied state, which passed the checks above, then refreshes the UI before the
    // toast.
    gs.postCivilOfficer(state, city.idx);
    page.refreshGameUI();
    toast(&page,
          fillText(t().mainMap.civilOfficerAppointed, {{"officer", officerLabel(officer)}, {"city", cityLabel(city)}}),
          toastStyle("engineering"));
}

void requestJointWar(MainMapPage& page, int partnerId, int enemyId) {
    GameState& gs = *page.gameState();
    auto partner = gs.factions.find(partnerId);
    auto enemy = gs.factions.find(enemyId);
    // Cancelled when either faction is gone, when both ids are the same, or when they are already
    // at war. Both names appear in the refusal only when both factions still exist and differ,
    // which leaves the war as the reason.
    if (partner == gs.factions.end() || enemy == gs.factions.end() || partnerId == enemyId ||
        gs.isAtWar(partnerId, enemyId)) {
        logger().w("协战取消: 势力已不存在或已在交战 (" + std::to_string(partnerId) + " -> " +
                   std::to_string(enemyId) + ")");
        const bool bothThere = partner != gs.factions.end() && enemy != gs.factions.end() && partnerId != enemyId;
        refusalToast(&page, bothThere ? fillText(t().faction.jointWar.targetAlreadyAtWar,
                                                 {{"target", factionLabel(partner->second)},
                                                  {"enemy", factionLabel(enemy->second)}})
                                      : std::string(t().mainMap.factionGone));
        return;
    }
    const auto& tx = t().mainMap;
    const std::string partnerName = factionLabel(partner->second);
    const int day = today();
    // A partner still bound by a recent peace with the enemy cannot declare war: it refuses.
    if (gs.getFactionRelationValue(gs.selectedFactionId, partnerId) < 20 || !gs.canDeclareWar(partnerId, enemyId, day)) {
        toast(&page, fillText(tx.jointWarRefused, {{"faction", partnerName}}),
              toastStyle("sentiment_dissatisfied", 0xDDF57C00));
        return;
    }
    // Stays empty if no player faction is selected, and is filled into the war reason as is.
    std::string player;
    if (auto faction = gs.selectedFaction()) player = factionLabel(*faction);
    const std::string enemyName = factionLabel(enemy->second);
    // The war is declared on the partner's behalf, with a reason naming the player; the player's
    // own faction does not join it here.
    gs.declareWar(partnerId, enemyId, day, fillText(tx.jointWarReason, {{"player", player}}));
    toast(&page, fillText(tx.jointWarAgreed, {{"faction", partnerName}, {"enemy", enemyName}}),
          toastStyle("group", 0xDD388E3C));
    page.refreshGameUI();
}

// Every branch, refusals included, ends in refreshGameUI.
void changeWarState(MainMapPage& page, int targetId, bool declare) {
    GameState& gs = *page.gameState();
    const int player = gs.selectedFactionId;
    auto target = gs.factions.find(targetId);
    const auto& tx = t().mainMap;
    const int day = today();
    // Covers a faction that has vanished and a target that is the player's own faction.
    if (target == gs.factions.end() || targetId == player) {
        logger().w("宣战或停战取消: 势力已不存在 (" + std::to_string(targetId) + ")");
        refusalToast(&page, std::string(tx.factionGone));
    } else if (declare) {
        // Confirmed a while after the menu opened: a war already running is not declared twice.
        if (gs.isAtWar(player, targetId) || !gs.canDeclareWar(player, targetId, day)) {
            logger().w("宣战取消: 已在交战或停战冷却中 (" + std::to_string(targetId) + ")");
            const auto& w = t().faction.war;
            const std::string name = factionLabel(target->second);
            // Tells which check failed. For a peace cooldown it reports the days left from
            // getPeaceCooldownDaysLeft.
            refusalToast(&page, gs.isAtWar(player, targetId)
                                    ? fillText(w.alreadyAtWar, {{"target", name}})
                                    : fillText(w.cooldownRefusal,
                                               {{"target", name},
                                                {"days", std::to_string(gs.getPeaceCooldownDaysLeft(player, targetId, day))}}));
        } else {
            gs.declareWar(player, targetId, day, std::string(tx.warReason));
            toast(&page, fillText(tx.warDeclared, {{"faction", factionLabel(target->second)}}),
                  toastStyle("bolt", 0xDDD32F2F));
        }
    } else if (!gs.isAtWar(player, targetId)) {
        logger().w("停战取消: 已不在交战 (" + std::to_string(targetId) + ")");
        refusalToast(&page, fillText(t().faction.peace.noLongerAtWar, {{"target", factionLabel(target->second)}}));
    } else {
        auto ai = serviceRegistry().find<FactionAIManager>();
        // Peace needs the AI manager's consent. Without a registered manager, the request is
        // treated as refused.
        if (ai && ai->evaluatePlayerPeaceRequest(targetId)) {
            gs.makePeace(player, targetId, day, std::string(tx.peaceReason));
            toast(&page, fillText(tx.peaceMade, {{"faction", factionLabel(target->second)}}),
                  toastStyle("handshake", 0xDD388E3C));
        } else {
            toast(&page, fillText(tx.peaceRefused, {{"faction", factionLabel(target->second)}}),
                  toastStyle("block", 0xDDF57C00));
        }
    }
    page.refreshGameUI();
}

}  // namespace

void MainMapPage::showCityActionMenu(const City& city, const CityState& cityState) {
    // Returns without pausing the game when the page is disposed, no player faction is selected or
    // no dialog service exists. The tutorial step completes before the dialog check.
    if (m_isDisposed) return;
    auto player = m_gameState->selectedFaction();
    if (!player) return;
    completeTutorialStep(TutorialStep::tapCityItem);
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) return;
    QPointer<MainMapPage> self(this);
    // City and city state are copied into the request and callbacks as they were when the menu
    // opened. Each callback checks the guarded page pointer first.
    CityActionMenuRequest request{.city = city,
                                  .cityState = cityState,
                                  .gameState = m_gameState,
                                  .onCivilAppointment =
                                      [self, city, cityState] {
                                          if (self) self->showCityCivilAppointmentDialog(city, cityState);
                                      },
                                  .onDismissCivilOfficer =
                                      [self, city] {
                                          if (self) self->dismissCivilOfficerInCity(city);
                                      },
                                  .onLocate =
                                      [self, city] {
                                          if (!self) return;
                                          self->closeSidePanel();
                                          self->centerOnCity(city);
                                      },
                                  .onRelocateCapital =
                                      [self, city] {
                                          if (self && !self->m_isDisposed) relocateCapital(*self, city);
                                      },
                                  .playerFaction = *player};
    auto clock = serviceRegistry().find<GameTimeService>();
    // Pauses game time under a named reason. releaseWhenClosed removes that same reason when the
    // menu closes.
    if (clock) clock->addPauseReason("city_action_menu");
    // Detached, so this method returns while the menu is still open.
    async::detach(releaseWhenClosed(dialogs->showCityActionMenu(dialogContext(), std::move(request)), clock,
                                    "city_action_menu"));
}

void MainMapPage::showCityCivilAppointmentDialog(const City& city, const CityState& cityState) {
    if (m_isDisposed) return;
    auto player = m_gameState->selectedFaction();
    if (!player) return;
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) return;
    QPointer<MainMapPage> self(this);
    auto onSelect = [self, city](const Officer& officer) {
        // Checks the page again at selection time. appointCivilOfficer then re-checks the live
        // game state.
        if (self && !self->m_isDisposed) appointCivilOfficer(*self, city, officer);
    };
    auto clock = serviceRegistry().find<GameTimeService>();
    if (clock) clock->addPauseReason("city_civil_appointment");
    async::detach(releaseWhenClosed(
        dialogs->showCityCivilAppointment(dialogContext(), city, cityState, player->id, m_gameState, onSelect), clock,
        "city_civil_appointment"));
}

void MainMapPage::dismissCivilOfficerInCity(const City& city) {
    if (m_isDisposed) return;
    GameState& gs = *m_gameState;
    const auto cityState = gs.getCityState(city.idx);
    // Skipped with a warning when the city is no longer the player's.
    if (!cityState || cityState->factionId != gs.selectedFactionId) {
        logger().w("解除内政取消: 城池已不属于玩家 (城池 " + std::to_string(city.idx) + ")");
        return;
    }
    const auto civil = gs.getCivilOfficersInCity(city.idx);
    // Only the first civil officer is dismissed. A city without one does nothing and shows no
    // toast.
    if (civil.empty()) return;
    auto officer = gs.officers.find(civil.front());
    auto state = gs.officerStates.find(civil.front());
    if (officer == gs.officers.end() || state == gs.officerStates.end()) return;
    // He goes home: to his own faction's capital (a foreign officer included), none when it has none.
    std::optional<Faction> home;
    // A missing faction id or an unknown faction leaves home empty.
    if (state->second.factionId)
        if (auto f = gs.factions.find(*state->second.factionId); f != gs.factions.end()) home = f->second;
    // Without a home capital the officer's city index is cleared rather than set.
    const auto destination = home ? capitalNamed(gs, home->capital) : std::nullopt;
    const Officer who = officer->second;
    gs.updateOfficerState(state->second.copyWith(
        {.taskStatus = OfficerTaskStatus::standby,
         .cityIdx = destination ? std::optional<int>(destination->idx) : std::optional<int>()}));
    refreshGameUI();
    const auto& tx = t().mainMap;
    // Falls back to the generic word for capital when the officer has no home faction.
    const std::string capital = home ? home->displayCapital() : std::string(tx.wordForCapital);
    toast(fillText(tx.civilOfficerDismissed,
                   {{"officer", officerLabel(who)}, {"city", cityLabel(city)}, {"capital", capital}}),
          toastStyle("cancel"));
}

void MainMapPage::centerOnCity(const City& city) {
    // Does nothing when no map game exists.
    if (m_mapGame) m_mapGame->centerOnCity(city);
}

// Unlike the city menu, this coroutine awaits the menu itself, so a caller awaiting it resumes
// once the menu has closed and the pause is released.
async::Task<void> MainMapPage::onFactionTapped(Faction faction) {
    if (m_isDisposed) co_return;
    auto player = m_gameState->selectedFaction();
    if (!player) co_return;
    completeTutorialStep(TutorialStep::tapFactionItem);
    auto* dialogs = GameDialogs::instance();
    if (!dialogs) co_return;
    QPointer<MainMapPage> self(this);
    // Only the id is captured for war actions, which look the faction up again in the live state.
    const int targetId = faction.id;
    FactionMenuRequest request{
        .currentDay = today(),
        .gameState = m_gameState,
        .onLocateCapital =
            [self, faction] {
                if (!self || self->m_isDisposed) return;
                const GameState& gs = *self->m_gameState;
                auto live = gs.factions.find(faction.id);
                // Prefers the live record, so a moved capital is used. The tapped copy serves when
                // the faction no longer exists.
                const Faction& f = live != gs.factions.end() ? live->second : faction;
                if (f.capital.empty()) {
                    self->toast(std::string(t().mainMap.factionWithoutCapital), toastStyle("info"));
                    return;
                }
                // Centring may fall back on the first city; nothing is sent there.
                auto capital = capitalNamed(gs, f.capital);
                if (!capital && !gs.cities.empty()) capital = gs.cities.begin()->second;
                if (capital) self->centerOnCity(*capital);
            },
        .onRequestJointWar =
            [self, targetId](const Faction& enemy) {
                if (self && !self->m_isDisposed) requestJointWar(*self, targetId, enemy.id);
            },
        .onRefresh =
            [self] {
                if (self && !self->m_isDisposed) self->refreshGameUI();
            },
        .onWarStateChange =
            [self, targetId](bool declare) {
                if (self && !self->m_isDisposed) changeWarState(*self, targetId, declare);
            },
        .playerFaction = *player,
        .targetFaction = faction};
    auto clock = serviceRegistry().find<GameTimeService>();
    // Paused under its own reason, released by releaseWhenClosed when the menu closes, even if the
    // dialog fails.
    if (clock) clock->addPauseReason("faction_menu");
    auto shown = releaseWhenClosed(dialogs->showFactionMenu(dialogContext(), std::move(request)), clock,
                                   "faction_menu");
    co_await shown;
}

}  // namespace th
