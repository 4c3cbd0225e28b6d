#pragma once

#include "services/ai/military/military_world.hpp"
#include "async/task.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// The first steps of a turn: the capital's armies refilled from the reserves, the faction's peacetime
/// behaviour, and armies on the road home turned away from cities the faction has lost.
class SupplyAndDemobilisation {
public:
    explicit SupplyAndDemobilisation(MilitaryWorld& world) : m_world(world) {}

    /// Refills the capital's garrison armies from the reserves.
    async::Task<void> processArmySupply(Faction faction);
    /// The faction's peacetime behaviour; true ends the turn (at war with nobody and a capital found).
    bool demobilizeAllInPeacetime(const Faction& faction);
    /// At war: armies on the road home (transfer, resupply, retreat, retire) whose destination another
    /// faction now holds turn toward the faction's nearest reachable own city instead of besieging it.
    void rerouteArmiesBoundForLostCities(const Faction& faction);
    /// The faction's own city nearest to `fromCityIdx` (itself when own) by links, over the cities a march
    /// route may cross; none when none is reachable.
    std::optional<int> nearestReachableOwnCity(int factionId, int fromCityIdx);
    /// Whether some city of the faction links to a city of another faction.
    bool isAdjacentToAnyOtherFaction(int factionId) const;
    /// Peacetime expansion into one adjacent empty city; true when a march was ordered.
    bool deployToAdjacentEmptyCity(const Faction& faction);
    /// Empty cities next to the faction with their worth, in city-state order.
    std::vector<std::pair<int, double>> findReachableEmptyCities(const Faction& faction) const;
    /// Whether the city borders a faction more than 1.5 times as strong.
    bool wouldContactStrongerFaction(int factionId, const City& city) const;
    bool armAndDeployStandbyOfficer(const Faction& faction, const std::vector<std::pair<int, double>>& candidates);

private:
    MilitaryWorld& m_world;
};

}  // namespace th
