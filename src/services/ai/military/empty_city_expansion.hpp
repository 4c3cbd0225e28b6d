#pragma once

#include "services/ai/military/military_world.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// Taking empty cities in wartime.
class EmptyCityExpansion {
public:
    explicit EmptyCityExpansion(MilitaryWorld& world) : m_world(world) {}

    /// Takes at most one empty city along a thin front, or next to a weaker neighbour at peace.
    void expandBorderWithEmptyCities(const Faction& faction);
    /// Sends the weakest spare army (or arms a standby officer) into the empty city; true when ordered.
    bool tryDeployOfficerToEmptyCity(const Faction& faction, const tsl::ordered_set<int>& ownCityIdxs,
                                     const City& emptyCity, int emptyCityIdx);
    /// One army to the most valuable empty city reachable without meeting a new faction.
    void expandToSafeEmptyCities(const Faction& faction, const SituationSnapshot& snapshot,
                                 std::set<int>& committedOfficerIds);

private:
    /// The faction's employed standby officer with the lowest combat score who is free to arm (no army, no
    /// queued march, not in `excluded`); arming a captive would fail.
    std::optional<int> weakestFreeStandby(int factionId, const std::set<int>& excluded) const;

    MilitaryWorld& m_world;
};

}  // namespace th
