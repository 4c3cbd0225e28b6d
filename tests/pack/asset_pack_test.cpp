// The real asset pack read through the DataService: the four files agree with each other and with the
// game's own tables, and every chapter starts a game for every one of its factions.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "models/game_state_invariants.hpp"
#include "pack/data_service.hpp"
#include "pack/data_service_internal.hpp"
#include "pack/memory_asset_bundle.hpp"
#include "utils/app_logger.hpp"


using namespace th;

namespace {

// ---- The game's own tables the pack must serve ----

/// Officers whose portrait ships with the game; each must exist as an officer.
const std::vector<std::string_view> portraitNames = {
    "丁奉", "严白虎", "乐进", "于禁", "公孙瓒", "关平", "关羽", "凌统", "刘勋", "刘备", "刘封", "刘度",
    "刘琦", "刘璋", "刘禅", "刘繇", "刘表", "司马懿", "吕布", "吕蒙", "周仓", "周泰", "周瑜", "夏侯尚",
    "夏侯惇", "夏侯渊", "孔融", "孙乾", "孙恒", "孙权", "孙瑜", "孙策", "孙韶", "孟获", "庞统", "张昭",
    "张纮", "张绣", "张辽", "张郃", "张飞", "张鲁", "徐庶", "徐晃", "徐盛", "文聘", "曹丕", "曹仁",
    "曹操", "曹洪", "曹纯", "李傕", "李典", "满宠", "牛金", "王朗", "甘宁", "程昱", "程普", "糜竺",
    "糜芳", "荀彧", "荀攸", "蒋钦", "蔡瑁", "袁术", "袁绍", "许褚", "诸葛亮", "诸葛瑾", "贾诩", "赵云",
    "郭汜", "金旋", "陆逊", "陈宫", "陈武", "陈登", "韩玄", "马腾", "马超", "魏延", "鲁肃", "黄忠",
    "黄盖", "法正", "关兴", "雷铜", "冷苞", "李恢", "马良", "马谡", "孟达", "吴兰", "严颜", "张苞",
    "张任", "张松", "黄祖", "蒯越", "蒯良", "凌操", "刘磐", "韩遂", "马岱", "庞德", "张卫", "杨昂",
    "阎圃", "刘贤", "刑道荣", "巩志", "太史慈", "张英", "笮融", "武安国", "高顺", "颜良", "文丑", "公孙越",
    "审配", "田丰", "郭图", "袁尚", "袁谭", "纪灵", "逢纪", "袁胤", "张勋", "伍习", "李别", "李暹",
    "严舆", "周昕", "曹叡", "曹休", "曹彰", "曹真", "曹植", "邓艾", "关索", "郭淮", "郝昭", "姜维",
    "廖化", "司马师", "司马昭", "王双", "夏侯霸", "赵广", "赵统", "朱桓", "诸葛恪", "祝融", "王平", "孙桓",
    "郭嘉", "简雍", "典韦",
};

/// Leaders that have a map colour of their own.
const std::vector<std::string_view> colourTableLeaders = {
    "曹操", "曹丕", "刘备", "刘禅", "孙策", "孙权", "袁绍", "刘表", "刘琦", "吕布", "韩玄", "孟获",
    "赵范", "袁术", "金旋", "刘璋", "马腾", "公孙瓒", "王朗", "张鲁", "严白虎", "刘繇", "刘度", "孔融",
};

/// A chapter as the chapter cards show it: its number, start year and the leaders on its card.
struct ChapterCard {
    // The chapter number, matched against ScenarioChapter::chapter.
    int chapter;
    // The year compared with the part of the chapter's start date before the first '-'.
    int year;
    std::vector<std::string_view> leaders;
};

// Chapter 1 lists 22 leaders; each chapter card's leaders must each name a faction of that chapter
// and an officer record.
const std::vector<ChapterCard> chapterCards = {
    {1, 196, {"曹操", "袁绍", "刘璋", "刘表", "孙策", "袁术", "马腾", "吕布", "刘勋", "刘备", "张鲁", "公孙瓒",
              "刘繇", "刘度", "金旋", "王朗", "韩玄", "孔融", "严白虎", "郭汜", "李傕", "张绣"}},
    {2, 208, {"曹操", "孙权", "马腾", "刘璋", "刘备", "张鲁", "韩玄", "刘度", "金旋", "孟获", "刘琦"}},
    {3, 212, {"曹操", "孙权", "刘备", "刘璋", "张鲁", "孟获"}},
    {4, 225, {"曹丕", "孙权", "刘禅", "孟获"}},
};

/// The Han court: a lord the alias rules know although no chapter makes it a faction.
const std::vector<std::string_view> courtNames = {"东汉朝廷", "东汉"};

// Inclusive grid bounds that city positions and road waypoints must fall within.
constexpr int gridMinX = 4, gridMaxX = 370, gridMinY = 9, gridMaxY = 248;

// ---- Naming the offending record ----

std::string cityLabel(const City& c) { return "city " + std::to_string(c.idx) + " " + c.nameSimp; }
std::string roadLabel(const Road& r) {
    return "road " + std::to_string(r.fromCityIdx) + "-" + std::to_string(r.toCityIdx);
}
std::string chapterLabel(const ScenarioChapter& ch) { return "chapter " + std::to_string(ch.chapter); }
std::string factionLabel(const ScenarioChapter& ch, const FactionInit& f) {
    return chapterLabel(ch) + " faction " + std::to_string(f.id) + " " + f.name;
}
std::string entryLabel(const ScenarioChapter& ch, const OfficerOwnership& o) {
    return chapterLabel(ch) + " officer " + std::to_string(o.officerId) + " " + o.name;
}
// Gives an empty string when name_simp is missing or is not text, so labels and the name index
// still work for a faulty record; the officer test reports the empty name.
std::string masterName(const Json& record) {
    auto it = record.find("name_simp");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}
std::string masterLabel(int id, const Json& record) { return "officer " + std::to_string(id) + " " + masterName(record); }

// Joins with ", " between parts and gives "" for an empty list; used to list every unreachable
// city in one message.
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// ---- The pack, loaded once for the whole suite ----

/// Everything the DataService reads from the pack, plus the raw texts where its records hide a fault
/// (a repeated officer id collapses in the master map; an unknown road type reads as an ordinary road).
struct Pack {
    std::vector<City> cities;
    std::vector<Road> roads;
    // The raw roads array, paired by index with roads to see the road_type text that the parsed
    // Road no longer keeps.
    Json roadsFile;
    // The raw officers file, where repeated or missing ids are still visible.
    Json officersFile;
    std::shared_ptr<const OfficerMasterMap> masters;
    std::shared_ptr<const ScenarioInitData> scenarios;

