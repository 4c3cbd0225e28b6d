#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "async/task.hpp"
#include "models/city_state.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "utils/vec2.hpp"

namespace th {

class PathFindingService;

/// How a march request ended: the army walks, waits in the map's queue, or nothing runs.
enum class MarchStartResult { started, queued, failed };

/// The two kinds of battle animation on the map.
enum class BattleEffectType { siege, field };

/// A rectangle in map pixels (left, top, right, bottom); empty when it has no area.
struct MapRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool isEmpty() const { return !(left < right && top < bottom); }
    /// Whether p lies inside, edges included.
    bool contains(Vec2 p) const { return !isEmpty() && p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    bool operator==(const MapRect&) const = default;
};

/// An army marker on the map as the rules see it.
class ArmyMarkerView {
public:
    virtual ~ArmyMarkerView() = default;
    /// The officer whose army the marker shows.
    virtual const Officer& officer() const = 0;
    /// Current centre in map pixels (a copy).
    virtual Vec2 position() const = 0;
    /// Start city of the road leg the marker is on; none before its first leg.
    virtual std::optional<int> fromCityIdx() const = 0;
    /// End city of the road leg the marker is on.
    virtual std::optional<int> targetCityIdx() const = 0;
    /// Takes the marker off the map; the world's index keeps its entry until the officer's next march.
    virtual void removeFromScene() = 0;
};

/// Optional arguments of MarchMapWorld::startMarch.
struct MarchOptions {
    bool isFinalDestination = true;  ///< the marker leaves the map on arrival
    bool isFirstSegment = true;      ///< restarts the marched distance
    bool isRetreat = false;          ///< routes through own cities only; no field battles
    std::optional<int> startCityIdx;          ///< else the officer state's city
    std::optional<Vec2> startDisplayPosition;  ///< where the army stands now, in map pixels
    /// Called when a leg that was answered `queued` cannot start once its turn comes (its route or army is
    /// gone): the caller places the army as after an immediate failure. Not called for a leg dropped because
    /// the officer's army left the map or a newer leg of his replaced it.
    std::function<void()> onQueuedStartFailed;
};

/// The map world's march operations that the battle and march controller uses.
class MarchMapWorld {
public:
    virtual ~MarchMapWorld() = default;

    /// Starts one road leg toward targetCityIdx. The answer always arrives after the caller's current
    /// step; `failed` means no march runs and onArrived is never called. A newer leg of the same officer
    /// replaces his marker and any leg of his still waiting in the queue.
    virtual async::Task<MarchStartResult> startMarch(Officer officer, OfficerState officerState, int targetCityIdx,
                                                     std::function<void()> onArrived, MarchOptions options = {}) = 0;
    /// Gives the officer's standing marker its next leg; onPathFailed(fromCityIdx) when no road line exists.
    virtual async::Task<void> continueArmyMarch(Officer officer, OfficerState officerState, int fromCityIdx,
                                                int toCityIdx, std::function<void()> onArrived,
                                                bool isFinalDestination, std::function<void(int)> onPathFailed) = 0;
    /// The officer's army marker, or null.
    virtual std::shared_ptr<ArmyMarkerView> getArmyComponent(int officerId) const = 0;
    /// Takes the officer's marker out of the index and off the map; nothing when he has none.
    virtual void removeArmyComponent(int officerId) = 0;
    /// Refreshes the marker of the state's city; nothing when the city has no marker.
    virtual void updateCityState(const CityState& state) = 0;
    /// The world's own route finder; null before the roads have loaded or when they could not be.
    virtual std::shared_ptr<PathFindingService> pathFindingService() const = 0;
    /// Plays a battle animation centred on a map point for the given seconds.
    virtual void addBattleEffect(BattleEffectType type, Vec2 position, double durationSeconds) = 0;
};

/// The map game as the rules see it: its world once loaded, and the part of the map on screen.
class MarchMapGame {
public:
    virtual ~MarchMapGame() = default;
    /// The map world; null until the map view has loaded.
    virtual std::shared_ptr<MarchMapWorld> mapWorld() const = 0;
    /// The visible part of the map, clipped to the map; empty at (0, 0) while the view has no size.
    virtual MapRect cameraWorldViewRect() const = 0;
};

}  // namespace th
