// The orders of the officer menu's entries: expedition, civil post, dismissal, recall and locate.
// Each acts on the live game state when it is carried out, not on the records the menu opened with:
// game time runs while the order dialogs are open.
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "events/service_registry.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/locale_text.hpp"
#include "i18n/localized_name.hpp"
#include "models/game_state.hpp"
#include "models/tutorial_step.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "utils/debug_console.hpp"
#include "widgets/dialogs/civil_affairs_dialog.hpp"
#include "widgets/dialogs/expedition_dialog.hpp"
#include "widgets/dialogs/officer_details_dialog.hpp"
#include "widgets/dialogs/officer_menu_parts.hpp"

namespace th::officer_menu {

namespace {

// Background of the red failure toast for an expedition; every other toast in this file uses
// either the default background from toast() or the one passed in its own call.
const QColor kErrorRed = QColor::fromRgba(0xDDD32F2F);

// Used by the console lines below: an officer with no city prints "null", and city 7 prints "7".
std::string optionalText(const std::optional<int>& v) { return v ? std::to_string(*v) : "null"; }

/// A real as the console shows it: whole values keep one decimal ("12000.0").
std::string realText(double v) {
    // Whole finite values below 1e15 go through long long, so they print without an exponent and
    // with ".0": 12000.0 gives "12000.0". The bound keeps the cast inside the range of long long.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
        std::ostringstream out;
        out << static_cast<long long>(v) << ".0";
        return out.str();
    }
    std::ostringstream out;
    // Fractions, infinities, NaN and huge values print with 17 significant digits, so 0.1 prints
    // as "0.10000000000000001".
    out.precision(17);
    out << v;
    return out.str();
}


/// The live state of the officer when he is still an employed officer of `factionId` on standby.
std::optional<OfficerState> liveStandbyOfficer(const GameState& state, int officerId, int factionId) {
    // Looks the officer up by id in the live map instead of trusting the menu's copy; an id that
    // is no longer present gives none.
    const auto it = state.officerStates.find(officerId);
    if (it == state.officerStates.end()) return std::nullopt;
    const OfficerState& s = it->second;
    // All three tests must pass. An officer who has changed faction, employment or task since the
    // menu opened yields none.
    if (s.factionId != factionId || s.employmentStatus != OfficerEmploymentStatus::employed ||
        s.taskStatus != OfficerTaskStatus::standby)
        return std::nullopt;
    // Returns a copy, so callers keep it even if the map changes afterwards.
    return s;
}

// False both when the city has no state and when another faction holds it.
bool ownedBy(const GameState& state, int cityIdx, int factionId) {
    const auto cs = state.getCityState(cityIdx);
    return cs && cs->factionId == factionId;
}

// A missing key or a value of another variant alternative throws. The exception carries the key in
// its text and reaches the expedition's catch, which shows it in the failure toast.
int countOf(const ExpeditionAnswer& answer, const char* key) {
    const auto it = answer.find(key);
    if (it == answer.end()) throw std::runtime_error(std::string("missing ") + key);
    const int* v = std::get_if<int>(&it->second);
    if (!v) throw std::runtime_error(std::string("not a number: ") + key);
    return *v;
}

// Works like countOf for the troop-type fields, but returns the type's name string, which is the
// form the Army fields take.
std::string typeOf(const ExpeditionAnswer& answer, const char* key) {
    const auto it = answer.find(key);
    if (it == answer.end()) throw std::runtime_error(std::string("missing ") + key);
    const TroopType* v = std::get_if<TroopType>(&it->second);
    if (!v) throw std::runtime_error(std::string("not a troop type: ") + key);
    return std::string(troopTypeName(*v));
}

}  // namespace

