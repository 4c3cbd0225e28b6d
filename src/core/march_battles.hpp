#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/march_map_world.hpp"
#include "models/army.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "utils/vec2.hpp"

namespace th {

class BattleMarchController;
class GameTimeService;
class MarchControllerState;
struct BattleResult;

/// The battles: sieges and retreat sieges with everything their outcome changes, field battles between
/// armies on the road, the battle effect at a city, and the destruction of a faction that lost its last
/// city. Part of BattleMarchController, over its shared state.
class MarchBattles {
public:
    MarchBattles(BattleMarchController& controller, MarchControllerState& shared)
        : m_controller(controller), m_shared(shared) {}

    void executeSiegeBattle(const Officer& officer, const OfficerState& officerState, int cityIdx, const City& city,
                            const CityState& cityState, std::optional<int> previousCityIdx,
                            std::optional<std::vector<int>> remaining);
    void executeRetreatSiegeBattle(const Officer& officer, const OfficerState& officerState, int cityIdx,
                                   const City& city, const CityState& cityState,
                                   std::optional<int> captorFactionIdIfFailed);
    void applyBattleResult(const Officer& attacker, const OfficerState& attackerState, const BattleResult& result,
                           const Officer& defender, const std::optional<OfficerState>& defenderState,
                           std::optional<int> previousCityIdx, std::optional<std::vector<int>> remaining,
                           const City& city, int cityIdx, const CityState& cityState);
    void handleFactionDestruction(const Faction& faction, const Officer& conqueror,
                                  std::optional<int> conquerorFactionId);
    void handleFieldBattle(const std::shared_ptr<ArmyMarkerView>& attackerMarker,
                           const std::shared_ptr<ArmyMarkerView>& defenderMarker);
    void executeFieldBattle(const Officer& officerA, const OfficerState& stateA, const Officer& officerB,
                            const OfficerState& stateB, const ArmyMarkerView& markerA, const ArmyMarkerView& markerB,
                            Vec2 encounter);
    void continueAfterFieldBattle(const Officer& officer, const OfficerState& stateBefore, const Army& army,
                                  const ArmyMarkerView& marker, int defeatedOfficerId, Vec2 startPosition);
    void marchAfterFieldBattleToCity(const Officer& officer, const OfficerState& stateBefore, const Army& army,
                                     int retreatCityIdx, int startCityIdx, Vec2 startPosition);
    void playBattleEffect(const City& city);

private:
    /// Holds a pause reason on the day clock until released or destroyed, so that every way out of a
    /// battle gives game time back.
    class PauseHold {
    public:
        PauseHold(std::shared_ptr<GameTimeService> clock, std::string reason);
        ~PauseHold();
        PauseHold(const PauseHold&) = delete;
        PauseHold& operator=(const PauseHold&) = delete;
        /// Releases the reason now; later calls do nothing.
        void release();

    private:
        std::shared_ptr<GameTimeService> m_clock;
        std::string m_reason;
        bool m_held = false;
    };
    /// Who defends a besieged city: a garrison officer with his state, or a placeholder without one.
    struct SiegeDefender {
        Officer officer;
        std::optional<OfficerState> state;
    };
    /// The garrison officer with the highest defending power (the earlier one on a tie), else the city's
    /// placeholder. `allowEmptyArmy` lets an army of 0 troops defend.
    SiegeDefender chooseSiegeDefender(const City& city, const CityState& cityState, bool allowEmptyArmy) const;
    /// The conqueror of a city marches on along `remaining` shortly after, unless his state moved on.
    void marchOnAfterCapture(const Officer& officer, const OfficerState& storedState, const City& city, int cityIdx,
                             std::vector<int> remaining);
    /// A captive freed by the destruction of his captor rejoins his own faction, on standby at its capital.
    void liberate(const OfficerState& captive, int factionId);
    /// Whether an enemy army at war with the faction marches toward `originCityIdx` on the road between it
    /// and the route's last city.
    bool detectEnemiesOnPath(const std::vector<int>& route, std::optional<int> factionId, int excludedOfficerId,
                             std::optional<int> originCityIdx) const;
    /// The own city a field battle's loser falls back to: where its leg began, else the nearest.
    std::optional<int> resolveFieldBattleRetreatCityIdx(const OfficerState& loserState,
                                                        const ArmyMarkerView& loserMarker, Vec2 encounter) const;
    bool isCityFriendlyToFaction(int cityIdx, std::optional<int> factionId) const;
    /// Whether a map point is on screen (left and top edges included, right and bottom ones not).
    bool isPositionInViewport(Vec2 position) const;
    /// The army after a battle: the side's losses spread over its formations, morale moved within 0..200.
    static Army armyAfterBattle(const Army& army, const BattleResult& result, bool attackerSide,
                                const std::string& officerName);
    /// The city after a siege: the defender's losses and the damage taken, each kept in its range.
    static CityState cityAfterSiege(const CityState& cityState, const BattleResult& result);

    BattleMarchController& m_controller;
    MarchControllerState& m_shared;
};

}  // namespace th
