/*
 * Builds every new OfficerState by copying the current one. copyWith applies per-field changes.
 * marchingTo sets up a march. garrisonedIn starts from marchingTo and then overrides the army,
 * city and route, while capturedBy, pendingReturnTo and setFree are single copyWith calls, two of
 * them followed by a reset of the captor's name. fromJson and toJson read and write the saved
 * form; the helpers in the anonymous namespace convert march paths and optionals for them and for
 * the log string.
 */
#include "models/officer_state.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace th {

namespace {

// Truncation is toward zero, so {2.9, -1.5} becomes {2, -1}. The range test is written negated so
// that NaN, for which every comparison is false, fails it as well.
std::vector<int> truncatedPath(const std::vector<double>& reals) {
    std::vector<int> out;
    out.reserve(reals.size());
    for (double r : reals) {
        const double whole = std::trunc(r);
        // NaN, infinities and values past the int range name no city.
        if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())) {
            throw std::invalid_argument("march path holds an invalid city index");
        }
        out.push_back(static_cast<int>(whole));
    }
    return out;
}

template <class T>
Json orNull(const std::optional<T>& v) {
    // Absent values become JSON null instead of a missing key, so toJson writes the key either
    // way.
    return v ? Json(*v) : Json(nullptr);
}

// Maps the two no-route forms onto distinct stored values: NoRoute::emptyList gives an empty
// vector and NoRoute::none gives nullopt. A save therefore keeps whichever form the rule chose.
std::optional<std::vector<int>> storedRoute(OfficerState::NoRoute route) {
    if (route == OfficerState::NoRoute::emptyList) return std::vector<int>{};
    return std::nullopt;
}

// Absent values add nothing, so the log line lists only the fields that are set.
void appendIf(std::string& s, const char* name, const std::optional<int>& v) {
    if (v) s += std::string(", ") + name + ": " + std::to_string(*v);
}

void appendIf(std::string& s, const char* name, const std::optional<std::string>& v) {
    if (v) s += std::string(", ") + name + ": " + *v;
}

}  // namespace

// This converting constructor lets a list of reals go straight into a Changes initializer. A bad
// entry throws while the Changes object is being built, before copyWith touches any state.
MarchPathChange::MarchPathChange(const std::vector<double>& reals)
    : OptionalChange<std::vector<int>>(truncatedPath(reals)) {}

// Starting from a full copy carries officerId over untouched. OptionalChange fields go through
// applyTo (left out keeps, clear resets, a value sets); the plain fields use keepOr, where nullopt
// keeps the current value.
OfficerState OfficerState::copyWith(const Changes& c) const {
    OfficerState s = *this;
    s.factionId = c.factionId.applyTo(factionId);
    s.employmentStatus = keepOr(c.employmentStatus, employmentStatus);
    s.taskStatus = keepOr(c.taskStatus, taskStatus);
    s.army = c.army.applyTo(army);
    s.cityIdx = c.cityIdx.applyTo(cityIdx);
    s.targetCityIdx = c.targetCityIdx.applyTo(targetCityIdx);
    s.marchPath = c.marchPath.applyTo(marchPath);
    s.loyalty = keepOr(c.loyalty, loyalty);
    s.originalFactionId = c.originalFactionId.applyTo(originalFactionId);
    s.capturedDay = c.capturedDay.applyTo(capturedDay);
    s.lastRecruitAttemptDay = c.lastRecruitAttemptDay.applyTo(lastRecruitAttemptDay);
    s.mission = keepOr(c.mission, mission);
    s.capturedFromFactionName = c.capturedFromFactionName.applyTo(capturedFromFactionName);
    s.pendingFactionId = c.pendingFactionId.applyTo(pendingFactionId);
    s.pendingDateIso = c.pendingDateIso.applyTo(pendingDateIso);
    s.pendingIsReturn = keepOr(c.pendingIsReturn, pendingIsReturn);
    return s;
}