// Awaits the dialog, then checks the officer and the capital against the live state. It builds the
// army from the answer at the capital's coordinates and hands it to the AI manager; finally it
// refreshes, advances the tutorial and shows a toast.
async::Task<void> onOfficerExpedition(MenuArgs args) {
    auto pending = ExpeditionDialog::show(args.context, args.officer, args.faction);
    const std::optional<ExpeditionAnswer> answer = co_await pending;
    // Ends silently when the dialog was cancelled, when the context widget was destroyed while the
    // dialog was open, or when there is no game state.
    if (!answer || !args.context || !args.gameState) co_return;
    const std::string officerName = args.officer.displayName();
    try {
        GameState& state = *args.gameState;
        const int factionId = args.faction.id;
        const auto live = liveStandbyOfficer(state, args.officer.id, factionId);
        // A refusal still refreshes the screen and moves the tutorial on, as the manager's own refusal does.
        auto refuse = [&args](const std::string& text) {
            if (args.callbacks.onRefresh) args.callbacks.onRefresh();
            completeTutorialStep(TutorialStep::confirmExpedition);
            warningToast(args.context, text);
        };
        // The officer may have left standby or the faction while the dialog was open; refuse()
        // then ends the order with a warning toast.
        if (!live) {
            refuse(fillText(t().officer.msg.officerNoLongerAvailable, {{"officer", officerName}}));
            co_return;
        }
        const auto held = state.factions.find(factionId);
        // Prefers the faction as the state holds it now, so that the capital lookup sees current
        // data. It falls back to the menu's record only when the faction is gone.
        const Faction faction = held != state.factions.end() ? held->second : args.faction;
        const auto capital = capitalCityIdx(state, faction);
        // Having no capital index means the game has no city at all. This is thrown rather than
        // refused, so it lands in the failure toast.
        if (!capital) throw std::runtime_error("no city to station the army in");
        const City& city = state.cities.at(*capital);
        // The capital may have fallen since the menu opened; the refusal names the city.
        if (!ownedBy(state, *capital, factionId)) {
            refuse(fillText(t().officer.msg.cityNoLongerOwned, {{"city", city.displayName()}}));
            co_return;
        }

        // Each field is read by key; the first missing or mistyped field throws before the manager
        // sees anything.
        Army army{
            .mainForce = countOf(*answer, "mainForce"),
            .vanguard = countOf(*answer, "vanguard"),
            .leftWing = countOf(*answer, "leftWing"),
            .rightWing = countOf(*answer, "rightWing"),
            .leftReserve = countOf(*answer, "leftReserve"),
            .rightReserve = countOf(*answer, "rightReserve"),
            .mainForceType = typeOf(*answer, "mainForceType"),
            .vanguardType = typeOf(*answer, "vanguardType"),
            .leftWingType = typeOf(*answer, "leftWingType"),
            .rightWingType = typeOf(*answer, "rightWingType"),
            .leftReserveType = typeOf(*answer, "leftReserveType"),
            .rightReserveType = typeOf(*answer, "rightReserveType"),
            .morale = countOf(*answer, "morale"),
            .x = city.x,
            .y = city.y,
        };
        // Read on its own, not summed from the six counts; it is used only in the success toast.
        const int totalTroops = countOf(*answer, "totalTroops");
        auto manager = serviceRegistry().getShared<FactionAIManager>();
        // Passes the live state copy, not the menu's record; a false result means the manager
        // declined the expedition.
        const bool armed = manager->applyExpeditionFromStandby(army, faction, args.officer, *live, *capital);
        // The refresh and the tutorial step run whether the army was sent or declined, as they do
        // in refuse().
        if (args.callbacks.onRefresh) args.callbacks.onRefresh();
        completeTutorialStep(TutorialStep::confirmExpedition);
        if (armed) {
            toast(args.context,
                  fillText(t().officer.msg.expeditionSuccess, {{"officer", officerName},
                                                               {"troops", std::to_string(totalTroops)},
                                                               {"city", city.displayName()}}),
                  QStringLiteral("shield"));
        } else {
            warningToast(args.context, std::string(t().officer.msg.expeditionRefused));
        }
    } catch (const std::exception& e) {
        // Reached from field reading, the city lookup or the manager. On this path there is no
        // refresh and no tutorial step.
        toast(args.context, fillText(t().officer.msg.expeditionFailed, {{"failure", e.what()}}),
              QStringLiteral("error"), kErrorRed);
    }
}

