// Field battles: two hostile armies meet on the road, fight under the "field_battle" pause, and go their
// ways: the winner marches on (or turns home after an interception), the loser falls back to a city of
// its own or is captured. Also the siege effect that sieges show at a city.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/battle_march_controller.hpp"
#include "core/march_battles.hpp"
#include "core/march_controller_state.hpp"
#include "models/game_state.hpp"
#include "models/map_geometry.hpp"
#include "services/battle_sound.hpp"
#include "services/battle_system.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

/// After the battle each army stands this many map pixels from the encounter point.
constexpr double separationPx = 14.0;
// Seconds the field effect lasts at the encounter point, passed as the length to addBattleEffect;
// sieges use the shorter siegeEffectSeconds.
constexpr double fieldEffectSeconds = 4.5;
constexpr double siegeEffectSeconds = 1.5;

/// The direction of v as a unit vector; `fallback` when v is too short to have one.
Vec2 unitOr(Vec2 v, Vec2 fallback) {
    // A squared length under 0.0001 means a length under 0.01, so for example two markers on the
    // same spot give the fallback rather than a division by zero.
    const double squared = v.x * v.x + v.y * v.y;
    if (squared < 0.0001) return fallback;
    return v / std::sqrt(squared);
}

// Turns a city's grid cell into a world position, which the retreat directions and the siege
// effect both aim at.
Vec2 cityPoint(const City& city) { return gridToWorld(city.x, city.y); }

}  // namespace

// Checks both markers and both officers' states, copies the states, and shows the effect at the
// midpoint. It then hands over to executeFieldBattle. Any exception from that call is logged here
// and does not propagate, and the pause is released when `pause` goes out of scope.
void MarchBattles::handleFieldBattle(const std::shared_ptr<ArmyMarkerView>& attackerMarker,
                                     const std::shared_ptr<ArmyMarkerView>& defenderMarker) {
    // Released on every way out, so that game time never stays frozen after an encounter.
    PauseHold pause(m_shared.timeService, "field_battle");
    // A missing marker ends the encounter with no battle; the destructor of `pause` still lifts
    // the "field_battle" reason.
    if (!attackerMarker || !defenderMarker) {
        logger().e("野战取消: 军队标记缺失");
        return;
    }
    const Officer officerA = attackerMarker->officer();
    const Officer officerB = defenderMarker->officer();
    const OfficerState* a = m_shared.findOfficerState(officerA.id);
    const OfficerState* b = m_shared.findOfficerState(officerB.id);
    if (!a || !b || !a->army || !b->army) {
        logger().e("野战取消: 武将状态或军队缺失 (" + officerA.name + " vs " + officerB.name + ")");
        return;
    }
    // Copied because `a` and `b` point at records in the game state that executeFieldBattle
    // replaces.
    const OfficerState stateA = *a;
    const OfficerState stateB = *b;
    // The midpoint of the two markers, e.g. markers at (100,40) and (120,60) meet at (110,50).
    const Vec2 encounter = (attackerMarker->position() + defenderMarker->position()) / 2;

    m_shared.mapWorld().addBattleEffect(BattleEffectType::field, encounter, fieldEffectSeconds);
    // isPositionInViewport throws when no game is bound; this call is outside the try below, so
    // that error leaves this method, with the pause still released.
    if (isPositionInViewport(encounter)) playBattleSound();
    try {
        // Any throw from here on, including the invalid_argument for a missing army, is caught and
        // only logged.
        executeFieldBattle(officerA, stateA, officerB, stateB, *attackerMarker, *defenderMarker, encounter);
    } catch (...) {
        logger().e("执行野战失败: " + describeError(std::current_exception()));
    }
}

