/*
 * Checks that checkGameStateInvariants finds nothing in a sound state that holds every kind of
 * officer, and that each single broken rule gives exactly its expected violation lines, in order.
 * soundState builds that state on the small fixture. Each BrokenCase mutates a fresh copy of it
 * and lists substrings the resulting violations must contain. StrandedExpeditionWatch is checked
 * over consecutive days, because it remembers when an officer first lacked an army. The pack tests
 * build a new game for every chapter and faction of the fixture pack, and of the real pack when
 * its data files exist, and require each game to be sound.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "models/game_state_fixture.hpp"
#include "models/game_state_invariants.hpp"
#include "pack/memory_asset_bundle.hpp"
#include "services/domestic_test_support.hpp"

using namespace th;
using test::fullArmy;
using ::testing::IsEmpty;

namespace {

/// The small fixture with one officer of every kind the game keeps, all sound: a garrison (1) and a standby
/// officer (2) listed in 许昌, a civil officer located in 洛阳 but not listed (3), an army on the road (4),
/// a diplomat (5), a captive whose former faction is gone (6), a pending officer whose future lord is gone
/// (7), a standby officer with an army listed in 邺城 (8), a free officer in the ownerless 下邳 (9), and a
/// faction without cities whose capital names no city.
GameState soundState() {
    // Officer records 1..9 exist so that each officer state below has the record the rules demand.
    GameState s = test::smallGameState();
    for (int id = 1; id <= 9; ++id)
        s.officers.insert_or_assign(id, Officer{.id = id, .name = "武将" + std::to_string(id)});
    // Faction 9 holds no city state. Its capital naming no city is accepted here, while the same
    // for faction 2 is a violation.
    s.factions.insert_or_assign(9, Faction{.id = 9, .name = "张角", .capital = "巨鹿"});

    // A garrison officer may be on expedition as long as he leads an army; officer 2 without one
    // is the garrison-without-army case.
    s.updateOfficerState(test::officerOf(1, 1, 0, OfficerTaskStatus::onExpedition).copyWith({.army = fullArmy()}));
    s.updateOfficerState(test::officerOf(2, 1, 0));
    // The garrison list is set by hand. Officer 3 in 洛阳 stays off it, since a listed civil officer
    // is a violation.
    s.cityStates.at(0).officers = {1, 2};
    s.updateOfficerState(test::officerOf(3, 1, 1, OfficerTaskStatus::civilAffairs));
    // An officer on the march has no city, a target and a route; this route names the existing
    // cities 1 and 3.
    s.updateOfficerState(test::officerOf(4, 1, std::nullopt, OfficerTaskStatus::onExpedition)
                             .copyWith({.army = fullArmy(),
                                        .targetCityIdx = 3,
                                        .marchPath = std::vector<int>{1, 3},
                                        .mission = MarchMission::attack}));
    s.updateOfficerState(test::officerOf(5, 2, std::nullopt, OfficerTaskStatus::diplomacy));
    // The id has the form diplomat_<from>_<to>_<officer>, here diplomat_2_1_5, as the expected
    // texts below show.
    const std::string posting = DiplomatAssignment::generateId(2, 1, 5);
    s.diplomatAssignments.insert_or_assign(
        posting,
        DiplomatAssignment{.id = posting, .officerId = 5, .fromFactionId = 2, .toFactionId = 1, .startDay = 3});
    // The captor is faction 2. The former faction 77 does not exist, yet that is no violation.
    s.updateOfficerState(
        test::officerOf(6, 2, std::nullopt, OfficerTaskStatus::standby, OfficerEmploymentStatus::captured)
            .copyWith({.originalFactionId = 77, .capturedDay = 10}));
    // Faction 88 does not exist, and a pending officer's future faction is not checked.
    s.updateOfficerState(
        test::officerOf(7, std::nullopt, std::nullopt, OfficerTaskStatus::standby, OfficerEmploymentStatus::pending)
            .copyWith({.pendingFactionId = 88, .pendingDateIso = std::string("0197-03-01T00:00:00.000")}));
    // Standby with an army, and listed in the garrison of 邺城, which his faction 3 owns.
    s.updateOfficerState(test::officerOf(8, 3, 2).copyWith({.army = fullArmy()}));
    s.cityStates.at(2).officers = {8};
    // A free officer with no faction may stand in the ownerless 下邳.
    s.updateOfficerState(
        test::officerOf(9, std::nullopt, 4, OfficerTaskStatus::standby, OfficerEmploymentStatus::free));

    // relationKey(a, b) is a * 10000 + b, so this key is 10002, as texts such as relation 10042
    // for factions 1 and 42 show.
    s.factionRelations.insert_or_assign(
        relationKey(1, 2), FactionRelation{.factionAId = 1, .factionBId = 2, .relationValue = -100, .isAtWar = true});
    // Every switch names an existing faction, faction 9 included.
    s.factionAIEnabled = {{1, false}, {2, true}, {3, true}, {9, true}};
    return s;
}

/// One way to break a sound state and the violations it must give, in order (each a part of the line).
struct BrokenCase {
    const char* name;
    // Mutates one fresh sound state in place.
    std::function<void(GameState&)> breakIt;
    // Substrings, matched in order, of the exact list of violations; its size is the number of
    // lines expected.
    std::vector<std::string> expected;
};

// A relation with the default value and no war, for the relation-key cases.
FactionRelation relation(int a, int b) { return FactionRelation{.factionAId = a, .factionBId = b}; }

// A posting under its generated id, so only its faction or officer ids are wrong.
DiplomatAssignment postingOf(int officerId, int from, int to) {
    return DiplomatAssignment{.id = DiplomatAssignment::generateId(from, to, officerId),
                              .officerId = officerId,
                              .fromFactionId = from,
                              .toFactionId = to};
}

OfficerState& officer(GameState& s, int id) { return s.officerStates.at(id); }

// Two cases give two lines each. An officer in two garrisons is reported both as listed away from
// his city and as garrisoned in several cities. An erased city record is reported both for its
// state and for officer 9 located there.
const std::vector<BrokenCase> brokenCases = {
    // Garrison lists.
    {"officer in two garrisons",
     [](GameState& s) { s.cityStates.at(1).officers.push_back(1); },
     {"city 1 garrison lists officer 1, who is located in city 0", "officer 1 is garrisoned in several cities: 0, 1"}},
    {"officer twice in one garrison",
     [](GameState& s) { s.cityStates.at(0).officers.push_back(2); },
     {"city 0 lists officer 2 twice in its garrison"}},
    {"listed officer located elsewhere",
     [](GameState& s) { officer(s, 2).cityIdx = 1; },
     {"city 0 garrison lists officer 2, who is located in city 1"}},
    {"listed officer located nowhere",
     [](GameState& s) { officer(s, 2).cityIdx.reset(); },
     {"city 0 garrison lists officer 2, who is located in no city"}},
    {"civil officer listed",
     [](GameState& s) { s.cityStates.at(1).officers = {3}; },
     {"city 1 garrison lists officer 3, whose task is civilAffairs"}},
    {"diplomat listed",
     [](GameState& s) { officer(s, 2).taskStatus = OfficerTaskStatus::diplomacy; },
     {"city 0 garrison lists officer 2, whose task is diplomacy"}},
    {"garrison without army",
     [](GameState& s) { officer(s, 2).taskStatus = OfficerTaskStatus::onExpedition; },
     {"city 0 garrison lists officer 2, who is on expedition without an army"}},
    {"marching officer still listed",
     [](GameState& s) { officer(s, 1).targetCityIdx = 3; },
     {"city 0 garrison lists officer 1, who is marching to city 3"}},
    {"garrison with a route left",
     [](GameState& s) { officer(s, 1).marchPath = std::vector<int>{3}; },
     {"city 0 garrison lists officer 1, who still has a march route"}},
    {"officer of another faction listed",
     [](GameState& s) { officer(s, 8).factionId = 2; },
     {"city 2 garrison lists officer 8 of faction 2 in a city of faction 3"}},
    {"pending officer listed",
     [](GameState& s) {
         // City 4 exists and has no owner, so only the pending rule fires, not a faction mismatch.
         officer(s, 7).cityIdx = 4;
         s.cityStates.at(4).officers = {7};
     },
     {"city 4 garrison lists officer 7, who is pending"}},
    {"listed officer without state",
     [](GameState& s) { s.cityStates.at(0).officers.push_back(99); },
     {"city 0 garrison lists officer 99, who has no officer state"}},
    // Amounts.
    {"negative city troops", [](GameState& s) { s.cityStates.at(3).troops = -5; }, {"city 3 has negative troops -5"}},
    {"negative formation",
     [](GameState& s) { officer(s, 4).army->leftWing = -1; },
     {"officer 4 has negative troops -1 in his left wing"}},
    {"negative funds", [](GameState& s) { s.factions.at(2).funds = -1; }, {"faction 2 (刘备) has funds -1, outside"}},
    {"funds past the cap",
     [](GameState& s) { s.factions.at(2).funds = 1000000000; },
     {"faction 2 (刘备) has funds 1000000000, outside 0..999999999"}},
    {"negative reserve",
     [](GameState& s) { s.factions.at(1).reserveArcher = -20; },
     {"faction 1 (曹操) has a negative archer reserve -20"}},
    // Ids naming no record.
    {"city owned by a missing faction",
     [](GameState& s) { s.cityStates.at(4).factionId = 42; },
     {"city 4 is owned by faction 42, which does not exist"}},
    {"city state without city",
     [](GameState& s) { s.cities.erase(4); },
     {"state of city 4, which has no city record", "officer 9 is located in city 4, which does not exist"}},
    {"officer of a missing faction",
     [](GameState& s) { officer(s, 3).factionId = 42; },
     {"officer 3 belongs to faction 42, which does not exist"}},
    {"officer state without officer",
     [](GameState& s) { s.officers.erase(3); },
     {"officer 3 has a state but no officer record"}},
    {"officer in a missing city",
     [](GameState& s) { officer(s, 3).cityIdx = 50; },
     {"officer 3 is located in city 50, which does not exist"}},
    {"march to a missing city",
     [](GameState& s) { officer(s, 4).targetCityIdx = 50; },
     {"officer 4 marches to city 50, which does not exist"}},
    {"route through a missing city",
     [](GameState& s) {
         // City 3 on the route exists, so only 50 is reported.
         officer(s, 4).marchPath = std::vector<int>{3, 50};
     },
     {"officer 4 has city 50, which does not exist, on his march route"}},
    {"relation with a missing faction",
     [](GameState& s) { s.factionRelations.insert_or_assign(relationKey(1, 42), relation(1, 42)); },
     {"relation 10042 names faction 42, which does not exist"}},
    {"relation under the wrong key",
     [](GameState& s) { s.factionRelations.insert_or_assign(relationKey(2, 3), relation(1, 3)); },
     {"relation 20003 between factions 1 and 3 is under the wrong key"}},
    {"relation of a faction with itself",
     [](GameState& s) { s.factionRelations.insert_or_assign(20002, relation(2, 2)); },
     {"relation 20002 is between faction 2 and itself"}},
    {"posting of an officer without state",
     [](GameState& s) { s.diplomatAssignments.insert_or_assign(postingOf(99, 1, 2).id, postingOf(99, 1, 2)); },
     {"diplomat posting diplomat_1_2_99 names officer 99, who has no officer state"}},
    {"posting from a missing faction",
     [](GameState& s) { s.diplomatAssignments.insert_or_assign(postingOf(2, 42, 1).id, postingOf(2, 42, 1)); },
     {"diplomat posting diplomat_42_1_2 is sent by faction 42, which does not exist"}},
    {"posting to a missing faction",
     [](GameState& s) { s.diplomatAssignments.insert_or_assign(postingOf(2, 1, 42).id, postingOf(2, 1, 42)); },
     {"diplomat posting diplomat_1_42_2 is posted to faction 42, which does not exist"}},
    {"AI switch of a missing faction",
     [](GameState& s) { s.factionAIEnabled.insert_or_assign(42, true); },
     {"AI switch of faction 42, which does not exist"}},
    {"capital naming no city",
     [](GameState& s) { s.factions.at(2).capital = "长安"; },
     {"faction 2 (刘备) has the capital 长安, which names no city"}},
    {"record under another key",
     [](GameState& s) { officer(s, 3).officerId = 33; },
     {"state of officer 33 is stored under key 3"}},
    // Captives.
    {"captive without captor",
     [](GameState& s) { officer(s, 6).factionId.reset(); },
     {"officer 6 is captured but has no captor"}},
    {"captive leading an army",
     [](GameState& s) { officer(s, 6).army = fullArmy(); },
     {"officer 6 is captured but still leads an army"}},
    {"captive located in a city",
     [](GameState& s) { officer(s, 6).cityIdx = 3; },
     {"officer 6 is captured but still located in city 3"}},
    {"captive on the march",
     [](GameState& s) { officer(s, 6).targetCityIdx = 3; },
     {"officer 6 is captured but still marching"}},
};

TEST(GameStateInvariantsTest, SoundStateOfEveryKindOfOfficerGivesNoViolation) {
    const GameState state = soundState();
    EXPECT_THAT(checkGameStateInvariants(state), IsEmpty());
}

// An officer on expedition without an army and without a queued order is let be on the day he became
// so and reported from the next day on, with that first day; an order for him, or an army, clears him.
TEST(GameStateInvariantsTest, StrandedExpeditionIsReportedFromTheNextDay) {
    GameState s = soundState();
    // Between calls, the watch keeps the day each officer was first seen on expedition without an
    // army.
    StrandedExpeditionWatch watch;
    // The predicate tells whether a march order is queued for an officer id; here none is.
    const auto none = [](int) { return false; };
    EXPECT_THAT(watch.check(s, 10, none), IsEmpty()) << "the sound officers of every kind";
    // Officer 2 turns into an expedition officer without an army and is first seen so on day 11.
    s.updateOfficerState(test::officerOf(2, 1, 0, OfficerTaskStatus::onExpedition));
    EXPECT_THAT(watch.check(s, 11, none), IsEmpty());
    // Day 12 is the next day, so he is reported with day 11 as the start.
    EXPECT_THAT(watch.check(s, 12, none),
                ::testing::ElementsAre("officer 2 has been on expedition without an army or a queued march since day 11"));
    // A queued order clears him and drops the remembered day.
    EXPECT_THAT(watch.check(s, 13, [](int id) { return id == 2; }), IsEmpty()) << "an order waits for him";
    // Seen again on day 14, he starts a new count and is not reported that day.
    EXPECT_THAT(watch.check(s, 14, none), IsEmpty()) << "counted afresh";
    // With an army he no longer counts.
    s.updateOfficerState(s.officerStates.at(2).copyWith({.army = fullArmy()}));
    EXPECT_THAT(watch.check(s, 15, none), IsEmpty());
}

TEST(GameStateInvariantsTest, EachBrokenRuleGivesItsViolation) {
    for (const BrokenCase& c : brokenCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new sound state, so breaks never add up across cases.
        GameState state = soundState();
        c.breakIt(state);
        const std::vector<std::string> violations = checkGameStateInvariants(state);
        // Asserting the count first stops the case before the loop could index past the expected
        // list; PrintToString shows the actual lines.
        ASSERT_EQ(violations.size(), c.expected.size()) << ::testing::PrintToString(violations);
        for (std::size_t i = 0; i < violations.size(); ++i)
            EXPECT_THAT(violations[i], ::testing::HasSubstr(c.expected[i]));
    }
}

/// New games of a pack, for every chapter and faction, checked as built.
struct PackInvariantsTest : ::testing::Test {
    // Drives the asynchronous chapter load and game building.
    async::ManualLoop loop;

    // The data service keeps static caches and the bundle, so both are reset for the next test.
    void TearDown() override {
        DataService::clearCachesForTests();
        DataService::setAssetBundle(nullptr);
    }

    /// Returns how many games were built and checked.
    int checkEveryNewGame() {
        auto chapters = DataService::loadScenarioChapters();
        // The load completes only once the loop runs, so the result is read after runUntilIdle.
        loop.runUntilIdle();
        int built = 0;
        for (const auto& chapter : *chapters.result()) {
            for (const auto& faction : chapter.factions) {
                SCOPED_TRACE("chapter " + std::to_string(chapter.chapter) + ", faction " + std::to_string(faction.id));
                const auto state = test::buildPackGame(loop, chapter.chapter, faction.id);
                EXPECT_THAT(checkGameStateInvariants(*state), IsEmpty());
                ++built;
            }
        }
        return built;
    }
};

TEST_F(PackInvariantsTest, FixturePackNewGamesAreSound) {
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(test::fixturePackRoot()));
    // The fixture pack holds six chapter and faction pairs in all.
    EXPECT_EQ(checkEveryNewGame(), 6);
}

TEST_F(PackInvariantsTest, RealPackNewGamesAreSound) {
    // The real pack lies beside the assets folder, and the test skips unless all four data files
    // are there.
    const std::filesystem::path root = std::filesystem::path(TH_ASSETS_DIR).parent_path();
    for (const char* name : {"cities.json", "officers.json", "roads.json", "scenarios.json"})
        if (!std::filesystem::exists(root / DataService::dataFolder / name)) GTEST_SKIP() << "asset pack not present";
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(root));
    // Any positive count passes, since the size of the real pack is not fixed here.
    EXPECT_GT(checkEveryNewGame(), 0);
}

}  // namespace
