#pragma once

#include "models/faction.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "services/ai/military/pending_march_queue.hpp"
#include "services/ai/military/situation_snapshot.hpp"
#include "services/army_supply_service.hpp"
#include "services/officer_evaluation_service.hpp"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace th {

class GameState;
struct CityState;
struct City;

/// What every phase of a military turn works on: the live game state, the march-order queue shared by
/// all factions, the cities a turn touched and the planner's memories (the faction-adjacency cache and
/// the days of the last capital moves). It answers the queries the phases share, writes the four kinds
/// of march order and arms and disbands armies; the phases themselves are units of their own that each
/// take the world and the turn's working values they need.
///
/// Between the waiting points of a turn nothing else runs, so the queries may read the live game state
/// freely; no record reference or map iterator is kept past a wait.
class MilitaryWorld {
public:
    /// The queue is the manager's; it must outlive the world.
    MilitaryWorld(std::shared_ptr<GameState> gameState, PendingMarchQueue& pendingMarches);

    GameState& game() const { return *m_gameState; }
    const std::shared_ptr<GameState>& gameShared() const { return m_gameState; }
    PendingMarchQueue& pendingMarches() const { return m_pendingMarches; }
    /// Cities whose garrison or officers a turn changed; the manager reads and clears it.
    std::set<int>& touchedCityIdxs() { return m_touchedCityIdxs; }
    ArmySupplyService& supplyService() { return m_supplyService; }
    /// Faction id -> game day of its last capital move by the planner.
    std::map<int, int>& lastCapitalRelocationDay() { return m_lastCapitalRelocationDay; }

    /// While one is open, the queries that would walk every officer state for the armies bound for a city,
    /// and the march distances, answer from indexes built on first use. Open only over a stretch of a turn
    /// that does not wait: nothing but the world changes the game state meanwhile, and the world never sends
    /// an officer on the road nor changes a city's owner.
    class IndexScope {
    public:
        explicit IndexScope(MilitaryWorld& world) : m_world(world) {
            m_world.dropIndexes();
            m_world.m_indexed = true;
        }
        ~IndexScope() { m_world.dropIndexes(); }
        IndexScope(const IndexScope&) = delete;
        IndexScope& operator=(const IndexScope&) = delete;

    private:
        MilitaryWorld& m_world;
    };

    /// Every officer on expedition with a target city, by that target, in officer-state order.
    std::vector<int> armiesBoundFor(int cityIdx) const;
    /// Whether an officer of the faction is on expedition to the city.
    bool hasOwnArmyBoundFor(int factionId, int cityIdx) const;

    // ---- Record look-ups (none when missing) ----

    const Officer* officerRecord(int officerId) const;
    const OfficerState* officerState(int officerId) const;
    const City* cityRecord(int cityIdx) const;
    const CityState* cityState(int cityIdx) const;
    std::optional<int> ownerOf(int cityIdx) const;
    bool isAtWar(int a, int b) const;
    /// The faction's record as the game state holds it now, else the given one.
    Faction currentFaction(const Faction& given) const;

    // ---- Shared queries (read the live game state and the queue; only the adjacency cache changes) ----

