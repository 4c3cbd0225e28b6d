#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "async/scope.hpp"
#include "async/task.hpp"
#include "events/game_events.hpp"
#include "core/march_map_world.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "utils/random.hpp"

namespace th {

class BattleSystem;
class FactionAIManager;
class GameEventBus;
class GameState;
class GameTimeService;
class MarchService;
class OfficerRecruitmentManager;
class PathFindingService;

/// What the parts of the battle and march controller share: the game's services, the bound map, the
/// generator, the officers on a retreat after a lost siege and the cities marches began in; and the small
/// steps every part takes (the map, notices, look-ups, starting a leg, undoing a march that could not start).
class MarchControllerState {
public:
    MarchControllerState(std::shared_ptr<FactionAIManager> aiManager, std::shared_ptr<BattleSystem> battleSystem,
                         std::shared_ptr<GameEventBus> eventBus, std::shared_ptr<GameState> gameState,
                         std::shared_ptr<MarchService> marchService,
                         std::shared_ptr<OfficerRecruitmentManager> officerArrivals,
                         std::shared_ptr<GameTimeService> timeService, RandomSource random);
    /// Continuations still queued find the controller gone and do nothing.
    ~MarchControllerState();
    MarchControllerState(const MarchControllerState&) = delete;
    MarchControllerState& operator=(const MarchControllerState&) = delete;

    std::shared_ptr<FactionAIManager> aiManager;
    std::shared_ptr<BattleSystem> battleSystem;
    std::shared_ptr<GameEventBus> eventBus;
    std::shared_ptr<GameState> gameState;
    std::shared_ptr<MarchService> marchService;
    std::shared_ptr<OfficerRecruitmentManager> officerArrivals;
    std::shared_ptr<GameTimeService> timeService;
    /// The bound map; not kept alive here: a map that is gone reads as unbound.
    std::weak_ptr<MarchMapGame> game;
    RandomSource random;
    /// Officers whose retreat after a lost siege is on the road.
    tsl::ordered_set<int> siegeRetreatOfficerIds;
    /// The city where each officer's last march from a city began.
    tsl::ordered_map<int, int> marchOrigins;
    // Continuations (march answers, arrivals) check it, so none runs against a controller that is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    /// The bound map world; throws std::logic_error("BattleMarchController: game is not bound") while none is.
    MarchMapWorld& mapWorld() const;
    /// The map world's route finder, or null while the roads are not loaded.
    std::shared_ptr<PathFindingService> routeFinder() const;
    /// Refreshes the city's marker when the city has a state.
    void refreshCityMarker(int cityIdx);
    /// Takes the officer's army marker off the map, when he has one.
    void takeMarkerOff(int officerId);

    /// The faction a march belongs to: the state's, else the player's.
    int marchingFaction(const OfficerState& officerState) const;
    bool isPlayerFaction(std::optional<int> factionId) const;
    /// Posts a player message.
    void notify(std::string text, MessageType type);
    /// Posts a player message when `factionId` is the player's faction.
    void notifyIfPlayer(std::optional<int> factionId, std::string text, MessageType type);

    const City* findCity(int cityIdx) const;
    const CityState* findCityState(int cityIdx) const;
    const Officer* findOfficer(int officerId) const;
    const OfficerState* findOfficerState(int officerId) const;
    /// The faction's capital city while the faction still owns it.
    std::optional<int> findCapitalCityIdx(std::optional<int> factionId) const;
    /// The faction's city nearest to a grid point (the first of equally near ones).
    std::optional<int> findNearestFriendlyCityIdxByPosition(std::optional<int> factionId, double x, double y) const;
    /// The city nearest to a grid point, of any owner.
    std::optional<int> findNearestCity(double x, double y) const;
    /// Takes the officer out of every city's officer list.
    void cleanupOfficerFromCity(int officerId);
    /// Stores the state with no city, task standby, no target, an empty route and mission none.
    void leaveStranded(const OfficerState& officerState);

    /// Wraps a continuation so that it does nothing once the controller is gone and logs its failure.
    std::function<void()> guarded(std::string what, std::function<void()> fn) const;
    /// Runs `onResult` with a march start's answer when it arrives (never inside the caller's step).
    void whenStarted(async::Task<MarchStartResult> start, std::string what,
                     std::function<void(MarchStartResult)> onResult);
    /// Starts a leg on the map. `onFailed` runs when the leg cannot start: when the answer is `failed`, or
    /// later when a queued leg fails at its turn; it never runs inside the caller's step.
    void startLeg(const Officer& officer, const OfficerState& officerState, int targetCityIdx,
                  std::function<void()> onArrived, MarchOptions options, const std::string& what,
                  std::function<void()> onFailed);
    /// The march the officer was sent on could not start on the map: unless he is out of service or his
    /// state moved on meanwhile (it no longer shows that march on the road), he is placed back
    /// (placeAfterFailedStart).
    void recoverFailedMarchStart(int officerId, int originCityIdx, std::optional<int> expectedTargetCityIdx);
    /// An officer whose march could not start goes back into `originCityIdx` when it is still his
    /// faction's (or has no owner), else to his faction's city nearest to it, else stands on standby
    /// without a city; his army rejoins the garrison list of the city he is placed in.
    void placeAfterFailedStart(const OfficerState& current, int originCityIdx);

    /// Free, captured, pending or dead: no march or battle may act for him any more.
    static bool isOutOfService(const OfficerState& officerState);
    /// Whether two states put the officer in the same place, service, task and march.
    static bool sameStanding(const OfficerState& a, const OfficerState& b);
};

}  // namespace th
