// DataService: reading the four pack files, the caches, the per-chapter builders, their failures and the
// name, colour and portrait tables.
#include <gtest/gtest.h>

#include <functional>

#include "async/manual_loop.hpp"
#include "pack/data_service.hpp"
#include "pack/data_service_internal.hpp"
#include "pack/memory_asset_bundle.hpp"
#include "support/test_log.hpp"
#include "utils/app_logger.hpp"

using namespace th;
using test::awaitResult;

namespace {

// Each test gets its own ManualLoop and an in-memory copy of the fixture pack, so setDataFile and
// removeDataFile never touch disk and readsOf counts reads per file name. DataService's caches and
// bundle are set through static calls and so outlive a single test, which is why SetUp and
// TearDown reset both.
struct DataServiceTest : ::testing::Test {
    async::ManualLoop loop;
    std::shared_ptr<test::MemoryAssetBundle> bundle = test::MemoryAssetBundle::copyOfFolder(test::fixturePackRoot());

    void SetUp() override {
        // Caches are cleared before the new bundle is installed, so nothing read from an earlier
        // test's bundle can be returned. The log is cleared so logContains only sees lines written
        // by this test.
        DataService::clearCachesForTests();
        DataService::setAssetBundle(bundle);
        test::clearLog();
    }
    void TearDown() override {
        DataService::clearCachesForTests();
        // With the bundle unset, a later loader call fails with the "no asset bundle" error
        // instead of reading this test's data.
        DataService::setAssetBundle(nullptr);
    }

    /// Reads the shipped pack instead of the fixture (whose files leave some references open).
    void useRealPack() {
        // The member pointer is replaced, so later bundle-> edits in the test act on the real-pack
        // copy. The cache clear is needed, or results already built from the fixture would be
        // returned.
        bundle = test::MemoryAssetBundle::copyOfFolder(TH_SOURCE_DIR);
        DataService::clearCachesForTests();
        DataService::setAssetBundle(bundle);
    }

    template <class T>
    T run(const async::Task<T>& task) {
        // The task only progresses while the fixture's loop runs, so it is awaited on that loop.
        return awaitResult(loop, task);
    }

    /// The error message a task ended with, or "<no error>".
    template <class T>
    std::string errorOf(const async::Task<T>& task) {
        // The loop is drained first so the task has finished before error() is read. The fixed
        // sentinel lets tests compare with EXPECT_NE or EXPECT_EQ whether or not a message exists.
        loop.runUntilIdle();
        if (auto e = task.error()) return describeError(e);
        return "<no error>";
    }

    /// A one-chapter scenarios.json around the given officers array.
    static std::string scenarioWithOfficers(const std::string& officers) {
        // Holds only what one chapter needs: chapter 1 with a single faction of id 1, no cities,
        // and the caller's officers array spliced in before the closing brackets.
        return R"({"version": 1, "scenarios": [{"chapter": 1, "title": "t", "start_date": "190-1-1",
            "factions": [{"id": 1, "name": "曹操", "capital_city_idx": 0, "capital_name": "许昌", "city_count": 1,
                          "officer_count": 1, "funds_init": 0, "reserve_cavalry_init": 0, "reserve_archer_init": 0,
                          "reserve_spearman_init": 0}],
            "cities": [], "officers": )" +
               officers + "}]}";
    }
};

// The fixture's cities.json has six entries. The second call returning the same pointer, with only
// one read counted, shows that loadCities keeps the shared result after its first successful read.
TEST_F(DataServiceTest, CitiesAreReadOnceAndShared) {
    const auto first = run(DataService::loadCities());
    ASSERT_EQ(first->size(), 6u);
    EXPECT_EQ((*first)[0].nameSimp, "许昌");
    EXPECT_EQ((*first)[5].nameSimp, "虎牢关");
    EXPECT_EQ((*first)[1].troopsMax, 28000.0);

    const auto second = run(DataService::loadCities());
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(bundle->readsOf("cities.json"), 1);
}