// Opens the civil-affairs dialog and returns at once; every check happens in onConfirm when the
// player picks a city.
void onOfficerCivilAffairs(MenuArgs args) {
    if (!args.gameState) return;
    // Takes the faction from the state's selected faction, not from args.faction.
    const int factionId = args.gameState->selectedFactionId;
    // Captures args by value, so the callback stays valid after this function has returned.
    auto onConfirm = [args, factionId](int cityIdx) {
        GameState& state = *args.gameState;
        const std::string officerName = args.officer.displayName();
        const auto cityIt = state.cities.find(cityIdx);
        // The city record is copied when it exists. Without it, the ownership warning falls back
        // to the index number, e.g. "12".
        const std::optional<City> city = cityIt != state.cities.end() ? std::optional(cityIt->second) : std::nullopt;
        const auto cityState = state.getCityState(cityIdx);

        // The dialog stays open while the game runs: the officer may have been captured or sent elsewhere,
        // and the city may have fallen since it was listed.
        const auto live = liveStandbyOfficer(state, args.officer.id, factionId);
        if (!live) {
            warningToast(args.context, fillText(t().officer.msg.officerNoLongerAvailable, {{"officer", officerName}}));
            return;
        }
        if (!cityState || cityState->factionId != factionId) {
            warningToast(args.context,
                         fillText(t().officer.msg.cityNoLongerOwned,
                                  {{"city", city ? city->displayName() : std::to_string(cityIdx)}}));
            return;
        }

        // The "null" fallback only ever shows up in console output.
        const std::string shownCity = city ? city->displayName() : "null";
        debugPrint("[玩家内政] 任命 " + officerName + "(ID:" + std::to_string(args.officer.id) + ", 政治" +
                   std::to_string(args.officer.politics) + ") 到 " + shownCity);
        debugPrint("[玩家内政]   派遣前状态: 雇佣=" + std::string(label(live->employmentStatus)) +
                   ", 任务=" + std::string(label(live->taskStatus)) + ", 城池=" + optionalText(live->cityIdx));
        debugPrint("[玩家内政]   城池当前状态: 生产" + std::to_string(cityState->productivity) + "/" +
                   (city ? std::to_string(city->productionMax) : "null") + ", 上升" +
                   std::to_string(cityState->riseRate) + "/100, 防灾" + std::to_string(cityState->disasterRate) +
                   "/100, 城兵" + std::to_string(cityState->troops) + "/" +
                   (city ? realText(city->troopsMax) : "null"));
        // The logged figure is computed here as politics times two, so 80 politics logs 160; it is
        // not read from the state.
        debugPrint("[玩家内政]   预计月薪: " + std::to_string(args.officer.politics * 2));

        // Posts using the live copy checked just above.
        state.postCivilOfficer(*live, cityIdx);

        // Rereads the officer to confirm the task became civilAffairs. A mismatch only logs a
        // warning; the refresh and the success toast still follow.
        const auto after = state.officerStates.find(args.officer.id);
        if (after != state.officerStates.end()) {
            debugPrint("[玩家内政]   派遣后状态: 雇佣=" + std::string(label(after->second.employmentStatus)) +
                       ", 任务=" + std::string(label(after->second.taskStatus)) +
                       ", 城池=" + optionalText(after->second.cityIdx));
        }
        if (after == state.officerStates.end() || after->second.taskStatus != OfficerTaskStatus::civilAffairs) {
            debugPrint("[玩家内政]   ⚠️ 警告: 任务状态更新失败! 期望:civilAffairs, 实际:" +
                       (after == state.officerStates.end() ? std::string("null")
                                                            : std::string(label(after->second.taskStatus))));
        }
        if (args.callbacks.onRefresh) args.callbacks.onRefresh();
        toast(args.context,
              fillText(t().officer.msg.appointment,
                       {{"officer", officerName}, {"city", city ? city->displayName() : std::string()}}),
              QStringLiteral("business"));
    };
    // Detached: the dialog outlives this call, and onConfirm may run after the game state has
    // moved on.
    async::detach(CivilAffairsDialog::show(args.context, args.officer, factionId, args.gameState, onConfirm));
}

