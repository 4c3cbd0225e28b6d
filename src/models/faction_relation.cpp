/*
 * Implements the relation record of two factions and its history entries: their JSON forms, the
 * copy with changes, the displayed level and the adjustment. Each operation returns a new
 * FactionRelation and leaves the original as it was. adjustRelation is the only function here that
 * appends history, clamps the value and can switch a war on.
 */
#include "models/faction_relation.hpp"

#include "utils/num.hpp"

namespace th {

RelationChange RelationChange::fromJson(const Json& j) {
    json::expectObject(j);
    RelationChange c;
    c.delta = json::requireInt(j, "delta");
    c.reason = json::requireString(j, "reason");
    const std::string stamp = json::requireString(j, "timestamp");
    const auto parsed = parseIsoLocal(stamp);
    // A timestamp that does not parse is a format error named after its key, so a bad save fails
    // while it is being read.
    if (!parsed) throw JsonFormatError("timestamp", "\"" + stamp + "\" is not an ISO 8601 date-time");
    c.timestamp = *parsed;
    return c;
}

Json RelationChange::toJson() const {
    Json j = Json::object();
    j["delta"] = delta;
    j["reason"] = reason;
    j["timestamp"] = formatIsoLocal(timestamp);
    return j;
}

FactionRelation FactionRelation::copyWith(const Changes& c) const {
    FactionRelation r = *this;
    r.relationValue = keepOr(c.relationValue, relationValue);
    r.isAtWar = keepOr(c.isAtWar, isAtWar);
    // warStartDay goes through OptionalChange so a change can clear it as well as set it. The
    // other fields are only kept or replaced.
    r.warStartDay = c.warStartDay.applyTo(warStartDay);
    r.peaceDay = keepOr(c.peaceDay, peaceDay);
    r.history = keepOr(c.history, history);
    return r;
}

FactionRelationLevel FactionRelation::level() const {
    return isAtWar ? FactionRelationLevel::atWar : relationLevelForValue(relationValue);
}

FactionRelation FactionRelation::adjustRelation(int delta, const std::string& reason) const {
    FactionRelation r = *this;
    // The sum is widened to 64 bits before the clamp, so a delta near the int limits cannot
    // overflow first. For example, value 90 with delta 30 gives 120, which is clamped to 100.
    r.relationValue = clampInt(std::int64_t{relationValue} + delta, -100, 100);
    // A relation with no history yet starts an empty list. The new entry records the delta as
    // asked, not the clamped movement.
    std::vector<RelationChange> h = history.value_or(std::vector<RelationChange>{});
    h.push_back({.delta = delta, .reason = reason, .timestamp = localNow()});
    // Trims from the front so the newest maxHistory entries remain. With 51 entries, the oldest
    // one is erased.
    if (h.size() > maxHistory) h.erase(h.begin(), h.end() - maxHistory);
    r.history = std::move(h);
    // Only reaching the floor sets isAtWar. A later rise leaves it set, since nothing in this
    // function clears it.
    if (r.relationValue == -100) r.isAtWar = true;
    return r;
}

FactionRelation FactionRelation::fromJson(const Json& j) {
    json::expectObject(j);
    FactionRelation r;
    r.factionAId = json::requireInt(j, "faction_a_id");
    r.factionBId = json::requireInt(j, "faction_b_id");
    r.relationValue = json::requireInt(j, "relation_value");
    // A missing is_at_war key reads as not at war.
    r.isAtWar = json::boolOr(j, "is_at_war", false);
    r.warStartDay = json::optionalInt(j, "war_start_day");
    r.peaceDay = json::optionalInt(j, "peace_day");
    // An absent history key leaves history as none, and toJson then omits it again. An empty array
    // still gives an empty list.
    if (const Json* list = json::optionalArray(j, "history")) {
        r.history = json::readList<RelationChange>(*list, "history", RelationChange::fromJson);
    }
    return r;
}

Json FactionRelation::toJson() const {
    Json j = Json::object();
    j["faction_a_id"] = factionAId;
    j["faction_b_id"] = factionBId;
    j["relation_value"] = relationValue;
    j["is_at_war"] = isAtWar;
    if (warStartDay) j["war_start_day"] = *warStartDay;
    if (peaceDay) j["peace_day"] = *peaceDay;
    if (history) {
        Json list = Json::array();
        for (const auto& c : *history) list.push_back(c.toJson());
        j["history"] = std::move(list);
    }
    return j;
}

std::string FactionRelation::debugString() const {
    return "FactionRelation(" + std::to_string(factionAId) + "-" + std::to_string(factionBId) + ": " +
           std::string(label(level())) + "(" + std::to_string(relationValue) +
           "), 交战: " + (isAtWar ? "true" : "false") + ")";
}

}  // namespace th
