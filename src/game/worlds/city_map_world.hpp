#pragma once

#include <tsl/ordered_map.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "async/event_loop.hpp"
#include "core/march_map_world.hpp"
#include "game/components/army_component.hpp"
#include "game/components/city_component.hpp"
#include "game/components/road_component.hpp"
#include "game/engine/component.hpp"
#include "models/city.hpp"

namespace th {

class GameState;
class PathFindingService;

/// The map scene's root below the map game: background, road index, city markers, army markers,
/// the march operations with their queue of waiting legs, and the field-battle encounter check.
class CityMapWorld : public Component, public MarchMapWorld {
public:
    using ArmyTapCallback = std::function<void(const std::shared_ptr<ArmyComponent>&)>;
    using CityTapCallback = std::function<void(const City&)>;
    using FieldBattleCallback =
        std::function<void(const std::shared_ptr<ArmyComponent>&, const std::shared_ptr<ArmyComponent>&)>;
    /// (officer, officer state, reached city, remaining route or none, previous city or none).
    using RestoredArrivalCallback = std::function<void(const Officer&, const OfficerState&, int,
                                                       std::optional<std::vector<int>>, std::optional<int>)>;

    /// Armies of factions at war this close (map pixels, inclusive) fight.
    static constexpr double kEncounterDistance = 50;
    /// A reported pair is released once this far apart for the cooldown.
    static constexpr double kReleaseDistance = 120;
    static constexpr int64_t kEncounterCooldownMs = 2000;
    /// A leg waits while a friendly marker stands this close to its start point.
    static constexpr double kOverlapPadding = 20;

    /// One leg waiting for its start point to clear.
    struct PendingMarch {
        Officer officer;
        OfficerState officerState;
        int targetCityIdx = 0;
        std::function<void()> onArrived;
        Vec2 startDisplayPosition;
        int fromCityIdx = 0;
        bool isFirstSegment = true;
        bool isFinalDestination = true;
        bool isRetreat = false;
        std::optional<int> startCityIdx;
        double elapsedSeconds = 0;
        double delaySeconds = 0;
        /// The caller's report for a leg that fails at its turn.
        std::function<void()> onStartFailed;
    };

    CityMapWorld(std::shared_ptr<GameState> gameState, ArmyTapCallback onArmyTap, CityTapCallback onCityTap,
                 FieldBattleCallback onFieldBattle);
    ~CityMapWorld() override;

    const std::shared_ptr<GameState>& gameState() const { return m_gameState; }
    /// The game state's cities in table order (a new list).
    std::vector<City> cities() const;
    /// Road markers are built and indexed but never part of the scene.
    bool showRoads() const { return false; }

    // ---- Indexes ----
    const std::vector<std::shared_ptr<CityComponent>>& cityComponents() const { return m_cityComponents; }
    std::shared_ptr<CityComponent> cityComponent(int cityIdx) const;
    /// Every city marker reads its label again in the current locale.
    void relabelCities();
    /// Road markers under "smaller-larger" city index keys.
    const tsl::ordered_map<std::string, std::shared_ptr<RoadComponent>>& roadComponents() const { return m_roads; }
    /// The indexed army markers in index order.
    std::vector<std::shared_ptr<ArmyComponent>> armyComponents() const;
    /// The officer's indexed marker, or null.
    std::shared_ptr<ArmyComponent> armyComponent(int officerId) const;
    const std::deque<PendingMarch>& pendingMarches() const { return m_pendingMarches; }
    const std::vector<int>& reachableCityIdxs() const { return m_reachableCityIdxs; }

    // ---- MarchMapWorld ----
    async::Task<MarchStartResult> startMarch(Officer officer, OfficerState officerState, int targetCityIdx,
                                             std::function<void()> onArrived, MarchOptions options = {}) override;
    async::Task<void> continueArmyMarch(Officer officer, OfficerState officerState, int fromCityIdx, int toCityIdx,
                                        std::function<void()> onArrived, bool isFinalDestination,
                                        std::function<void(int)> onPathFailed) override;
    std::shared_ptr<ArmyMarkerView> getArmyComponent(int officerId) const override;
    void removeArmyComponent(int officerId) override;
    void updateCityState(const CityState& state) override;
    std::shared_ptr<PathFindingService> pathFindingService() const override { return m_pathFinding; }
    void addBattleEffect(BattleEffectType type, Vec2 position, double durationSeconds) override;