    // Pointers into cities; they stay valid because the vector is filled completely before the
    // index is built and is not changed afterwards.
    std::map<int, const City*> cityByIdx;
    std::map<std::string, const Json*> masterByName;  ///< first record of each simplified name

    // Gives null for an unknown idx, so the tests can report a dangling reference instead of
    // failing on it.
    const City* city(int idx) const {
        auto it = cityByIdx.find(idx);
        return it == cityByIdx.end() ? nullptr : it->second;
    }
    const Json* masterNamed(std::string_view name) const {
        auto it = masterByName.find(std::string(name));
        return it == masterByName.end() ? nullptr : it->second;
    }
    // A linear search returning the first chapter with that number; repeated numbers are caught by
    // their own check.
    const ScenarioChapter* chapter(int number) const {
        for (const auto& ch : scenarios->scenarios)
            if (ch.chapter == number) return &ch;
        return nullptr;
    }
};

// The bundle root is the parent folder of TH_ASSETS_DIR.
std::filesystem::path packRoot() { return std::filesystem::path(TH_ASSETS_DIR).parent_path(); }

template <class T>
T await(async::ManualLoop& loop, async::Task<T> task) {
    // Runs the loop until the task completes and returns its result.
    return test::awaitResult(loop, task);
}

Json readRawDataFile(async::ManualLoop& loop, const std::string& name) {
    // Reads the file through the same bundle and data folder as the service, but parses it as
    // plain JSON, skipping the service's record reader.
    return Json::parse(await(loop, DataService::assetBundle()->loadString(std::string(DataService::dataFolder) + name)));
}

/// The faction of the chapter with that id, or null.
const FactionInit* factionById(const ScenarioChapter& ch, int id) {
    for (const auto& f : ch.factions)
        if (f.id == id) return &f;
    return nullptr;
}

/// Loads a chapter's five lists as the faction selection does and builds the game.
async::Task<GameState> buildGame(const ScenarioChapter& chapter, int factionId) {
    // Fills the five lists one after another, each awaited before the next, and then builds the
    // state for the chosen faction.
    GameState::RawData raw;
    raw.cities = *(co_await DataService::loadCities());
    raw.cityStates = co_await DataService::loadCityStates(chapter.chapter);
    raw.factions = co_await DataService::loadFactions(chapter.chapter);
    raw.officerStates = co_await DataService::loadOfficerStates(chapter.chapter);
    raw.officers = co_await DataService::loadOfficers(chapter.chapter);
    raw.scenario = Scenario{.chapter = chapter.chapter, .title = chapter.title, .titleTrad = chapter.titleTrad,
                            .titleJa = chapter.titleJa, .description = chapter.startDate,
                            .startDate = chapter.startDate};
    raw.selectedFactionId = factionId;
    co_return GameState::fromRawData(raw);
}

struct AssetPackTest : ::testing::Test {
    // Loaded once for the whole suite and shared by every test; it stays null if loading threw.
    static inline std::unique_ptr<Pack> pack;
    static inline std::string loadError;

