// Save games on a temporary documents folder: save, list and load round trips, the list order, the
// file form, atomic writes under an injected failure, bad files and crafted ids refused cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "async/manual_loop.hpp"
#include "i18n/test_locale.hpp"
#include "models/json_test_helpers.hpp"
#include "pack/data_service.hpp"
#include "services/documents_folder.hpp"
#include "services/game_save_service.hpp"
#include "support/test_log.hpp"
#include "utils/atomic_file.hpp"
#include "support/game_date.hpp"

using namespace th;
using test::gameDay;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

/// A small chapter: Cao Cao (player) with two cities and two officers, Liu Bei with one city and one
/// officer, and a free officer.
GameState makeState() {
    GameState::RawData raw;
    raw.scenario = Scenario{.chapter = 2,
                            .title = "群雄割据",
                            .titleTrad = "群雄割據",
                            .titleJa = "群雄割拠",
                            .description = "",
                            .startDate = "184-1-1"};
    raw.selectedFactionId = 1;
    raw.cities = {City{.idx = 0, .nameSimp = "许昌", .nameTrad = "許昌"},
                  City{.idx = 1, .nameSimp = "陈留", .nameTrad = "陳留"},
                  City{.idx = 2, .nameSimp = "小沛", .nameTrad = "小沛"}};
    raw.factions = {Faction{.id = 1, .name = "曹操", .capital = "许昌", .funds = 5000},
                    Faction{.id = 2, .name = "刘备", .capital = "小沛", .funds = 2000}};
    raw.cityStates = {CityState{.cityIdx = 0, .factionId = 1, .troops = 3000},
                      CityState{.cityIdx = 1, .factionId = 1, .troops = 1000, .officers = {11}},
                      CityState{.cityIdx = 2, .factionId = 2, .troops = 1500}};
    raw.officers = {Officer{.id = 10, .name = "夏侯惇"}, Officer{.id = 11, .name = "曹仁"},
                    Officer{.id = 20, .name = "关羽"}, Officer{.id = 30, .name = "赵云"}};
    const auto employed = OfficerEmploymentStatus::employed;
    raw.officerStates = {OfficerState{.officerId = 10, .factionId = 1, .employmentStatus = employed},
                         OfficerState{.officerId = 11, .factionId = 1, .employmentStatus = employed, .cityIdx = 1},
                         OfficerState{.officerId = 20, .factionId = 2, .employmentStatus = employed},
                         OfficerState{.officerId = 30}};
    GameState state = GameState::fromRawData(raw);
    // Changes the relation between factions 1 and 2, so the saved gameState carries a
    // factionRelations entry; the bad-file cases later edit it under key "10002".
    state.adjustFactionRelation(1, 2, -30, "test");
    return state;
}

// Each test gets its own folder under the system temp directory, named from the process id and the
// test name, so runs and tests never share save files. The storage resolves saves into dir/saves,
// which is what savesDir names.
struct GameSaveServiceTest : ::testing::Test {
    // The loop's wall clock starts at a fixed instant. A save id is "save_" followed by the epoch
    // milliseconds of loop.wallNow(), so ids can be predicted and only change when the test
    // advances the clock.
    async::ManualLoop loop{sys_days{year{2025} / March / 1} + hours(6) + minutes(5) + seconds(9) + milliseconds(120)};
    fs::path dir = fs::temp_directory_path() / ("th_saves_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path savesDir = dir / "saves";
    std::shared_ptr<SaveStorage> storage = std::make_shared<SaveStorage>(std::make_shared<FixedDocumentsFolder>(dir));
    GameSaveService service{storage};
    GameState state = makeState();
    // Every expected name, progress text and log line below is in simplified Chinese unless a case
    // switches the locale.
    th::test::ScopedLocale locale{AppLocale::zhCn};

    // Clears the shared log so logContains only sees lines written by this test.
    void SetUp() override { th::test::clearLog(); }
    // The fault hook and the writer gate are process-wide settings, so they are reset here before
    // the folder is removed. Otherwise a test that fails midway would leave them set for the tests
    // after it.
    void TearDown() override {
        setAtomicWriteFaultHook(nullptr);
        SaveStorage::setWriterGate(nullptr);
        fs::remove_all(dir);
    }

    // Drives the loop until nothing is pending. A task that is still not done after that is
    // flagged as a failure before its result is read.
    template <class T>
    T await(async::Task<T> task) {
        loop.runUntilIdle();
        EXPECT_TRUE(task.isDone());
        return task.result();
    }
    GameSaveMetadata save(GameDate day = gameDay(184, 3, 1)) { return await(service.saveGame(day, state)); }
    // Passes the fixture state's own cities and officers as the static data the loader rebuilds
    // the game against.
    std::optional<LoadedGame> load(const std::string& id) {
        return await(service.loadGame(state.cities, state.officers, id));
    }
    // Keeps the ids in the order listSaves returns them, so the ordering tests can compare the
    // sequence directly.
    std::vector<std::string> listedIds() {
        std::vector<std::string> ids;
        for (const auto& m : await(service.listSaves())) ids.push_back(m.id);
        return ids;
    }
    // Writes a file directly, bypassing the service, and creates the saves folder first if no save
    // has made it yet. Binary mode keeps the bytes exactly as given.
    void writeRaw(const std::string& name, const std::string& text) {
        fs::create_directories(savesDir);
        std::ofstream(savesDir / name, std::ios::binary) << text;
    }
    // Reads the stored file as text, so tests can check it byte for byte or parse it themselves.
    std::string fileText(const std::string& id) { return readWholeFile(savesDir / (id + ".json")); }
};

}  // namespace

