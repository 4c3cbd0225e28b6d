// Every change of an officer's standing made by the battle rules and the officer arrivals, as a save stores it
// (on the fixture pack, with real officer histories); and a prisoner taken in the field who breaks out after
// his own faction fell.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/battle_march_controller_pack_fixture.hpp"

using namespace th;
using namespace th::test;

namespace {

// Every test runs on this day, so a capture made now writes captured_day equal to kToday.
constexpr int kToday = 40;
/// Texts standing for values a rule draws: checked against their rule instead of a fixed value.
constexpr const char* kArrivalDate = "the date of his scheduled arrival";
// The comparison loop finds these texts by equality with a row's expected value. kArrivalDate is
// checked against the date of the officer's last scheduled return, and kFallCaptiveLoyalty by
// checking that the stored loyalty lies in 30..50.
constexpr const char* kFallCaptiveLoyalty = "30 to 50";

class OfficerTransitionsTest : public PackControllerFixture {
protected:
    void SetUp() override {
        PackControllerFixture::SetUp();
        // Moves the clock so that today's day number is kToday before any rule runs.
        clock->setCurrentDate(clock->startDate() + std::chrono::days{kToday});
        ASSERT_EQ(clock->getCurrentDay(), kToday);
    }

    /// In the service of `faction` with every field set, leftovers of a captivity and an arrival included.
    OfficerState serving(int officerId, int faction) const {
        // Every field is set away from its default, so a rule that fails to clear or write one
        // shows up as a mismatch in the stored keys.
        Army army;
        // Main force and vanguard hold 1000 each; the other parts keep Army's defaults.
        army.mainForce = army.vanguard = 1000;
        army.x = 300;  // at 许昌
        army.y = 210;
        return OfficerState{.officerId = officerId,
                            .factionId = faction,
                            .employmentStatus = OfficerEmploymentStatus::employed,
                            .taskStatus = OfficerTaskStatus::onExpedition,
                            .army = army,
                            .cityIdx = 1,
                            .targetCityIdx = 3,
                            .marchPath = std::vector<int>{0, 3},
                            .loyalty = 87,
                            .originalFactionId = 2,
                            .capturedDay = 5,
                            .lastRecruitAttemptDay = 30,
                            .mission = MarchMission::attack,
                            .capturedFromFactionName = "张角",
                            .pendingFactionId = 2,
                            .pendingDateIso = "0190-01-01T00:00:00.000"};
    }
    /// Cao Cao's prisoner, taken from Yuan Shao on day 40 with `fromName` recorded; he breaks out on day 220.
    OfficerState captive(int officerId, std::optional<std::string> fromName) const {
        // captive keeps serving's other fields, such as the march path and the pending arrival, so
        // the break-out rows show which of them the escape rewrites.
        return serving(officerId, kCaoCao).copyWith({.employmentStatus = OfficerEmploymentStatus::captured,
                                                     .taskStatus = OfficerTaskStatus::standby,
                                                     .originalFactionId = kYuanShao,
                                                     .capturedDay = kToday,
                                                     .capturedFromFactionName = fromName});
    }
    void breakOut(int officerId) {
        setAbilities(officerId, 95);  // always escapes
        // The arrivals' daily update is called directly for day 220; the clock itself stays on
        // kToday.
        arrivals->onDailyUpdate(kToday + 180);
    }
    void fall(int faction, std::optional<int> conqueror) {
        // The officer kCaoCao is passed along with the fallen faction and the conqueror, which is
        // nullopt when there is none.
        controller->handleFactionDestruction(state->factions.at(faction), state->officers.at(kCaoCao), conqueror);
        // Anything the destruction schedules on the loop runs before the test reads the state.
        loop.runUntilIdle();
    }
    std::optional<OfficerRecruitmentEvent> lastReturnOf(int officerId) const {
        // Keeps the last matching return event, or nullopt when no return is scheduled for the
        // officer.
        std::optional<OfficerRecruitmentEvent> found;
        for (const auto& e : arrivals->scheduledEvents())
            if (e.officerId == officerId && e.isReturn) found = e;
        return found;
    }
};

TEST_F(OfficerTransitionsTest, EachChangeOfStandingStoresTheFieldsItsRuleWrites) {
    struct Row {
        const char* name;
        int officerId;
        // before is written into the state first and is also the base of the expected JSON.
        OfficerState before;
        /// Carries out the change; false when the seeded draws gave another outcome (the next seed is tried).
        std::function<bool(std::uint32_t seed)> act;
        /// The stored keys the change writes; every other key keeps its value from `before`.
        Json written;
    };
    // These are the keys that every row taking the officer off the map writes: standby, no army,
    // no city and no target. with() adds a row's own keys on top.
    const Json offTheMap = {{"task_status", "standby"}, {"army", nullptr}, {"city_idx", nullptr},
                            {"target_city_idx", nullptr}};
    auto with = [&](Json more) {
        Json j = offTheMap;
        // update overwrites keys already present, so a row can override any of these.
        j.update(more);
        return j;
    };
    auto fieldCapture = [this](std::optional<int> captor) {
        return [this, captor](std::uint32_t) {
            setAbilities(kYanLiang, 70);  // escapes a battle with chance 0.8
            // With this seed the captor argument decides the outcome, as the two rows below
            // expect: kCaoCao gives a capture into his service, and nullopt gives an escape that
            // leaves him pending a return to kYuanShao.
            controller->random() = RandomSource(seedWithFirstDraw(true, 0.8));
            controller->handleCapturedOrEscapedAfterFieldBattle(state->officers.at(kYanLiang),
                                                                state->officerStates.at(kYanLiang), captor);
            return true;
        };
    };
    const std::vector<Row> rows = {
        {"captured after a lost battle", kYanLiang, serving(kYanLiang, kYuanShao), fieldCapture(kCaoCao),
         with({{"faction_id", kCaoCao},
               {"employment_status", "captured"},
               {"march_path", nullptr},
               {"original_faction_id", kYuanShao},
               {"captured_day", kToday},
               {"last_recruit_attempt_day", nullptr},
               {"captured_from_faction_name", nullptr}})},
        {"escaped after a lost battle", kYanLiang, serving(kYanLiang, kYuanShao), fieldCapture(std::nullopt),
         with({{"faction_id", nullptr},
               {"employment_status", "pending"},
               {"march_path", nullptr},
               {"original_faction_id", nullptr},
               {"captured_day", nullptr},
               {"pending_faction_id", kYuanShao},
               {"pending_date_iso", kArrivalDate},
               {"pending_is_return", true}})},
        {"captured at his faction's fall", kYanLiang, serving(kYanLiang, kYuanShao),
         [this](std::uint32_t seed) {
             // The fall's captures are drawn at random, so seeds are tried from 1 until one makes
             // kYanLiang a prisoner.
             controller->random() = RandomSource(seed);
             fall(kYuanShao, kCaoCao);
             // A false result sends the loop on to the next seed with a rebuilt fixture.
             return state->officerStates.at(kYanLiang).employmentStatus == OfficerEmploymentStatus::captured;
         },
         with({{"faction_id", kCaoCao},
               {"employment_status", "captured"},
               {"march_path", Json::array()},
               {"loyalty", kFallCaptiveLoyalty},
               {"original_faction_id", kYuanShao},
               {"captured_day", kToday},
               {"last_recruit_attempt_day", nullptr},
               {"captured_from_faction_name", "袁绍"}})},
        {"set free at his faction's fall", kYanLiang, serving(kYanLiang, kYuanShao),
         [this](std::uint32_t) {
             // A fall stores an empty march path, where a field capture or escape stores none.
             fall(kYuanShao, std::nullopt);
             return true;
         },
         with({{"faction_id", nullptr},
               {"employment_status", "free"},
               {"march_path", Json::array()},
               {"loyalty", 50},
               {"original_faction_id", nullptr},
               {"captured_day", nullptr},
               {"last_recruit_attempt_day", nullptr}})},
        {"pending for a new lord at his faction's fall", kXunYu, serving(kXunYu, kYuanShao),
         [this](std::uint32_t) {
             // It is the same call as the row above, yet kXunYu waits to arrive at kCaoCao's at
             // loyalty 80 while kYanLiang goes free at 50, so the outcome depends on the officer.
             fall(kYuanShao, std::nullopt);
             return true;
         },
         with({{"faction_id", nullptr},
               {"employment_status", "pending"},
               {"march_path", Json::array()},
               {"loyalty", 80},
               {"original_faction_id", nullptr},
               {"captured_day", nullptr},
               {"captured_from_faction_name", nullptr},
               {"pending_faction_id", kCaoCao},
               {"pending_date_iso", kArrivalDate},
               {"pending_is_return", true}})},
        {"broke out of prison to his own faction", kYanLiang, captive(kYanLiang, "袁绍"),
         [this](std::uint32_t) {
             // kYuanShao still exists, so the escaped prisoner is left pending a return to him.
             breakOut(kYanLiang);
             return true;
         },
         with({{"faction_id", nullptr},
               {"employment_status", "pending"},
               {"march_path", nullptr},
               {"original_faction_id", nullptr},
               {"captured_day", nullptr},
               {"pending_faction_id", kYuanShao},
               {"pending_date_iso", kArrivalDate},
               {"pending_is_return", true}})},
        {"broke out of prison with no lord left", kYanLiang, captive(kYanLiang, "袁绍"),
         [this](std::uint32_t) {
             // With the faction erased, the prisoner whose captivity names it has no lord to
             // return to and goes free at loyalty 50.
             state->factions.erase(kYuanShao);
             breakOut(kYanLiang);
             return true;
         },
         with({{"faction_id", nullptr},
               {"employment_status", "free"},
               {"march_path", nullptr},
               {"loyalty", 50},
               {"original_faction_id", nullptr},
               {"captured_day", nullptr},
               {"last_recruit_attempt_day", nullptr},
               {"captured_from_faction_name", nullptr}})},
        {"broke out of prison to a new lord", kXunYu, captive(kXunYu, "袁绍"),
         [this](std::uint32_t) {
             // The faction is erased as in the row above, but kXunYu goes pending to kCaoCao at
             // loyalty 80, as at his faction's fall.
             state->factions.erase(kYuanShao);
             breakOut(kXunYu);
             return true;
         },
         with({{"faction_id", nullptr},
               {"employment_status", "pending"},
               {"march_path", Json::array()},
               {"loyalty", 80},
               {"original_faction_id", nullptr},
               {"captured_day", nullptr},
               {"captured_from_faction_name", nullptr},
               {"pending_faction_id", kCaoCao},
               {"pending_date_iso", kArrivalDate},
               {"pending_is_return", true}})},
        {"put straight into a city for want of a road", kCaoCao, serving(kCaoCao, kCaoCao),
         [this](std::uint32_t) {
             const OfficerState s = state->officerStates.at(kCaoCao);
             // army is left out of this row's expected keys, so the officer keeps his army; only
             // the task, city, target, path and mission change.
             controller->sendOfficerToNearestCity(state->officers.at(kCaoCao), s, *s.army);
             loop.runUntilIdle();
             return true;
         },
         {{"task_status", "onExpedition"},
          {"city_idx", 0},
          {"target_city_idx", nullptr},
          {"march_path", nullptr},
          {"mission", "none"}}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool done = false;
        // Every attempt rebuilds the fixture, so earlier draws and attempts leave nothing behind;
        // rows that always return true stop after seed 1.
        for (std::uint32_t seed = 1; seed <= 40 && !done; ++seed) {
            TearDown();
            SetUp();
            // before goes in after the rebuild and ahead of act, replacing the officer's state
            // from the pack.
            state->updateOfficerState(row.before);
            done = row.act(seed);
        }
        ASSERT_TRUE(done) << "no seed gave this outcome";

        // stored is what a save writes for the officer after the change.
        const Json stored = state->officerStates.at(row.officerId).toJson();
        // What a loaded game holds must store the same again.
        EXPECT_EQ(OfficerState::fromJson(stored).toJson(), stored);
        // The expected object is before's keys with the row's written keys laid over them.
        Json expected = row.before.toJson();
        expected.update(row.written);
        for (const auto& [key, want] : expected.items()) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(stored.contains(key));
            if (want == kArrivalDate) {
                // The stored date must be that of the return event the change scheduled, formatted
                // as a save stores it.
                const auto arrival = lastReturnOf(row.officerId);
                ASSERT_TRUE(arrival);
                EXPECT_EQ(stored[key], pendingDateText(arrival->date));
            } else if (want == kFallCaptiveLoyalty) {
                EXPECT_GE(stored[key].get<int>(), 30);
                EXPECT_LE(stored[key].get<int>(), 50);
            } else {
                EXPECT_EQ(stored[key], want);
            }
        }
        // Together with the loop above, this makes the stored keys exactly expected's keys, so a
        // change that starts storing a key missing from both before and written fails here.
        for (const auto& [key, value] : stored.items()) EXPECT_TRUE(expected.contains(key)) << key << " is stored";
    }
}

// A prisoner taken in the field whose own faction then falls has no lord to follow out of prison: only the
// fall of his faction gives him its name. He goes free; he does not join the faction that held him.
TEST_F(OfficerTransitionsTest, AFieldPrisonerWhoseFactionFellBreaksOutFreeNotIntoHisCaptorsService) {
    state->updateOfficerState(serving(kXunYu, kYuanShao));
    // A field capture by kCaoCao as in the first row, which shows that such a capture stores no
    // captured_from_faction_name.
    controller->random() = RandomSource(seedWithFirstDraw(true, 0.4));
    controller->handleCapturedOrEscapedAfterFieldBattle(state->officers.at(kXunYu), state->officerStates.at(kXunYu),
                                                        kCaoCao);
    ASSERT_EQ(state->officerStates.at(kXunYu).employmentStatus, OfficerEmploymentStatus::captured);
    ASSERT_EQ(state->officerStates.at(kXunYu).factionId, kCaoCao);

    // With no conqueror, the fall removes kYuanShao, as the next line asserts.
    fall(kYuanShao, std::nullopt);
    ASSERT_FALSE(state->factions.contains(kYuanShao));
    // Unlike the captive() rows, this prisoner carries no faction name, so the break-out finds no
    // lord and schedules no return.
    breakOut(kXunYu);

    const OfficerState s = state->officerStates.at(kXunYu);
    EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::free);
    EXPECT_EQ(s.loyalty, 50);
    EXPECT_EQ(s.factionId, std::nullopt);
    EXPECT_FALSE(lastReturnOf(kXunYu)) << "no arrival at Cao Cao's";
}

}  // namespace