TEST_F(DataServiceTest, FailedCityLoadIsLoggedAndReadAgainNextTime) {
    // The object is parsed and dumped again, so the stored text is normalised JSON that the loader
    // must accept.
    const std::string good = "[" + Json::parse(R"({"idx": 7, "name_simp": "长安", "x": 1, "y": 2,
        "production_max": 10, "troops_max": 100, "city_type": 1, "city_type_name": "中都市", "links": ""})")
                                       .dump() +
                             "]";
    // Each text fails at a different stage: parsing, the top-level shape, a field of the wrong
    // type ("idx" as a string), and an array element that is not an object.
    const char* corrupt[] = {
        "[{\"idx\": 0,",                  // not JSON
        "{\"cities\": []}",               // wrong top level
        "[{\"idx\": \"0\"}]",             // element the record cannot read
        "[42]",                           // element of the wrong kind
    };
    for (const char* text : corrupt) {
        SCOPED_TRACE(text);
        // Caches are cleared for each text so the failure comes from reading that text rather than
        // from a result cached by the previous round.
        DataService::clearCachesForTests();
        test::clearLog();
        bundle->setDataFile("cities.json", text);
        const int readsBefore = bundle->readsOf("cities.json");
        EXPECT_NE(errorOf(DataService::loadCities()), "<no error>");
        EXPECT_TRUE(test::logContains("error|加载城池数据失败: "));

        bundle->setDataFile("cities.json", good);
        const auto cities = run(DataService::loadCities());
        // Two more reads, one by the failing call and one by the good call, show that a failure is
        // not cached and the next call goes back to the file.
        EXPECT_EQ(bundle->readsOf("cities.json"), readsBefore + 2);
        ASSERT_EQ(cities->size(), 1u);
        EXPECT_EQ((*cities)[0].nameSimp, "长安");
    }
}

TEST_F(DataServiceTest, MissingFileOrBundleFailsTheLoader) {
    bundle->removeDataFile("cities.json");
    EXPECT_NE(errorOf(DataService::loadCities()), "<no error>");

    DataService::setAssetBundle(nullptr);
    // With no bundle at all, the scenario loader's error names the missing bundle and it logs
    // under its own prefix.
    EXPECT_NE(errorOf(DataService::loadScenarioInitData()).find("no asset bundle"), std::string::npos);
    EXPECT_TRUE(test::logContains("error|加载 ScenarioInitData 失败: "));
}

// Unlike cities, roads are read again on every call: two calls give two reads and equal results. A
// road ending at city 99, which the fixture does not have, still loads, and a fractional
// travel_cost is accepted; a top-level object instead of an array fails.
TEST_F(DataServiceTest, RoadsAreBuiltAnewOnEveryCallEvenWithUnknownEnds) {
    bundle->setDataFile("roads.json", R"([
        {"from_city_idx": 0, "to_city_idx": 1, "road_type": "小道", "waypoints": [], "is_blocked": false, "travel_cost": 3},
        {"from_city_idx": 1, "to_city_idx": 99, "road_type": "小道", "waypoints": [], "is_blocked": true, "travel_cost": 4.5}])");
    const auto first = run(DataService::loadRoads());
    const auto second = run(DataService::loadRoads());
    EXPECT_EQ(bundle->readsOf("roads.json"), 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].toCityIdx, 99);
    EXPECT_TRUE(first[1].isBlocked);
    EXPECT_EQ(first, second);

    bundle->setDataFile("roads.json", "{}");
    EXPECT_NE(errorOf(DataService::loadRoads()), "<no error>");
    EXPECT_TRUE(test::logContains("error|加载道路数据失败: "));
}

