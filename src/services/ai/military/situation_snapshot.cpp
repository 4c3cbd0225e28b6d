#include "services/ai/military/situation_snapshot.hpp"

#include <algorithm>

namespace th {

int SituationSnapshot::totalAvailableForDefense() const {
    const auto& c = officerClassification;
    const int stationed = static_cast<int>(c.frontlineGarrison.size() + c.inlandGarrison.size() + c.marching.size());
    const int unarmed = static_cast<int>(c.standby.size() + c.weakCapitalGarrison.size() + c.civilAndDiplomacy.size());
    const int fromReserves = std::max(totalReserveTroops / 6000, 0);
    return stationed + std::min(fromReserves, unarmed);
}

int SituationSnapshot::threatenedBorderCount() const {
    int n = 0;
    for (const auto& [cityIdx, threat] : cityThreats)
        if (borderCities.contains(cityIdx) && threat.enemyAttackRoutes > 0) ++n;
    return n;
}

}  // namespace th
