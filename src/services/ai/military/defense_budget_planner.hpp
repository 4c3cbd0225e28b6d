#pragma once

#include "services/ai/military/military_world.hpp"

#include <set>
#include <unordered_set>
#include <vector>

namespace th {

/// The defence budget: which armies hold which border city this turn. Each kept border city first keeps
/// the fewest of its own strongest armies that match the enemy, then is topped up from inland and spare
/// border armies and, failing that, with a standby officer armed at the capital; border cities with no
/// garrison at all get one army if one can be found.
class DefenseBudgetPlanner {
public:
    explicit DefenseBudgetPlanner(MilitaryWorld& world) : m_world(world) {}

    /// Which armies hold which border city; queues the transfers and arms standby officers as needed.
    DefenseBudget allocateDefenseBudget(const Faction& faction, const SituationSnapshot& snapshot,
                                        const std::set<int>& abandonedCities);

    /// A border city with its threat, as the budget ranks them.
    struct ThreatEntry {
        int cityIdx;
        CityThreatInfo threat;
    };

private:
    /// The border cities not given up, most urgent first; in a defensive posture only as many as there
    /// are armies to hold them.
    std::vector<ThreatEntry> rankBorderCities(const std::set<int>& abandonedCities) const;
    /// In a defensive posture: the capital first, then its neighbours, then by productivity.
    int strategicPriority(int cityIdx) const;

    /// First pass: the fewest of the city's own strongest armies whose summed defence matches the enemy.
    void keepOwnDefenders(const ThreatEntry& entry);
    /// Second pass: armies from inland cities, then from border cities that can spare one, then a new army.
    void topUpFromOtherCities(const ThreatEntry& entry);
    /// Whether the officer's border city still holds with its other listed defenders.
    bool canSpareFrom(int originCityIdx, int officerId) const;
    /// Third pass: one army for a border city that had no garrison at all.
    void garrisonEmptyBorderCity(int cityIdx);

    /// The summed defence of the officers listed for the city; cityOnly leaves the disaster rate and the
    /// city's troops at the power formula's defaults.
    double listedDefence(int cityIdx, bool cityOnly) const;
    /// The listed defence reaches `need` with at least `minimum` officers.
    bool isHeld(int cityIdx, double need, int minimum, bool cityOnly);
    /// Arms the first qualifying standby officer at the capital and sends him to the city; true on success.
    bool armStandbyFor(int cityIdx, double need, int minimum, bool powerTest);
    /// Lists the officer for the city and marks him taken.
    void assign(int cityIdx, int officerId);

    MilitaryWorld& m_world;
    // One allocation's working values.
    const SituationSnapshot* m_snapshot = nullptr;
    int m_factionId = 0;
    Faction m_working;  // carried on through every arming
    DefenseMap m_defenseMap;
    std::unordered_set<int> m_assigned;
};

}  // namespace th