TEST_F(GameSaveServiceTest, SaveListAndLoadGiveBackTheStateAndTheDate) {
    const GameSaveMetadata saved = save(gameDay(184, 3, 1));

    // The id comes from the loop clock. No time has been advanced, so it is the fixture's start
    // instant in milliseconds.
    EXPECT_EQ(saved.id, "save_" + std::to_string(epochMillis(loop.wallNow())));
    // The save name joins the scenario title and the player faction's name with " - ".
    EXPECT_EQ(saved.name, "群雄割据 - 曹操");
    EXPECT_EQ(saved.saveTime, toLocalDateTime(loop.wallNow()));
    EXPECT_EQ(saved.scenarioId, 2);
    EXPECT_EQ(saved.scenarioName, "群雄割据");
    EXPECT_EQ(formatIsoLocal(saved.gameDate), "0184-03-01T00:00:00.000");
    EXPECT_EQ(saved.playerFactionName, "曹操");
    // The counts are of the player faction's cities and officers: cities 0 and 1, and officers 10
    // and 11.
    EXPECT_EQ(saved.progressDescription, "拥有2座城池，2名武将");
    EXPECT_FALSE(saved.isAutoSave);
    EXPECT_EQ(saved.formattedGameDate(), "184年3月1日");
    EXPECT_TRUE(th::test::logContains("游戏已保存: " + saved.id));

    // The file: compact JSON, the wrapper's and the metadata's keys in order, the year with four digits.
    const std::string text = fileText(saved.id);
    // No newline anywhere means the file is written as a compact dump rather than an indented one.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const Json file = Json::parse(text);
    EXPECT_EQ(th::test::keysOf(file), (std::vector<std::string>{"metadata", "gameState", "currentGameDate"}));
    EXPECT_EQ(th::test::keysOf(file["metadata"]),
              (std::vector<std::string>{"id", "name", "saveTime", "scenarioId", "scenarioName", "gameDate",
                                        "playerFactionName", "progressDescription", "isAutoSave"}));
    EXPECT_EQ(file["currentGameDate"], "0184-03-01T00:00:00.000");
    EXPECT_EQ(file["gameState"], state.toJson());

    // The list holds exactly the one metadata record that saveGame returned.
    EXPECT_EQ(await(service.listSaves()), std::vector<GameSaveMetadata>{saved});
    EXPECT_TRUE(await(service.hasSaves()));

    const auto loaded = load(saved.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->currentGameDate, gameDay(184, 3, 1));
    // Comparing the dumps, not just the parsed values, also checks that record keys come back in
    // the same order.
    EXPECT_EQ(loaded->state->toJson().dump(), state.toJson().dump()) << "same records, keys and order";
    EXPECT_EQ(loaded->state->cities, state.cities);
    EXPECT_EQ(loaded->state->officers, state.officers);
    EXPECT_TRUE(th::test::logContains("游戏已读取: " + saved.id));
}

