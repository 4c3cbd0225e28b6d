/*
 * Holds a city's per-game owner, troops, growth values and garrison, and converts them to and from
 * the saved JSON. copyWith changes fields one by one on a copy. fromJson fills missing counts with
 * 0 and a missing officer list with an empty one.
 */
#include "models/city_state.hpp"

#include "models/optional_change.hpp"

namespace th {

CityState CityState::copyWith(const Changes& c) const {
    // cityIdx is carried over only by this copy, because Changes has no field for it.
    CityState s = *this;
    s.factionId = keepOr(c.factionId, factionId);
    s.troops = keepOr(c.troops, troops);
    s.productivity = keepOr(c.productivity, productivity);
    s.riseRate = keepOr(c.riseRate, riseRate);
    s.disasterRate = keepOr(c.disasterRate, disasterRate);
    // A given officer list replaces the whole garrison; it is not merged with the old one.
    s.officers = keepOr(c.officers, officers);
    return s;
}

CityState CityState::fromJson(const Json& j) {
    json::expectObject(j);
    CityState s;
    s.cityIdx = json::requireInt(j, "city_idx");
    s.factionId = json::optionalInt(j, "faction_id");
    s.troops = json::intOr(j, "troops");
    s.productivity = json::intOr(j, "productivity");
    s.riseRate = json::intOr(j, "rise_rate");
    s.disasterRate = json::intOr(j, "disaster_rate");
    s.officers = json::optionalIntList(j, "officers").value_or(std::vector<int>{});
    return s;
}

Json CityState::toJson() const {
    Json j = Json::object();
    j["city_idx"] = cityIdx;
    // No owner is written as an explicit null, so the key is always present in the output.
    j["faction_id"] = factionId ? Json(*factionId) : Json(nullptr);
    j["troops"] = troops;
    j["productivity"] = productivity;
    j["rise_rate"] = riseRate;
    j["disaster_rate"] = disasterRate;
    j["officers"] = officers;
    return j;
}

std::string CityState::debugString() const {
    return "CityState(city: " + std::to_string(cityIdx) +
           ", owner: " + (factionId ? std::to_string(*factionId) : std::string("none")) +
           ", troops: " + std::to_string(troops) + ", productivity: " + std::to_string(productivity) + ")";
}

}  // namespace th