// Resolves the battle and replaces both armies with their losses and new positions. The winner is
// sent on its way before the loser. The loser either marches to a friendly city or goes to
// capture-or-escape handling.
void MarchBattles::executeFieldBattle(const Officer& officerA, const OfficerState& stateBeforeA,
                                      const Officer& officerB, const OfficerState& stateBeforeB,
                                      const ArmyMarkerView& markerA, const ArmyMarkerView& markerB, Vec2 encounter) {
    // Copies: both sides' records in the game state are replaced below.
    const OfficerState stateA = stateBeforeA;
    const OfficerState stateB = stateBeforeB;
    // Throws invalid_argument; handleFieldBattle catches and logs it.
    if (!stateA.army || !stateB.army) throw std::invalid_argument("野战双方必须都有军队");
    const BattleResult result =
        m_shared.battleSystem->executeFieldBattle(*stateA.army, officerA, *stateB.army, officerB);
    logger().d(result.battleLog);

    // Each army keeps the grid point of its own marker as the battle found it.
    const GridPoint gridA = worldToGridRounded(markerA.position());
    const GridPoint gridB = worldToGridRounded(markerB.position());
    // The attacker side takes result.attackerCasualty and the attacker morale change; the defender
    // below takes the defender's.
    const Army armyA =
        armyAfterBattle(*stateA.army, result, true, officerA.name).copyWith({.x = gridA.x, .y = gridA.y});
    const Army armyB =
        armyAfterBattle(*stateB.army, result, false, officerB.name).copyWith({.x = gridB.x, .y = gridB.y});

    // Bundles references into this call's locals so winner and loser are chosen once; they are
    // only valid until this method returns.
    struct Side {
        const Officer& officer;
        const OfficerState& state;
        const Army& army;
        const ArmyMarkerView& marker;
    };
    const bool attackerWon = result.attackerWon;
    const Side a{officerA, stateA, armyA, markerA};
    const Side b{officerB, stateB, armyB, markerB};
    const Side& winner = attackerWon ? a : b;
    const Side& loser = attackerWon ? b : a;

    // Overwrites any older origin for each officer; continueAfterFieldBattle reads the winner's
    // entry to decide where an interception goes home.
    if (const auto from = winner.marker.fromCityIdx()) m_shared.marchOrigins.insert_or_assign(winner.officer.id, *from);
    if (const auto from = loser.marker.fromCityIdx()) m_shared.marchOrigins.insert_or_assign(loser.officer.id, *from);

    // Empty when the loser has no friendly city to reach, which sends him to capture-or-escape
    // below.
    const std::optional<int> retreatCity = resolveFieldBattleRetreatCityIdx(loser.state, loser.marker, encounter);

    MarchMapWorld& world = m_shared.mapWorld();
    // Both markers come off the map; each side's new leg starts at the display position computed
    // below.
    world.removeArmyComponent(officerA.id);
    world.removeArmyComponent(officerB.id);

    Vec2 winnerStart;
    Vec2 loserStart;
    const City* retreatTarget = retreatCity ? m_shared.findCity(*retreatCity) : nullptr;
    // With a retreat city, the loser stands 14 px toward it. The winner stands 14 px from the
    // encounter on the side away from its next city. Example: encounter (0,0) with the retreat
    // city due east puts the loser at (14,0); with the winner's next city due north, the winner is
    // at (0,14).
    if (retreatTarget) {
        const Vec2 v = unitOr(cityPoint(*retreatTarget) - encounter, {1, 0});
        loserStart = encounter + v * separationPx;
        // The winner's next city is the first one on its path, or its target when the path is
        // missing or empty.
        std::optional<int> next = winner.state.targetCityIdx;
        if (winner.state.marchPath && !winner.state.marchPath->empty()) next = winner.state.marchPath->front();
        if (const City* nextCity = next ? m_shared.findCity(*next) : nullptr) {
            const Vec2 u = unitOr(cityPoint(*nextCity) - encounter, {-1, 0});
            winnerStart = encounter - u * separationPx;
        } else {
            // With no known next city, the winner stands opposite the loser across the encounter
            // point.
            winnerStart = encounter - v * separationPx;
        }
    } else {
        // Each side steps back toward where its own marker stood.
        const Vec2 v = unitOr(markerA.position() - markerB.position(), {1, 0});
        winnerStart = attackerWon ? encounter + v * separationPx : encounter - v * separationPx;
        loserStart = attackerWon ? encounter - v * separationPx : encounter + v * separationPx;
    }

    // The winner continues first and is passed the loser's id so that interception checks ignore
    // the beaten army.
    continueAfterFieldBattle(winner.officer, winner.state, winner.army, winner.marker, loser.officer.id, winnerStart);

    if (!retreatCity) {
        // No friendly city anywhere: the loser is taken or escapes, with the winner's faction as
        // captor.
        m_controller.handleCapturedOrEscapedAfterFieldBattle(loser.officer, loser.state, winner.state.factionId);
    } else {
        const std::optional<int> from = loser.marker.fromCityIdx();
        // The retreat leg starts from the loser's origin city if his faction still holds it;
        // otherwise it starts from the retreat city itself.
        const int startCity = from && isCityFriendlyToFaction(*from, loser.state.factionId) ? *from : *retreatCity;
        marchAfterFieldBattleToCity(loser.officer, loser.state, loser.army, *retreatCity, startCity, loserStart);
    }

    // Only battles involving a player faction raise a message.
    if (m_shared.isPlayerFaction(stateA.factionId) || m_shared.isPlayerFaction(stateB.factionId))
        m_shared.notify(winner.officer.name + " 在野战中击败 " + loser.officer.name + "!", MessageType::success);
}