TEST_F(GameSaveServiceTest, ListShowsNewestSaveFirstAndEachFileUnderItsOwnId) {
    // Before the first save the saves folder does not exist, and that reads as having no saves
    // rather than as an error.
    EXPECT_FALSE(await(service.hasSaves())) << "no folder yet";
    const auto first = save();
    // Moves the clock 60000 ms, so the second id is 60000 above the first.
    loop.advance(60'000);
    const auto second = save(gameDay(184, 4, 1));
    // Only 1 ms apart, and the third save must still list ahead of the second.
    loop.advance(1);
    const auto third = save(gameDay(184, 5, 1));
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(listedIds(), (std::vector<std::string>{third.id, second.id, first.id}));

    // A copy of a save under another name is listed under its own file's id, so choosing it loads that file.
    fs::copy_file(savesDir / (first.id + ".json"), savesDir / "save_1.json");
    const auto listed = await(service.listSaves());
    ASSERT_EQ(listed.size(), 4u);
    const auto copy = std::find_if(listed.begin(), listed.end(), [](const auto& m) { return m.id == "save_1"; });
    ASSERT_NE(copy, listed.end());
    EXPECT_EQ(copy->saveTime, first.saveTime);
    // Ordered by save time, the copy shares first's time, so of the four entries it sits in one of
    // the last two places.
    EXPECT_GE(copy - listed.begin(), 2) << "listed with the oldest";
    // Choosing the listed id "save_1" loads the copied file, not the one its metadata names.
    EXPECT_TRUE(load("save_1"));
}

TEST_F(GameSaveServiceTest, TextsFollowTheLanguageInUseWhenSaving) {
    struct Case {
        AppLocale locale;
        int playerFaction;
        const char* name;
        const char* faction;
        const char* progress;
    };
    // In English the save name uses the traditional title, while the progress text is in English.
    // Faction 99 does not exist, so each locale gives its unknown-faction text and counts of 0.
    const Case cases[] = {
        {AppLocale::zhTw, 1, "群雄割據 - 曹操", "曹操", "擁有2座城池，2名武將"},
        {AppLocale::ja, 1, "群雄割拠 - 曹操", "曹操", "2城、武将2名"},
        {AppLocale::en, 1, "群雄割據 - 曹操", "曹操", "2 cities, 2 officers"},
        {AppLocale::zhCn, 99, "群雄割据 - 未知势力", "未知势力", "拥有0座城池，0名武将"},
        {AppLocale::zhTw, 99, "群雄割據 - 未知勢力", "未知勢力", "擁有0座城池，0名武將"},
        {AppLocale::ja, 99, "群雄割拠 - 不明勢力", "不明勢力", "0城、武将0名"},
        {AppLocale::en, 99, "群雄割據 - Unknown faction", "Unknown faction", "0 cities, 0 officers"},
    };
    for (const Case& c : cases) {
        // The locale applies only to this iteration and is restored when the loop moves to the
        // next case.
        th::test::ScopedLocale scoped(c.locale);
        state.selectedFactionId = c.playerFaction;
        const auto m = save();
        // Moves the clock 1 ms so each case's save gets a later time than the one before.
        loop.advance(1);
        EXPECT_EQ(m.name, c.name);
        EXPECT_EQ(m.playerFactionName, c.faction);
        EXPECT_EQ(m.progressDescription, c.progress);
    }
}

TEST_F(GameSaveServiceTest, FailedWriteHalfWayLeavesTheEarlierSaveIntactAndReachesTheCaller) {
    const auto earlier = save();
    const std::string before = fileText(earlier.id);

    // Sets faction 1's funds to 1, so any write that did land would show in the final funds check.
    state.updateFaction(state.factions.at(1).copyWith({.funds = 1}));
    // The hook runs during the atomic write, before the rename, and throws there.
    setAtomicWriteFaultHook([](const fs::path&) { throw std::runtime_error("disk full"); });
    auto failed = service.saveGame(gameDay(190, 1, 1), state);
    loop.runUntilIdle();
    // The failure reaches the caller as an error in the task, and it is also logged with its
    // message.
    ASSERT_TRUE(failed.hasError());
    EXPECT_THROW(failed.result(), std::runtime_error);
    EXPECT_TRUE(th::test::logContains("保存游戏失败: "));
    EXPECT_TRUE(th::test::logContains("disk full"));

    // A failing write over the earlier file itself leaves it as it was.
    auto over = storage->write(earlier.id, Json{{"metadata", 1}});
    loop.runUntilIdle();
    EXPECT_TRUE(over.hasError());
    over.error();
    // The hook is cleared before reading back, so the reads below go through normally.
    setAtomicWriteFaultHook(nullptr);

    EXPECT_EQ(fileText(earlier.id), before);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(savesDir)) names.push_back(e.path().filename().string());
    // Neither failed write left its temporary file or a target file, so the earlier save is the
    // only name in the folder.
    EXPECT_EQ(names, std::vector<std::string>{earlier.id + ".json"}) << "no temporary file is left behind";
    const auto loaded = load(earlier.id);
    ASSERT_TRUE(loaded);
    // The loaded funds are the earlier 5000, not the 1 set before the failed writes.
    EXPECT_EQ(loaded->state->factions.at(1).funds, 5000);
}