// Only ids 3 and 1 survive: elements with a missing, string or fractional id are dropped. The map
// yields 3 before 1, so it keeps the order in which each id first appeared, and the later record
// for id 3 ("丙") replaces the earlier one in place.
TEST_F(DataServiceTest, MasterRecordsSkipElementsWithoutIntegerIdAndKeepTheLastOfAnId) {
    bundle->setDataFile("officers.json", R"({"officers": [
        {"id": 3, "name_simp": "甲"},
        {"name_simp": "无号"},
        {"id": "4", "name_simp": "文字号"},
        {"id": 5.5, "name_simp": "小数号"},
        {"id": 1, "name_simp": "乙"},
        {"id": 3, "name_simp": "丙"}]})");
    const auto map = run(DataService::loadMasterOfficersMap());
    std::vector<std::pair<int, std::string>> seen;
    for (const auto& [id, record] : *map) seen.emplace_back(id, record["name_simp"].get<std::string>());
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{3, "丙"}, {1, "乙"}}));

    const auto again = run(DataService::loadMasterOfficersMap());
    EXPECT_EQ(again.get(), map.get());
    // getAllOfficersMaster gives the same records in the same order as the map, with id 3 first.
    const auto list = run(DataService::getAllOfficersMaster());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], 3);
}

TEST_F(DataServiceTest, DamagedOfficerFileFailsEveryBuilderThatNeedsIt) {
    // Cut short, as a killed copy leaves it: no game is built with made-up or missing officers.
    const std::string whole = bundle->dataFile("officers.json");
    // Half of the text leaves unclosed brackets, so it no longer parses as JSON.
    bundle->setDataFile("officers.json", whole.substr(0, whole.size() / 2));
    EXPECT_NE(errorOf(DataService::loadMasterOfficersMap()), "<no error>");
    EXPECT_TRUE(test::logContains("error|加载武将基础数据失败: "));
    // loadOfficers and loadFactions both rely on the master officer map, so both fail when it
    // cannot be built.
    EXPECT_NE(errorOf(DataService::loadOfficers(1)), "<no error>");
    EXPECT_NE(errorOf(DataService::loadFactions(1)), "<no error>");

    // Nothing was cached: a repaired file is read on the next call.
    bundle->setDataFile("officers.json", R"({"officers": [{"id": 1, "name_simp": "曹操"}]})");
    // A size of 1 shows that the repaired text was read, not the half-file from before.
    EXPECT_EQ(run(DataService::loadMasterOfficersMap())->size(), 1u);
}