    static void SetUpTestSuite() {
        loadError.clear();
        // Cached data is dropped so that the loads below go to the folder bundle set on the next
        // line.
        DataService::clearCachesForTests();
        DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(packRoot()));
        async::ManualLoop loop;
        try {
            auto p = std::make_unique<Pack>();
            p->cities = *await(loop, DataService::loadCities());
            p->roads = await(loop, DataService::loadRoads());
            p->masters = await(loop, DataService::loadMasterOfficersMap());
            p->scenarios = await(loop, DataService::loadScenarioInitData());
            p->roadsFile = readRawDataFile(loop, "roads.json");
            p->officersFile = readRawDataFile(loop, "officers.json");
            // try_emplace keeps the first city per idx and the first record per name; duplicates
            // are reported by the tests that count them.
            for (const auto& c : p->cities) p->cityByIdx.try_emplace(c.idx, &c);
            for (const auto& [id, record] : *p->masters) p->masterByName.try_emplace(masterName(record), &record);
            pack = std::move(p);
        } catch (...) {
            loadError = describeError(std::current_exception());
        }
    }
    static void TearDownTestSuite() {
        // Resetting the pack, the caches and the bundle keeps this pack from reaching suites that
        // run later.
        pack.reset();
        DataService::clearCachesForTests();
        DataService::setAssetBundle(nullptr);
    }

    // ASSERT here stops each test before data() would dereference a null pack.
    void SetUp() override { ASSERT_TRUE(pack) << "the asset pack could not be loaded: " << loadError; }

    const Pack& data() const { return *pack; }
};

// ---- Size ----

TEST_F(AssetPackTest, HoldsEnoughPlacesOfEveryKindAndOfficers) {
    EXPECT_GE(data().cities.size(), 60u);
    EXPECT_GE(data().masters->size(), 400u);
    std::map<int, int> byType;
    for (const auto& c : data().cities) ++byType[c.cityType];
    // byType[type] reads 0 for a type no city has, so each of the five types 0..4 must occur at
    // least once.
    for (int type = 0; type <= 4; ++type) EXPECT_GT(byType[type], 0) << "no place of city type " << type;
}

// ---- Cities ----

TEST_F(AssetPackTest, CitiesHaveUniqueIdsAndNamesAndFitTheGrid) {
    // Counts are gathered first and checked afterwards, so each repeated idx or name is reported
    // once, with how often it occurs.
    std::map<int, int> idxCount;
    std::map<std::string, int> nameCount;
    for (const auto& c : data().cities) {
        const std::string where = cityLabel(c);
        ++idxCount[c.idx];
        ++nameCount[c.nameSimp];
        EXPECT_FALSE(c.nameSimp.empty()) << where;
        EXPECT_FALSE(c.nameTrad.empty()) << where << ": no traditional name";
        EXPECT_TRUE(c.nameJa && !c.nameJa->empty()) << where << ": no Japanese name";
        EXPECT_TRUE(c.x >= gridMinX && c.x <= gridMaxX && c.y >= gridMinY && c.y <= gridMaxY)
            << where << " at (" << c.x << ", " << c.y << ") lies outside the grid";
        EXPECT_TRUE(c.cityType >= 0 && c.cityType <= 4) << where << ": city type " << c.cityType;
        EXPECT_GT(c.productionMax, 0) << where;
        EXPECT_GT(c.troopsMax, 0) << where;
    }
    for (const auto& [idx, n] : idxCount) EXPECT_EQ(n, 1) << "city idx " << idx << " is used " << n << " times";
    // A capital is found by its name, so a repeated name would move a faction's capital.
    for (const auto& [name, n] : nameCount) EXPECT_EQ(n, 1) << "city name " << name << " is used " << n << " times";
}

