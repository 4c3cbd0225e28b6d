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

    // ---- Named transitions: each change of an officer's standing is written once, here ----

    /// What a march keeps of the officer's past: a captivity or a pending arrival he once had.
    enum class PastRecords { clear, keep };
    /// How a state without a march stores its route: none at all, or an empty list. Both mean no route;
    /// each rule writes its own form, and saves keep it.
    enum class NoRoute { none, emptyList };
    /// On the road toward `targetCityIdx` (his final destination) along `path`, which begins with the
    /// city he heads for; out of every city. With `PastRecords::clear` only who he is and what he leads
    /// (faction, employment, army, loyalty) come along.
    OfficerState marchingTo(std::optional<int> targetCityIdx, std::vector<int> path, MarchMission mission, PastRecords past) const;

    /// Stationed in `cityIdx` with `army` (moved by the caller where it stands): on expedition, no target,
    /// no route (an empty one unless told otherwise) and no mission; `PastRecords` as for a march.
    OfficerState garrisonedIn(int cityIdx, std::optional<Army> army, PastRecords past,
                              NoRoute route = NoRoute::emptyList) const;

    /// The terms of a capture; the rules that capture differ in the loyalty, the name and the route.
    struct Capture {
        int captorFactionId = 0;
        int formerFactionId = 0;
        /// The name of the faction he is taken from, recorded only when that faction falls: his escape
        /// then looks for a lord other than it. None drops a name left from an earlier captivity.
        std::optional<std::string> formerFactionName;
        int day = 0;
        /// His loyalty to the captor; none keeps the loyalty he had.
        std::optional<int> loyalty;
        NoRoute route = NoRoute::none;
    };
    /// Taken prisoner: held by the captor, on standby and off the map. A new captivity, so no earlier
    /// recruitment attempt delays the captor's first one.
    OfficerState capturedBy(const Capture& capture) const;

    /// The terms of a pending arrival; the loyalty, the captor's name and the route differ between the rules.
    struct PendingReturn {
        int factionId = 0;
        std::string dateIso;
        /// His loyalty on the way; none keeps it.
        std::optional<int> loyalty;
        /// Whether the name of the faction that held him stays recorded.
        bool keepCapturedFromFactionName = true;
        NoRoute route = NoRoute::none;
    };
    /// Out of play until he joins `factionId` on `dateIso`: no faction, army, city or march, and no
    /// captivity (the day and the faction of a capture are dropped).
    OfficerState pendingReturnTo(const PendingReturn& pending) const;

    /// The terms of a release; the rules that set an officer free differ in what he keeps.
    struct Release {
        int loyalty = 0;
        /// Whether the name of the faction he was once taken from stays recorded.
        bool keepCapturedFromFactionName = false;
        NoRoute route = NoRoute::none;
    };
    /// A free officer with nowhere to go: no faction, army, city or march, no record of a captivity.
    OfficerState setFree(const Release& release) const;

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
