// Sieges: who defends a city, the battle itself under the "battle" pause, and everything its outcome
// changes: both armies, the city, its owner and capital, the officers who were in it, and the attacker.
#include <algorithm>
#include <cstdint>

#include "async/event_loop.hpp"
#include "core/battle_march_controller.hpp"
#include "core/march_battles.hpp"
#include "core/march_controller_state.hpp"
#include "events/game_event_bus.hpp"
#include "models/game_state.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/battle_system.hpp"
#include "services/game_time_service.hpp"
#include "services/officer_evaluation_service.hpp"
#include "utils/app_logger.hpp"
#include "utils/num.hpp"

namespace th {

namespace {

// Upper bound for troops and productivity in cityAfterSiege.
constexpr int maxCityValue = 999999;
// Upper bound for morale in armyAfterBattle.
constexpr int maxMorale = 200;
/// The conqueror marches on only after this delay, so that the clock runs again before the next leg.
constexpr std::int64_t marchOnDelayMs = 100;

/// Strength 1..10 of the men who hold a city for nobody: its type, plus up to five for a full city.
int garrisonStrength(const City& city, const CityState& cityState) {
    // Example: troops 6000 of troopsMax 10000 give fill 3.0, and a cityType of 2 gives 2+1+3=6. A
    // city with troopsMax 0 adds nothing.
    const double fill = city.troopsMax > 0 ? static_cast<double>(cityState.troops) / city.troopsMax * 5.0 : 0.0;
    // The result is clamped to 1..10, so an empty city still has strength of at least 1.
    return clampInt(static_cast<std::int64_t>(city.cityType) + 1 + truncToInt<std::int64_t>(fill), 1, 10);
}

/// The officer who stands for a city's own men when no garrison officer fights; never stored.
Officer placeholderDefender(const City& city, const CityState& cityState) {
    const int strength = garrisonStrength(city, cityState);
    Officer o;
    o.id = -1;
    // The suffix differs between owned and unowned cities.
    o.name = city.nameSimp + (cityState.factionId ? "守军" : "守卫");
    o.force = strength;
    o.command = strength;
    o.intelligence = strength;
    // Every combat stat comes from the garrison strength; politics is always 1.
    o.politics = 1;
    return o;
}

/// Share of its troops a beaten army lost, as its retreat reads it (0.7 or more sends it to the capital);
/// an army that had no troops counts as wiped out.
double retreatLossRatio(int losses, int troopsBefore) {
    // Example: 700 lost of 1000 gives 0.7.
    return troopsBefore < 1 ? 1.0 : static_cast<double>(losses) / troopsBefore;
}

}  // namespace

// ---- Helpers shared by the battles ----

MarchBattles::PauseHold::PauseHold(std::shared_ptr<GameTimeService> clock, std::string reason)
    : m_clock(std::move(clock)), m_reason(std::move(reason)) {
    // Without a clock nothing is held, and release does nothing.
    if (m_clock) {
        m_clock->addPauseReason(m_reason);
        m_held = true;
    }
}

// A destructor must not throw, so a failure to lift the reason is only logged.
MarchBattles::PauseHold::~PauseHold() {
    try {
        release();
    } catch (...) {
        logger().e("释放暂停原因失败: " + m_reason, std::current_exception());
    }
}

// Idempotent: an explicit release followed by the destructor removes the reason exactly once.
void MarchBattles::PauseHold::release() {
    if (!m_held) return;
    m_held = false;
    m_clock->removePauseReason(m_reason);
}

Army MarchBattles::armyAfterBattle(const Army& army, const BattleResult& result, bool attackerSide,
                                   const std::string& officerName) {
    // Picks the chosen side's casualties and morale change from the shared result.
    const ArmyCasualty& losses = attackerSide ? result.attackerCasualty : result.defenderCasualty;
    const int moraleChange = attackerSide ? result.attackerMoraleChange : result.defenderMoraleChange;
    const Army hit = distributeArmyCasualties(army, losses.cavalry, losses.archer, losses.spearman, officerName);
    // Morale is clamped to 0..200, e.g. 180+30 becomes 200 and 10-25 becomes 0.
    return hit.copyWith({.morale = clampInt(static_cast<std::int64_t>(army.morale) + moraleChange, 0, maxMorale)});
}

CityState MarchBattles::cityAfterSiege(const CityState& cityState, const BattleResult& result) {
    CityState c = cityState;
    // Each value drops by its damage and is clamped, e.g. 500 troops with 800 casualties give 0.
    // riseRate may fall to -99.
    c.troops = clampInt(static_cast<std::int64_t>(c.troops) - result.defenderCasualty.total, 0, maxCityValue);
    c.productivity = clampInt(static_cast<std::int64_t>(c.productivity) - result.productivityDamage, 0, maxCityValue);
    c.riseRate = clampInt(static_cast<std::int64_t>(c.riseRate) - result.riseRateDamage, -99, 100);
    c.disasterRate = clampInt(static_cast<std::int64_t>(c.disasterRate) - result.disasterRateDamage, 0, 200);
    return c;
}

// Picks the garrison officer with the highest siege power. Officers missing records or armies are
// skipped, and with allowEmptyArmy false so are officers with zero troops. With no candidate, a
// placeholder with no state defends.
MarchBattles::SiegeDefender MarchBattles::chooseSiegeDefender(const City& city, const CityState& cityState,
                                                              bool allowEmptyArmy) const {
    std::optional<SiegeDefender> best;
    double bestPower = -1;
    const SiegeDefence defence{.city = &city, .cityTroops = cityState.troops, .disasterRate = cityState.disasterRate};
    for (int id : cityState.officers) {
        const OfficerState* state = m_shared.findOfficerState(id);
        const Officer* officer = m_shared.findOfficer(id);
        if (!state || !officer || !state->army) continue;
        if (!allowEmptyArmy && state->army->totalTroops() <= 0) continue;
        const double power = OfficerEvaluationService::calculateActualSiegePower(*officer, state->army, false, defence);
        // Only a strictly stronger officer takes over, so the earlier one in the list defends on a tie.
        if (!best || power > bestPower) {
            best = SiegeDefender{*officer, *state};
            bestPower = power;
        }
    }
    if (best) return *best;
    return SiegeDefender{placeholderDefender(city, cityState), std::nullopt};
}

// ---- The siege ----

void MarchBattles::executeSiegeBattle(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                      const City& city, const CityState& cityState, std::optional<int> previousCityIdx,
                                      std::optional<std::vector<int>> remaining) {
    // An officer out of service or without an army makes no siege at all.
    if (MarchControllerState::isOutOfService(officerState) || !officerState.army) {
        logger().w("攻城取消: 武将 " + officer.name + " 已不在役或没有军队 (城池 " + std::to_string(cityIdx) + ")");
        return;
    }
    // Officers with no troops cannot defend a normal siege.
    const SiegeDefender defender = chooseSiegeDefender(city, cityState, false);

    const int attackerFaction = m_shared.marchingFaction(officerState);
    // The event fires only for an attacker faction present in the game state and when an event bus
    // exists.
    if (m_shared.gameState->factions.contains(attackerFaction) && m_shared.eventBus)
        m_shared.eventBus->fire(SiegeBattleTriggeredEvent());

    // Held for the whole siege and released however it ends, so that game time never freezes.
    PauseHold pause(m_shared.timeService, "battle");
    playBattleEffect(city);
    const std::optional<Army> defenderArmy = defender.state ? defender.state->army : std::nullopt;
    const BattleResult result = m_shared.battleSystem->executeSiegeBattle(*officerState.army, officer, city,
                                                                          defenderArmy, cityState, defender.officer);
    logger().d(result.battleLog);
    // The result is applied while the "battle" pause is still held.
    applyBattleResult(officer, officerState, result, defender.officer, defender.state, previousCityIdx,
                      std::move(remaining), city, cityIdx, cityState);
}

// Applies a siege outcome in a fixed order. The attacker's losses are stored first. A defeat
// updates the attacker, defender and city. A win gives the city to the attacker's faction and
// handles the loser's faction and the officers who were in the city. The attacker then garrisons
// the city or marches on.
void MarchBattles::applyBattleResult(const Officer& attacker, const OfficerState& attackerStateIn,
                                     const BattleResult& result, const Officer& defender,
                                     const std::optional<OfficerState>& defenderStateIn,
                                     std::optional<int> previousCityIdx, std::optional<std::vector<int>> remaining,
                                     const City& city, int cityIdx, const CityState& cityStateIn) {
    // Copies of the states before the battle: the caller's may be the records this replaces.
    const OfficerState attackerState = attackerStateIn;
    const std::optional<OfficerState> defenderState = defenderStateIn;
    const CityState cityState = cityStateIn;
    GameState& state = *m_shared.gameState;
    // Nothing can be applied for an attacker without an army.
    if (!attackerState.army) {
        logger().e("攻城结果无法应用: 攻方武将 " + attacker.name + " 没有军队");
        return;
    }
    const int attackerFaction = m_shared.marchingFaction(attackerState);
    // The defender's faction is that of the defending officer, else the city's owner, else -1.
    const int defenderFaction =
        defenderState && defenderState->factionId ? *defenderState->factionId : cityState.factionId.value_or(-1);

    const Army attackerArmyBefore = *attackerState.army;
    const OfficerState attackerAfter =
        attackerState.copyWith({.army = armyAfterBattle(attackerArmyBefore, result, true, attacker.name)});
    // Stored before either branch, so the defeat and win handlers see the attacker's losses.
    state.updateOfficerState(attackerAfter);

    std::optional<Army> defenderArmyAfter;
    double defenderLossRatio = 0;
    // A placeholder defender has no army and keeps a loss ratio of 0.
    if (defenderState && defenderState->army) {
        defenderArmyAfter = armyAfterBattle(*defenderState->army, result, false, defender.name);
        defenderLossRatio = retreatLossRatio(result.defenderCasualty.total, defenderState->army->totalTroops());
    }

    if (!result.attackerWon) {
        // Survivors retreat with their loss ratio; an army reduced to zero troops is captured or
        // escapes instead.
        if (attackerAfter.army->totalTroops() > 0) {
            m_controller.handleBattleDefeat(
                attacker, attackerAfter, cityIdx, previousCityIdx,
                retreatLossRatio(result.attackerCasualty.total, attackerArmyBefore.totalTroops()));
            m_shared.notifyIfPlayer(attackerState.factionId, attacker.name + " 攻占 " + city.nameSimp + " 失败",
                                    MessageType::error);
        } else {
            // His marker may still stand at the city when the leg was not his last.
            m_shared.takeMarkerOff(attacker.id);
            m_controller.handleCapturedOrEscapedAfterFieldBattle(attacker, attackerState, cityState.factionId);
            m_shared.notifyIfPlayer(attackerState.factionId, attacker.name + " 全军覆没!", MessageType::error);
        }
        if (defenderState && defenderArmyAfter) {
            const OfficerState* current = m_shared.findOfficerState(defenderState->officerId);
            const OfficerState base = current ? *current : *defenderState;
            // The defender's new army is written over his current record when there is one, so
            // changes made by the handlers above are kept.
            state.updateOfficerState(base.copyWith({.army = *defenderArmyAfter}));
            m_shared.notifyIfPlayer(defenderState->factionId, defender.name + " 成功守住 " + city.nameSimp,
                                    MessageType::success);
        }
        const CityState* current = m_shared.findCityState(cityIdx);
        // The city's damage is likewise applied to its current state.
        state.updateCityState(cityAfterSiege(current ? *current : cityState, result));
        m_shared.refreshCityMarker(cityIdx);
        return;
    }

    // The city changes hands; its garrison is the one it had before the battle.
    const std::vector<int> garrison = cityState.officers;
    CityState taken = cityAfterSiege(cityState, result);
    taken.factionId = attackerFaction;
    taken.officers.clear();
    state.updateCityState(taken);

    // No capture event when the city stays within one faction.
    if (attackerFaction != defenderFaction && m_shared.eventBus) {
        if (auto f = state.factions.find(attackerFaction); f != state.factions.end())
            m_shared.eventBus->fire(
                CityCapturedEvent(cityIdx, city.nameSimp, defenderFaction, attackerFaction, f->second.name));
    }

    bool defenderDestroyed = false;
    // When the defender's faction has lost its last city, destruction is handled and the
    // per-officer handling below is skipped.
    if (defenderFaction != -1) {
        if (auto f = state.factions.find(defenderFaction); f != state.factions.end()) {
            const Faction loser = f->second;
            if (state.getCityCountForFaction(defenderFaction) == 0) {
                handleFactionDestruction(loser, attacker, attackerState.factionId);
                defenderDestroyed = true;
            } else if (loser.capital == city.nameSimp) {
                FactionAIManager::checkAndUpdateCapital(loser, state);
            }
        }
    }

    if (!defenderDestroyed) {
        for (int id : garrison) {
            const Officer* officer = m_shared.findOfficer(id);
            const OfficerState* current = m_shared.findOfficerState(id);
            if (!officer || !current) continue;
            const Officer o = *officer;
            const OfficerState s = *current;
            // Only the defending officer retreats with his damaged army and real loss ratio; other
            // fighting officers retreat with ratio 0.
            switch (s.taskStatus) {
                case OfficerTaskStatus::diplomacy:
                    break;
                case OfficerTaskStatus::standby:
                    m_controller.handleStandbyOfficerRelocateToCapital(o, s, cityIdx);
                    break;
                case OfficerTaskStatus::civilAffairs:
                    m_controller.handleCivilOfficerRetreatToCapital(o, s, cityIdx);
                    break;
                default:
                    if (defenderState && id == defenderState->officerId) {
                        const OfficerState beaten = defenderArmyAfter ? s.copyWith({.army = *defenderArmyAfter}) : s;
                        m_controller.retreatDefeatedOfficerWithAnimation(o, beaten, cityIdx, attackerFaction,
                                                                         defenderLossRatio);
                    } else {
                        m_controller.retreatDefeatedOfficerWithAnimation(o, s, cityIdx, attackerFaction, 0.0);
                    }
            }
        }
        if (defenderFaction != -1) {
            for (int id : state.getNonGarrisonOfficersInCity(cityIdx, defenderFaction)) {
                const Officer* officer = m_shared.findOfficer(id);
                const OfficerState* current = m_shared.findOfficerState(id);
                if (!officer || !current) continue;
                const Officer o = *officer;
                const OfficerState s = *current;
                if (s.taskStatus == OfficerTaskStatus::civilAffairs)
                    m_controller.handleCivilOfficerRetreatToCapital(o, s, cityIdx);
                else if (s.taskStatus == OfficerTaskStatus::standby)
                    m_controller.handleStandbyOfficerRelocateToCapital(o, s, cityIdx);
            }
        }
    }

    const Army placed = attackerAfter.army->copyWith({.x = city.x, .y = city.y});
    // With no remaining list or fewer than two cities in it, the attacker garrisons the city, e.g.
    // {5} garrisons and {5,8} marches on.
    if (!remaining || remaining->size() < 2) {
        state.updateOfficerState(attackerAfter.garrisonedIn(cityIdx, placed, OfficerState::PastRecords::keep));
        m_shared.cleanupOfficerFromCity(attacker.id);
        state.addOfficerToCity(cityIdx, attacker.id);
    } else {
        marchOnAfterCapture(attacker, attackerAfter, city, cityIdx, std::move(*remaining));
    }
    m_shared.refreshCityMarker(cityIdx);
}

// Resumes the march 100 ms later, under `guarded`, and only if the officer's current record still
// matches the stored one in service, army and standing.
void MarchBattles::marchOnAfterCapture(const Officer& officer, const OfficerState& storedState, const City& city,
                                       int cityIdx, std::vector<int> remaining) {
    async::setTimeout(marchOnDelayMs, m_shared.guarded("攻城后继续行军失败", [this, officer, storedState, x = city.x,
                                                                              y = city.y, cityIdx, remaining] {
        const OfficerState* current = m_shared.findOfficerState(officer.id);
        // A battle, capture or new order in between decides where he is now.
        if (!current || MarchControllerState::isOutOfService(*current) || !current->army ||
            !MarchControllerState::sameStanding(*current, storedState)) {
            logger().w("攻城后继续行军取消: 武将 " + officer.name + " 的状态已变化");
            return;
        }
        // He starts from the captured city on the remaining route, with his army on that city's
        // cell.
        const OfficerState ready = current->copyWith({
            .taskStatus = OfficerTaskStatus::onExpedition,
            .army = current->army->copyWith({.x = x, .y = y}),
            .cityIdx = cityIdx,
            .marchPath = remaining,
        });
        m_controller.continueMarching(officer, ready, cityIdx, remaining);
    }));
}

}  // namespace th
