/*
 * Builds the id and the JSON form of a diplomat posting. The id is text made from the two faction
 * ids and the officer id. fromJson keeps the stored id as read instead of rebuilding it, and
 * copyWith changes only the running cost.
 */
#include "models/diplomat_assignment.hpp"

#include "models/optional_change.hpp"

namespace th {

std::string DiplomatAssignment::generateId(int fromFactionId, int toFactionId, int officerId) {
    // Example: faction 1 posting officer 7 to faction 2 gives "diplomat_1_2_7".
    return "diplomat_" + std::to_string(fromFactionId) + "_" + std::to_string(toFactionId) + "_" +
           std::to_string(officerId);
}

DiplomatAssignment DiplomatAssignment::copyWith(const Changes& c) const {
    DiplomatAssignment d = *this;
    d.totalCost = keepOr(c.totalCost, totalCost);
    return d;
}

DiplomatAssignment DiplomatAssignment::fromJson(const Json& j) {
    json::expectObject(j);
    DiplomatAssignment d;
    d.id = json::requireString(j, "id");
    d.officerId = json::requireInt(j, "officerId");
    d.fromFactionId = json::requireInt(j, "fromFactionId");
    d.toFactionId = json::requireInt(j, "toFactionId");
    d.startDay = json::requireInt(j, "startDay");
    // Only the cost may be missing, in which case it reads as 0; the other five keys are required.
    d.totalCost = json::intOr(j, "totalCost");
    return d;
}

Json DiplomatAssignment::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["officerId"] = officerId;
    j["fromFactionId"] = fromFactionId;
    j["toFactionId"] = toFactionId;
    j["startDay"] = startDay;
    j["totalCost"] = totalCost;
    return j;
}

std::string DiplomatAssignment::debugString() const {
    return "DiplomatAssignment(id: " + id + ", officer: " + std::to_string(officerId) +
           ", from: " + std::to_string(fromFactionId) + ", to: " + std::to_string(toFactionId) +
           ", startDay: " + std::to_string(startDay) + ", totalCost: " + std::to_string(totalCost) + ")";
}

}  // namespace th