TEST_F(GameSaveServiceTest, BadSaveFilesAreRefusedAndNeverBreakTheList) {
    const auto good = save();
    const Json goodJson = Json::parse(fileText(good.id));
    // Dumps the parsed file again so the truncating cases cut into a known compact text.
    const std::string goodText = goodJson.dump();

    struct Case {
        const char* what;
        std::function<std::string()> text;
        const char* reason;  // part of the logged error
        bool listed;         // its metadata is still fine
    };
    // Each mutated case starts from its own copy of the good file, so the changes never stack from
    // one case to the next.
    auto mutated = [&](std::function<void(Json&)> change) {
        return [=] {
            Json j = goodJson;
            change(j);
            return j.dump();
        };
    };
    const Case cases[] = {
        {"truncated JSON", [&] { return goodText.substr(0, goodText.size() / 2); }, "not valid JSON", false},
        {"a JSON array", [] { return std::string("[1,2]"); }, "not an object", false},
        {"empty file", [] { return std::string(); }, "not valid JSON", false},
        {"cut off right after its metadata",
         [&] { return goodText.substr(0, goodText.find(",\"gameState\"")); }, "not valid JSON", false},
        {"save time of the wrong type", mutated([](Json& j) { j["metadata"]["saveTime"] = 5; }), "saveTime", false},
        {"unparsable game date", mutated([](Json& j) { j["metadata"]["gameDate"] = "yesterday"; }), "gameDate", false},
        {"no game state", mutated([](Json& j) { j.erase("gameState"); }), "gameState", true},
        {"player faction as text", mutated([](Json& j) { j["gameState"]["selectedFactionId"] = "1"; }),
         "selectedFactionId", true},
        {"faction key not a number",
         mutated([](Json& j) { j["gameState"]["factions"]["x"] = j["gameState"]["factions"]["1"]; }), "factions", true},
        {"current date unparsable", mutated([](Json& j) { j["currentGameDate"] = "soon"; }), "currentGameDate", true},
        {"missing player faction", mutated([](Json& j) { j["gameState"]["selectedFactionId"] = 99; }),
         "player's faction 99", true},
        {"officer missing from the chapter's data",
         mutated([](Json& j) {
             // Copies officer 30's state under a new id 777 that the chapter's officer data does
             // not contain.
             Json s = j["gameState"]["officerStates"]["30"];
             s["officer_id"] = 777;
             j["gameState"]["officerStates"]["777"] = s;
         }),
         "[777]", true},
        {"city lists an officer without state",
         mutated([](Json& j) { j["gameState"]["cityStates"]["0"]["officers"].push_back(555); }), "officer 555", true},
        // Inconsistent games that every record reader accepts: the consistency check refuses them.
        {"officer state under another officer's key",
         mutated([](Json& j) { j["gameState"]["officerStates"]["30"]["officer_id"] = 20; }),
         "state of officer 20 is stored under key 30", true},
        {"relation naming a faction that does not exist",
         mutated([](Json& j) { j["gameState"]["factionRelations"]["10002"]["faction_b_id"] = 3; }),
         "names faction 3, which does not exist", true},
        {"garrison naming an officer who serves there twice",
         mutated([](Json& j) { j["gameState"]["cityStates"]["1"]["officers"].push_back(11); }),
         "lists officer 11 twice", true},
        {"garrison naming an officer on expedition from it without an army",
         mutated([](Json& j) {
             // Marks officer 11 as on expedition while city 1 still lists him in its garrison,
             // with no army for him.
             j["gameState"]["officerStates"]["11"]["task_status"] = "onExpedition";
             j["gameState"]["officerStates"]["11"]["target_city_idx"] = 0;
         }),
         "lists officer 11, who is on expedition without an army", true},
        {"march to a city that does not exist",
         mutated([](Json& j) { j["gameState"]["officerStates"]["30"]["target_city_idx"] = 99; }),
         "marches to city 99, which does not exist", true},
        {"city state under the wrong key", mutated([](Json& j) { j["gameState"]["cityStates"]["1"]["city_idx"] = 2; }),
         "state of city 2 is stored under key 1", true},
        // Faction ids past 9999 would share relation keys (and overflow them from 214749).
        {"faction id beyond the relation keys",
         mutated([](Json& j) {
             // Adds a faction record with id 10000, one past the 0..9999 range that relation keys
             // allow.
             Json f = j["gameState"]["factions"]["2"];
             f["id"] = 10000;
             j["gameState"]["factions"]["10000"] = f;
         }),
         "faction id 10000 is outside 0..9999", true},
        {"relation whose key would overflow",
         mutated([](Json& j) { j["gameState"]["factionRelations"]["10002"]["faction_b_id"] = 214749; }),
         "faction id 214749 is outside 0..9999", true},
        {"year beyond the calendar", mutated([](Json& j) { j["currentGameDate"] = "+040000-01-01T00:00:00.000"; }),
         "currentGameDate", true},
        {"nested far deeper than the format",
         [&] {
             // Inserts 100000 opening and 100000 closing brackets as a "deep" key right inside
             // gameState. The offset 13 is the length of "\"gameState\":{". The metadata before it
             // is untouched, which is why the file is still listed.
             std::string text = goodText;
             const std::string deep = std::string(100000, '[') + std::string(100000, ']');
             text.insert(text.find("\"gameState\":{") + 13, "\"deep\":" + deep + ",");
             return text;
         },
         "nested deeper than 32 levels", true},  // the list reads the metadata alone
        {"larger than any save", [&] { return goodText + std::string(SaveStorage::kMaxFileBytes, ' '); },
         "more than a save can be", false},
    };

    std::vector<std::string> expectedListed{good.id};
    // Ids start at save_100, so none of them can clash with the good save's clock-based id.
    int n = 100;
    for (const Case& c : cases) {
        const std::string id = "save_" + std::to_string(n++);
        const std::string text = c.text();
        writeRaw(id + ".json", text);
        // Clearing the log for each case makes the reason checks depend on this load alone.
        th::test::clearLog();
        EXPECT_FALSE(load(id)) << c.what;
        // Refusing a file never rewrites or removes it.
        EXPECT_TRUE(fileText(id) == text) << c.what << ": a refused file stays as it was";
        EXPECT_TRUE(th::test::logContains("error|读取存档失败: ")) << c.what;
        EXPECT_TRUE(th::test::logContains(c.reason)) << c.what;
        if (c.listed) expectedListed.push_back(id);
    }

    th::test::clearLog();
    auto listed = listedIds();
    std::sort(listed.begin(), listed.end());
    std::sort(expectedListed.begin(), expectedListed.end());
    EXPECT_EQ(listed, expectedListed);
    // Listing logs a warning for each file whose metadata cannot be read. save_100 is the
    // truncated case.
    EXPECT_TRUE(th::test::logContains("warning|读取存档元数据失败: save_100, "));
    EXPECT_TRUE(load(good.id)) << "the good save is untouched by its neighbours";
}

