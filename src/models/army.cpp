/*
 * Holds the six-formation expedition army and converts it to and from its JSON form. copyWith
 * starts from a full copy and overrides only the fields it is given, so troop types carry over
 * unchanged. fromJson and toJson use the same fifteen snake_case keys, so an army that is written
 * and read back is equal to the original.
 */
#include "models/army.hpp"

#include "models/optional_change.hpp"
#include "utils/num.hpp"

namespace th {

Army Army::copyWith(const Changes& c) const {
    // Copying first carries over the six troop type strings, which Changes cannot name.
    Army a = *this;
    a.mainForce = keepOr(c.mainForce, mainForce);
    a.vanguard = keepOr(c.vanguard, vanguard);
    a.leftWing = keepOr(c.leftWing, leftWing);
    a.rightWing = keepOr(c.rightWing, rightWing);
    a.leftReserve = keepOr(c.leftReserve, leftReserve);
    a.rightReserve = keepOr(c.rightReserve, rightReserve);
    a.morale = keepOr(c.morale, morale);
    a.x = keepOr(c.x, x);
    a.y = keepOr(c.y, y);
    return a;
}

int Army::totalTroops() const {
    // Widening to 64 bits before adding keeps six large counts from overflowing, and clampToInt
    // then brings the total back to int. For example, six formations of 1000 give 6000.
    const std::int64_t sum = std::int64_t{mainForce} + vanguard + leftWing + rightWing + leftReserve + rightReserve;
    return clampToInt(sum);
}

Army Army::fromJson(const Json& j) {
    json::expectObject(j);
    Army a;
    a.mainForce = json::intOr(j, "main_force");
    a.vanguard = json::intOr(j, "vanguard");
    a.leftWing = json::intOr(j, "left_wing");
    a.rightWing = json::intOr(j, "right_wing");
    a.leftReserve = json::intOr(j, "left_reserve");
    a.rightReserve = json::intOr(j, "right_reserve");
    // Each type default equals the member default in the struct, so an army read without type keys
    // matches a default-built one.
    a.mainForceType = json::stringOr(j, "main_force_type", std::string(troop_type::cavalry));
    a.vanguardType = json::stringOr(j, "vanguard_type", std::string(troop_type::cavalry));
    a.leftWingType = json::stringOr(j, "left_wing_type", std::string(troop_type::archer));
    a.rightWingType = json::stringOr(j, "right_wing_type", std::string(troop_type::archer));
    a.leftReserveType = json::stringOr(j, "left_reserve_type", std::string(troop_type::spearman));
    a.rightReserveType = json::stringOr(j, "right_reserve_type", std::string(troop_type::spearman));
    // A missing morale reads as 200, the same value a new army starts with.
    a.morale = json::intOr(j, "morale", 200);
    // Position has no default: requireInt is used here, unlike for the troop counts.
    a.x = json::requireInt(j, "x");
    a.y = json::requireInt(j, "y");
    return a;
}

Json Army::toJson() const {
    Json j = Json::object();
    j["main_force"] = mainForce;
    j["vanguard"] = vanguard;
    j["left_wing"] = leftWing;
    j["right_wing"] = rightWing;
    j["left_reserve"] = leftReserve;
    j["right_reserve"] = rightReserve;
    j["main_force_type"] = mainForceType;
    j["vanguard_type"] = vanguardType;
    j["left_wing_type"] = leftWingType;
    j["right_wing_type"] = rightWingType;
    j["left_reserve_type"] = leftReserveType;
    j["right_reserve_type"] = rightReserveType;
    j["morale"] = morale;
    j["x"] = x;
    j["y"] = y;
    return j;
}

std::string Army::debugString() const {
    return "Army(troops: " + std::to_string(totalTroops()) + ", morale: " + std::to_string(morale) + ", pos: (" +
           std::to_string(x) + ", " + std::to_string(y) + "))";
}

}  // namespace th
