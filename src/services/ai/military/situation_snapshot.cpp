/*
 * Derived readings of a snapshot: whether and how badly a lone city garrison needs relief, how
 * many armies could stand on the border, and how many border cities face an enemy route.
 */
#include "services/ai/military/situation_snapshot.hpp"

#include <algorithm>

namespace th {

bool CityThreatInfo::needsRelief() const {
    if (garrisonCount != 1 || (enemyAttackRoutes < 1 && !isUnderMarch)) return false;
    if (strongestGarrisonTroops < 3000) return true;
    if (strongestGarrisonTroops >= 4500) return false;
    return dangerRatio() >= 0.8;
}

double CityThreatInfo::reliefUrgency() const {
    if (!needsRelief()) return 0;
    // Example: 1500 troops and a danger of 1.2 give 0.6 × 0.667 + 0.4 × 0.6 = 0.64.
    const double troops = std::clamp(1.0 - strongestGarrisonTroops / 4500.0, 0.0, 1.0);
    const double danger = std::clamp(dangerRatio() / 2.0, 0.0, 1.0);
    return std::clamp(0.6 * troops + 0.4 * danger, 0.0, 1.0);
}

int SituationSnapshot::totalAvailableForDefense() const {
    const auto& c = officerClassification;
    const int stationed = static_cast<int>(c.frontlineGarrison.size() + c.inlandGarrison.size() + c.marching.size());
    const int unarmed = static_cast<int>(c.standby.size() + c.weakCapitalGarrison.size() + c.civilAndDiplomacy.size());
    // Integer division: 20000 reserve troops give 3 armies, capped by the number of unarmed
    // officers.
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