// Orders leave an officer in the garrison list of a city he no longer serves until the next game day
// clears it: such a save loads without those entries, with everything else as saved.
TEST_F(GameSaveServiceTest, GarrisonEntriesOfOfficersWhoLeftAreClearedOnLoadAndTheRestKept) {
    const Json saved = Json::parse(fileText(save().id));
    struct Case {
        const char* what;
        std::function<void(Json& gameState)> change;
        std::vector<std::pair<std::string, int>> cleared;  // city key, officer id
    };
    // Returns a reference into the given gameState, so the assignments in the cases change the
    // file itself.
    auto officer = [](Json& g, int id) -> Json& { return g["officerStates"][std::to_string(id)]; };
    const Case cases[] = {
        {"appointed civil officer of another city",
         [&](Json& g) { officer(g, 11)["task_status"] = "civilAffairs", officer(g, 11)["city_idx"] = 0; },
         {{"1", 11}}},
        {"appointed civil officer of his own city", [&](Json& g) { officer(g, 11)["task_status"] = "civilAffairs"; },
         {{"1", 11}}},
        {"posted as a diplomat",
         [&](Json& g) { officer(g, 11)["task_status"] = "diplomacy", officer(g, 11)["city_idx"] = nullptr; },
         {{"1", 11}}},
        {"moved to the capital on standby", [&](Json& g) { officer(g, 11)["city_idx"] = 0; }, {{"1", 11}}},
        {"captured", [&](Json& g) {
             officer(g, 11)["employment_status"] = "captured", officer(g, 11)["faction_id"] = 2;
             officer(g, 11)["city_idx"] = nullptr;
         },
         {{"1", 11}}},
        {"of another faction, moved into the city from his own", [&](Json& g) {
             // Officer 20 now sits at city 1 but stays in city 2's list as well. Both entries are
             // expected to be cleared: city 1 belongs to another faction, and he is no longer at
             // city 2.
             officer(g, 20)["city_idx"] = 1;
             g["cityStates"]["1"]["officers"].push_back(20);
         },
         {{"1", 20}, {"2", 20}}},
        {"located in another faction's city", [&](Json& g) { g["cityStates"]["0"]["officers"].push_back(20); },
         {{"0", 20}}},
        {"free and located nowhere, listed twice", [&](Json& g) {
             // The same officer is listed twice in one city. Every entry equal to him is removed,
             // but the logged count is the number of city and officer pairs, so this case counts
             // 1.
             g["cityStates"]["0"]["officers"].push_back(30);
             g["cityStates"]["0"]["officers"].push_back(30);
         },
         {{"0", 30}}},
        {"in two cities, serving in one", [&](Json& g) { g["cityStates"]["0"]["officers"].push_back(11); },
         {{"0", 11}}},
    };
    int n = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json file = saved;
        c.change(file["gameState"]);
        // The expected state is the changed file with every matching id removed from each named
        // city's list. Everything else must come back unchanged.
        Json expected = file["gameState"];
        for (const auto& [city, id] : c.cleared) {
            Json& list = expected["cityStates"][city]["officers"];
            Json kept = Json::array();
            for (const Json& entry : list)
                if (entry != id) kept.push_back(entry);
            list = kept;
        }
        const std::string id = "save_" + std::to_string(n++);
        writeRaw(id + ".json", file.dump());
        th::test::clearLog();
        const auto loaded = load(id);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->state->toJson().dump(), expected.dump());
        // The logged count is the number of city and officer pairs in the case.
        EXPECT_TRUE(th::test::logContains("清除了 " + std::to_string(c.cleared.size()) + " 条已离任武将的驻军记录"));
    }

    th::test::clearLog();
    ASSERT_TRUE(load(saved["metadata"]["id"].get<std::string>()));
    // Loading the unchanged save logs no clearing at all.
    EXPECT_FALSE(th::test::logContains("清除了")) << "a save without such entries clears nothing";
}

TEST_F(GameSaveServiceTest, CraftedIdsNeverReachAPathOutsideTheSavesFolder) {
    // A valid save placed beside the saves folder, where a crafted id would lead.
    const auto good = save();
    // outside.json sits beside the saves folder, where ids with ".." or an absolute path would
    // lead.
    fs::copy_file(savesDir / (good.id + ".json"), dir / "outside.json");
    // A file that an id ending in ".json" would reach if the extension were simply appended to it.
    fs::copy_file(savesDir / (good.id + ".json"), savesDir / "save_1.json.json");

    // Every id here differs from the "save_" plus ASCII digits form that the service creates. That
    // includes fullwidth digits, a capital S, an empty id and backslash separators.
    for (const std::string id : {"../outside", "save_1/../../outside", "/tmp/outside", "save_1.json", "save_",
                                 "save_12a", "Save_12", "", "save_１２", "save_1\\..\\x"}) {
        th::test::clearLog();
        EXPECT_FALSE(load(id)) << id;
        EXPECT_TRUE(th::test::logContains("invalid save id")) << id;

        // Writing under a crafted id fails as well, with InvalidSaveIdError, before anything
        // reaches the disk.
        auto write = storage->write(id, Json::object());
        loop.runUntilIdle();
        EXPECT_TRUE(write.hasError()) << id;
        EXPECT_THROW(write.result(), InvalidSaveIdError) << id;
    }
    std::vector<std::string> outside;
    for (const auto& e : fs::directory_iterator(dir)) outside.push_back(e.path().filename().string());
    std::sort(outside.begin(), outside.end());
    // After all the attempts the temp folder holds only the planted file and the saves folder.
    EXPECT_EQ(outside, (std::vector<std::string>{"outside.json", "saves"})) << "nothing written outside";
}

