#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "async/scope.hpp"
#include "core/march_map_world.hpp"
#include "models/road.hpp"

namespace th {

class GameState;
class GameTimeService;
class HeadlessArmyMarker;

/// A map world without a screen: each army walks its road line at the clock's speed × 200 map pixels per
/// second of loop time while game time runs, and arrives as on the real map. Also reports the nearest pair
/// of hostile armies within 50 map pixels, like the real map's encounter check. For the headless driver
/// and for tests that need marches to end by themselves.
class HeadlessMarchMapWorld : public MarchMapWorld,
                              public MarchMapGame,
                              public std::enable_shared_from_this<HeadlessMarchMapWorld> {
public:
    /// Two hostile armies met on the road.
    using EncounterCallback =
        std::function<void(std::shared_ptr<ArmyMarkerView> first, std::shared_ptr<ArmyMarkerView> second)>;

    /// Frames run every `frameMs` of loop time once start() is called.
    HeadlessMarchMapWorld(std::shared_ptr<GameState> gameState, std::shared_ptr<GameTimeService> clock,
                          std::vector<Road> roads, int frameMs = 50);
    ~HeadlessMarchMapWorld() override;

    /// Starts the frames as timers of `scope`, so they stop with the game.
    void start(async::Scope& scope);
    /// One frame of `seconds` of game time (does nothing while the clock is paused).
    void frame(double seconds);

    EncounterCallback onEncounter;

    // ---- MarchMapWorld ----
    async::Task<MarchStartResult> startMarch(Officer officer, OfficerState officerState, int targetCityIdx,
                                             std::function<void()> onArrived, MarchOptions options = {}) override;
    async::Task<void> continueArmyMarch(Officer officer, OfficerState officerState, int fromCityIdx, int toCityIdx,
                                        std::function<void()> onArrived, bool isFinalDestination,
                                        std::function<void(int)> onPathFailed) override;
    std::shared_ptr<ArmyMarkerView> getArmyComponent(int officerId) const override;
    void removeArmyComponent(int officerId) override;
    void updateCityState(const CityState&) override { ++m_cityRefreshes; }
    std::shared_ptr<PathFindingService> pathFindingService() const override { return m_pathFinding; }
    void addBattleEffect(BattleEffectType, Vec2, double) override { ++m_battleEffects; }

    // ---- MarchMapGame ----
    std::shared_ptr<MarchMapWorld> mapWorld() const override;
    /// The whole map counts as on screen.
    MapRect cameraWorldViewRect() const override;

    // ---- What happened (for reports and tests) ----
    std::size_t marchingArmies() const;
    int arrivals() const { return m_arrivals; }
    int encounters() const { return m_encounters; }
    int battleEffects() const { return m_battleEffects; }
    int cityRefreshes() const { return m_cityRefreshes; }
    /// Map pixels walked by all armies.
    double distanceWalked() const { return m_distanceWalked; }

private:
    int marchingFaction(const OfficerState& state) const;
    /// The road line from `from` to `to` for the officer's faction; empty when there is none.
    std::vector<Vec2> roadLine(const OfficerState& state, int from, int to, bool retreat) const;
    void place(const Officer& officer, const OfficerState& state, std::vector<Vec2> path, std::optional<int> from,
               int to, std::function<void()> onArrived, bool isFinal, bool isRetreat);
    void checkEncounters(double seconds);

    std::shared_ptr<GameState> m_gameState;
    std::shared_ptr<GameTimeService> m_clock;
    std::shared_ptr<PathFindingService> m_pathFinding;
    int m_frameMs;
    std::map<int, std::shared_ptr<HeadlessArmyMarker>> m_armies;
    /// Pairs reported recently, with the seconds they have spent at least 120 pixels apart.
    std::map<std::pair<int, int>, double> m_encounterCooldowns;
    int m_arrivals = 0;
    int m_encounters = 0;
    int m_battleEffects = 0;
    int m_cityRefreshes = 0;
    double m_distanceWalked = 0;
};

}  // namespace th