    /// Garrisoned (on expedition in a city with an army, no target) and not queued.
    bool isGarrisonedOfficer(int officerId) const;
    /// Whether an army of a war enemy is ordered or marching to the city; a queued officer is judged by
    /// his order alone.
    bool isUnderEnemyAttack(int factionId, int cityIdx) const;
    /// Whether the faction's army can reach the target through own cities and empty cities that would not
    /// bring it into contact with a new faction.
    bool canFindMarchRoute(int fromCityIdx, int toCityIdx, int factionId);
    /// The faction's cities with a link to a war enemy's city; none while at war with nobody.
    std::vector<CityState> getBorderCities(int factionId) const;
    /// Road links from one city to another through own and empty cities; -1 when unreachable.
    int bfsDistance(int fromCityIdx, int toCityIdx, int factionId) const;
    /// Every other faction at war with this one, in faction-map order.
    tsl::ordered_set<int> buildWarFactionIds(int factionId) const;
    /// Reserves plus the troops of every army of the faction.
    long long calcFactionTotalTroops(int factionId) const;
    /// Mean of the officer's estimated field and siege power.
    static double calculateCombatScore(const Officer& officer);
    int countExpeditionOfficers(int factionId) const;
    /// Defence the city can count on without its bonus: its unqueued garrisons plus the owner's armies
    /// ordered into it.
    double calculateCityGarrisonDefensePower(int cityIdx) const;
    /// The capital by name, else the city with most standby officers, else the best non-pass city.
    std::optional<int> findCapitalCityIdx(const Faction& faction) const;
    /// Garrisoned, unqueued, and his city would not be in danger without him.
    bool isIdleOnExpeditionOfficer(int officerId) const;
    /// Would the own city be in danger if the officer left it?
    bool isDangerousCity(int cityIdx, int factionId, int leavingOfficerId) const;
    /// The city's defenseMap list, else its unqueued garrisoned armies (any faction).
    std::vector<int> getEffectiveGarrison(int cityIdx, const DefenseMap& defenseMap) const;
    /// Worth of an empty city for occupation.
    static double evaluateEmptyCityValue(const City& city);
    /// Whether occupying the empty city would bring the faction next to a faction at peace that it does
    /// not border yet.
    bool wouldEmptyCityContactNewFaction(int factionId, const City& emptyCity);
    /// Whether some city of a links to a city of b.
    bool computeFactionsAdjacent(int factionA, int factionB) const;
    /// Reserve troops of the faction's record as the game state holds it now.
    long long liveReserves(const Faction& faction) const;
    /// Sum of the defence powers in the city of the listed officers with records.
    double defensePowerOfList(const std::vector<int>& officerIds, int cityIdx) const;
    /// Defence power of an army in the city, with the city's bonus, disaster rate and troops.
    double defensePowerIn(const Officer& officer, const std::optional<Army>& army, int cityIdx) const;

    // ---- Arming and disbanding ----

    /// Arms a standby officer at the capital from the reserves; the faction's new record, or none when
    /// nothing changed.
    std::optional<Faction> deployOfficer(const Faction& faction, int officerId);
    /// Commits the army to a standby officer at the capital and pays it from the reserves. The input is
    /// checked against the live game state; false (and nothing stored) when any of it does not hold.
    bool onExpeditionFromStandby(const Army& army, int capitalCityIdx, const Faction& faction, const Officer& officer,
                                 const OfficerState& officerState);
    /// The army's troops per type.
    static TroopTally calculateTroopUsage(const Army& army);
    /// Disbands the army into the faction's current reserves; the officer waits in `cityIdx` on standby.
    void disbandArmy(const Faction& faction, int officerId, int cityIdx);

    // ---- Order writers (nothing when the officer is already queued or not employed) ----

    void orderRelocateToCity(const Faction& faction, int officerId, const Officer& officer,
                             const OfficerState& officerState, int fromCityIdx, int targetCityIdx);
    void orderDeployFromCapital(const Faction& faction, int officerId, const Officer& officer,
                                const OfficerState& officerState, int targetCityIdx);
    void orderReturnToCapital(const Faction& faction, int officerId, const Officer& officer,
                              const OfficerState& officerState, int fromCityIdx, int capitalCityIdx);
    void orderAttackFromCity(const Faction& faction, int officerId, const Officer& officer,
                             const OfficerState& officerState, int fromCityIdx, int targetCityIdx);

private:
    /// Whether the writers may queue this officer at all.
    bool mayOrder(int officerId, const OfficerState& officerState) const;

    void dropIndexes();
    bool searchMarchRoute(int fromCityIdx, int toCityIdx, int factionId);
    /// Road links from `from` to every city a march of the faction can meet: the level at which each city
    /// is first seen from a city it may pass through.
    std::unordered_map<int, int> distancesFrom(int fromCityIdx, int factionId) const;

    std::shared_ptr<GameState> m_gameState;
    PendingMarchQueue& m_pendingMarches;
    bool m_indexed = false;
    mutable std::optional<std::unordered_map<int, std::vector<int>>> m_boundFor;
    mutable std::map<std::pair<int, int>, std::unordered_map<int, int>> m_distances;
    std::map<std::tuple<int, int, int>, bool> m_routes;
    ArmySupplyService m_supplyService;
    std::set<int> m_touchedCityIdxs;
    std::map<std::pair<int, int>, bool> m_factionAdjacencyCache;
    std::map<int, int> m_lastCapitalRelocationDay;
};

}  // namespace th