// ---- Roads ----

TEST_F(AssetPackTest, RoadsJoinTwoExistingCitiesOnceWithAKnownTypeAndCost) {
    // Roads are matched to raw records by position, so both lists must have the same length before
    // roadsFile[i] is read.
    ASSERT_EQ(data().roadsFile.size(), data().roads.size());
    std::map<std::pair<int, int>, int> pairCount;
    for (std::size_t i = 0; i < data().roads.size(); ++i) {
        const Road& r = data().roads[i];
        const std::string where = roadLabel(r);
        EXPECT_TRUE(data().city(r.fromCityIdx)) << where << ": from_city_idx names no city";
        EXPECT_TRUE(data().city(r.toCityIdx)) << where << ": to_city_idx names no city";
        EXPECT_NE(r.fromCityIdx, r.toCityIdx) << where << " joins a city to itself";
        // std::minmax orders the two ends, so a road 2-1 counts as a duplicate of a road 1-2.
        ++pairCount[std::minmax(r.fromCityIdx, r.toCityIdx)];
        // An unknown type text reads silently as an ordinary road.
        EXPECT_EQ(data().roadsFile[i].value("road_type", std::string()), roadTypeInfo(r.roadType).text)
            << where << ": unknown road type";
        EXPECT_GT(r.travelCost, 0) << where;
        for (const auto& w : r.waypoints)
            EXPECT_TRUE(w.x >= gridMinX && w.x <= gridMaxX && w.y >= gridMinY && w.y <= gridMaxY)
                << where << ": waypoint " << w.index << " at (" << w.x << ", " << w.y << ") lies outside the grid";
    }
    for (const auto& [ends, n] : pairCount)
        EXPECT_EQ(n, 1) << n << " roads join cities " << ends.first << " and " << ends.second;
}

TEST_F(AssetPackTest, EveryCitysLinksAreExactlyItsRoads) {
    // Roads are undirected here: each one adds a neighbour at both ends.
    std::map<int, std::set<int>> neighbours;
    for (const auto& r : data().roads) {
        neighbours[r.fromCityIdx].insert(r.toCityIdx);
        neighbours[r.toCityIdx].insert(r.fromCityIdx);
    }
    for (const auto& c : data().cities) {
        const std::set<int> links(c.links.begin(), c.links.end());
        EXPECT_EQ(links.size(), c.links.size()) << cityLabel(c) << " lists a link twice";
        // Indexing neighbours creates an empty set for a city without roads, so that case compares
        // cleanly and is then flagged on the next line.
        EXPECT_EQ(links, neighbours[c.idx]) << cityLabel(c) << ": links disagree with its roads";
        EXPECT_FALSE(links.empty()) << cityLabel(c) << " has no road";
    }
}

// A breadth-first search from the first city over unblocked roads; any city it does not reach is
// listed by name.
TEST_F(AssetPackTest, OpenRoadsConnectEveryCity) {
    std::map<int, std::vector<int>> graph;
    for (const auto& r : data().roads) {
        if (r.isBlocked) continue;
        graph[r.fromCityIdx].push_back(r.toCityIdx);
        graph[r.toCityIdx].push_back(r.fromCityIdx);
    }
    ASSERT_FALSE(data().cities.empty());
    std::set<int> reached{data().cities.front().idx};
    std::deque<int> queue{data().cities.front().idx};
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        for (int next : graph[at])
            if (reached.insert(next).second) queue.push_back(next);
    }
    std::vector<std::string> cutOff;
    for (const auto& c : data().cities)
        if (!reached.contains(c.idx)) cutOff.push_back(cityLabel(c));
    EXPECT_TRUE(cutOff.empty()) << "not reachable from " << cityLabel(data().cities.front()) << ": " << join(cutOff);
}

// ---- Officer master records ----