TEST_F(GameSaveServiceTest, ListingKeepsOnlySaveFilesAndStripsOnlyTheFinalExtension) {
    const auto good = save();
    writeRaw("notes.json", "{}");
    writeRaw("save_1.json.json", fileText(good.id));
    writeRaw("save_2.txt", fileText(good.id));
    writeRaw("save_3.JSON", fileText(good.id));
    writeRaw(good.id + ".json.tmp", "{");
    fs::create_directories(savesDir / "save_4.json");
    writeRaw("save_5.json", R"({"gameState":{}})");  // no metadata: skipped without a warning

    // Only two names pass the id filter: the good save and save_5. A wrong or upper-case
    // extension, a name without the save_ prefix, a .tmp file and a directory are all left out.
    // Stripping only the final extension of save_1.json.json leaves "save_1.json", which is not an
    // id.
    EXPECT_EQ(await(storage->listSaveIds()).size(), 2u);
    th::test::clearLog();
    // save_5 passes the id filter but has no metadata, so it is dropped from the list.
    EXPECT_EQ(listedIds(), std::vector<std::string>{good.id});
    EXPECT_FALSE(th::test::logContains("读取存档元数据失败"));
}

TEST_F(GameSaveServiceTest, MetadataDefaultsAndFormattedTexts) {
    Json m = save().toJson();
    m.erase("scenarioId");
    m.erase("isAutoSave");
    const auto read = GameSaveMetadata::fromJson(m);
    // A missing scenarioId reads as 1, and a missing isAutoSave reads as false.
    EXPECT_EQ(read.scenarioId, 1);
    EXPECT_FALSE(read.isAutoSave);

    GameSaveMetadata shown;
    shown.saveTime = localMidnight(year{2025} / 3 / 1) + hours(9) + minutes(5) + seconds(59);
    shown.gameDate = localMidnight(year{184} / 12 / 31);
    EXPECT_EQ(shown.formattedSaveTime(), "2025-03-01 09:05");
    EXPECT_EQ(shown.formattedGameDate(), "184年12月31日");
    shown.saveTime = localMidnight(year{184} / 1 / 2);
    // The shown time prints the year as 184, whereas the file form pads it to four digits, as in
    // "0184".
    EXPECT_EQ(shown.formattedSaveTime(), "184-01-02 00:00") << "the year without leading zeros";

    // Microseconds are written only when present, and read back exactly.
    shown.saveTime += microseconds(120450);
    const Json written = shown.toJson();
    EXPECT_EQ(written["saveTime"], "0184-01-02T00:00:00.120450");
    EXPECT_EQ(GameSaveMetadata::fromJson(written), shown);
}

TEST_F(GameSaveServiceTest, MissingSaveGivesNoneAndFreeOfficersOfAFactionComeBackEmployed) {
    EXPECT_FALSE(load("save_42"));
    EXPECT_TRUE(th::test::logContains("存档不存在: save_42"));

    // Officer 20 keeps faction 2 but is marked free. Loading sets him back to employed and logs
    // the repair.
    state.updateOfficerState(state.officerStates.at(20).copyWith({.employmentStatus = OfficerEmploymentStatus::free}));
    const auto id = save().id;
    th::test::clearLog();
    const auto loaded = load(id);
    ASSERT_TRUE(loaded);
    // The repair applies only to officers who still have a faction, so officer 30 is not counted
    // in the repaired total of 1.
    EXPECT_EQ(loaded->state->officerStates.at(20).employmentStatus, OfficerEmploymentStatus::employed);
    EXPECT_EQ(loaded->state->officerStates.at(30).employmentStatus, OfficerEmploymentStatus::free)
        << "a free officer without a faction stays free";
    EXPECT_TRUE(th::test::logContains("warning|修复武将雇佣状态: 武将ID 20"));
    EXPECT_TRUE(th::test::logContains("info|共修复 1 个武将的雇佣状态"));
}

TEST_F(GameSaveServiceTest, UnusableDocumentsFolderGivesAnEmptyListAndAFailedSave) {
    fs::create_directories(dir);
    // A regular file used as the documents folder means no saves folder can be made beneath it.
    std::ofstream(dir / "not-a-folder") << "x";
    GameSaveService broken(std::make_shared<SaveStorage>(std::make_shared<FixedDocumentsFolder>(dir / "not-a-folder")));
    // A folder that cannot be read gives an empty list and an error log line, not a failed task.
    EXPECT_TRUE(await(broken.listSaves()).empty());
    EXPECT_TRUE(th::test::logContains("error|获取存档列表失败: "));

    auto failed = broken.saveGame(gameDay(184, 3, 1), state);
    loop.runUntilIdle();
    EXPECT_TRUE(failed.hasError());
    failed.error();
    // Loading from the unusable folder gives no game rather than an error.
    EXPECT_FALSE(await(broken.loadGame(state.cities, state.officers, "save_1")));
}