void onOfficerDismissCivilAffairs(MenuArgs args) {
    if (!args.gameState) return;
    GameState& state = *args.gameState;
    const std::string officerName = args.officer.displayName();
    // The menu holds the game still, but the state it was given may predate other changes: dismiss the
    // officer as the game holds him now.
    const auto liveIt = state.officerStates.find(args.officer.id);
    // Uses the menu's record only when the officer is no longer in the live map.
    const OfficerState current = liveIt != state.officerStates.end() ? liveIt->second : args.officerState;

    std::optional<City> city;
    std::optional<CityState> cityState;
    // City and city state stay empty when the officer has no city or an unknown index; the log
    // then prints its fallbacks.
    if (current.cityIdx) {
        if (const auto it = state.cities.find(*current.cityIdx); it != state.cities.end()) {
            city = it->second;
            cityState = state.getCityState(*current.cityIdx);
        }
    }
    debugPrint("[玩家内政] 解任 " + officerName + " 从 " + (city ? city->displayName() : std::string("未知城池")));
    debugPrint("[玩家内政]   城池当前状态: 生产" + (cityState ? std::to_string(cityState->productivity) : "null") +
               "/" + (city ? std::to_string(city->productionMax) : "null") + ", 上升" +
               (cityState ? std::to_string(cityState->riseRate) : "null") + "/100, 防灾" +
               (cityState ? std::to_string(cityState->disasterRate) : "null") + "/100");

    std::optional<Faction> faction;
    if (current.factionId) {
        if (const auto it = state.factions.find(*current.factionId); it != state.factions.end()) faction = it->second;
    }
    std::optional<int> home;
    // The officer returns to the capital only when his faction is known and names a capital;
    // otherwise his city becomes none.
    if (faction && !faction->capital.empty()) home = capitalCityIdx(state, *faction);
    // copyWith changes only the task and the city, keeping the rest of the current state.
    state.updateOfficerState(current.copyWith({.taskStatus = OfficerTaskStatus::standby, .cityIdx = home}));
    if (args.callbacks.onRefresh) args.callbacks.onRefresh();

    // Falls back to the generic capital label when the faction is unknown.
    const std::string capital = faction ? faction->displayCapital() : std::string(t().city.capitalBadge);
    toast(args.context, officerName + " " + fillText(t().officer.msg.dismissal, {{"capital", capital}}),
          QStringLiteral("block"));
}

void onOfficerDismissDiplomacy(MenuArgs args) {
    if (!args.gameState) return;
    GameState& state = *args.gameState;
    // With no posting there is nothing to change, and only the warning is shown.
    const auto posting = state.getDiplomatAssignmentByOfficer(args.officer.id);
    if (!posting) {
        warningToast(args.context, std::string(t().officer.msg.noAssignment));
        return;
    }
    const auto to = state.factions.find(posting->toFactionId);
    // A target faction that no longer exists is shown under the unknown name; the posting is
    // cancelled all the same.
    const std::string factionName = to != state.factions.end() ? to->second.displayName() : std::string(unknownFactionName());
    state.cancelDiplomatAssignment(posting->id);
    if (args.callbacks.onRefresh) args.callbacks.onRefresh();
    toast(args.context,
          args.officer.displayName() + " " + fillText(t().officer.msg.recall, {{"faction", factionName}}),
          QStringLiteral("block"));
}

// Uses only the menu's record, with no live lookup.
void onOfficerConfirmPosition(MenuArgs args) {
    const std::string officerName = args.officer.displayName();
    const OfficerState& s = args.officerState;
    // Without an army the side panel stays open and nothing is centred.
    if (!s.army) {
        warningToast(args.context, officerName + " " + std::string(t().officer.msg.noArmy));
        return;
    }
    if (args.callbacks.onCloseSidePanel) args.callbacks.onCloseSidePanel();
    std::string text = fillText(t().officer.msg.located, {{"officer", officerName}});
    // An officer on expedition with a target city is centred by id. Otherwise, or when that
    // callback is missing, the army's stored position is used and appended to the text, e.g. "(12,
    // 40)".
    if (s.taskStatus == OfficerTaskStatus::onExpedition && s.targetCityIdx && args.callbacks.onCenterOnOfficer) {
        args.callbacks.onCenterOnOfficer(args.officer.id);
    } else {
        // Even without a position callback, the coordinates still appear in the toast.
        if (args.callbacks.onCenterOnPosition) args.callbacks.onCenterOnPosition(s.army->x, s.army->y);
        text += " (" + std::to_string(s.army->x) + ", " + std::to_string(s.army->y) + ")";
    }
    // Shown for 2000 ms instead of the default 1500.
    toast(args.context, text, QStringLiteral("location_on"), QColor::fromRgba(0xDD323232), 2000);
}

async::Task<void> showOfficerDetailsDialog(QPointer<QWidget> context, Officer officer, OfficerState state) {
    // With the context gone the task completes at once; otherwise it completes when the details
    // dialog closes.
    if (!context) co_return;
    auto pending = OfficerDetailsDialog::show(context, officer, state);
    co_await pending;
}

}  // namespace th::officer_menu
