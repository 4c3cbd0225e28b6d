#pragma once

#include "services/ai/military/military_world.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// Offensives: coordinated attacks on enemy cities next to the faction's armies, the two launch-safety
/// tests, and single-army strikes on the weakest enemy cities.
class AttackPlanner {
public:
    explicit AttackPlanner(MilitaryWorld& world) : m_world(world) {}

    /// Enemy cities, weakest first, that the armies next to them can take together.
    std::vector<AttackPlan> planCoordinatedAttacks(const Faction& faction, const SituationSnapshot& snapshot,
                                                   const std::vector<int>& availableOfficers,
                                                   const DefenseMap& defenseMap);
    /// Whether the officer may leave his city's defence to attack.
    bool canWithdrawForAttack(int officerId, int fromCityIdx, const SituationSnapshot& snapshot,
                              const DefenseMap& defenseMap, std::optional<int> targetCityIdx,
                              const std::set<int>& alreadyWithdrawn = {}) const;
    /// Whether his city stays strong enough against its hostile neighbours without him.
    bool isSafeToLaunchAttack(const Faction& faction, int fromCityIdx, const City& fromCity, int targetCityIdx,
                              int officerId, const std::set<int>& alreadyWithdrawn = {}) const;
    /// Queues an attack order for every participant of every plan.
    void executeAttackPlans(const Faction& faction, const std::vector<AttackPlan>& plans);
    /// Sends single armies against the weakest enemy cities one army can take, up to three marches away.
    void exploitEnemyWeakness(const Faction& faction, const SituationSnapshot& snapshot,
                              const std::vector<int>& availableOfficers, std::set<int>& committedOfficerIds,
                              const DefenseMap& defenseMap);

private:
    MilitaryWorld& m_world;
};

}  // namespace th