TEST_F(GameSaveServiceTest, RealChapterLoadsBackWithTheStaticDataOfItsScenarioId) {
    const fs::path root = fs::path(TH_ASSETS_DIR).parent_path();
    for (const char* name : {"cities.json", "officers.json", "scenarios.json"}) {
        // The test is skipped when the asset pack is not present, instead of failing.
        if (!fs::exists(root / DataService::dataFolder / name)) GTEST_SKIP() << "asset pack not present";
    }
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(root));
    // The destructor restores the global DataService state on every exit, including an early
    // return from a failed ASSERT.
    struct Reset {
        ~Reset() {
            DataService::clearCachesForTests();
            DataService::setAssetBundle(nullptr);
        }
    } reset;

    // A new game of the last chapter, built as the faction selection builds it.
    const auto chapters = await(DataService::loadScenarioChapters());
    ASSERT_FALSE(chapters->empty());
    const ScenarioChapter& chapter = chapters->back();
    ASSERT_FALSE(chapter.factions.empty());
    GameState::RawData raw;
    raw.cities = *await(DataService::loadCities());
    raw.factions = await(DataService::loadFactions(chapter.chapter));
    raw.cityStates = await(DataService::loadCityStates(chapter.chapter));
    raw.officers = await(DataService::loadOfficers(chapter.chapter));
    raw.officerStates = await(DataService::loadOfficerStates(chapter.chapter));
    raw.scenario = Scenario{.chapter = chapter.chapter, .title = chapter.title, .titleTrad = chapter.titleTrad,
                            .titleJa = chapter.titleJa, .description = "", .startDate = chapter.startDate};
    // The chapter's first faction is taken as the player's.
    raw.selectedFactionId = chapter.factions.front().id;
    const GameState game = GameState::fromRawData(raw);

    const auto saved = await(service.saveGame(gameDay(200, 6, 15), game));
    const auto listed = await(service.listSaves());
    ASSERT_EQ(listed.size(), 1u);
    // The listed scenario id is the chapter number, and it selects the static data the load below
    // uses.
    EXPECT_EQ(listed[0].scenarioId, chapter.chapter);

    // The loaders read the chapter's officers by the listed scenario id, mid-chapter arrivals included.
    CityMap cities;
    // Cities are keyed by idx, and officers by id below, matching how the loader looks them up.
    for (const City& c : *await(DataService::loadCities())) cities.insert_or_assign(c.idx, c);
    OfficerMap officers;
    for (const Officer& o : await(DataService::loadAllOfficers(listed[0].scenarioId)))
        officers.insert_or_assign(o.id, o);
    const auto loaded = await(service.loadGame(cities, officers, saved.id));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->currentGameDate, gameDay(200, 6, 15));
    EXPECT_EQ(loaded->state->toJson().dump(), game.toJson().dump());
}