TEST_F(AssetPackTest, OfficerRecordsHaveUniqueIdsNamesAndFullAbilities) {
    // The master map keeps one record per id and skips records without an integer id, so compare with the file.
    const Json& list = data().officersFile.at("officers");
    // Ids are counted in the raw file, because the master map would hide repeated ids and records
    // without an integer id.
    std::map<int, int> idCount;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto id = list[i].find("id");
        if (id == list[i].end() || !id->is_number_integer()) {
            ADD_FAILURE() << "officers.json element " << i << " (" << masterName(list[i]) << ") has no integer id";
            continue;
        }
        ++idCount[id->get<int>()];
    }
    for (const auto& [id, n] : idCount) EXPECT_EQ(n, 1) << "officer id " << id << " is used " << n << " times";

    std::map<std::string, int> nameCount;
    for (const auto& [id, record] : *data().masters) {
        const std::string where = masterLabel(id, record);
        EXPECT_FALSE(masterName(record).empty()) << where << ": no simplified name";
        ++nameCount[masterName(record)];
        // A missing ability silently becomes 5 in the game.
        for (const char* key : {"wu", "tong", "zhi", "zheng"}) {
            const auto v = record.find(key);
            if (v == record.end() || !v->is_number_integer()) {
                ADD_FAILURE() << where << ": \"" << key << "\" missing";
                continue;
            }
            // Each of the four abilities must be an integer from 0 to 100.
            EXPECT_TRUE(v->get<int>() >= 0 && v->get<int>() <= 100) << where << ": \"" << key << "\" " << *v;
        }
    }
    for (const auto& [name, n] : nameCount)
        EXPECT_EQ(n, 1) << "officer name " << name << " is used " << n << " times";
}

/// A table of names the game shows a portrait, a colour or a chapter card for.
struct RequiredNames {
    const char* table;
    std::vector<std::string_view> names;
};

// Leaders from all chapter cards are gathered into one list; a leader on several cards is simply
// checked again.
TEST_F(AssetPackTest, EveryPortraitColourAndChapterLeaderIsAnOfficer) {
    std::vector<std::string_view> cardLeaders;
    for (const auto& card : chapterCards) cardLeaders.insert(cardLeaders.end(), card.leaders.begin(), card.leaders.end());
    const std::vector<RequiredNames> tables = {
        {"portrait", portraitNames}, {"colour table", colourTableLeaders}, {"chapter card", cardLeaders}};
    for (const auto& t : tables)
        for (auto name : t.names)
            EXPECT_TRUE(data().masterNamed(name)) << t.table << " name " << name << " has no officer record";

    // The tables above are the service's own.
    EXPECT_EQ(std::set<std::string_view>(portraitNames.begin(), portraitNames.end()).size(), 159u);
    for (auto name : portraitNames)
        EXPECT_NE(DataService::getOfficerAvatarPath(name), Faction::defaultAvatarPath) << name << " has no portrait";
    for (auto name : colourTableLeaders)
        EXPECT_NE(pack_detail::factionColorForName(name), 0xFF616161u) << name << " has no colour";
}

TEST_F(AssetPackTest, EveryLordOfAnOfficersFactionChainIsKnown) {
    std::set<std::string> factionNames;
    for (const auto& ch : data().scenarios->scenarios)
        for (const auto& f : ch.factions) factionNames.insert(f.name);
    // Both court names must count as the same lord, or the alias check below would have nothing to
    // rest on.
    ASSERT_TRUE(DataService::factionNamesMatch(courtNames[0], courtNames[1]));
    // A lord counts as known if it is a court name or matches, under the service's alias rule, a
    // faction name from any chapter.
    const auto known = [&](const std::string& lord) {
        if (std::find(courtNames.begin(), courtNames.end(), lord) != courtNames.end()) return true;
        return std::any_of(factionNames.begin(), factionNames.end(),
                           [&](const std::string& f) { return DataService::factionNamesMatch(lord, f); });
    };
    for (const auto& [id, record] : *data().masters) {
        // A record without a faction chain is skipped; one whose chain is not text is reported.
        const auto chain = record.find("faction");
        if (chain == record.end()) continue;
        if (!chain->is_string()) {
            ADD_FAILURE() << masterLabel(id, record) << ": \"faction\" is no text";
            continue;
        }
        const auto lords = DataService::parseFactionTransitions(chain->get<std::string>());
        EXPECT_FALSE(lords.empty()) << masterLabel(id, record) << ": empty faction chain";
        for (const auto& lord : lords)
            EXPECT_TRUE(known(lord)) << masterLabel(id, record) << ": lord " << lord << " is no faction nor alias";
    }
}