// Takes the winner on after a field battle in one of three ways. With no route or target it goes
// to the nearest city. An interception with no further enemies on the road turns home. Otherwise
// it resumes the route from its first city.
void MarchBattles::continueAfterFieldBattle(const Officer& officer, const OfficerState& stateBefore, const Army& army,
                                            const ArmyMarkerView& marker, int defeatedOfficerId, Vec2 startPosition) {
    const std::optional<std::vector<int>>& route = stateBefore.marchPath;
    const std::optional<int> target = stateBefore.targetCityIdx;
    // Any missing route piece falls back to the nearest city.
    if (!route || route->empty() || !target) {
        m_controller.sendOfficerToNearestCity(officer, stateBefore, army);
        return;
    }
    std::optional<int> origin;
    // The entry recorded by executeFieldBattle from the marker's origin city.
    if (auto it = m_shared.marchOrigins.find(officer.id); it != m_shared.marchOrigins.end()) origin = it->second;

    // Ends an interception only when detectEnemiesOnPath finds no other enemy still heading for
    // the origin; a missing origin also counts as none.
    if (stateBefore.mission == MarchMission::intercept &&
        !detectEnemiesOnPath(*route, stateBefore.factionId, defeatedOfficerId, origin)) {
        // Nobody else is coming down the road: the interception is over and the army goes home.
        const City* home = origin ? m_shared.findCity(*origin) : nullptr;
        if (!home) {
            m_controller.sendOfficerToNearestCity(officer, stateBefore, army);
            return;
        }
        const City homeCity = *home;
        const int homeIdx = *origin;
        // The leg starts from the marker's origin city, else the city nearest the marker, else
        // home itself.
        std::optional<int> startCity = marker.fromCityIdx();
        if (!startCity) {
            const Vec2 grid = worldToGrid(marker.position());
            startCity = m_shared.findNearestCity(grid.x, grid.y);
        }
        const int startIdx = startCity.value_or(homeIdx);
        // Clears him from any city before the leg starts.
        m_shared.cleanupOfficerFromCity(officer.id);
        // Home is both target and only goal, so the path is emptied and the mission reset to none.
        const OfficerState homeward = stateBefore.copyWith({
            .taskStatus = OfficerTaskStatus::onExpedition,
            .army = army,
            .cityIdx = startIdx,
            .targetCityIdx = homeIdx,
            .marchPath = std::vector<int>{},
            .mission = MarchMission::none,
        });
        // The arrival and start-failure callbacks each go through `guarded` with their own log
        // label; a failed start is handed to recoverFailedMarchStart with the chosen start and
        // home.
        m_shared.startLeg(officer, homeward, homeIdx,
                          m_shared.guarded("拦截返回到达处理失败",
                                           [this, officer, homeward, homeIdx, homeCity] {
                                               m_controller.handleRetreatArrival(officer, homeward, homeIdx, homeCity);
                                           }),
                          MarchOptions{.isFirstSegment = false,
                                       .isRetreat = true,
                                       .startCityIdx = startIdx,
                                       .startDisplayPosition = startPosition},
                          "拦截返回启动结果处理失败", [this, officerId = officer.id, startIdx, homeIdx] {
                              m_shared.recoverFailedMarchStart(officerId, startIdx, homeIdx);
                          });
        // The stored record has no city while he marches, even though startLeg was given startIdx.
        m_shared.gameState->updateOfficerState(homeward.copyWith({.cityIdx = clear}));
        return;
    }

    // Resuming the route starts from the marker's origin city, then the recorded origin, then the
    // city nearest the marker.
    std::optional<int> startCity = marker.fromCityIdx();
    if (!startCity) startCity = origin;
    if (!startCity) {
        const Vec2 grid = worldToGrid(marker.position());
        startCity = m_shared.findNearestCity(grid.x, grid.y);
    }
    if (!startCity) {
        m_controller.sendOfficerToNearestCity(officer, stateBefore, army);
        return;
    }
    const int startIdx = *startCity;
    // The next leg aims at the route's first city; the whole route is copied for the arrival
    // handler.
    const int next = route->front();
    const std::vector<int> path = *route;
    // Mission, target and path stay as they were; only status, army and city change.
    const OfficerState marching = stateBefore.copyWith({
        .taskStatus = OfficerTaskStatus::onExpedition,
        .army = army,
        .cityIdx = clear,
    });
    // Stored before the leg starts, unlike the homeward branch, which stores after.
    m_shared.gameState->updateOfficerState(marching);
    m_shared.startLeg(officer, marching, next,
                      m_shared.guarded("行军到达处理失败",
                                       [this, officer, next, startIdx, path] {
                                           m_controller.handleMarchArrival(officer, next, startIdx, path);
                                       }),
                      MarchOptions{.isFinalDestination = path.size() == 1,
                                   .isFirstSegment = false,
                                   .startCityIdx = startIdx,
                                   .startDisplayPosition = startPosition},
                      "野战后行军启动结果处理失败", [this, officerId = officer.id, startIdx, target] {
                          // Recovery is given the final target, not the next city on the route.
                          m_shared.recoverFailedMarchStart(officerId, startIdx, target);
                      });
}