TEST(PlatformDocumentsFolderTest, UsesAnAbsoluteXdgFolderElseDocumentsInHome) {
    const char* oldXdg = std::getenv("XDG_DOCUMENTS_DIR");
    const char* oldHome = std::getenv("HOME");
    // Copies the values, because the pointers getenv returns may not stay valid once setenv
    // changes the environment.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_DOCUMENTS_DIR", "/data/Dokumente", 1);
    EXPECT_EQ(PlatformDocumentsFolder().path(), fs::path("/data/Dokumente"));
    ::setenv("XDG_DOCUMENTS_DIR", "relative/docs", 1);
    // A relative XDG path is ignored, and the folder falls back to Documents under HOME.
    EXPECT_EQ(PlatformDocumentsFolder().path(), fs::path("/home/player/Documents"));
    ::unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(PlatformDocumentsFolder().path(), fs::path("/home/player/Documents"));
    ::unsetenv("HOME");
    // With neither variable set there is no folder to use, and path() throws.
    EXPECT_THROW(PlatformDocumentsFolder().path(), std::runtime_error);

    // Both variables were unset by this point, so only values that existed before the test need
    // putting back.
    if (oldXdg) ::setenv("XDG_DOCUMENTS_DIR", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(GameSaveServiceTest, SavesOfOneMillisecondGetFilesOfTheirOwnListedNewestFirst) {
    // The clock is never advanced here, so all three saves happen in the same millisecond.
    const auto first = save(gameDay(184, 3, 1));
    const auto second = save(gameDay(184, 4, 1));
    const auto third = save(gameDay(184, 5, 1));
    EXPECT_EQ(first.saveTime, third.saveTime);
    // The second save takes the next free millisecond id, one above the clock's value, so it does
    // not replace the first file.
    EXPECT_EQ(second.id, "save_" + std::to_string(epochMillis(loop.wallNow()) + 1));
    // Saves with equal times still list newest first.
    EXPECT_EQ(listedIds(), (std::vector<std::string>{third.id, second.id, first.id}));
    const auto loaded = load(first.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->currentGameDate, gameDay(184, 3, 1)) << "the first save was not replaced";
}

TEST_F(GameSaveServiceTest, SavesAreWrittenOffTheLoopAndReportedOnceDurable) {
    std::vector<std::thread::id> writers;
    std::vector<fs::path> temporaries;
    std::mutex m;
    // Called on the writing thread with the temporary file forced to the disk, before the rename.
    setAtomicWriteFaultHook([&](const fs::path& tmp) {
        std::lock_guard lock(m);
        writers.push_back(std::this_thread::get_id());
        temporaries.push_back(tmp);
    });
    // Two saves under way at once: neither takes the other's id or sweeps its temporary file.
    auto first = service.saveGame(gameDay(184, 3, 1), state);
    auto second = service.saveGame(gameDay(184, 4, 1), state);
    loop.runUntilIdle();
    ASSERT_TRUE(first.isDone() && second.isDone());
    ASSERT_EQ(writers.size(), 2u);
    // No write ran on the test thread, which is the one driving the loop.
    for (const auto& id : writers) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_NE(first.result().id, second.result().id);
    for (const auto& saved : {first.result(), second.result()}) EXPECT_TRUE(load(saved.id)) << saved.id;
    // Each temporary file is gone once its rename has happened.
    for (const auto& tmp : temporaries) EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(GameSaveServiceTest, TheNextSaveRemovesTemporaryFilesLeftByAKilledWrite) {
    // A leftover temporary file named like a save is swept by the next save. A temporary file
    // named like notes.json is not a save's and is kept.
    writeRaw("save_5.json.tmp", "{\"metadata\":");
    writeRaw("notes.json.tmp", "kept: not a save's");
    const auto saved = save();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(savesDir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.json.tmp", saved.id + ".json"}));
}

// Two saves close together: the first is held back before it sweeps the folder while the second's
// temporary file is on the disk; the sweep leaves that file alone and both saves are written.
TEST_F(GameSaveServiceTest, ASweepNeverTakesTheTemporaryFileOfALaterSaveUnderWay) {
    // The first save is made at the unadvanced clock, so its id is known in advance.
    const std::string firstId = "save_" + std::to_string(epochMillis(loop.wallNow()));
    std::promise<void> firstMayGo, firstWritten, secondWritten, secondMayGo;
    auto firstGo = firstMayGo.get_future().share();
    auto secondGo = secondMayGo.get_future().share();
    // The gate holds the first save before its sweep, until the test releases it.
    SaveStorage::setWriterGate([&](const std::string& id) {
        if (id == firstId) firstGo.wait();
    });
    // On the writing thread, with the temporary file on the disk and before the rename.
    setAtomicWriteFaultHook([&](const fs::path& tmp) {
        // The second save reports that its temporary file is on the disk, then waits. That keeps
        // the file in place while the first save sweeps.
        if (tmp.filename() == firstId + ".json.tmp") {
            firstWritten.set_value();
        } else {
            secondWritten.set_value();
            secondGo.wait();
        }
    });
    auto first = service.saveGame(gameDay(184, 3, 1), state);
    auto second = service.saveGame(gameDay(184, 4, 1), state);
    // Expectations only until the loop has run: the writers must never outlive the promises they touch.
    EXPECT_EQ(secondWritten.get_future().wait_for(seconds(30)), std::future_status::ready);
    firstMayGo.set_value();
    EXPECT_EQ(firstWritten.get_future().wait_for(seconds(30)), std::future_status::ready);
    secondMayGo.set_value();
    // The loop runs only after both promises are released, so no writer is still waiting on them
    // when the test ends.
    loop.runUntilIdle();

    ASSERT_TRUE(first.isDone() && second.isDone());
    EXPECT_FALSE(first.hasError());
    if (second.hasError()) {
        try {
            // Rethrows the stored error so the failure message shows why the second save failed.
            std::rethrow_exception(second.error());
        } catch (const std::exception& e) {
            FAIL() << "the second save failed: " << e.what();
        }
    }
    EXPECT_EQ(first.result().id, firstId);
    const auto firstLoaded = load(first.result().id);
    const auto secondLoaded = load(second.result().id);
    ASSERT_TRUE(firstLoaded && secondLoaded);
    EXPECT_EQ(firstLoaded->currentGameDate, gameDay(184, 3, 1));
    EXPECT_EQ(secondLoaded->currentGameDate, gameDay(184, 4, 1));
}

TEST_F(GameSaveServiceTest, AFileThatCannotBeCheckedIsAnErrorNotAMissingSave) {
    // A link that points at itself cannot be followed: the reason reaches the log, not "does not exist".
    fs::create_directories(savesDir);
    // The link points at itself, so opening it fails with too many levels of symbolic links
    // instead of finding no file.
    fs::create_symlink(savesDir / "save_7.json", savesDir / "save_7.json");
    EXPECT_FALSE(load("save_7"));
    EXPECT_FALSE(th::test::logContains("存档不存在"));
    EXPECT_TRUE(th::test::logContains("error|读取存档失败: "));
    // The logged error carries the system's message for that failure.
    EXPECT_TRUE(th::test::logContains(std::make_error_code(std::errc::too_many_symbolic_link_levels).message()));
}
