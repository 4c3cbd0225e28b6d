#pragma once

#include "async/scope.hpp"
#include "async/task.hpp"
#include "models/faction.hpp"
#include "services/ai/military/military_world.hpp"
#include "services/ai/military/situation_snapshot.hpp"

#include <unordered_set>
#include <vector>

namespace th {

/// The faction's military picture at the start of its turn, built in six stretches with a yield between
/// each so that other factions' turns can progress; changes nothing. Every stretch looks records up afresh.
/// The token tells the build that the planner is gone: it then stops at once with what it has.
async::Task<SituationSnapshot> buildSituationSnapshot(MilitaryWorld& world, async::AliveToken alive, Faction faction);

/// The stretches of the snapshot build, each over the live game state.
class SituationSnapshotBuilder {
public:
    SituationSnapshotBuilder(MilitaryWorld& world, SituationSnapshot& snapshot)
        : m_world(world), m_snap(snapshot) {}

    /// The capital and the factions at war with this one.
    void findCapitalAndEnemies(const Faction& faction);
    /// Every army of a war enemy on the road, with its attack power.
    void collectEnemyMarches();
    /// How strongly each city of a war enemy is held, its owner's armies on the way in included.
    void weighEnemyCities();
    /// How each own city is threatened and held, and which of them are border cities.
    void assessOwnCities();
    /// The faction's employed officers sorted by what they are doing.
    void classifyOfficers();
    /// The faction's reserves as the game state holds them now.
    void countReserves(const Faction& faction);

private:
    bool isWarFaction(const std::optional<int>& owner) const;
    /// Calls fn(officerId, officer, state) for each garrison army of the city: listed there, of the owner,
    /// on expedition in the city without a target.
    template <typename Fn>
    void forEachGarrison(const CityState& cs, Fn&& fn) const;
    /// Cities the capital can reach through own and safe empty cities.
    std::unordered_set<int> citiesReachableFromCapital();
    /// The strongest enemy attack on the city and the number of distinct threat sources.
    void weighThreatsTo(int cityIdx, const City& city, CityThreatInfo& info, bool& border) const;
    /// The city's own garrison armies and the strongest of them.
    void weighGarrisonOf(int cityIdx, const CityState& cs, CityThreatInfo& info) const;
    /// Where an officer of the faction goes in the classification.
    void classify(const OfficerState& st, const OfficerInfo& info);

    MilitaryWorld& m_world;
    SituationSnapshot& m_snap;
    std::vector<EnemyMarchInfo> m_enemyMarches;
};

}  // namespace th
