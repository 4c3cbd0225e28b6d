#pragma once

#include "models/enums.hpp"

namespace th {

/// One march order of the computer opponent, queued for the battle and march controller. A value:
/// nobody changes an order once it is queued. `retreat` gives an army already on the road a new target;
/// every other mission is a march that starts in `fromCityIdx`.
struct PendingMarch {
    int officerId = 0;
    int fromCityIdx = 0;    ///< the city the army leaves (unused for a retreat)
    int targetCityIdx = 0;
    MarchMission mission = MarchMission::none;

    bool operator==(const PendingMarch&) const = default;
};

}  // namespace th