OfficerState OfficerState::marchingTo(std::optional<int> target, std::vector<int> path, MarchMission newMission,
                                      PastRecords past) const {
    OfficerState s;
    // With clear, the state starts as a default, so the capture and pending fields,
    // lastRecruitAttemptDay and capturedFromFactionName return to their defaults. Only the five
    // copied fields survive.
    if (past == PastRecords::keep) {
        s = *this;
    } else {
        s.officerId = officerId;
        s.factionId = factionId;
        s.employmentStatus = employmentStatus;
        s.army = army;
        s.loyalty = loyalty;
    }
    // These are overwritten in both branches, so a kept city, target or route from the old state
    // never leaks into the march.
    s.taskStatus = OfficerTaskStatus::onExpedition;
    s.cityIdx.reset();
    s.targetCityIdx = target;
    s.marchPath = std::move(path);
    s.mission = newMission;
    return s;
}

OfficerState OfficerState::garrisonedIn(int city, std::optional<Army> newArmy, PastRecords past, NoRoute route) const {
    // Reuses marchingTo only for its PastRecords rule, which leaves taskStatus onExpedition, no
    // target and mission none. For example, garrisonedIn(5, army, clear) gives city 5, an
    // empty-list route and isGarrisoned() true; with no army, isGarrisoned() is false.
    OfficerState s = marchingTo(std::nullopt, {}, MarchMission::none, past);
    s.army = std::move(newArmy);
    s.cityIdx = city;
    s.marchPath = storedRoute(route);
    return s;
}

OfficerState OfficerState::capturedBy(const Capture& c) const {
    // Fields not named here are kept: mission and the three pending fields carry over from the old
    // state.
    return copyWith({
        .factionId = c.captorFactionId,
        .employmentStatus = OfficerEmploymentStatus::captured,
        .taskStatus = OfficerTaskStatus::standby,
        .army = clear,
        .cityIdx = clear,
        .targetCityIdx = clear,
        .marchPath = storedRoute(c.route),
        .loyalty = c.loyalty,
        .originalFactionId = c.formerFactionId,
        .capturedDay = c.day,
        .lastRecruitAttemptDay = clear,
        .capturedFromFactionName = c.formerFactionName,
    });
}

OfficerState OfficerState::pendingReturnTo(const PendingReturn& p) const {
    // lastRecruitAttemptDay and mission are not named, so they carry over; capturedFromFactionName
    // also stays unless the reset below drops it.
    OfficerState s = copyWith({
        .factionId = clear,
        .employmentStatus = OfficerEmploymentStatus::pending,
        .taskStatus = OfficerTaskStatus::standby,
        .army = clear,
        .cityIdx = clear,
        .targetCityIdx = clear,
        .marchPath = storedRoute(p.route),
        .loyalty = p.loyalty,
        .originalFactionId = clear,
        .capturedDay = clear,
        .pendingFactionId = p.factionId,
        .pendingDateIso = p.dateIso,
        .pendingIsReturn = true,
    });
    // The reset follows copyWith because the flag decides whether the old name survives rather
    // than supplying a new one.
    if (!p.keepCapturedFromFactionName) s.capturedFromFactionName.reset();
    return s;
}

OfficerState OfficerState::setFree(const Release& r) const {
    // The pending fields and mission are not named here, so a released officer keeps them.
    OfficerState s = copyWith({
        .factionId = clear,
        .employmentStatus = OfficerEmploymentStatus::free,
        .taskStatus = OfficerTaskStatus::standby,
        .army = clear,
        .cityIdx = clear,
        .targetCityIdx = clear,
        .marchPath = storedRoute(r.route),
        .loyalty = r.loyalty,
        .originalFactionId = clear,
        .capturedDay = clear,
        .lastRecruitAttemptDay = clear,
    });
    if (!r.keepCapturedFromFactionName) s.capturedFromFactionName.reset();
    return s;
}

bool OfficerState::isGarrisoned() const {
    // All four conditions are needed: an officer on expedition in a city without an army, or one
    // with a target, is not garrisoned.
    return taskStatus == OfficerTaskStatus::onExpedition && cityIdx && army && !targetCityIdx;
}

bool OfficerState::isMarching() const {
    // cityIdx is not checked; the target alone marks a march.
    return taskStatus == OfficerTaskStatus::onExpedition && targetCityIdx.has_value();
}

