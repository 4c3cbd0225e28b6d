#pragma once

#include "services/ai/military/military_world.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace th {

/// War mobilisation: officers armed at the capital and sent to the least garrisoned border cities.
class WarMobilisation {
public:
    explicit WarMobilisation(MilitaryWorld& world) : m_world(world) {}

    /// Arms officers at the capital and sends them to the least garrisoned border cities until the field
    /// holds two armies per border city; an empty list means the faction's current border cities.
    void mobilizeForWar(const Faction& faction, std::vector<CityState> borderCities);
    /// A civil officer back on standby at the capital; false without his records.
    bool recallFromCivilAffairsForWar(int officerId, int capitalCityIdx);
    /// A diplomat's posting cancelled and he on standby at the capital; false without his records.
    bool recallFromDiplomacyForWar(int officerId, int capitalCityIdx);

private:
    MilitaryWorld& m_world;
};

}  // namespace th
