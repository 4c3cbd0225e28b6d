// Retreat sieges: a retreating army whose target city was lost on the way attacks it at once. A victory
// makes the retreating officer the city's owner and sole garrison; a defeat ends in his capture or escape
// and leaves the city as it was.
#include "core/battle_march_controller.hpp"
#include "core/march_battles.hpp"
#include "core/march_controller_state.hpp"
#include "models/game_state.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/battle_system.hpp"
#include "utils/app_logger.hpp"

namespace th {

// Fights the siege under the "retreat_siege_battle" pause and releases the pause as soon as the
// result is known. A win takes the city for the retreating officer. A loss hands him to
// capture-or-escape handling.
void MarchBattles::executeRetreatSiegeBattle(const Officer& officer, const OfficerState& officerStateIn, int cityIdx,
                                             const City& city, const CityState& cityStateIn,
                                             std::optional<int> captorFactionIdIfFailed) {
    // Copies of the states before the battle: the caller's may be the records this replaces.
    const OfficerState officerState = officerStateIn;
    const CityState cityState = cityStateIn;
    // An officer already out of service ends this before any pause or effect.
    if (MarchControllerState::isOutOfService(officerState)) {
        logger().w("撤退攻城取消: 武将 " + officer.name + " 已不在役 (城池 " + std::to_string(cityIdx) + ")");
        return;
    }
    // Unlike a normal siege, garrison officers whose armies have no troops may still be chosen to
    // defend.
    const SiegeDefender defender = chooseSiegeDefender(city, cityState, true);

    // Held only while the battle is resolved, and released on every way out of it.
    PauseHold pause(m_shared.timeService, "retreat_siege_battle");
    playBattleEffect(city);
    // With no army there is no battle; the pause is lifted before capture handling runs.
    if (!officerState.army) {
        pause.release();
        m_controller.handleCapturedOrEscapedAfterFieldBattle(officer, officerState, captorFactionIdIfFailed);
        return;
    }
    // The placeholder defender has no state and so brings no army.
    const std::optional<Army> defenderArmy = defender.state ? defender.state->army : std::nullopt;
    const BattleResult result = m_shared.battleSystem->executeSiegeBattle(*officerState.army, officer, city,
                                                                          defenderArmy, cityState, defender.officer);
    pause.release();
    logger().d(result.battleLog);

    // On defeat the captor is the given faction, or else the city's owner.
    if (!result.attackerWon) {
        m_shared.mapWorld().removeArmyComponent(officer.id);
        m_controller.handleCapturedOrEscapedAfterFieldBattle(
            officer, officerState, captorFactionIdIfFailed ? captorFactionIdIfFailed : cityState.factionId);
        return;
    }

    GameState& state = *m_shared.gameState;
    // The surviving army is placed on the city's grid cell.
    const Army army =
        armyAfterBattle(*officerState.army, result, true, officer.name).copyWith({.x = city.x, .y = city.y});
    const int faction = m_shared.marchingFaction(officerState);
    const std::optional<int> oldOwner = cityState.factionId;
    const std::vector<int> oldGarrison = cityState.officers;

    // The old garrison is removed from the city before the new city state names the victor as its
    // only officer.
    for (int id : oldGarrison) state.removeOfficerFromCity(cityIdx, id);
    CityState taken = cityAfterSiege(cityState, result);
    taken.factionId = faction;
    taken.officers = {officer.id};
    state.updateCityState(taken);
    m_shared.refreshCityMarker(cityIdx);

    // Garrisons him there while keeping his past records.
    state.updateOfficerState(officerState.garrisonedIn(cityIdx, army, OfficerState::PastRecords::keep));
    m_shared.cleanupOfficerFromCity(officer.id);
    state.addOfficerToCity(cityIdx, officer.id);
    m_shared.notifyIfPlayer(officerState.factionId, officer.name + " 撤退途中攻占 " + city.nameSimp + "！",
                            MessageType::success);

    // If the old owner has no cities left, faction destruction is handled and the old garrison is
    // not processed here.
    if (oldOwner) {
        if (auto f = state.factions.find(*oldOwner); f != state.factions.end()) {
            const Faction loser = f->second;
            if (state.getCityCountForFaction(*oldOwner) == 0) {
                handleFactionDestruction(loser, officer, faction);
                return;
            }
            // Losing the capital makes FactionAIManager pick a new one.
            if (loser.capital == city.nameSimp) FactionAIManager::checkAndUpdateCapital(loser, state);
        }
    }

    // The beaten garrison has nowhere to fall back to: it is taken or scatters.
    for (int id : oldGarrison) {
        const Officer* o = m_shared.findOfficer(id);
        const OfficerState* s = m_shared.findOfficerState(id);
        if (!o || !s) continue;
        const Officer beaten = *o;
        const OfficerState beatenState = *s;
        // Officers on diplomacy stay as they are, standby officers move to the capital, civil
        // officers retreat to it, and all others are captured or escape.
        switch (beatenState.taskStatus) {
            case OfficerTaskStatus::diplomacy:
                break;
            case OfficerTaskStatus::standby:
                m_controller.handleStandbyOfficerRelocateToCapital(beaten, beatenState, cityIdx);
                break;
            case OfficerTaskStatus::civilAffairs:
                m_controller.handleCivilOfficerRetreatToCapital(beaten, beatenState, cityIdx);
                break;
            default:
                m_controller.handleCapturedOrEscapedAfterFieldBattle(beaten, beatenState, faction);
        }
    }
    if (!oldOwner) return;
    // Officers of the old owner who are in the city but not in its garrison: only civil and
    // standby officers are moved; anyone else is left as they are.
    for (int id : state.getNonGarrisonOfficersInCity(cityIdx, *oldOwner)) {
        const Officer* o = m_shared.findOfficer(id);
        const OfficerState* s = m_shared.findOfficerState(id);
        if (!o || !s) continue;
        const Officer other = *o;
        const OfficerState otherState = *s;
        if (otherState.taskStatus == OfficerTaskStatus::civilAffairs)
            m_controller.handleCivilOfficerRetreatToCapital(other, otherState, cityIdx);
        else if (otherState.taskStatus == OfficerTaskStatus::standby)
            m_controller.handleStandbyOfficerRelocateToCapital(other, otherState, cityIdx);
    }
}

}  // namespace th