// Missing keys fall back to defaults: employment free, task standby, loyalty 100, mission none and
// pendingIsReturn false. An army object is parsed inside json::nested under the name "army".
OfficerState OfficerState::fromJson(const Json& j) {
    json::expectObject(j);
    OfficerState s;
    s.officerId = json::requireInt(j, "officer_id");
    s.factionId = json::optionalInt(j, "faction_id");
    s.employmentStatus = json::enumOr(j, "employment_status", officerEmploymentStatusFromString,
                                      OfficerEmploymentStatus::free);
    s.taskStatus = json::enumOr(j, "task_status", officerTaskStatusFromString, OfficerTaskStatus::standby);
    if (const Json* army = json::optionalObject(j, "army")) {
        s.army = json::nested("army", [&] { return Army::fromJson(*army); });
    }
    s.cityIdx = json::optionalInt(j, "city_idx");
    s.targetCityIdx = json::optionalInt(j, "target_city_idx");
    s.marchPath = json::optionalIntList(j, "march_path");
    s.loyalty = json::intOr(j, "loyalty", 100);
    s.originalFactionId = json::optionalInt(j, "original_faction_id");
    s.capturedDay = json::optionalInt(j, "captured_day");
    s.lastRecruitAttemptDay = json::optionalInt(j, "last_recruit_attempt_day");
    // Older saves named the mission `return_mission`.
    const char* missionKey = json::find(j, "mission") ? "mission" : "return_mission";
    s.mission = json::enumOr(j, missionKey, marchMissionFromString, MarchMission::none);
    s.capturedFromFactionName = json::optionalString(j, "captured_from_faction_name");
    s.pendingFactionId = json::optionalInt(j, "pending_faction_id");
    s.pendingDateIso = json::optionalString(j, "pending_date_iso");
    s.pendingIsReturn = json::boolOr(j, "pending_is_return", false);
    return s;
}

Json OfficerState::toJson() const {
    // Every key except pending_is_return is always written, with null for absent values. fromJson
    // reads those nulls back as none.
    Json j = Json::object();
    j["officer_id"] = officerId;
    j["faction_id"] = orNull(factionId);
    j["employment_status"] = valueName(employmentStatus);
    j["task_status"] = valueName(taskStatus);
    j["army"] = army ? army->toJson() : Json(nullptr);
    j["city_idx"] = orNull(cityIdx);
    j["target_city_idx"] = orNull(targetCityIdx);
    j["march_path"] = orNull(marchPath);
    j["loyalty"] = loyalty;
    j["original_faction_id"] = orNull(originalFactionId);
    j["captured_day"] = orNull(capturedDay);
    j["last_recruit_attempt_day"] = orNull(lastRecruitAttemptDay);
    j["mission"] = valueName(mission);
    j["captured_from_faction_name"] = orNull(capturedFromFactionName);
    j["pending_faction_id"] = orNull(pendingFactionId);
    j["pending_date_iso"] = orNull(pendingDateIso);
    // Omitted when false; fromJson reads a missing key as false, so the value survives a round
    // trip.
    if (pendingIsReturn) j["pending_is_return"] = true;
    return j;
}

std::string OfficerState::debugString() const {
    // The id, both statuses and loyalty are always shown. The remaining fields appear only when
    // set, and the path is joined without spaces, for example "path: [3,7,12]".
    std::string s = "OfficerState(officer: " + std::to_string(officerId) + ", " + std::string(label(employmentStatus)) +
                    ", " + std::string(label(taskStatus)) + ", loyalty: " + std::to_string(loyalty);
    appendIf(s, "faction", factionId);
    appendIf(s, "city", cityIdx);
    appendIf(s, "target", targetCityIdx);
    if (army) s += ", " + army->debugString();
    if (marchPath) {
        s += ", path: [";
        for (std::size_t i = 0; i < marchPath->size(); ++i) s += (i ? "," : "") + std::to_string((*marchPath)[i]);
        s += "]";
    }
    if (mission != MarchMission::none) s += ", mission: " + std::string(valueName(mission));
    appendIf(s, "originalFaction", originalFactionId);
    appendIf(s, "capturedDay", capturedDay);
    appendIf(s, "lastRecruitAttemptDay", lastRecruitAttemptDay);
    appendIf(s, "capturedFrom", capturedFromFactionName);
    appendIf(s, "pendingFaction", pendingFactionId);
    appendIf(s, "pendingDate", pendingDateIso);
    if (pendingIsReturn) s += ", pendingIsReturn";
    return s + ")";
}

}  // namespace th