// Starts a final, retreat-flagged leg to retreatCityIdx and stores the retreating state first. If
// the start fails and his state is unchanged, he is put straight into the city. An unknown city
// sends him to the nearest city instead.
void MarchBattles::marchAfterFieldBattleToCity(const Officer& officer, const OfficerState& stateBefore,
                                               const Army& army, int retreatCityIdx, int startCityIdx,
                                               Vec2 startPosition) {
    const City* targetPtr = m_shared.findCity(retreatCityIdx);
    if (!targetPtr) {
        logger().e("战后行军失败: 目标城池不存在 targetCityIdx=" + std::to_string(retreatCityIdx));
        m_controller.sendOfficerToNearestCity(officer, stateBefore, army);
        return;
    }
    const City target = *targetPtr;
    // Path and target both become the retreat city, so arrival ends the march there.
    const OfficerState retreating = stateBefore.copyWith({
        .taskStatus = OfficerTaskStatus::onExpedition,
        .army = army,
        .cityIdx = clear,
        .targetCityIdx = retreatCityIdx,
        .marchPath = std::vector<int>{retreatCityIdx},
    });
    m_shared.gameState->updateOfficerState(retreating);

    // Shared by the normal arrival and the start-failure fallback so both end the same way.
    auto arrive = [this, officer, retreating, retreatCityIdx, target] {
        m_controller.handleRetreatArrival(officer, retreating, retreatCityIdx, target);
    };
    m_shared.startLeg(officer, retreating, retreatCityIdx, m_shared.guarded("战后撤退到达处理失败", arrive),
                      MarchOptions{.isFinalDestination = true,
                                   .isFirstSegment = false,
                                   .isRetreat = true,
                                   .startCityIdx = startCityIdx,
                                   .startDisplayPosition = startPosition},
                      "战后撤退启动结果处理失败", [this, officer, retreating, arrive] {
                          // On a failed start, the arrival runs only if his current record still
                          // has the standing stored above.
                          const OfficerState* current = m_shared.findOfficerState(officer.id);
                          // Only the retreat that failed is finished here; a state that moved on is left alone.
                          if (!current || !MarchControllerState::sameStanding(*current, retreating)) {
                              logger().w("战后撤退启动失败，武将状态已变化: " + officer.name);
                              return;
                          }
                          logger().w("战后撤退启动失败，直接进入目标城池: " + officer.name);
                          arrive();
                      });
}

