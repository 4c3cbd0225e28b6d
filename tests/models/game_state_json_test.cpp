// GameState construction for a new game (placement of unplaced officers, default relations, AI switches)
// and the save form: key order, round trip with map order, optional maps and malformed saves.
#include <gtest/gtest.h>

#include <functional>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"
#include "models/json_test_helpers.hpp"

using namespace th;
using test::officerOf;

namespace {

// Each test builds its own state, either from raw() through fromRawData or from a save form read
// back through fromJson.
struct GameStateJsonTest : ::testing::Test {
    async::ManualLoop loop;

    /// Cities 0 许昌 and 1 小沛; factions in list order 5 (capital 许昌), 2 (capital 小沛), 9 (capital 长安,
    /// which is no city); the player plays faction 2.
    static GameState::RawData raw() {
        GameState::RawData r;
        r.cities = {test::cityNamed(0, "许昌"), test::cityNamed(1, "小沛")};
        r.factions = {Faction{.id = 5, .name = "曹操", .capital = "许昌"},
                      Faction{.id = 2, .name = "刘备", .capital = "小沛"},
                      Faction{.id = 9, .name = "张角", .capital = "长安"}};
        // Before placement only city 0 lists an officer, 11, and city 1 lists none, so the
        // placement tests can tell appended officers from ones already listed.
        r.cityStates = {CityState{.cityIdx = 0, .factionId = 5, .officers = {11}},
                        CityState{.cityIdx = 1, .factionId = 2}};
        r.scenario = Scenario{.chapter = 2, .title = "赤壁", .startDate = "208-07-01"};
        // Because faction 2 is the player's, the new-game test expects its AI switch to start off
        // while the other two start on.
        r.selectedFactionId = 2;
        return r;
    }
};

TEST_F(GameStateJsonTest, NewGameHasANeutralRelationForEveryPairAndAIForTheOthers) {
    const GameState state = GameState::fromRawData(raw());
    // Each key puts the smaller id first, times 10000, plus the larger id: the pair 2 and 5 gives
    // 2*10000+5 = 20005. The keys come in ascending pair order rather than in faction list order,
    // and faction 9 gets its pairs even though its capital names no city.
    EXPECT_EQ(test::keysInOrder(state.factionRelations), (std::vector<int>{20005, 20009, 50009}));
    // The expected pairs follow the same order as the keys, with the smaller id always stored as
    // faction A.
    const std::vector<std::pair<int, int>> pairs = {{2, 5}, {2, 9}, {5, 9}};
    std::size_t i = 0;
    for (const auto& [key, r] : state.factionRelations) {
        EXPECT_EQ(std::make_pair(r.factionAId, r.factionBId), pairs[i++]);
        EXPECT_EQ(r.relationValue, 0);
        // A new relation starts with no war flag, no war start day, no peace day and no history.
        EXPECT_FALSE(r.isAtWar || r.warStartDay || r.peaceDay || r.history);
    }
    // Unlike the relation keys, the AI map keeps the faction list order 5, 2, 9 instead of sorting
    // it.
    EXPECT_EQ(test::keysInOrder(state.factionAIEnabled), (std::vector<int>{5, 2, 9}));
    EXPECT_TRUE(state.factionAIEnabled.at(5));
    EXPECT_FALSE(state.factionAIEnabled.at(2));
    EXPECT_TRUE(state.factionAIEnabled.at(9));
    EXPECT_TRUE(state.diplomatAssignments.empty());
    EXPECT_EQ(state.scenario.title, "赤壁");
    EXPECT_EQ(state.selectedFactionId, 2);
    // A state built from raw data starts without a war-declared callback.
    EXPECT_FALSE(state.onWarDeclared());
}

TEST_F(GameStateJsonTest, NewGamePlacesUnplacedOfficersInTheirCapital) {
    using Emp = OfficerEmploymentStatus;
    GameState::RawData r = raw();
    // Officer 13 has no city but already marches on city 1, so placement leaves him without a
    // city.
    OfficerState marching = officerOf(13, 5, std::nullopt, OfficerTaskStatus::onExpedition);
    marching.targetCityIdx = 1;
    r.officerStates = {
        officerOf(10, 5, std::nullopt),                                                // placed, appended
        officerOf(11, 5, std::nullopt),                                                // placed, already listed
        officerOf(12, 2, std::nullopt),                                                // placed in 小沛
        marching,                                                                      // has a target
        officerOf(14, std::nullopt, std::nullopt, OfficerTaskStatus::standby, Emp::free),  // free
        officerOf(15, 9, std::nullopt),                                                // capital is no city
        officerOf(16, 5, 1),                                                           // already somewhere
        officerOf(17, 5, std::nullopt, OfficerTaskStatus::standby, Emp::captured),       // not employed
    };
    const GameState state = GameState::fromRawData(r);
    // cityIdx is optional, so EXPECT_FALSE below means the officer was left without a city.
    auto cityOf = [&](int id) { return state.officerStates.at(id).cityIdx; };
    EXPECT_EQ(cityOf(10), 0);
    EXPECT_EQ(cityOf(11), 0);
    EXPECT_EQ(cityOf(12), 1);
    EXPECT_FALSE(cityOf(13));
    EXPECT_FALSE(cityOf(14));
    EXPECT_FALSE(cityOf(15));
    EXPECT_EQ(cityOf(16), 1);
    EXPECT_FALSE(cityOf(17));
    // Officer 11 was already listed, so he is not added a second time, and 10 is appended after
    // him.
    EXPECT_EQ(state.cityStates.at(0).officers, (std::vector<int>{11, 10}));
    // Officer 12 belongs to faction 2, so he lands in 小沛, its capital.
    EXPECT_EQ(state.cityStates.at(1).officers, (std::vector<int>{12}));
}

TEST_F(GameStateJsonTest, NewGameWithoutAnyExistingCapitalPlacesNobody) {
    GameState::RawData r = raw();
    // Every capital now names 长安, which is no city, so nobody can be placed.
    for (auto& f : r.factions) f.capital = "长安";
    r.officerStates = {officerOf(10, 5, std::nullopt)};
    const GameState state = GameState::fromRawData(r);
    EXPECT_FALSE(state.officerStates.at(10).cityIdx);
    // City 0 keeps only the officer it listed before placement.
    EXPECT_EQ(state.cityStates.at(0).officers, (std::vector<int>{11}));
}

TEST_F(GameStateJsonTest, RepeatedRecordsReplaceEarlierOnesInTheirPlace) {
    GameState::RawData r = raw();
    // This second record for id 5 replaces the first in the first one's slot, so the key order
    // stays 5, 2, 9.
    r.factions.push_back(Faction{.id = 5, .name = "曹丕", .capital = "许昌"});
    // The same rule holds for cities: the later city 0 record wins.
    r.cities.push_back(test::cityNamed(0, "许都"));
    const GameState state = GameState::fromRawData(r);
    EXPECT_EQ(test::keysInOrder(state.factions), (std::vector<int>{5, 2, 9}));
    EXPECT_EQ(state.factions.at(5).name, "曹丕");
    EXPECT_EQ(state.cities.at(0).nameSimp, "许都");
    EXPECT_EQ(state.factionRelations.size(), 3u);  // no relation of faction 5 with itself
}

/// A state with every map filled in an order that is not sorted.
GameState busyState() {
    // Officers go in as 30, 4, 17, 2; relations as 2-3, then 1-3, then 1-2; AI switches as 3, 1,
    // 2. The key-order checks in the save form expect exactly these insertion orders.
    GameState state = test::smallGameState();
    OfficerState marching = officerOf(30, 2, std::nullopt, OfficerTaskStatus::onExpedition);
    marching.army = Army{.mainForce = 800, .vanguard = 200, .morale = 150, .x = 3, .y = 4};
    marching.targetCityIdx = 0;
    marching.marchPath = std::vector<int>{1, 0};
    marching.mission = MarchMission::attack;
    state.updateOfficerState(marching);
    state.updateOfficerState(officerOf(4, 1, 0));
    state.updateOfficerState(officerOf(17, 3, 2, OfficerTaskStatus::civilAffairs));
    state.updateOfficerState(officerOf(2, 1, 1));
    state.updateCityState(CityState{.cityIdx = 0, .factionId = 1, .troops = 5000, .officers = {4}});
    // This relation is inserted before the war and gift calls below, so its key 20003 comes first
    // in the save form, ahead of 10003 and 10002.
    state.factionRelations.insert_or_assign(relationKey(2, 3), FactionRelation{.factionAId = 2, .factionBId = 3});
    state.declareWar(1, 3, 12, "宣战");
    state.makePeace(1, 3, 40, "议和");
    state.adjustFactionRelation(1, 2, 25, "赠礼");
    // The assignment from faction 1 to faction 2 with officer 2 on day 41 is saved under the id
    // diplomat_1_2_2.
    state.assignDiplomat(1, 2, 2, 41);
    state.setFactionAIEnabled(3, true);
    state.setFactionAIEnabled(1, false);
    state.setFactionAIEnabled(2, true);
    return state;
}

TEST_F(GameStateJsonTest, SaveFormWritesItsKeysInOrder) {
    const GameState state = busyState();
    const Json j = state.toJson();
    EXPECT_EQ(test::keysOf(j), (std::vector<std::string>{"scenario", "selectedFactionId", "factions", "cityStates",
                                                          "officerStates", "factionRelations", "diplomatAssignments",
                                                          "factionAIEnabled"}));
    // JSON object keys are strings, so the integer officer ids come out as text, still in
    // insertion order.
    EXPECT_EQ(test::keysOf(j["officerStates"]), (std::vector<std::string>{"30", "4", "17", "2"}));
    EXPECT_EQ(test::keysOf(j["factionRelations"]), (std::vector<std::string>{"20003", "10003", "10002"}));
    EXPECT_EQ(test::keysOf(j["factionAIEnabled"]), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(j["diplomatAssignments"]["diplomat_1_2_2"]["startDay"], 41);
    // A switch set to false is written out rather than left out.
    EXPECT_EQ(j["factionAIEnabled"]["1"], false);
}

TEST_F(GameStateJsonTest, RoundTripKeepsEveryMapAndItsOrder) {
    const GameState state = busyState();
    const std::string text = state.toJson().dump();
    // The save form has no cities or officer records, so the caller passes them back in from the
    // original state.
    const GameState back = GameState::fromJson(Json::parse(text), state.cities, state.officers);
    test::expectSameSavedState(back, state);
    EXPECT_EQ(back.cities, state.cities);
    // Dumping the restored state gives the same text, which shows that both the values and the key
    // order of every map survived.
    EXPECT_EQ(back.toJson().dump(), text);
}

TEST_F(GameStateJsonTest, OptionalMapsMayBeMissingOrNull) {
    Json j = busyState().toJson();
    // One optional map is removed and the other is set to null; the test expects both to read as
    // empty maps.
    j.erase("diplomatAssignments");
    j["factionAIEnabled"] = nullptr;
    // With empty city and officer lists the load still works, because officer states come from the
    // save itself.
    const GameState state = GameState::fromJson(j, {}, {});
    EXPECT_TRUE(state.diplomatAssignments.empty());
    EXPECT_TRUE(state.factionAIEnabled.empty());
    EXPECT_TRUE(state.cities.empty());
    EXPECT_EQ(state.officerStates.size(), 4u);  // kept even without officer records
}

TEST_F(GameStateJsonTest, RelationKeyComesFromTheIdsInside) {
    Json j = test::smallGameState().toJson();
    // The map key "7" does not match the ids inside. The relation is stored under the key built
    // from ids 5 and 2, smaller first, which gives 20005.
    j["factionRelations"] = Json::parse(R"({"7": {"faction_a_id": 5, "faction_b_id": 2, "relation_value": -20}})");
    const GameState state = GameState::fromJson(j, {}, {});
    ASSERT_EQ(test::keysInOrder(state.factionRelations), (std::vector<int>{20005}));
    const FactionRelation& r = state.factionRelations.at(20005);
    EXPECT_EQ(r.factionAId, 5);
    EXPECT_EQ(r.factionBId, 2);
    // A lookup with the ids reversed finds the same relation, because the key always puts the
    // smaller id first.
    EXPECT_EQ(state.getFactionRelationValue(2, 5), -20);
}

// Each case changes a fresh valid save and expects the failure to name the wrong key. Nested keys
// are joined with dots, as in cityStates.2.troops, and the name is empty when the root itself is
// not an object.
TEST_F(GameStateJsonTest, MalformedSavesFailWithTheKeyThatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* key;
    };
    // Keys that only partly parse as integers, such as "1.5" or " 3", count as malformed. The
    // optional maps may be missing, but when present they must still be objects.
    const Case cases[] = {
        {"faction key not a number", [](Json& j) { j["factions"]["abc"] = j["factions"]["1"]; }, "factions"},
        {"faction key a real", [](Json& j) { j["factions"]["1.5"] = j["factions"]["1"]; }, "factions"},
        {"city state key with a space", [](Json& j) { j["cityStates"][" 3"] = j["cityStates"]["3"]; }, "cityStates"},
        {"scenario missing", [](Json& j) { j.erase("scenario"); }, "scenario"},
        {"scenario without chapter", [](Json& j) { j["scenario"].erase("chapter"); }, "scenario.chapter"},
        {"selected faction text", [](Json& j) { j["selectedFactionId"] = "1"; }, "selectedFactionId"},
        {"factions a list", [](Json& j) { j["factions"] = Json::array(); }, "factions"},
        {"officer states missing", [](Json& j) { j.erase("officerStates"); }, "officerStates"},
        {"relations missing", [](Json& j) { j.erase("factionRelations"); }, "factionRelations"},
        {"city state troops text", [](Json& j) { j["cityStates"]["2"]["troops"] = "many"; }, "cityStates.2.troops"},
        {"AI switch not a boolean", [](Json& j) { j["factionAIEnabled"]["1"] = 1; }, "factionAIEnabled.1"},
        {"AI key not a number", [](Json& j) { j["factionAIEnabled"]["x"] = true; }, "factionAIEnabled"},
        {"diplomats a list", [](Json& j) { j["diplomatAssignments"] = Json::array(); }, "diplomatAssignments"},
        {"not an object", [](Json& j) { j = Json::array(); }, ""},
    };
    for (const auto& c : cases) {
        Json j = test::smallGameState().toJson();
        // This gives the AI map an entry "1" that is valid, so only the single change made by each
        // case can cause the failure.
        j["factionAIEnabled"]["1"] = true;
        c.change(j);
        // c.name labels the case that failed.
        EXPECT_EQ(test::errorKeyOf([&] { GameState::fromJson(j, {}, {}); }), c.key) << c.name;
    }
}

}  // namespace
