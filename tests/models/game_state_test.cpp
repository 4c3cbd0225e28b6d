// GameState store and queries: officer-list sanitising, moving officers between city lists, map order,
// faction queries, and the funds and reserve operations of a faction.
#include <gtest/gtest.h>

#include "async/manual_loop.hpp"
#include "models/faction_treasury.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"

using namespace th;
using test::officerOf;

namespace {

// Exercises GameState on the small fixture state, whose cities 0 to 4 already have city states and
// whose factions 1, 2 and 3 already exist. Each test changes the store through its update and list
// operations, or writes the ordered maps directly, and then reads it back through the query
// methods. officersIn copies one city's officer list and dereferences getCityState without a
// check, so tests call it only for cities they know have a state. The free functions for a
// faction's funds and reserves are tested apart: each takes a Faction value and returns the
// changed faction.
struct GameStateTest : ::testing::Test {
    async::ManualLoop loop;
    GameState state = test::smallGameState();

    std::vector<int> officersIn(int cityIdx) const { return state.getCityState(cityIdx)->officers; }
};

TEST_F(GameStateTest, UpdateCityStateKeepsOnlyOfficersWhoBelongInTheList) {
    // officerOf takes id, faction and city in that order. Officer 5 serves faction 1 in city 0,
    // which the cases below store as owned by faction 1, so he is the one officer who fits there.
    // Each of the others breaks one rule of membership.
    state.updateOfficerState(officerOf(5, 1, 0));
    state.updateOfficerState(officerOf(9, 1, 1));              // located elsewhere
    state.updateOfficerState(officerOf(6, 2, 0));              // another faction than the owner
    state.updateOfficerState(officerOf(7, 2, 4));              // in the city without owner
    state.updateOfficerState(officerOf(8, std::nullopt, 4));   // free officer there
    struct Case {
        int city;
        std::optional<int> owner;
        std::vector<int> given;
        std::vector<int> stored;
    };
    // The cases show the filtering rules. Repeated ids keep only their first place, so 5, 5, 9
    // becomes 5. An officer of another faction than the owner is dropped, and so is an id with no
    // officer state. In the ownerless city 4, both faction 2's officer 7 and the free officer 8
    // stay, while the repeat of 7 and the unknown 42 go. An empty list stays empty.
    const Case cases[] = {
        {0, 1, {5, 5, 9}, {5}},
        {0, 1, {6, 5}, {5}},
        {0, 1, {42, 5}, {5}},          // no officer state
        {4, std::nullopt, {7, 8, 42, 7}, {7, 8}},
        {0, 1, {}, {}},
    };
    for (const auto& c : cases) {
        // Only the officer list is filtered. The troop count and the owner are stored as given,
        // and the two checks after the list confirm it.
        state.updateCityState(CityState{.cityIdx = c.city, .factionId = c.owner, .troops = 77, .officers = c.given});
        const auto stored = state.getCityState(c.city);
        EXPECT_EQ(stored->officers, c.stored) << ::testing::PrintToString(c.given);
        EXPECT_EQ(stored->troops, 77);
        EXPECT_EQ(stored->factionId, c.owner);
    }
}

TEST_F(GameStateTest, ReplacingARecordKeepsItsPlace) {
    // Writing to keys that already exist (city 2, faction 1, officer 3) replaces their values
    // without moving them. A new key such as faction 9 is placed after the existing ones.
    state.updateCityState(CityState{.cityIdx = 2, .factionId = 1, .troops = 1});
    state.updateFaction(Faction{.id = 1, .name = "魏"});
    state.updateFaction(Faction{.id = 9, .name = "新"});
    state.updateOfficerState(officerOf(3, 1, 0));
    state.updateOfficerState(officerOf(1, 1, 0));
    state.updateOfficerState(officerOf(3, 2, 3));
    EXPECT_EQ(test::keysInOrder(state.cityStates), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(test::keysInOrder(state.factions), (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(state.factions.at(1).name, "魏");
    // Officer 3 comes before officer 1 because he was written first. This shows that the maps keep
    // insertion order rather than sorting. His second write changed his faction to 2 but left his
    // place as it was.
    EXPECT_EQ(test::keysInOrder(state.officerStates), (std::vector<int>{3, 1}));
    EXPECT_EQ(state.officerStates.at(3).factionId, 2);
}

TEST_F(GameStateTest, AddOfficerToCityMovesHimBetweenLists) {
    state.updateOfficerState(officerOf(5, 1, 0));
    state.updateCityState(CityState{.cityIdx = 0, .factionId = 1, .officers = {5}});
    // A stale second listing, as a list operation may leave it.
    state.cityStates.insert_or_assign(4, CityState{.cityIdx = 4, .officers = {5, 8, 5}});

    // The officer is removed from every other city list, including both repeats in city 4 (5, 8, 5
    // becomes 8), and then appended to city 1, which faction 1 owns. His OfficerState is never
    // edited.
    state.addOfficerToCity(1, 5);
    EXPECT_TRUE(officersIn(0).empty());
    EXPECT_EQ(officersIn(4), (std::vector<int>{8}));
    EXPECT_EQ(officersIn(1), (std::vector<int>{5}));
    EXPECT_EQ(state.officerStates.at(5).cityIdx, 0);  // the caller moves him

    state.addOfficerToCity(1, 5);  // already there: nothing doubles
    EXPECT_EQ(officersIn(1), (std::vector<int>{5}));
}

TEST_F(GameStateTest, AddOfficerToCityOfAnotherFactionChangesNothing) {
    state.updateOfficerState(officerOf(5, 1, 0));
    state.cityStates.insert_or_assign(0, CityState{.cityIdx = 0, .factionId = 1, .officers = {5}});
    // City 3 belongs to faction 2 and officer 5 serves faction 1, so the move is refused before
    // any list changes. He is not even removed from city 0.
    state.addOfficerToCity(3, 5);  // owned by faction 2
    EXPECT_EQ(officersIn(0), (std::vector<int>{5}));
    EXPECT_TRUE(officersIn(3).empty());

    // A missing city and a missing officer are both plain no-ops, not errors.
    state.addOfficerToCity(99, 5);  // no such city
    state.addOfficerToCity(0, 42);  // no such officer
    EXPECT_EQ(officersIn(0), (std::vector<int>{5}));

    // Only when the target accepts him is he removed from his old list, here city 0's.
    state.addOfficerToCity(4, 5);  // a city without owner takes anyone
    EXPECT_TRUE(officersIn(0).empty());
    EXPECT_EQ(officersIn(4), (std::vector<int>{5}));
}

TEST_F(GameStateTest, AddOfficerAlreadyInTargetOnlyClearsOtherLists) {
    state.updateOfficerState(officerOf(5, 1, 0));
    state.cityStates.insert_or_assign(0, CityState{.cityIdx = 0, .factionId = 1, .officers = {2, 5}});
    state.cityStates.insert_or_assign(1, CityState{.cityIdx = 1, .factionId = 1, .officers = {5}});
    // He already sits second in city 0's list. That list keeps its order and officer 2 is not
    // touched, but city 1's stale listing of him is still removed.
    state.addOfficerToCity(0, 5);
    EXPECT_EQ(officersIn(0), (std::vector<int>{2, 5}));
    EXPECT_TRUE(officersIn(1).empty());
}

TEST_F(GameStateTest, RemoveOfficerFromCityDropsEveryOccurrence) {
    state.cityStates.insert_or_assign(4, CityState{.cityIdx = 4, .troops = 3, .officers = {5, 8, 5}});
    // Every occurrence of the id is removed, and the rest of the record, such as troops, is kept.
    state.removeOfficerFromCity(4, 5);
    EXPECT_EQ(officersIn(4), (std::vector<int>{8}));
    EXPECT_EQ(state.getCityState(4)->troops, 3);
    // An id that is not listed leaves the list as it was.
    state.removeOfficerFromCity(4, 42);
    EXPECT_EQ(officersIn(4), (std::vector<int>{8}));
    // A missing city is not created by the removal.
    state.removeOfficerFromCity(99, 8);
    EXPECT_FALSE(state.getCityState(99));
}

TEST_F(GameStateTest, AllAIModeAsksEveryFactionThatStartedWithCities) {
    // With no faction's AI switch set, all-AI mode is off.
    EXPECT_FALSE(state.isAllAIMode());  // no switch at all
    state.setFactionAIEnabled(1, true);
    state.setFactionAIEnabled(2, true);
    EXPECT_FALSE(state.isAllAIMode());  // faction 3 has none
    state.setFactionAIEnabled(3, true);
    EXPECT_TRUE(state.isAllAIMode());
    state.setFactionAIEnabled(2, false);
    EXPECT_FALSE(state.isAllAIMode());

    // Once every faction's cityCount is zero, all-AI mode reads as on even though faction 2's
    // switch is off. This means a faction with no cities is not asked.
    for (int id : {1, 2, 3}) {
        Faction f = state.factions.at(id);
        f.cityCount = 0;
        state.updateFaction(f);
    }
    EXPECT_TRUE(state.isAllAIMode());
}

TEST_F(GameStateTest, FactionQueriesFollowMapOrder) {
    // City 7 has a state but no static City record. It still counts for the index, count and
    // getCitiesForFaction queries, but getCitiesWithStateForFaction skips it, so that query
    // returns 3 entries instead of 4.
    state.cityStates.insert_or_assign(7, CityState{.cityIdx = 7, .factionId = 1});  // no City record
    state.updateCityState(CityState{.cityIdx = 3, .factionId = 1});
    const auto indices = state.getCityIndicesForFaction(1);
    // City 3 was already a key, so rewriting it keeps its place, and the indices come out in map
    // order: 0, 1, 3, 7.
    EXPECT_EQ(std::vector<int>(indices.begin(), indices.end()), (std::vector<int>{0, 1, 3, 7}));
    EXPECT_TRUE(indices.contains(3));
    EXPECT_EQ(state.getCityCountForFaction(1), 4);
    EXPECT_EQ(state.getCitiesForFaction(1).size(), 4u);
    const auto withCity = state.getCitiesWithStateForFaction(1);
    ASSERT_EQ(withCity.size(), 3u);
    // The third entry pairs city 3's state with its City record, because city 7 has no record and
    // is left out.
    EXPECT_EQ(withCity[2].city.nameSimp, "小沛");
    EXPECT_EQ(withCity[2].state.cityIdx, 3);
    EXPECT_EQ(state.getCityCountForFaction(2), 0);
    // An unknown faction gives an empty result rather than an error.
    EXPECT_TRUE(state.getCitiesWithStateForFaction(42).empty());
}

TEST_F(GameStateTest, OfficerQueriesByFactionAndCity) {
    using Task = OfficerTaskStatus;
    using Emp = OfficerEmploymentStatus;
    state.updateOfficerState(officerOf(1, 1, 0, Task::civilAffairs));
    state.updateOfficerState(officerOf(2, 2, 0, Task::civilAffairs));
    state.updateOfficerState(officerOf(3, 1, 0, Task::civilAffairs, Emp::captured));
    state.updateOfficerState(officerOf(4, 1, std::nullopt, Task::onExpedition, Emp::captured));
    state.updateOfficerState(officerOf(5, 1, 0, Task::standby));
    state.updateOfficerState(officerOf(6, 1, 0, Task::onExpedition));
    state.updateOfficerState(officerOf(7, 1, 1, Task::standby));
    // City 0's list holds only officer 6, while five officers are located there. The queries below
    // differ by whether they read this list or scan the officer states.
    state.cityStates.insert_or_assign(0, CityState{.cityIdx = 0, .factionId = 1, .officers = {6}});

    // Every officer state of faction 1 is returned, whatever its employment or task, in insertion
    // order. The captured officers 3 and 4 are included.
    EXPECT_EQ(state.getOfficerIdsForFaction(1), (std::vector<int>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(state.getOfficerStatesForFaction(2).size(), 1u);
    std::vector<int> marching;
    // Marching means task onExpedition, so officer 4 counts even though he is captured and has no
    // city.
    for (const auto& s : state.getMarchingOfficersForFaction(1)) marching.push_back(s.officerId);
    EXPECT_EQ(marching, (std::vector<int>{4, 6}));
    // The civil-affairs officers located in city 0 are returned regardless of faction, so officer
    // 2 of faction 2 is included. The captured officer 3 is not.
    EXPECT_EQ(state.getCivilOfficersInCity(0), (std::vector<int>{1, 2}));
    // Officer 6 is left out because he is in the city's list, officer 3 because he is captured,
    // and officer 7 because he is in city 1. That leaves officers 1 and 5.
    EXPECT_EQ(state.getNonGarrisonOfficersInCity(0, 1), (std::vector<int>{1, 5}));

    // Without a city state every employed officer of the faction located there counts.
    state.updateOfficerState(officerOf(8, 2, 9));
    state.updateOfficerState(officerOf(9, 2, 9, Task::standby, Emp::free));
    // City 9 has no city state. The employed officer 8 counts, and the free officer 9 of the same
    // faction does not.
    EXPECT_EQ(state.getNonGarrisonOfficersInCity(9, 2), (std::vector<int>{8}));
}

TEST_F(GameStateTest, SelectedFactionIsNoneWhenMissing) {
    // The fixture selects a faction whose name is the one checked here.
    EXPECT_EQ(state.selectedFaction()->name, "曹操");
    state.selectedFactionId = 42;
    // An id with no faction gives an empty result rather than a throw.
    EXPECT_FALSE(state.selectedFaction());
}

TEST(FactionTreasuryTest, FundsStayWithinTheirBounds) {
    const Faction f{.id = 1, .funds = 100};
    // Funds are clamped to the range 0 to 999999999. Subtracting 500 from 100 stops at 0.
    EXPECT_EQ(updateFunds(f, -500).funds, 0);
    EXPECT_EQ(updateFunds(f, 250).funds, 350);
    // 999999000 + 5000 would be 1000004000, so the result is capped at 999999999.
    EXPECT_EQ(updateFunds(Faction{.funds = 999999000}, 5000).funds, 999999999);
    // Adding the largest int to funds already at the cap still gives the cap.
    EXPECT_EQ(updateFunds(Faction{.funds = 999999999}, std::numeric_limits<int>::max()).funds, 999999999);
}

TEST(FactionTreasuryTest, ReservesByTroopType) {
    const Faction f{.id = 1, .reserveCavalry = 300, .reserveArcher = 50, .reserveSpearman = 10};
    struct Case {
        const char* type;
        int amount;
        int taken;
        int cavalry, archer, spearman;
    };
    // For a positive amount, taken is the smaller of the amount and the reserve: 800 cavalry
    // against 300 takes 300 and leaves 0. A zero or negative amount takes nothing. The type must
    // be exactly the lowercase English word, so any other spelling takes nothing and leaves every
    // reserve as it was.
    const Case consume[] = {
        {"cavalry", 800, 300, 0, 50, 10},  {"cavalry", 100, 100, 200, 50, 10}, {"archer", 20, 20, 300, 30, 10},
        {"spearman", 10, 10, 300, 50, 0}, {"cavalry", 0, 0, 300, 50, 10},     {"cavalry", -5, 0, 300, 50, 10},
        {"骑兵", 100, 0, 300, 50, 10},      {"Cavalry", 100, 0, 300, 50, 10},
    };
    for (const auto& c : consume) {
        const ReserveTake r = consumeReserveTroops(f, c.type, c.amount);
        EXPECT_EQ(r.taken, c.taken) << c.type << " " << c.amount;
        EXPECT_EQ(std::vector<int>({r.faction.reserveCavalry, r.faction.reserveArcher, r.faction.reserveSpearman}),
                  std::vector<int>({c.cavalry, c.archer, c.spearman}))
            << c.type << " " << c.amount;
    }
    // 50 + 70 = 120. The input faction itself is not changed, since it is const.
    EXPECT_EQ(addReserveTroops(f, "archer", 70).reserveArcher, 120);
    // A zero amount or an unknown type returns a faction equal to the input.
    EXPECT_EQ(addReserveTroops(f, "archer", 0), f);
    EXPECT_EQ(addReserveTroops(f, "horse", 70), f);
    // 10 plus the largest int gives the largest int, so adding is capped at the int maximum.
    EXPECT_EQ(addReserveTroops(f, "spearman", std::numeric_limits<int>::max()).reserveSpearman,
              std::numeric_limits<int>::max());
}

}  // namespace
