#pragma once

#include "models/army.hpp"
#include "models/enums.hpp"
#include "models/optional_change.hpp"
#include "utils/json_read.hpp"

#include <optional>
#include <string>
#include <vector>

namespace th {

/// The march-path field of OfficerState::Changes; besides a list of indices it takes a list of
/// reals, each truncated toward zero (NaN, an infinity or a value past the int range throws
/// std::invalid_argument: it names no city).
class MarchPathChange : public OptionalChange<std::vector<int>> {
public:
    using OptionalChange<std::vector<int>>::OptionalChange;
    MarchPathChange() = default;
    MarchPathChange(const std::vector<double>& reals);
};

/// Everything about an officer that changes during a game; one per officer id, saved with the game.
struct OfficerState {
    int officerId = 0;
    std::optional<int> factionId;  ///< employer; for a captive, the captor
    OfficerEmploymentStatus employmentStatus = OfficerEmploymentStatus::free;
    OfficerTaskStatus taskStatus = OfficerTaskStatus::standby;
    std::optional<Army> army;
    std::optional<int> cityIdx;        ///< where he stays; none while marching
    std::optional<int> targetCityIdx;  ///< final destination of the march under way
    std::optional<std::vector<int>> marchPath;
    int loyalty = 100;
    std::optional<int> originalFactionId;  ///< the faction he served before capture
    std::optional<int> capturedDay;
    std::optional<int> lastRecruitAttemptDay;
    MarchMission mission = MarchMission::none;
    std::optional<std::string> capturedFromFactionName;
    std::optional<int> pendingFactionId;        ///< the faction a pending officer joins on arrival
    std::optional<std::string> pendingDateIso;  ///< a pending officer's arrival date
    /// The pending arrival brings back an officer already in play (a return or a change of lord), so a
    /// load restores it for pendingFactionId instead of rescheduling a first appearance.
    bool pendingIsReturn = false;

    /// Fields copyWith may change. Left out: kept. Optional fields take a value, `th::clear` or a
    /// std::optional (none clears); the plain fields only take a value.
    struct Changes {
        OptionalChange<int> factionId;
        std::optional<OfficerEmploymentStatus> employmentStatus;
        std::optional<OfficerTaskStatus> taskStatus;
        OptionalChange<Army> army;
        OptionalChange<int> cityIdx;
        OptionalChange<int> targetCityIdx;
        MarchPathChange marchPath;
        std::optional<int> loyalty;
        OptionalChange<int> originalFactionId;
        OptionalChange<int> capturedDay;
        OptionalChange<int> lastRecruitAttemptDay;
        std::optional<MarchMission> mission;
        OptionalChange<std::string> capturedFromFactionName;
        OptionalChange<int> pendingFactionId;
        OptionalChange<std::string> pendingDateIso;
        std::optional<bool> pendingIsReturn;
    };

    /// A new state with the given changes; `officerId` never changes.
    OfficerState copyWith(const Changes& c) const;

    /// On expedition in a city with an army and no target.
    bool isGarrisoned() const;
    /// On expedition with a target city.
    bool isMarching() const;

    /// Reads the saved form; the older key `return_mission` is read when `mission` is missing.
    static OfficerState fromJson(const Json& j);
    /// The sixteen keys in field order, absent values as null, enumerations by value name; then
    /// `pending_is_return` only when set, so that states without it keep their older form.
    Json toJson() const;
    /// Log form.
    std::string debugString() const;

    bool operator==(const OfficerState&) const = default;
};

}  // namespace th