TEST_F(DataServiceTest, ChapterReferencesThatPointNowhereFailTheCheck) {
    useRealPack();
    // The real pack passes the check for chapter 1, so each later failure comes only from that
    // case's single edit.
    EXPECT_EQ(errorOf(DataService::checkChapterReferences(1)), "<no error>");

    struct Case {
        const char* name;
        std::function<void(Json& scenarios, Json& cities, Json& roads)> damage;
        const char* expected;
    };
    // Each case damages one of the three parsed files, and expected is a fragment that the error
    // message must contain.
    const Case cases[] = {
        {"a capital city that is gone",
         [](Json& s, Json& c, Json&) {
             // The city whose idx is the first faction's capital is dropped, leaving that faction
             // pointing at a city that no longer exists.
             const int capital = s["scenarios"][0]["factions"][0]["capital_city_idx"];
             Json kept = Json::array();
             for (const Json& city : c)
                 if (city["idx"] != capital) kept.push_back(city);
             c = kept;
         },
         "which is not in cities.json"},
        {"a capital name no city has", [](Json& s, Json&, Json&) { s["scenarios"][0]["factions"][0]["capital_name"] = "无此城"; },
         "names no city"},
        {"an owner the chapter does not list", [](Json& s, Json&, Json&) { s["scenarios"][0]["cities"][0]["owner_id"] = 9999; },
         "owned by faction 9999"},
        {"an officer without a record", [](Json& s, Json&, Json&) { s["scenarios"][0]["officers"][0]["officer_id"] = 99999; },
         "officer 99999 is not in officers.json"},
        {"a road to nowhere", [](Json&, Json&, Json& r) { r[0]["to_city_idx"] = 4242; },
         "ends at city 4242"},
    };
    for (const Case& c : cases) {
        // The real pack is copied again for each case, so edits from earlier cases do not stack
        // up.
        useRealPack();
        Json scenarios = Json::parse(bundle->dataFile("scenarios.json"));
        Json cities = Json::parse(bundle->dataFile("cities.json"));
        Json roads = Json::parse(bundle->dataFile("roads.json"));
        c.damage(scenarios, cities, roads);
        // All three files are written back, changed or not, so the bundle holds exactly the parsed
        // copies.
        bundle->setDataFile("scenarios.json", scenarios.dump());
        bundle->setDataFile("cities.json", cities.dump());
        bundle->setDataFile("roads.json", roads.dump());
        const std::string error = errorOf(DataService::checkChapterReferences(1));
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
    // Checked once after the loop: the log is not cleared between cases, so this needs at least
    // one failing check to have logged under the prefix.
    EXPECT_TRUE(test::logContains("error|资源包数据引用检查失败: "));
}

// An ability absent from the record defaults to 5, and values clamp to 0..100. When "zhi" is
// absent, intelligence takes the clamped command: "tong" 120 gives 100 for both, and -3 gives 0
// for both. An explicit "zhi" of -8 clamps to 0 on its own.
TEST_F(DataServiceTest, AbilitiesAreClampedAndIntelligenceFollowsCommand) {
    struct Case {
        const char* record;
        int force, command, intelligence, politics;
    };
    const Case cases[] = {
        {R"({"id": 1, "tong": 120})", 5, 100, 100, 5},
        {R"({"id": 1, "tong": -3})", 5, 0, 0, 5},
        {R"({"id": 1})", 5, 5, 5, 5},
        {R"({"id": 1, "wu": 150, "tong": 60, "zhi": -8, "zheng": 77})", 100, 60, 0, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        DataService::clearCachesForTests();
        // Only officer 1 has a master record; chapter 1's list starts with officer 1, so index 0
        // is the officer under test.
        bundle->setDataFile("officers.json", std::string(R"({"officers": [)") + c.record + "]}");
        const auto officers = run(DataService::loadOfficers(1));
        const Officer& caoCao = officers.at(0);
        ASSERT_EQ(caoCao.id, 1);
        EXPECT_EQ(caoCao.force, c.force);
        EXPECT_EQ(caoCao.command, c.command);
        EXPECT_EQ(caoCao.intelligence, c.intelligence);
        EXPECT_EQ(caoCao.politics, c.politics);
    }
}

// A field that is present with the wrong JSON type fails the builder that reads it: a string or
// fractional ability, a numeric "note_en", a boolean "name_ja", or a numeric name. Each builder
// logs under its own prefix.
TEST_F(DataServiceTest, MasterRecordOfTheWrongTypeFailsTheBuilderThatReadsIt) {
    struct Case {
        const char* record;
        std::function<async::Task<void>()> build;
        const char* prefix;
    };
    // Wrapping the builders as Task<void> lets cases with different result types share one table.
    auto officers = []() -> async::Task<void> { co_await DataService::loadOfficers(1); };
    auto factions = []() -> async::Task<void> { co_await DataService::loadFactions(1); };
    const Case cases[] = {
        {R"({"id": 1, "name_simp": "曹操", "wu": "强"})", officers, "error|加载武将静态数据失败: "},
        {R"({"id": 1, "name_simp": "曹操", "tong": 88.5})", officers, "error|加载武将静态数据失败: "},
        {R"({"id": 1, "name_simp": "曹操", "note_en": 7})", officers, "error|加载武将静态数据失败: "},
        {R"({"id": 1, "name_simp": "曹操", "name_ja": false})", factions, "error|加载势力数据失败: "},
        {R"({"id": 1, "name_simp": 12})", factions, "error|加载势力数据失败: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        DataService::clearCachesForTests();
        test::clearLog();
        bundle->setDataFile("officers.json", std::string(R"({"officers": [)") + c.record + "]}");
        EXPECT_NE(errorOf(c.build()), "<no error>");
        EXPECT_TRUE(test::logContains(c.prefix));
    }
}

TEST_F(DataServiceTest, OfficerListsFollowTheStatusOfTheirEntries) {
    auto ids = [](const std::vector<Officer>& list) {
        std::vector<int> out;
        for (const auto& o : list) out.push_back(o.id);
        return out;
    };
    // Lists follow the chapter's entry order, not officers.json order. Chapter 1's loadAllOfficers
    // adds officer 9, which loadOfficers leaves out.
    EXPECT_EQ(ids(run(DataService::loadOfficers(1))), (std::vector<int>{1, 10, 3, 4, 5, 6, 7}));
    EXPECT_EQ(ids(run(DataService::loadAllOfficers(1))), (std::vector<int>{1, 10, 3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(ids(run(DataService::loadAllOfficers(2))), (std::vector<int>{2, 9, 8, 10, 7}));

    const auto officers = run(DataService::loadOfficers(1));
    // Index 3 of {1, 10, 3, 4, ...} is officer 4; the name and traditional name come from its
    // master record.
    const Officer& guanYu = officers.at(3);
    EXPECT_EQ(guanYu.name, "关羽");
    EXPECT_EQ(guanYu.nameTrad, "關羽");
    EXPECT_EQ(guanYu.force, 98);
    EXPECT_EQ(guanYu.avatarPath, "assets/officers/关羽.png");
    const Officer& yanLiang = officers.at(6);
    EXPECT_EQ(yanLiang.intelligence, 80);  // no "zhi": follows "tong"
    EXPECT_FALSE(yanLiang.nameJa);
    // Officer 10 has no master record, so it gets the placeholder name, ability 5 and the default
    // portrait.
    const Officer& nameless = officers.at(1);  // no master record
    EXPECT_EQ(nameless.name, "无名");
    EXPECT_EQ(nameless.force, 5);
    EXPECT_EQ(nameless.avatarPath, "assets/officers/default.png");
    const Officer& caoCao = officers.at(0);
    EXPECT_EQ(caoCao.note, "字孟德。");
    EXPECT_EQ(caoCao.noteEn, "Courtesy name Mengde.");
}

TEST_F(DataServiceTest, OfficerStatesAreEmployedStandbyWithFullLoyalty) {
    // Chapter 2 gives four states although loadAllOfficers(2) gives five officers. Every state
    // starts employed, on standby, with loyalty 100, no mission and every optional field empty.
    const auto states = run(DataService::loadOfficerStates(2));
    ASSERT_EQ(states.size(), 4u);
    for (const auto& s : states) {
        EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::employed);
        EXPECT_EQ(s.taskStatus, OfficerTaskStatus::standby);
        EXPECT_EQ(s.loyalty, 100);
        EXPECT_EQ(s.mission, MarchMission::none);
        EXPECT_FALSE(s.cityIdx || s.army || s.targetCityIdx || s.marchPath || s.capturedDay || s.pendingFactionId);
    }
    EXPECT_EQ(states[2].officerId, 8);
    EXPECT_EQ(states[2].factionId, 3);

    bundle->setDataFile("scenarios.json",
                        scenarioWithOfficers(R"([{"name": "荀彧", "officer_id": 9, "status": "available"}])"));
    // The scenario file is replaced, so the caches must be cleared or the old chapters would be
    // used. The result shows that an entry with status "available" gets no state.
    DataService::clearCachesForTests();
    EXPECT_TRUE(run(DataService::loadOfficerStates(1)).empty());
}

TEST_F(DataServiceTest, CityStatesTakeTheChapterValuesAndZeroForMissingOnes) {
    // Chapter 1 gives one state per city in cities.json. Values the chapter omits stay at the
    // defaults: city 4 has only troops and productivity, and city 5 has none.
    const auto states = run(DataService::loadCityStates(1));
    ASSERT_EQ(states.size(), 6u);
    // With designated initializers, every field not named takes its CityState default, so each
    // equality also checks that those fields are unset.
    EXPECT_EQ(states[0], (CityState{.cityIdx = 0, .factionId = 1, .troops = 12000, .productivity = 2400,
                                    .riseRate = 5, .disasterRate = 40}));
    EXPECT_EQ(states[4], (CityState{.cityIdx = 4, .troops = 3000, .productivity = 1200}));
    EXPECT_EQ(states[5], (CityState{.cityIdx = 5}));

    const auto chapter2 = run(DataService::loadCityStates(2));
    std::vector<int> order;
    for (const auto& s : chapter2) order.push_back(s.cityIdx);
    // Chapter 2 yields the cities in a different order from chapter 1, so the order is not taken
    // from cities.json alone.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 5, 3, 4}));
}

TEST_F(DataServiceTest, FactionsTakeNamesColourCapitalAndPortrait) {
    // Faction names come from the master record that matches the leader's name, the colour comes
    // from the leader's name, and the capital names come from the city record. That city has no
    // Japanese name, so capitalJa is empty.
    const auto chapter1 = run(DataService::loadFactions(1));
    ASSERT_EQ(chapter1.size(), 3u);
    const Faction& liuBei = chapter1[1];
    EXPECT_EQ(liuBei.id, 2);
    EXPECT_EQ(liuBei.name, "刘备");
    EXPECT_EQ(liuBei.nameTrad, "劉備");
    EXPECT_EQ(liuBei.nameJa, "劉備");
    EXPECT_EQ(liuBei.color, 0xFFC62828u);
    EXPECT_EQ(liuBei.capital, "小沛");
    EXPECT_EQ(liuBei.capitalTrad, "小沛");
    EXPECT_FALSE(liuBei.capitalJa);  // the city has no Japanese name
    EXPECT_EQ(liuBei.avatarPath, "assets/officers/刘备.png");
    EXPECT_EQ(liuBei.aiPersonality, AIPersonality::aggressive);
    EXPECT_EQ(liuBei.aiDifficulty, AIDifficulty::hard);
    EXPECT_EQ(liuBei.funds, 3600);
    EXPECT_EQ(liuBei.cityCount, 1);
    EXPECT_EQ(liuBei.officerCount, 3);
    EXPECT_EQ(std::vector<int>({liuBei.reserveCavalry, liuBei.reserveArcher, liuBei.reserveSpearman}),
              (std::vector<int>{800, 600, 500}));

    const auto chapter2 = run(DataService::loadFactions(2));
    const Faction& caoPi = chapter2[0];
    EXPECT_EQ(caoPi.color, 0xFF1565C0u);
    EXPECT_EQ(caoPi.capitalJa, "許昌");
    // Faction 3 of chapter 2 keeps its capital_name, but its capital index matches no city, so it
    // has no traditional or Japanese capital. With no master record it also gets the colour that
    // factionColorForName returns for a non-leader below, and the default portrait.
    const Faction& zhangJiao = chapter2[2];
    EXPECT_EQ(zhangJiao.capital, "巨鹿");
    EXPECT_FALSE(zhangJiao.capitalTrad);  // capital index names no city
    EXPECT_FALSE(zhangJiao.capitalJa);
    EXPECT_FALSE(zhangJiao.nameTrad);  // no master record of that name
    EXPECT_EQ(zhangJiao.color, 0xFF616161u);
    EXPECT_EQ(zhangJiao.avatarPath, "assets/officers/default.png");
}

// Chapter 7 does not exist. Each builder fails with a message naming it and logs under its own
// prefix, and loadAllOfficers shares the prefix of loadOfficers.
TEST_F(DataServiceTest, UnknownChapterFailsEveryBuilder) {
    struct Case {
        const char* name;
        std::function<async::Task<void>()> build;
        const char* prefix;
    };
    const Case cases[] = {
        {"factions", []() -> async::Task<void> { co_await DataService::loadFactions(7); }, "error|加载势力数据失败: "},
        {"city states", []() -> async::Task<void> { co_await DataService::loadCityStates(7); },
         "error|加载城池状态失败: "},
        {"officer states", []() -> async::Task<void> { co_await DataService::loadOfficerStates(7); },
         "error|加载武将状态数据失败: "},
        {"officers", []() -> async::Task<void> { co_await DataService::loadOfficers(7); },
         "error|加载武将静态数据失败: "},
        {"all officers", []() -> async::Task<void> { co_await DataService::loadAllOfficers(7); },
         "error|加载武将静态数据失败: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::clearLog();
        EXPECT_NE(errorOf(c.build()).find("chapter 7"), std::string::npos);
        EXPECT_TRUE(test::logContains(c.prefix));
    }
}

// The scenario loader's message reaches the builder unchanged: the builder's error is exactly that
// text, and both the scenario prefix and the builder prefix are logged with it.
TEST_F(DataServiceTest, ScenarioFaultIsLoggedAndRaisedToTheBuilder) {
    bundle->setDataFile("scenarios.json", R"({"version": "1", "scenarios": []})");
    EXPECT_EQ(errorOf(DataService::loadCityStates(1)), "scenario_init.version must be an int, got string");
    EXPECT_TRUE(
        test::logContains("error|加载 ScenarioInitData 失败: scenario_init.version must be an int, got string"));
    EXPECT_TRUE(test::logContains("error|加载城池状态失败: scenario_init.version must be an int"));
}

TEST_F(DataServiceTest, ChapterListIsTheCachedOne) {
    // The chapter list is cached: the second call returns the same pointer and scenarios.json is
    // read once.
    const auto chapters = run(DataService::loadScenarioChapters());
    ASSERT_EQ(chapters->size(), 2u);
    EXPECT_EQ((*chapters)[1].startDate, "208年7月1日");
    EXPECT_EQ(run(DataService::loadScenarioChapters()).get(), chapters.get());
    EXPECT_EQ(bundle->readsOf("scenarios.json"), 1);
}

// With two cities of idx 4, the first in vector order is returned; an idx that is not present
// gives an empty result.
TEST_F(DataServiceTest, FindCityByIdxTakesTheFirstMatch) {
    const std::vector<City> cities = {City{.idx = 4, .nameSimp = "甲"}, City{.idx = 2, .nameSimp = "乙"},
                                      City{.idx = 4, .nameSimp = "丙"}};
    EXPECT_EQ(DataService::findCityByIdx(cities, 4)->nameSimp, "甲");
    EXPECT_FALSE(DataService::findCityByIdx(cities, 9));
}

TEST(DataServiceTables, FactionNamesMatchWithinAnAliasGroup) {
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    const Case cases[] = {
        {"东汉", "东汉朝廷", true}, {"刘备", "蜀汉", true},  {"刘备", "曹操", false},
        {"袁绍", "袁绍", true},     {"孙吴", "孙权", true},  {"曹魏", "东汉", false},
    };
    // Each pair is checked both ways, so matching is symmetric. Equal names match, names in one
    // alias group match, and names from different groups do not.
    for (const auto& c : cases) {
        EXPECT_EQ(DataService::factionNamesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
        EXPECT_EQ(DataService::factionNamesMatch(c.b, c.a), c.match) << c.b << " / " << c.a;
    }
}

// The exact name is tried first, so "刘备" finds 8 although 7 from the same group comes earlier.
// Otherwise the first group member in map order wins: "蜀汉" gives 7. A name with no faction in its
// group gives nothing.
TEST(DataServiceTables, ResolveFactionByNameTriesTheNameThenItsGroup) {
    FactionMap factions;
    factions.insert_or_assign(3, Faction{.id = 3, .name = "孙权"});
    factions.insert_or_assign(7, Faction{.id = 7, .name = "刘禅"});
    factions.insert_or_assign(8, Faction{.id = 8, .name = "刘备"});
    EXPECT_EQ(DataService::resolveFactionByName("蜀汉", factions)->id, 7);  // first of the group in map order
    EXPECT_EQ(DataService::resolveFactionByName("刘备", factions)->id, 8);  // the exact name wins
    EXPECT_EQ(DataService::resolveFactionByName("孙吴", factions)->id, 3);
    EXPECT_FALSE(DataService::resolveFactionByName("曹魏", factions));
    EXPECT_FALSE(DataService::resolveFactionByName("袁绍", factions));
}

// The text is split on the arrow, ASCII spaces and the ideographic space U+3000 are trimmed, and
// empty pieces from doubled or trailing arrows are dropped. Empty or all-blank input gives an
// empty list.
TEST(DataServiceTables, ParseFactionTransitionsTrimsAndDropsEmptyParts) {
    using List = std::vector<std::string>;
    EXPECT_EQ(DataService::parseFactionTransitions(" 刘表 →→ 刘备 "), (List{"刘表", "刘备"}));
    EXPECT_EQ(DataService::parseFactionTransitions("袁绍→\u3000曹操\u3000→"), (List{"袁绍", "曹操"}));
    EXPECT_EQ(DataService::parseFactionTransitions("曹操"), (List{"曹操"}));
    EXPECT_TRUE(DataService::parseFactionTransitions("").empty());
    EXPECT_TRUE(DataService::parseFactionTransitions(" → ").empty());
}

// A portrait path is built only for names in a known table; unknown and empty names get the
// default. The faction variant builds the same path from an officer's name.
TEST(DataServiceTables, PortraitPathOnlyForKnownOfficers) {
    EXPECT_EQ(DataService::getOfficerAvatarPath("关羽"), "assets/officers/关羽.png");
    EXPECT_EQ(DataService::getFactionAvatarPath("典韦"), "assets/officers/典韦.png");
    EXPECT_EQ(DataService::getOfficerAvatarPath("无名"), "assets/officers/default.png");
    EXPECT_EQ(DataService::getOfficerAvatarPath(""), "assets/officers/default.png");
}

// Colours are looked up by leader name only, so an alias group name gets the fallback colour.
TEST(DataServiceTables, ColourByLeaderNameOnly) {
    EXPECT_EQ(pack_detail::factionColorForName("曹丕"), 0xFF1565C0u);
    EXPECT_EQ(pack_detail::factionColorForName("孔融"), 0xFF689F38u);
    EXPECT_EQ(pack_detail::factionColorForName("孙吴"), 0xFF616161u);  // an alias is not a leader
}

// The bundle reads a file under its root. A file that does not exist, a path that climbs out with
// "..", an absolute path and an empty path all fail with AssetReadError when the result is read.
// The loop must run before each result is read.
TEST(FolderAssetBundleTest, ReadsInsideItsRootOnly) {
    async::ManualLoop loop;
    FolderAssetBundle bundle(test::fixturePackRoot());
    auto text = bundle.loadString("assets/packs/veltrim/pack_v1/data/cities.json");
    loop.runUntilIdle();
    EXPECT_NE(text.result().find("许昌"), std::string::npos);

    for (const char* path : {"assets/packs/veltrim/pack_v1/data/none.json", "../pack_fixture/assets/x.json",
                             "/etc/passwd", "assets/../../CMakeLists.txt", ""}) {
        auto failed = bundle.loadString(path);
        loop.runUntilIdle();
        EXPECT_THROW(failed.result(), AssetReadError) << path;
    }
}

}  // namespace