TEST_F(AssetPackTest, LeadersAndAtLeastSixtyOthersHaveNotesInFourLanguages) {
    std::set<std::string> leaders;
    for (const auto& ch : data().scenarios->scenarios)
        for (const auto& f : ch.factions) leaders.insert(f.name);
    // A record passes only if all four note keys exist and each holds non-empty text.
    const auto hasAllNotes = [](const Json& record) {
        for (const char* key : {"note", "note_trad", "note_ja", "note_en"}) {
            const auto v = record.find(key);
            if (v == record.end() || !v->is_string() || v->get<std::string>().empty()) return false;
        }
        return true;
    };
    int othersWithNotes = 0;
    for (const auto& [id, record] : *data().masters) {
        // Records without a note are skipped; a record with a note must have it in all four
        // languages.
        if (!record.contains("note")) continue;
        EXPECT_TRUE(hasAllNotes(record)) << masterLabel(id, record) << ": notes missing in some language";
        // Only non-leaders that pass count toward the minimum of 60; leaders are checked by name
        // below.
        if (!leaders.contains(masterName(record)) && hasAllNotes(record)) ++othersWithNotes;
    }
    for (const auto& name : leaders) {
        const Json* record = data().masterNamed(name);
        EXPECT_TRUE(record && hasAllNotes(*record)) << "leader " << name << " lacks notes in four languages";
    }
    EXPECT_GE(othersWithNotes, 60);
}

// ---- Chapters ----

TEST_F(AssetPackTest, ChaptersMatchTheirCardsYearsAndTitles) {
    std::map<int, int> numberCount;
    for (const auto& ch : data().scenarios->scenarios) ++numberCount[ch.chapter];
    // Chapter numbers must not repeat, because chapter() returns only the first match.
    for (const auto& [n, count] : numberCount) EXPECT_EQ(count, 1) << "chapter " << n << " appears " << count << " times";

    for (const auto& card : chapterCards) {
        const ScenarioChapter* ch = data().chapter(card.chapter);
        if (!ch) {
            ADD_FAILURE() << "chapter " << card.chapter << " is missing";
            continue;
        }
        const std::string where = chapterLabel(*ch);
        // For a start date "196-…" the text before the first '-' is "196"; with no '-', the whole
        // date is compared.
        EXPECT_EQ(ch->startDate.substr(0, ch->startDate.find('-')), std::to_string(card.year)) << where;
        EXPECT_FALSE(ch->title.empty()) << where;
        EXPECT_TRUE(ch->titleTrad && !ch->titleTrad->empty()) << where << ": no traditional title";
        EXPECT_TRUE(ch->titleJa && !ch->titleJa->empty()) << where << ": no Japanese title";
        for (auto leader : card.leaders) {
            const bool present = std::any_of(ch->factions.begin(), ch->factions.end(),
                                             [&](const FactionInit& f) { return f.name == leader; });
            EXPECT_TRUE(present) << where << ": card leader " << leader << " has no faction";
        }
    }
}