    /// Puts every marching army of a loaded game back on the map, replacing markers placed before.
    async::Task<void> restoreMarchingArmies(ArmyTapCallback onArmyTap, RestoredArrivalCallback onArrival);

    /// Offers the given cities as march targets: the others are greyed.
    void enterMarchSelectionMode(int originCityIdx, std::vector<int> reachableCityIdxs);
    void exitMarchSelectionMode();
    /// Drops every waiting leg without starting it.
    void clearPendingMarches() { m_pendingMarches.clear(); }

    /// "smaller-larger" for two indices or officer ids.
    static std::string pairKey(int a, int b);
    /// Number of officer pairs under an encounter cooldown.
    std::size_t encounterCooldownCount() const { return m_fieldBattleCooldowns.size(); }

protected:
    async::Task<void> onLoad() override;
    void onRemove() override;
    void update(double dt) override;

private:
    /// The world left its game while loading: the rest of the load is skipped.
    bool loadAbandoned() const;
    async::Task<void> addRoads();
    void addRoadsFromCityLinks();
    async::Task<void> addCities();

    const City* findCity(int cityIdx) const;
    int marchingFaction(const OfficerState& state) const;
    /// Takes every marker of the officer off the scene: the indexed one and one still loading.
    void discardOfficerMarkers(int officerId);
    /// Drops the officer's legs still waiting in the queue, without starting or reporting them.
    void dropQueuedLegs(int officerId);
    async::Task<bool> startMarchInternal(Officer officer, OfficerState officerState, int targetCityIdx,
                                         std::function<void()> onArrived, bool isFinalDestination, bool isFirstSegment,
                                         bool isRetreat, std::optional<int> startCityIdx,
                                         std::optional<Vec2> displayPosition);
    std::shared_ptr<ArmyComponent> createMarker(const Officer& officer, const OfficerState& officerState, bool isRetreat,
                                                int arrivalCityIdx, std::function<void()> callback, bool intermediate,
                                                ArmyTapCallback onTap);
    /// Gives the marker its leg, adds it and indexes it once loaded, unless a later leg of the same
    /// officer replaced it meanwhile. False when the world left the scene or the marker failed to load.
    async::Task<bool> placeMarker(std::shared_ptr<ArmyComponent> marker, ArmyComponent::Path path,
                                  std::optional<int> fromCityIdx, bool isFirstSegment, int targetCityIdx);
    ArmyComponent::ArrivedCallback arrivalHandler(const Officer& officer, int cityIdx, std::function<void()> callback,
                                                  bool intermediate);
    void handleArmyArrive(const Officer& officer, int cityIdx, ArmyComponent& marker,
                          const std::function<void()>& callback, bool intermediate);
    /// The nearest indexed, walking marker of the faction closer than 20 pixels to p.
    std::shared_ptr<ArmyComponent> findOverlappingFriendlyArmy(Vec2 p, int factionId) const;
    static double calculateDelaySeconds(const ArmyComponent& blocker);
    void processPendingMarchQueue(double dt);
    void checkFieldBattleEncounters();
    void cleanupFieldBattleCooldowns(async::WallTime now);

    std::shared_ptr<GameState> m_gameState;
    ArmyTapCallback m_onArmyTap;
    CityTapCallback m_onCityTap;
    FieldBattleCallback m_onFieldBattle;

    std::vector<std::shared_ptr<CityComponent>> m_cityComponents;
    std::unordered_map<int, std::shared_ptr<CityComponent>> m_cityComponentsByIdx;
    tsl::ordered_map<std::string, std::shared_ptr<RoadComponent>> m_roads;
    std::shared_ptr<PathFindingService> m_pathFinding;
    tsl::ordered_map<std::string, std::shared_ptr<ArmyComponent>> m_armies;
    // Markers placed but not yet loaded, by officer key: the latest leg of each officer.
    std::unordered_map<std::string, std::shared_ptr<ArmyComponent>> m_loadingArmies;
    std::deque<PendingMarch> m_pendingMarches;
    // Encounter cooldowns by officer pair (smaller id in the high half): when each pair may meet again.
    std::unordered_map<std::uint64_t, async::WallTime> m_fieldBattleCooldowns;
    std::vector<int> m_reachableCityIdxs;
};

}  // namespace th
