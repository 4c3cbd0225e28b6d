// The officer state: JSON form with nulls and legacy keys, copyWith with explicit clearing, and its predicates.
#include <gtest/gtest.h>

#include <vector>

#include "models/json_test_helpers.hpp"
#include "models/officer_state.hpp"

using namespace th;

namespace {

// Builds officer states with the fields of a march (marching) or with every field set
// (everyField), and checks the JSON writer and reader, copyWith, the two predicates and the named
// transitions. Round trips go through expectRoundTrip, which compares both the record and its
// dumped text after a parse. Read failures go through errorKeyOf, which returns the key path that
// JsonFormatError carries. The transitions start from everyField, so every field they set, clear
// or keep can be seen against a known value.
Army anArmy() {
    Army a;
    a.mainForce = 1000;
    a.x = 50;
    a.y = 60;
    return a;
}

// An employed officer on expedition with an army, target city 9, a path ending at that target,
// loyalty 87 and an attack mission. cityIdx is left unset.
OfficerState marching() {
    OfficerState s;
    s.officerId = 42;
    s.factionId = 3;
    s.employmentStatus = OfficerEmploymentStatus::employed;
    s.taskStatus = OfficerTaskStatus::onExpedition;
    s.army = anArmy();
    s.targetCityIdx = 9;
    s.marchPath = std::vector<int>{4, 9};
    s.loyalty = 87;
    s.mission = MarchMission::attack;
    return s;
}

// Fills in every remaining optional field, so none of the written values is null. pendingIsReturn
// is not set.
OfficerState everyField() {
    OfficerState s = marching();
    s.cityIdx = 2;
    s.originalFactionId = 5;
    s.capturedDay = 120;
    s.lastRecruitAttemptDay = 130;
    s.capturedFromFactionName = "袁绍";
    s.pendingFactionId = 7;
    s.pendingDateIso = "0190-05-01T00:00:00.000";
    return s;
}

TEST(OfficerStateTest, RoundTrips) {
    test::expectRoundTrip(everyField());
    test::expectRoundTrip(marching());
    OfficerState bare;
    bare.officerId = 1;
    // A bare state with only officerId set must survive a round trip with all its nulls.
    test::expectRoundTrip(bare);
    OfficerState emptyPath = bare;
    // An empty path is kept apart from a missing one: it round-trips as [] rather than as null.
    emptyPath.marchPath = std::vector<int>{};
    test::expectRoundTrip(emptyPath);
}

TEST(OfficerStateTest, WritesEveryKeyInOrderWithNulls) {
    OfficerState bare;
    bare.officerId = 1;
    const Json j = bare.toJson();
    // All sixteen keys are written in this fixed order even when their values are unset.
    EXPECT_EQ(test::keysOf(j),
              (std::vector<std::string>{"officer_id", "faction_id", "employment_status", "task_status", "army",
                                        "city_idx", "target_city_idx", "march_path", "loyalty", "original_faction_id",
                                        "captured_day", "last_recruit_attempt_day", "mission",
                                        "captured_from_faction_name", "pending_faction_id", "pending_date_iso"}));
    EXPECT_TRUE(j["army"].is_null());
    EXPECT_TRUE(j["march_path"].is_null());
    // The defaults are written as labels: employment "free" and mission "none".
    EXPECT_EQ(j["employment_status"], "free");
    EXPECT_EQ(j["mission"], "none");
    // Task statuses are written as camelCase English labels.
    EXPECT_EQ(marching().toJson()["task_status"], "onExpedition");
}

TEST(OfficerStateTest, TheReturnMarkIsWrittenOnlyWhenSet) {
    OfficerState returning = everyField();
    returning.employmentStatus = OfficerEmploymentStatus::pending;
    returning.pendingIsReturn = true;
    test::expectRoundTrip(returning);
    const Json j = returning.toJson();
    // The key is appended after all the others, and only when the mark is true.
    EXPECT_EQ(test::keysOf(j).back(), "pending_is_return");
    EXPECT_EQ(j["pending_is_return"], true);
    EXPECT_FALSE(everyField().toJson().contains("pending_is_return"));

    // An older save has no such key; null reads as unset too.
    Json older = j;
    older.erase("pending_is_return");
    EXPECT_FALSE(OfficerState::fromJson(older).pendingIsReturn);
    older["pending_is_return"] = nullptr;
    EXPECT_FALSE(OfficerState::fromJson(older).pendingIsReturn);
    // A value of the wrong type throws, and the error names the key.
    EXPECT_EQ(test::errorKeyOf([&] {
                  older["pending_is_return"] = "yes";
                  OfficerState::fromJson(older);
              }),
              "pending_is_return");

    // copyWith can set the mark and clear it with false. A change to another field, such as
    // loyalty, keeps it.
    EXPECT_TRUE(everyField().copyWith({.pendingIsReturn = true}).pendingIsReturn);
    EXPECT_FALSE(returning.copyWith({.pendingIsReturn = false}).pendingIsReturn);
    EXPECT_TRUE(returning.copyWith({.loyalty = 3}).pendingIsReturn);
}

TEST(OfficerStateTest, ReaderCases) {
    struct Case {
        const char* json;
        OfficerEmploymentStatus employment;
        OfficerTaskStatus task;
        MarchMission mission;
        int loyalty;
    };
    // Each case checks all four defaulted fields at once. The older return_mission key is used
    // only when mission is null or missing; a mission that is present wins. A null loyalty reads
    // as 100, and the snake_case label on_expedition is accepted as well as onExpedition.
    const Case cases[] = {
        // Missing keys give the defaults.
        {R"({"officer_id": 1})", OfficerEmploymentStatus::free, OfficerTaskStatus::standby, MarchMission::none, 100},
        // Simplified-Chinese labels are read.
        {R"({"officer_id": 1, "employment_status": "在职", "task_status": "出征中", "mission": "撤退"})",
         OfficerEmploymentStatus::employed, OfficerTaskStatus::onExpedition, MarchMission::retreat, 100},
        // Unknown texts give each enumeration's fallback.
        {R"({"officer_id": 1, "employment_status": "hired", "task_status": "busy", "mission": "raid", "loyalty": 3})",
         OfficerEmploymentStatus::free, OfficerTaskStatus::standby, MarchMission::none, 3},
        // The older mission key.
        {R"({"officer_id": 1, "mission": null, "return_mission": "retreat"})", OfficerEmploymentStatus::free,
         OfficerTaskStatus::standby, MarchMission::retreat, 100},
        {R"({"officer_id": 1, "mission": "attack", "return_mission": "retreat"})", OfficerEmploymentStatus::free,
         OfficerTaskStatus::standby, MarchMission::attack, 100},
        {R"({"officer_id": 1, "loyalty": null, "task_status": "on_expedition"})", OfficerEmploymentStatus::free,
         OfficerTaskStatus::onExpedition, MarchMission::none, 100},
    };
    for (const auto& c : cases) {
        const OfficerState s = OfficerState::fromJson(Json::parse(c.json));
        EXPECT_EQ(s.employmentStatus, c.employment) << c.json;
        EXPECT_EQ(s.taskStatus, c.task) << c.json;
        EXPECT_EQ(s.mission, c.mission) << c.json;
        EXPECT_EQ(s.loyalty, c.loyalty) << c.json;
    }
}

TEST(OfficerStateTest, ReadFailuresNameTheKey) {
    struct Case {
        const char* json;
        const char* key;
    };
    // Types must match exactly: a string or a real such as 2.0 is refused where an integer is
    // expected, and so is a string for the path or an array for the army. Nested keys are named
    // with dots and list positions with brackets, as in army.y and march_path[1]. officer_id has
    // no default, so a missing or null value fails.
    const Case cases[] = {
        {R"({})", "officer_id"},
        {R"({"officer_id": null})", "officer_id"},
        {R"({"officer_id": "42"})", "officer_id"},
        {R"({"officer_id": 1, "city_idx": 2.0})", "city_idx"},
        {R"({"officer_id": 1, "faction_id": "3"})", "faction_id"},
        {R"({"officer_id": 1, "march_path": "1|2"})", "march_path"},
        {R"({"officer_id": 1, "march_path": [1, 2.5]})", "march_path[1]"},
        {R"({"officer_id": 1, "army": {"x": 1}})", "army.y"},
        {R"({"officer_id": 1, "army": []})", "army"},
        {R"({"officer_id": 1, "task_status": 1})", "task_status"},
        {R"({"officer_id": 1, "pending_date_iso": 5})", "pending_date_iso"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::errorKeyOf([&] { OfficerState::fromJson(Json::parse(c.json)); }), c.key) << c.json;
    }
}

TEST(OfficerStateTest, CopyWithKeepsSetsAndClearsExplicitly) {
    const OfficerState s = everyField();
    // An empty change set returns an equal copy.
    EXPECT_EQ(s.copyWith({}), s);

    const OfficerState kept = s.copyWith({.loyalty = 50});
    EXPECT_EQ(kept.targetCityIdx, 9);
    EXPECT_EQ(kept.loyalty, 50);

    // th::clear resets an optional field, and fields that are not named keep their values.
    const OfficerState cleared = s.copyWith({.army = th::clear, .cityIdx = th::clear, .targetCityIdx = th::clear});
    EXPECT_FALSE(cleared.army.has_value());
    EXPECT_FALSE(cleared.cityIdx.has_value());
    EXPECT_FALSE(cleared.targetCityIdx.has_value());
    EXPECT_EQ(cleared.factionId, 3);
    EXPECT_EQ(cleared.marchPath, s.marchPath);

    // A std::optional that holds none is given, so it clears; one that holds a value sets it.
    const std::optional<int> noCity;
    const std::optional<int> city = 8;
    EXPECT_FALSE(s.copyWith({.cityIdx = noCity}).cityIdx.has_value());
    EXPECT_EQ(s.copyWith({.cityIdx = city}).cityIdx, 8);

    // Several fields can change at once. officerId is never changed, and pendingFactionId, which
    // is not named, stays 7.
    const OfficerState changed = s.copyWith({.factionId = 11,
                                             .employmentStatus = OfficerEmploymentStatus::captured,
                                             .taskStatus = OfficerTaskStatus::standby,
                                             .marchPath = th::clear,
                                             .mission = MarchMission::none,
                                             .capturedFromFactionName = "曹操",
                                             .pendingDateIso = th::clear});
    EXPECT_EQ(changed.officerId, 42);
    EXPECT_EQ(changed.factionId, 11);
    EXPECT_EQ(changed.employmentStatus, OfficerEmploymentStatus::captured);
    EXPECT_FALSE(changed.marchPath.has_value());
    EXPECT_EQ(changed.capturedFromFactionName, "曹操");
    EXPECT_FALSE(changed.pendingDateIso.has_value());
    EXPECT_EQ(changed.pendingFactionId, 7);
}

TEST(OfficerStateTest, CopyWithTruncatesARealMarchPath) {
    const OfficerState s = marching();
    // Real path elements are truncated toward zero: 7.9 becomes 7 and -2.5 becomes -2. An integer
    // path is stored unchanged.
    EXPECT_EQ(s.copyWith({.marchPath = std::vector<double>{3.0, 7.9, -2.5}}).marchPath, (std::vector<int>{3, 7, -2}));
    EXPECT_EQ(s.copyWith({.marchPath = std::vector<int>{1, 2}}).marchPath, (std::vector<int>{1, 2}));
    // A NaN element, or one outside the int range such as 1e12, throws std::invalid_argument
    // instead of being truncated.
    EXPECT_THROW(s.copyWith({.marchPath = std::vector<double>{1.0, std::nan("")}}), std::invalid_argument);
    EXPECT_THROW(s.copyWith({.marchPath = std::vector<double>{1e12}}), std::invalid_argument);
}

TEST(OfficerStateTest, GarrisonedAndMarching) {
    // The garrison has a city, keeps its army and still has task onExpedition, yet it is not
    // marching. So isMarching depends on more than the task; this state differs from a marching
    // one by its city, target and path.
    OfficerState garrison = marching().copyWith({.cityIdx = 4, .targetCityIdx = th::clear, .marchPath = th::clear});
    EXPECT_TRUE(garrison.isGarrisoned());
    EXPECT_FALSE(garrison.isMarching());
    // Taking the army away, or switching the task to civilAffairs, ends the garrison.
    EXPECT_FALSE(garrison.copyWith({.army = th::clear}).isGarrisoned());
    EXPECT_FALSE(garrison.copyWith({.taskStatus = OfficerTaskStatus::civilAffairs}).isGarrisoned());
    EXPECT_TRUE(marching().isMarching());
    EXPECT_FALSE(marching().isGarrisoned());
    EXPECT_FALSE(marching().copyWith({.taskStatus = OfficerTaskStatus::standby}).isMarching());
}

// The named transitions: what each one sets, clears and keeps, from a state that has every field.
TEST(OfficerStateTest, MarchingAndGarrisonKeepOrClearThePastAsAsked) {
    const OfficerState s = everyField();
    // Clearing the past sets no city, the new target, the new path and the new mission. It keeps
    // faction, army and loyalty.
    const OfficerState fresh = s.marchingTo(11, {6, 11}, MarchMission::transfer, OfficerState::PastRecords::clear);
    EXPECT_TRUE(fresh.isMarching());
    EXPECT_EQ(fresh.cityIdx, std::nullopt);
    EXPECT_EQ(fresh.targetCityIdx, 11);
    EXPECT_EQ(fresh.marchPath, (std::vector<int>{6, 11}));
    EXPECT_EQ(fresh.mission, MarchMission::transfer);
    EXPECT_EQ(fresh.factionId, s.factionId);
    EXPECT_EQ(fresh.army, s.army);
    EXPECT_EQ(fresh.loyalty, s.loyalty);
    // Both transitions, when asked to clear, wipe the same six captivity and pending fields.
    for (const OfficerState& past : {fresh, s.garrisonedIn(4, anArmy(), OfficerState::PastRecords::clear)}) {
        EXPECT_EQ(past.originalFactionId, std::nullopt);
        EXPECT_EQ(past.capturedDay, std::nullopt);
        EXPECT_EQ(past.lastRecruitAttemptDay, std::nullopt);
        EXPECT_EQ(past.capturedFromFactionName, std::nullopt);
        EXPECT_EQ(past.pendingFactionId, std::nullopt);
        EXPECT_EQ(past.pendingDateIso, std::nullopt);
    }

    const OfficerState kept = s.marchingTo(11, {11}, MarchMission::attack, OfficerState::PastRecords::keep);
    // Restoring city, target and path gives back s itself. This works because s already has the
    // attack mission and the onExpedition task, so keep changed only those three fields.
    EXPECT_EQ(kept.copyWith({.cityIdx = s.cityIdx, .targetCityIdx = s.targetCityIdx, .marchPath = s.marchPath}), s);

    Army moved = anArmy();
    moved.x = 1;
    // The given army is stored as passed, the path becomes empty rather than null, and the mission
    // is reset to none. The captivity record is kept.
    const OfficerState garrison = s.garrisonedIn(4, moved, OfficerState::PastRecords::keep);
    EXPECT_TRUE(garrison.isGarrisoned());
    EXPECT_EQ(garrison.army, moved);
    EXPECT_EQ(garrison.marchPath, std::vector<int>{});
    EXPECT_EQ(garrison.mission, MarchMission::none);
    EXPECT_EQ(garrison.capturedFromFactionName, s.capturedFromFactionName);
}

TEST(OfficerStateTest, CaptureRecordsANewCaptivity) {
    struct Case {
        const char* name;
        std::optional<int> loyalty;
        std::optional<std::string> fromName;
        int expectedLoyalty;
    };
    // With no loyalty given, everyField's 87 stays. A given loyalty replaces it.
    const std::vector<Case> cases = {
        {"a prisoner of war keeps his loyalty and is recorded with no faction's name", std::nullopt, std::nullopt, 87},
        {"the officer of a fallen faction gets a new loyalty and that faction's name", 35, "董卓", 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OfficerState s = everyField().capturedBy(
            {.captorFactionId = 6, .formerFactionId = 3, .formerFactionName = c.fromName, .day = 300, .loyalty = c.loyalty});
        // Capture makes the officer captured under the captor's faction, records the former
        // faction and the day, and clears the army, the task and all map fields. The former
        // captor's name is replaced by the given name, or cleared when none is given.
        EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::captured);
        EXPECT_EQ(s.factionId, 6);
        EXPECT_EQ(s.originalFactionId, 3);
        EXPECT_EQ(s.capturedDay, 300);
        EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
        EXPECT_EQ(s.army, std::nullopt);
        EXPECT_EQ(s.cityIdx, std::nullopt);
        EXPECT_EQ(s.targetCityIdx, std::nullopt);
        EXPECT_EQ(s.marchPath, std::nullopt);
        EXPECT_EQ(s.loyalty, c.expectedLoyalty);
        // Neither an attempt nor the captor of an earlier captivity carries over.
        EXPECT_EQ(s.lastRecruitAttemptDay, std::nullopt);
        EXPECT_EQ(s.capturedFromFactionName, c.fromName);
    }
}

TEST(OfficerStateTest, PendingAndFreeOfficersAreOffTheMapWithoutCaptivity) {
    const OfficerState escaped = everyField().pendingReturnTo(
        {.factionId = 3, .dateIso = "0191-02-03T00:00:00.000", .loyalty = std::nullopt, .keepCapturedFromFactionName = true});
    const OfficerState newLord = everyField().pendingReturnTo(
        {.factionId = 8, .dateIso = "0191-04-05T00:00:00.000", .loyalty = 80, .keepCapturedFromFactionName = false});
    // Both returns drop the faction, all map fields and the captivity record, but keep the last
    // recruit attempt day (130 from everyField).
    for (const OfficerState& s : {escaped, newLord}) {
        EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::pending);
        EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
        EXPECT_TRUE(s.pendingIsReturn);
        EXPECT_EQ(s.factionId, std::nullopt);
        EXPECT_EQ(s.army, std::nullopt);
        EXPECT_EQ(s.cityIdx, std::nullopt);
        EXPECT_EQ(s.targetCityIdx, std::nullopt);
        EXPECT_EQ(s.marchPath, std::nullopt);
        EXPECT_EQ(s.originalFactionId, std::nullopt);
        EXPECT_EQ(s.capturedDay, std::nullopt);
        EXPECT_EQ(s.lastRecruitAttemptDay, 130);
    }
    EXPECT_EQ(escaped.pendingFactionId, 3);
    EXPECT_EQ(escaped.pendingDateIso, "0191-02-03T00:00:00.000");
    // With no loyalty given, 87 stays, and keepCapturedFromFactionName keeps the earlier captor's
    // name. The other call sets loyalty 80 and drops the name.
    EXPECT_EQ(escaped.loyalty, 87);
    EXPECT_EQ(escaped.capturedFromFactionName, "袁绍");
    EXPECT_EQ(newLord.pendingFactionId, 8);
    EXPECT_EQ(newLord.loyalty, 80);
    EXPECT_EQ(newLord.capturedFromFactionName, std::nullopt);

    const OfficerState free = everyField().setFree({.loyalty = 50});
    EXPECT_EQ(free.employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_EQ(free.loyalty, 50);
    // Putting back every field that setFree may touch gives everyField again. So the pending
    // faction and date and the mission were kept, and only the employment status and the listed
    // fields changed.
    EXPECT_EQ(free.copyWith({.factionId = 3,
                             .employmentStatus = OfficerEmploymentStatus::employed,
                             .taskStatus = OfficerTaskStatus::onExpedition,
                             .army = anArmy(),
                             .cityIdx = 2,
                             .targetCityIdx = 9,
                             .marchPath = std::vector<int>{4, 9},
                             .loyalty = 87,
                             .originalFactionId = 5,
                             .capturedDay = 120,
                             .lastRecruitAttemptDay = 130,
                             .capturedFromFactionName = "袁绍"}),
              everyField())
        << "only the standing and the captivity change";
}

}  // namespace
