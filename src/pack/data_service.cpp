// The asset-pack loaders, caches and data tables of DataService; the per-chapter builders are in
// data_service_chapter.cpp.
#include "pack/data_service.hpp"

#include "pack/data_service_internal.hpp"
#include "utils/app_logger.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace th {

namespace {

// getOfficerAvatarPath builds a path from this folder, the name and ".png", and uses the default
// portrait for names not in knownOfficerAvatars.
constexpr std::string_view portraitFolder = "assets/officers/";
constexpr std::string_view defaultPortrait = "assets/officers/default.png";

/// Names that stand for one faction, in this order.
const std::vector<std::vector<std::string_view>>& factionAliasGroups() {
    // Each group lists names that resolveFactionByName and factionNamesMatch treat as one faction.
    // It is a function-local static, built once on first use.
    static const std::vector<std::vector<std::string_view>> groups = {
        {"蜀汉", "刘备", "刘禅"},
        {"曹魏", "曹操", "曹丕"},
        {"孙吴", "孙策", "孙权"},
        {"东汉朝廷", "东汉"},
    };
    return groups;
}

/// Officers whose portrait ships in the asset bundle.
const std::unordered_set<std::string_view>& knownOfficerAvatars() {
    // Looked up by exact byte match, so a name with stray spaces or in another script gets the
    // default portrait.
    static const std::unordered_set<std::string_view> names = {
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
    return names;
}

bool inGroup(const std::vector<std::string_view>& group, std::string_view name) {
    for (auto n : group)
        if (n == name) return true;
    return false;
}

bool isSpaceAt(std::string_view text, std::size_t pos, std::size_t& length);

/// Removes white space (ASCII and the Unicode spaces, the ideographic one included) from both ends.
std::string_view trimSpaces(std::string_view text) {
    std::size_t len = 0;
    while (!text.empty() && isSpaceAt(text, 0, len)) text.remove_prefix(len);
    // From the back: try every code-point start of the last (up to) three bytes.
    bool trimmed = true;
    // A trailing character is cut only if it starts one to three bytes before the end and its
    // length reaches exactly the end. The scan repeats until no such character is found; for
    // example, "刘备" followed by U+3000 loses its last three bytes.
    while (!text.empty() && trimmed) {
        trimmed = false;
        for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
            const std::size_t pos = text.size() - back;
            if (isSpaceAt(text, pos, len) && pos + len == text.size()) {
                text.remove_suffix(len);
                trimmed = true;
                break;
            }
        }
    }
    return text;
}

/// True when a white-space character starts at pos; its byte length goes to `length`.
bool isSpaceAt(std::string_view text, std::size_t pos, std::size_t& length) {
    // byte(i) reads relative to pos. Each multi-byte test checks `left` first, so no read goes
    // past the text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const std::size_t left = text.size() - pos;
    const unsigned char c = byte(0);
    // ASCII space and the control range 0x09 to 0x0D count as one-byte white space.
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        length = 1;
        return true;
    }
    if (c == 0xC2 && left >= 2 && (byte(1) == 0x85 || byte(1) == 0xA0)) {  // U+0085, U+00A0
        length = 2;
        return true;
    }
    if (left >= 3) {
        const unsigned b1 = byte(1), b2 = byte(2);
        // Only these exact three-byte sequences count; every other lead or continuation byte is
        // not white space.
        const bool space = (c == 0xE1 && b1 == 0x9A && b2 == 0x80) ||                 // U+1680
                           (c == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) ||
                           (c == 0xE2 && b1 == 0x81 && b2 == 0x9F) ||                 // U+205F
                           (c == 0xE3 && b1 == 0x80 && b2 == 0x80) ||                 // U+3000
                           (c == 0xEF && b1 == 0xBB && b2 == 0xBF);                   // U+FEFF
        if (space) {
            length = 3;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Bundle and caches ----

void DataService::setAssetBundle(std::shared_ptr<AssetBundle> bundle) { m_bundle = std::move(bundle); }

std::shared_ptr<AssetBundle> DataService::assetBundle() { return m_bundle; }

// Drops the three cached tables so the next load of each reads its file again; loadRoads keeps no
// cache.
void DataService::clearCachesForTests() {
    m_cities.reset();
    m_masterOfficers.reset();
    m_scenarioInitData.reset();
}

async::Task<Json> DataService::readDataFile(std::string fileName) {
    // The local copy keeps the bundle alive across the await even if setAssetBundle swaps or
    // clears it meanwhile. fileName is taken by value for the same reason, since the coroutine can
    // outlive the caller's arguments.
    const std::shared_ptr<AssetBundle> bundle = m_bundle;
    if (!bundle) throw AssetReadError("no asset bundle is set to read \"" + fileName + "\" from");
    const std::string text = co_await bundle->loadString(std::string(dataFolder) + fileName);
    try {
        co_return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Parse errors are rethrown with the file name, so the log shows which file is broken.
        throw std::runtime_error(fileName + " is not valid JSON: " + e.what());
    }
}

// ---- Files ----

async::Task<std::shared_ptr<const std::vector<City>>> DataService::loadCities() {
    // Cached only after a full success. A failure stores nothing, so the next call reads the file
    // again.
    if (m_cities) co_return m_cities;
    try {
        const Json doc = co_await readDataFile("cities.json");
        if (!doc.is_array()) throw std::runtime_error("cities.json: the top level must be a list");
        auto cities =
            std::make_shared<const std::vector<City>>(json::readList<City>(doc, "cities.json", City::fromJson));
        m_cities = cities;
        co_return cities;
    } catch (...) {
        // Every failure, whether from reading, parsing or the shape check, is logged once and then
        // rethrown to the caller.
        pack_detail::logLoadFailure(pack_log::loadCitiesFailed, std::current_exception());
        throw;
    }
}

// Reads and parses roads.json on every call, since roads are not cached.
async::Task<std::vector<Road>> DataService::loadRoads() {
    try {
        const Json doc = co_await readDataFile("roads.json");
        if (!doc.is_array()) throw std::runtime_error("roads.json: the top level must be a list");
        co_return json::readList<Road>(doc, "roads.json", Road::fromJson);
    } catch (...) {
        pack_detail::logLoadFailure(pack_log::loadRoadsFailed, std::current_exception());
        throw;
    }
}

async::Task<std::shared_ptr<const OfficerMasterMap>> DataService::loadMasterOfficersMap() {
    if (m_masterOfficers) co_return m_masterOfficers;
    std::exception_ptr failure;
    try {
        const Json doc = co_await readDataFile("officers.json");
        // The file must be an object whose "officers" key holds the list; anything else fails the
        // whole load.
        if (!doc.is_object()) throw std::runtime_error("officers.json: the top level must be an object");
        const Json& list =
            json::nested("officers.json", [&]() -> const Json& { return json::requireArray(doc, "officers"); });
        auto map = std::make_shared<OfficerMasterMap>();
        map->reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& record = list[i];
            json::expectObject(record, "officers.json." + json::elementKey("officers", i));
            const auto id = masterRecordId(record);
            // Records without a usable integer id are skipped silently, and a repeated id keeps
            // the later record.
            if (!id) continue;
            map->insert_or_assign(*id, record);
        }
        std::shared_ptr<const OfficerMasterMap> result = std::move(map);
        m_masterOfficers = result;
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // A damaged file fails every game built from it: officers with made-up abilities, or missing, would
    // go unnoticed.
    pack_detail::logLoadFailure(pack_log::loadMasterOfficersFailed, failure);
    // Rethrows the original exception, so callers see the same error that was logged.
    std::rethrow_exception(failure);
}

async::Task<std::vector<Json>> DataService::getAllOfficersMaster() {
    const auto map = co_await loadMasterOfficersMap();
    std::vector<Json> out;
    out.reserve(map->size());
    // Each record is copied out of the cached map, so callers may change the returned list freely.
    for (const auto& [id, record] : *map) out.push_back(record);
    co_return out;
}

async::Task<std::shared_ptr<const ScenarioInitData>> DataService::loadScenarioInitData() {
    // Same caching as loadCities: the cache is set only after ScenarioInitData::fromJson succeeds.
    if (m_scenarioInitData) co_return m_scenarioInitData;
    try {
        const Json doc = co_await readDataFile("scenarios.json");
        auto data = std::make_shared<const ScenarioInitData>(ScenarioInitData::fromJson(doc));
        m_scenarioInitData = data;
        co_return data;
    } catch (...) {
        pack_detail::logLoadFailure(pack_log::loadScenarioInitDataFailed, std::current_exception());
        throw;
    }
}

async::Task<std::shared_ptr<const std::vector<ScenarioChapter>>> DataService::loadScenarioChapters() {
    const auto data = co_await loadScenarioInitData();
    // The aliasing constructor shares ownership of the whole init data while pointing at its
    // scenarios list, so the list stays valid as long as the returned pointer lives.
    co_return std::shared_ptr<const std::vector<ScenarioChapter>>(data, &data->scenarios);
}

// ---- Tables ----

std::optional<int> DataService::masterRecordId(const Json& record) {
    // Only an integer "id" within int range counts. A real, a string, a missing key or a value
    // such as 2^31 gives none.
    if (!record.is_object()) return std::nullopt;
    auto id = record.find("id");
    if (id == record.end() || !id->is_number_integer()) return std::nullopt;
    // Unsigned values need only the upper bound checked; signed ones are checked against both
    // bounds.
    if (id->is_number_unsigned()) {
        const auto u = id->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(u);
    }
    const auto i = id->get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(i);
}

// A linear scan that returns a copy of the first city with that idx, or none.
std::optional<City> DataService::findCityByIdx(const std::vector<City>& cities, int idx) {
    for (const auto& c : cities)
        if (c.idx == idx) return c;
    return std::nullopt;
}

std::string DataService::getOfficerAvatarPath(std::string_view name) {
    // For example, "关羽" is listed and gives "assets/officers/关羽.png", while an unlisted name gives
    // the default portrait.
    if (knownOfficerAvatars().contains(name)) return std::string(portraitFolder) + std::string(name) + ".png";
    return std::string(defaultPortrait);
}

// Factions share the officer portrait list, so a faction name finds a portrait only when an
// officer of the same name has one.
std::string DataService::getFactionAvatarPath(std::string_view name) { return getOfficerAvatarPath(name); }

std::optional<Faction> DataService::resolveFactionByName(std::string_view name, const FactionMap& factions) {
    for (const auto& [id, faction] : factions)
        if (faction.name == name) return faction;
    // After exact names, the first alias group that holds the name decides. The first faction
    // whose name is in that group is returned; if there is none, the search stops without trying
    // later groups. For example, "刘禅" finds a faction named "蜀汉" or "刘备".
    for (const auto& group : factionAliasGroups()) {
        if (!inGroup(group, name)) continue;
        for (const auto& [id, faction] : factions)
            if (inGroup(group, faction.name)) return faction;
        return std::nullopt;
    }
    return std::nullopt;
}

// True for equal names, or for two names in the same alias group. The test is symmetric; for
// example, "曹操" matches "曹丕".
bool DataService::factionNamesMatch(std::string_view a, std::string_view b) {
    if (a == b) return true;
    for (const auto& group : factionAliasGroups())
        if (inGroup(group, a) && inGroup(group, b)) return true;
    return false;
}

// Splits on the arrow, trims each piece with trimSpaces and drops empty pieces. For example, " 刘表
// → 刘琦→ " gives ["刘表", "刘琦"], and empty text gives an empty list.
std::vector<std::string> DataService::parseFactionTransitions(std::string_view text) {
    static constexpr std::string_view arrow = "→";
    std::vector<std::string> out;
    std::size_t start = 0;
    // start never passes text.size(), because it only moves past an arrow that was found inside
    // the text.
    while (start <= text.size()) {
        const std::size_t found = text.find(arrow, start);
        const std::size_t end = found == std::string_view::npos ? text.size() : found;
        const std::string_view part = trimSpaces(text.substr(start, end - start));
        if (!part.empty()) out.emplace_back(part);
        if (found == std::string_view::npos) break;
        start = found + arrow.size();
    }
    return out;
}

void pack_detail::logLoadFailure(std::string_view prefix, std::exception_ptr error) {
    logger().e(std::string(prefix) + describeError(error));
}

std::uint32_t pack_detail::factionColorForName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 24> colours{{
        {"曹操", 0xFF1565C0}, {"曹丕", 0xFF1565C0}, {"刘备", 0xFFC62828}, {"刘禅", 0xFFC62828},
        {"孙策", 0xFF2E7D32}, {"孙权", 0xFF2E7D32}, {"袁绍", 0xFF6A1B9A}, {"刘表", 0xFF880E4F},
        {"刘琦", 0xFF880E4F}, {"吕布", 0xFFEF6C00}, {"韩玄", 0xFF00796B}, {"孟获", 0xFF33691E},
        {"赵范", 0xFFFF7043}, {"袁术", 0xFFF9A825}, {"金旋", 0xFF9E9D24}, {"刘璋", 0xFF283593},
        {"马腾", 0xFF5D4037}, {"公孙瓒", 0xFF00838F}, {"王朗", 0xFF78909C}, {"张鲁", 0xFF757575},
        {"严白虎", 0xFF455A64}, {"刘繇", 0xFFD81B60}, {"刘度", 0xFFBF360C}, {"孔融", 0xFF689F38},
    }};
    // A linear search of the fixed table, where paired leaders share one colour; unlisted names
    // get the fallback colour.
    for (const auto& [n, c] : colours)
        if (n == name) return c;
    return 0xFF616161;
}

}  // namespace th
