#pragma once

#include <array>

#include "models/army.hpp"

namespace th::test {

/// An army with its six formations' troops and types in slot order: main force, vanguard, left and
/// right wing, left and right reserve.
inline Army armyWithFormations(const std::array<int, 6>& counts, const std::array<const char*, 6>& types) {
    Army a;
    a.mainForce = counts[0];
    a.vanguard = counts[1];
    a.leftWing = counts[2];
    a.rightWing = counts[3];
    a.leftReserve = counts[4];
    a.rightReserve = counts[5];
    a.mainForceType = types[0];
    a.vanguardType = types[1];
    a.leftWingType = types[2];
    a.rightWingType = types[3];
    a.leftReserveType = types[4];
    a.rightReserveType = types[5];
    return a;
}

}  // namespace th::test