// True when another army at war with `factionId` is marching on the road between the origin and
// the route's last city, toward the origin. Roads are compared as sorted pairs. Example: origin 3
// and route ending at 7 give road (3,7); a marker from 7 to 3 counts, but one from 3 to 7 does
// not.
bool MarchBattles::detectEnemiesOnPath(const std::vector<int>& route, std::optional<int> factionId,
                                       int excludedOfficerId, std::optional<int> originCityIdx) const {
    // Without a faction, origin or route nothing is found, so an interception ends and goes home.
    if (!factionId || !originCityIdx || route.empty()) return false;
    const auto roadKey = [](int a, int b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
    const auto road = roadKey(*originCityIdx, route.back());
    const MarchMapWorld& world = m_shared.mapWorld();
    for (const auto& [id, other] : m_shared.gameState->officerStates) {
        // The beaten officer, factionless officers and the same faction are skipped.
        if (id == excludedOfficerId || !other.factionId || other.factionId == factionId) continue;
        // Only armies on expedition with an army and a target count.
        if (other.taskStatus != OfficerTaskStatus::onExpedition || !other.army || !other.targetCityIdx) continue;
        const auto relation = m_shared.gameState->getFactionRelation(*factionId, *other.factionId);
        // A faction with no relation entry, or one not at war, is no threat.
        if (!relation || !relation->isAtWar) continue;
        const auto marker = world.getArmyComponent(id);
        // An army not shown on the map is skipped even if its record says it marches.
        if (!marker) continue;
        const auto from = marker->fromCityIdx();
        const auto to = marker->targetCityIdx();
        if (!from || !to) continue;
        // Only an enemy heading for the origin on that road still threatens it.
        if (roadKey(*from, *to) == road && *to == *originCityIdx) return true;
    }
    return false;
}

// Picks the loser's retreat city in this order: his marker's origin city if his faction still
// holds it, then the friendly city nearest his marker, then the friendly city nearest the
// encounter point. It returns empty when none is found.
std::optional<int> MarchBattles::resolveFieldBattleRetreatCityIdx(const OfficerState& loserState,
                                                                  const ArmyMarkerView& loserMarker,
                                                                  Vec2 encounter) const {
    if (const auto from = loserMarker.fromCityIdx(); from && isCityFriendlyToFaction(*from, loserState.factionId))
        return from;
    const Vec2 atMarker = worldToGrid(loserMarker.position());
    if (const auto city = m_shared.findNearestFriendlyCityIdxByPosition(loserState.factionId, atMarker.x, atMarker.y))
        return city;
    const Vec2 atEncounter = worldToGrid(encounter);
    return m_shared.findNearestFriendlyCityIdxByPosition(loserState.factionId, atEncounter.x, atEncounter.y);
}

// False for a factionless side or a city without state; otherwise the city's owner must equal the
// faction.
bool MarchBattles::isCityFriendlyToFaction(int cityIdx, std::optional<int> factionId) const {
    if (!factionId) return false;
    const CityState* state = m_shared.findCityState(cityIdx);
    return state && state->factionId == factionId;
}

// Shows the siege effect at the city's world position and plays the sound only if that point is on
// screen.
void MarchBattles::playBattleEffect(const City& city) {
    const Vec2 position = cityPoint(city);
    m_shared.mapWorld().addBattleEffect(BattleEffectType::siege, position, siegeEffectSeconds);
    if (isPositionInViewport(position)) playBattleSound();
}

// Throws logic_error when the game is not bound; an empty view counts as nothing visible.
bool MarchBattles::isPositionInViewport(Vec2 position) const {
    const auto game = m_shared.game.lock();
    if (!game) throw std::logic_error("BattleMarchController: game is not bound");
    const MapRect view = game->cameraWorldViewRect();
    // Left and top edges belong to the view, right and bottom ones to the next.
    return !view.isEmpty() && position.x >= view.left && position.x < view.right && position.y >= view.top &&
           position.y < view.bottom;
}

}  // namespace th