TEST_F(AssetPackTest, FactionsHaveValidIdsCapitalsCountsAndLeaders) {
    for (const auto& ch : data().scenarios->scenarios) {
        // Owned cities and initial officers are counted per faction id, to check the faction's
        // stored city_count and officer_count.
        std::map<int, int> owned;
        for (const auto& c : ch.cities)
            if (c.ownerId) ++owned[*c.ownerId];
        std::map<int, int> initialOfficers;
        for (const auto& o : ch.officers)
            if (o.status == OfficerStatus::initial && o.factionId) ++initialOfficers[*o.factionId];
        std::map<int, int> idCount;
        std::map<std::string, int> nameCount;

        for (const auto& f : ch.factions) {
            const std::string where = factionLabel(ch, f);
            ++idCount[f.id];
            ++nameCount[f.name];
            // Relations are keyed by min × 10000 + max.
            EXPECT_TRUE(f.id > 0 && f.id < 10000) << where << ": id outside 1..9999";

            const City* capital = data().city(f.capitalCityIdx);
            if (!capital) {
                ADD_FAILURE() << where << ": capital_city_idx " << f.capitalCityIdx << " names no city";
            } else {
                // The capital's stored name must equal its city's simplified name.
                EXPECT_EQ(f.capitalName, capital->nameSimp) << where << ": capital name is not that of its city";
                // A capital must have a city type from 0 to 2.
                EXPECT_TRUE(capital->cityType >= 0 && capital->cityType <= 2)
                    << where << ": capital " << capital->nameSimp << " is a battlefield or pass";
                // The capital must also be owned by the faction in this chapter's start states.
                const auto state = std::find_if(ch.cities.begin(), ch.cities.end(),
                                                [&](const CityOwnership& c) { return c.idx == capital->idx; });
                EXPECT_TRUE(state != ch.cities.end() && state->ownerId == f.id)
                    << where << ": capital " << capital->nameSimp << " is not owned by the faction";
            }
            EXPECT_GT(owned[f.id], 0) << where << " owns no city";
            EXPECT_EQ(f.cityCount, owned[f.id]) << where << ": city_count against the cities it owns";
            EXPECT_EQ(f.officerCount, initialOfficers[f.id]) << where << ": officer_count against its initial officers";
            for (int v : {f.fundsInit, f.reserveCavalryInit, f.reserveArcherInit, f.reserveSpearmanInit})
                EXPECT_GE(v, 0) << where << ": negative funds or reserve";

            // The leader is found by the faction's name; if no record has that name, the leader
            // check is skipped after the failure.
            const Json* leader = data().masterNamed(f.name);
            if (!leader) {
                ADD_FAILURE() << where << ": no officer record bears the leader's name";
                continue;
            }
            const int leaderId = leader->at("id").get<int>();
            const auto entry = std::find_if(ch.officers.begin(), ch.officers.end(),
                                            [&](const OfficerOwnership& o) { return o.officerId == leaderId; });
            // The leader must be listed in the chapter as an initial officer of this faction.
            EXPECT_TRUE(entry != ch.officers.end() && entry->status == OfficerStatus::initial &&
                        entry->factionId == f.id)
                << where << ": the leader is not an initial officer of his own faction";
        }
        // Faction ids must not repeat within a chapter.
        for (const auto& [id, n] : idCount) EXPECT_EQ(n, 1) << chapterLabel(ch) << ": faction id " << id << " used " << n << " times";
        // Officers joining later find their faction by name.
        for (const auto& [name, n] : nameCount)
            EXPECT_EQ(n, 1) << chapterLabel(ch) << ": faction name " << name << " used " << n << " times";
    }
}

// Each chapter must give every city exactly one start state, and that state must hold values
// within the city's own limits.
TEST_F(AssetPackTest, EveryChapterGivesEveryCityOneStartStateWithAValidOwner) {
    for (const auto& ch : data().scenarios->scenarios) {
        std::map<int, int> listed;
        for (const auto& c : ch.cities) {
            const City* city = data().city(c.idx);
            const std::string where = chapterLabel(ch) + " city " + std::to_string(c.idx);
            ++listed[c.idx];
            if (!city) {
                ADD_FAILURE() << where << " names no city";
                continue;
            }
            if (c.ownerId) {
                EXPECT_TRUE(factionById(ch, *c.ownerId)) << where << ": owner " << *c.ownerId << " is no faction";
            }
            // All four start values are optional in the record; if one is missing, the failure is
            // reported and the range checks are skipped.
            if (!c.productionInit || !c.citySoldiersInit || !c.disaster || !c.riseRate) {
                ADD_FAILURE() << where << ": a start value is missing";
                continue;
            }
            EXPECT_TRUE(*c.productionInit >= 0 && *c.productionInit <= city->productionMax) << where << ": production";
            EXPECT_TRUE(*c.citySoldiersInit >= 0 && *c.citySoldiersInit <= city->troopsMax) << where << ": soldiers";
            EXPECT_TRUE(*c.disaster >= 0 && *c.disaster <= 200) << where << ": disaster";
            EXPECT_TRUE(*c.riseRate >= -99 && *c.riseRate <= 100) << where << ": rise rate";
        }
        // listed reads 0 for a city the chapter leaves out, so both missing and repeated start
        // states fail here.
        for (const auto& city : data().cities)
            EXPECT_EQ(listed[city.idx], 1) << chapterLabel(ch) << ": " << cityLabel(city) << " has "
                                           << listed[city.idx] << " start states";
    }
}

TEST_F(AssetPackTest, EveryChapterOfficerResolvesToHisRecordAndFactions) {
    for (const auto& ch : data().scenarios->scenarios) {
        // The start year comes from the text of the start date before the first '-', e.g. 196 for
        // "196-…".
        const int startYear = std::stoi(ch.startDate.substr(0, ch.startDate.find('-')));
        std::map<int, int> listed;
        for (const auto& o : ch.officers) {
            const std::string where = entryLabel(ch, o);
            ++listed[o.officerId];
            const auto master = data().masters->find(o.officerId);
            if (master == data().masters->end()) {
                ADD_FAILURE() << where << ": officer_id names no record";
            } else {
                // The game shows the entry's name and picks the portrait by it.
                EXPECT_EQ(o.name, masterName(master->second)) << where << ": name differs from the record";
            }
            // An officer who starts in a faction must name a faction of this chapter.
            if (o.status == OfficerStatus::initial) {
                EXPECT_TRUE(o.factionId && factionById(ch, *o.factionId))
                    << where << ": faction " << o.factionId.value_or(-1) << " is no faction of the chapter";
            }
            if (o.status == OfficerStatus::canJoinMidChapter) {
                // With no scheduled id, target stays null and the officer is reported.
                const FactionInit* target = o.scheduledFactionId ? factionById(ch, *o.scheduledFactionId) : nullptr;
                EXPECT_TRUE(target) << where << ": scheduled faction " << o.scheduledFactionId.value_or(-1)
                                    << " is no faction of the chapter";
                if (target && o.scheduledFactionName) {
                    EXPECT_TRUE(DataService::factionNamesMatch(*o.scheduledFactionName, target->name))
                        << where << ": scheduled name " << *o.scheduledFactionName << " is not faction " << target->name;
                }
                // A missing appear year counts as 0, so it too fails against the start year.
                EXPECT_GE(o.appearYear.value_or(0), startYear) << where << ": appears before the chapter starts";
            }
        }
        for (const auto& [id, n] : listed) EXPECT_EQ(n, 1) << chapterLabel(ch) << ": officer " << id << " listed " << n << " times";
        // Every officer record must have an entry in every chapter, not only the officers the
        // chapter uses.
        for (const auto& [id, record] : *data().masters)
            EXPECT_TRUE(listed.contains(id)) << chapterLabel(ch) << ": " << masterLabel(id, record) << " has no status";
    }
}

// ---- Games ----

struct AssetPackGameTest : AssetPackTest {
    // Each test gets its own loop to drive buildGame.
    async::ManualLoop loop;
};

TEST_F(AssetPackGameTest, EveryChapterStartsAGameForEveryFaction) {
    for (const auto& ch : data().scenarios->scenarios) {
        for (const auto& f : ch.factions) {
            const std::string where = factionLabel(ch, f);
            // The task only advances when the loop runs, so it is checked for completion after
            // runUntilIdle, and a failed build is reported and skipped.
            auto task = buildGame(ch, f.id);
            loop.runUntilIdle();
            ASSERT_TRUE(task.isDone()) << where;
            if (task.error()) {
                ADD_FAILURE() << where << ": " << describeError(task.error());
                continue;
            }
            const GameState& state = task.result();
            EXPECT_TRUE(state.selectedFaction()) << where;
            EXPECT_EQ(state.factions.size(), ch.factions.size()) << where;
            EXPECT_EQ(state.cityStates.size(), data().cities.size()) << where;
            // An empty list from checkGameStateInvariants means the built state breaks none of its
            // invariants.
            EXPECT_EQ(checkGameStateInvariants(state), std::vector<std::string>{}) << where;
            // Checked once per chapter: every faction's state is the same apart from the player.
            if (f.id != ch.factions.front().id) continue;
            for (const auto& other : ch.factions) {
                const std::string at = factionLabel(ch, other);
                EXPECT_EQ(state.getCityCountForFaction(other.id), other.cityCount) << at;
                // The built game must give each faction as many officers as its officer_count, all
                // starting in its capital.
                const auto officers = state.getOfficerIdsForFaction(other.id);
                EXPECT_EQ(static_cast<int>(officers.size()), other.officerCount) << at;
                // Officers start in their capital's garrison.
                for (int id : officers)
                    EXPECT_EQ(state.officerStates.at(id).cityIdx, std::optional<int>(other.capitalCityIdx))
                        << at << ": officer " << id << " does not start in the capital";
            }
        }
    }
}

}  // namespace
