// The per-chapter builders of DataService: the lists a new game is assembled from.
#include "pack/data_service.hpp"

#include "pack/data_service_internal.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace th {

namespace {

/// Officers without a master record, or without one of the four abilities, get this value.
constexpr int defaultAbility = 5;

/// Builds an officer of the chapter from his entry and his master record (null when he has none).
Officer buildOfficer(const OfficerOwnership& entry, const Json* record) {
    // With a master record the officer comes wholly from createOfficerFromMasterData; without one
    // he keeps only the entry's id and name, the portrait path and the default for all four
    // abilities.
    if (record) return DataService::createOfficerFromMasterData(*record, entry.officerId, entry.name);
    Officer o;
    o.id = entry.officerId;
    o.name = entry.name;
    o.avatarPath = DataService::getOfficerAvatarPath(entry.name);
    o.force = o.command = o.intelligence = o.politics = defaultAbility;
    return o;
}

/// The first master record whose "name_simp" is `name`.
const Json* findMasterByName(const OfficerMasterMap& master, const std::string& name) {
    // Scans the records in file order, so when two records share a "name_simp" the earlier one
    // wins; the returned pointer points into the shared cached map.
    for (const auto& entry : master) {
        const Json& record = entry.second;
        // The nested label names the record's id in any error, such as a "name_simp" that is not a
        // text; a record without "name_simp" yields none, which never equals `name`, so it is
        // passed over.
        const auto nameSimp = json::nested("officers.json id " + std::to_string(entry.first),
                                           [&] { return json::optionalString(record, "name_simp"); });
        if (nameSimp == name) return &record;
    }
    return nullptr;
}

}  // namespace

// The id and name come from the caller, not from the record; the portrait path is set after the
// record is read, so a record that fails decoding throws before it is reached.
Officer DataService::createOfficerFromMasterData(const Json& record, int officerId, const std::string& name) {
    Officer o;
    o.id = officerId;
    o.name = name;
    json::nested("officers.json id " + std::to_string(officerId), [&] {
        json::expectObject(record);
        o.nameTrad = json::optionalString(record, "name_trad");
        o.nameJa = json::optionalString(record, "name_ja");
        const int force = json::intOr(record, "wu", defaultAbility);
        const int command = json::intOr(record, "tong", defaultAbility);
        const int politics = json::intOr(record, "zheng", defaultAbility);
        // Without its own value, intelligence follows the command read before clamping.
        const int intelligence = json::intOr(record, "zhi", command);
        // Each ability is held to 0..100 after reading, e.g. "wu" 130 gives force 100; with "tong"
        // 120 and no "zhi", command and intelligence both end at 100.
        o.force = std::clamp(force, 0, 100);
        o.command = std::clamp(command, 0, 100);
        o.intelligence = std::clamp(intelligence, 0, 100);
        o.politics = std::clamp(politics, 0, 100);
        o.note = json::optionalString(record, "note");
        o.noteTrad = json::optionalString(record, "note_trad");
        o.noteJa = json::optionalString(record, "note_ja");
        o.noteEn = json::optionalString(record, "note_en");
    });
    o.avatarPath = getOfficerAvatarPath(name);
    return o;
}

// Linear search; with two chapters of the same number the first wins. The reference points into
// `data`, so callers keep their ScenarioInitData pointer alive while they use it.
const ScenarioChapter& DataService::findChapter(const ScenarioInitData& data, int chapter) {
    for (const auto& c : data.scenarios)
        if (c.chapter == chapter) return c;
    throw std::runtime_error("chapter " + std::to_string(chapter) + " is not in scenarios.json");
}

// Reads the cached chapter tables, cities and master records, then builds one faction per chapter
// entry in chapter order.
async::Task<std::vector<Faction>> DataService::loadFactions(int chapter) {
    try {
        const auto data = co_await loadScenarioInitData();
        const ScenarioChapter& found = findChapter(*data, chapter);
        const auto cities = co_await loadCities();
        const auto master = co_await loadMasterOfficersMap();

        std::vector<Faction> out;
        out.reserve(found.factions.size());
        for (const FactionInit& init : found.factions) {
            Faction f;
            f.id = init.id;
            f.name = init.name;
            // The translated names come from the master record whose "name_simp" equals the
            // faction's name; when no record matches, they keep their default.
            if (const Json* leader = findMasterByName(*master, init.name)) {
                json::nested("officers.json id " + std::to_string(json::intOr(*leader, "id")), [&] {
                    f.nameTrad = json::optionalString(*leader, "name_trad");
                    f.nameJa = json::optionalString(*leader, "name_ja");
                });
            }
            f.color = pack_detail::factionColorForName(init.name);
            f.officerCount = init.officerCount;
            f.cityCount = init.cityCount;
            // The capital's own name comes from the chapter, but its translations are looked up by
            // capital_city_idx, so an index that matches no city leaves them at their default
            // while the name is still set.
            f.capital = init.capitalName;
            if (const auto capital = findCityByIdx(*cities, init.capitalCityIdx)) {
                f.capitalTrad = capital->nameTrad;
                f.capitalJa = capital->nameJa;
            }
            f.avatarPath = getFactionAvatarPath(init.name);
            // Every faction gets the same AI settings; nothing in the chapter data changes them.
            f.aiPersonality = AIPersonality::aggressive;
            f.aiDifficulty = AIDifficulty::hard;
            f.funds = init.fundsInit;
            f.reserveCavalry = init.reserveCavalryInit;
            f.reserveArcher = init.reserveArcherInit;
            f.reserveSpearman = init.reserveSpearmanInit;
            out.push_back(std::move(f));
        }
        co_return out;
    } catch (...) {
        pack_detail::logLoadFailure(pack_log::loadFactionsFailed, std::current_exception());
        throw;
    }
}

// One state per city the chapter lists, in list order; a start value the parser left unset (absent
// or not a number) becomes 0, and the officer list starts empty.
async::Task<std::vector<CityState>> DataService::loadCityStates(int chapter) {
    try {
        const auto data = co_await loadScenarioInitData();
        const ScenarioChapter& found = findChapter(*data, chapter);
        std::vector<CityState> out;
        out.reserve(found.cities.size());
        for (const CityOwnership& c : found.cities) {
            out.push_back(CityState{
                .cityIdx = c.idx,
                .factionId = c.ownerId,
                .troops = c.citySoldiersInit.value_or(0),
                .productivity = c.productionInit.value_or(0),
                .riseRate = c.riseRate.value_or(0),
                .disasterRate = c.disaster.value_or(0),
                .officers = {},
            });
        }
        co_return out;
    } catch (...) {
        pack_detail::logLoadFailure(pack_log::loadCityStatesFailed, std::current_exception());
        throw;
    }
}

async::Task<std::vector<OfficerState>> DataService::loadOfficerStates(int chapter) {
    try {
        const auto data = co_await loadScenarioInitData();
        const ScenarioChapter& found = findChapter(*data, chapter);
        std::vector<OfficerState> out;
        for (const OfficerOwnership& o : found.officers) {
            // Only officers present at the start get a state; mid-chapter joiners and every other
            // status are skipped.
            if (o.status != OfficerStatus::initial) continue;
            OfficerState s;
            s.officerId = o.officerId;
            s.factionId = o.factionId;
            // OfficerOwnership::fromJson rejects an "initial" entry without a numeric faction_id,
            // so entries read from the file take the employed branch.
            s.employmentStatus = o.factionId ? OfficerEmploymentStatus::employed : OfficerEmploymentStatus::free;
            s.taskStatus = OfficerTaskStatus::standby;
            s.loyalty = 100;
            s.mission = MarchMission::none;
            out.push_back(std::move(s));
        }
        co_return out;
    } catch (...) {
        pack_detail::logLoadFailure(pack_log::loadOfficerStatesFailed, std::current_exception());
        throw;
    }
}

async::Task<std::vector<Officer>> DataService::loadOfficers(int chapter) {
    return loadOfficersInternal(chapter, false);
}

async::Task<std::vector<Officer>> DataService::loadAllOfficers(int chapter) {
    return loadOfficersInternal(chapter, true);
}

async::Task<std::vector<Officer>> DataService::loadOfficersInternal(int chapter, bool includeMidChapter) {
    try {
        const auto data = co_await loadScenarioInitData();
        const ScenarioChapter& found = findChapter(*data, chapter);
        const auto master = co_await loadMasterOfficersMap();
        std::vector<Officer> out;
        for (const OfficerOwnership& entry : found.officers) {
            // "initial" entries are always kept; "can_join_mid_chapter" ones only for
            // loadAllOfficers; every other status is never returned.
            const bool wanted = entry.status == OfficerStatus::initial ||
                                (includeMidChapter && entry.status == OfficerStatus::canJoinMidChapter);
            if (!wanted) continue;
            // An entry whose id has no master record still yields an officer with default
            // abilities rather than an error; checkChapterReferences reports such ids.
            auto record = master->find(entry.officerId);
            out.push_back(buildOfficer(entry, record == master->end() ? nullptr : &record->second));
        }
        co_return out;
    } catch (...) {
        pack_detail::logLoadFailure(pack_log::loadOfficersFailed, std::current_exception());
        throw;
    }
}

// Collects every broken reference before failing, so one run reports them all rather than stopping
// at the first.
async::Task<void> DataService::checkChapterReferences(int chapter) {
    try {
        const auto data = co_await loadScenarioInitData();
        const ScenarioChapter& found = findChapter(*data, chapter);
        const auto cities = co_await loadCities();
        const auto master = co_await loadMasterOfficersMap();
        // Roads are read anew here; they are checked in full whatever the chapter.
        const std::vector<Road> roads = co_await loadRoads();

        // The sets hold both the indices and the simplified names of "cities.json", since capitals
        // are checked both ways.
        std::unordered_set<int> cityIdxs;
        std::unordered_set<std::string> cityNames;
        for (const City& c : *cities) {
            cityIdxs.insert(c.idx);
            cityNames.insert(c.nameSimp);
        }
        std::unordered_set<int> factionIds;
        for (const FactionInit& f : found.factions) factionIds.insert(f.id);

        std::vector<std::string> faults;
        const std::string where = "chapter " + std::to_string(chapter) + ": ";
        for (const FactionInit& f : found.factions) {
            if (!cityIdxs.contains(f.capitalCityIdx))
                faults.push_back(where + "faction " + std::to_string(f.id) + " has capital_city_idx " +
                                 std::to_string(f.capitalCityIdx) + ", which is not in cities.json");
            // An empty capital_name is not checked; only a non-empty name must match a city.
            if (!f.capitalName.empty() && !cityNames.contains(f.capitalName))
                faults.push_back(where + "faction " + std::to_string(f.id) + " has capital_name \"" + f.capitalName +
                                 "\", which names no city of cities.json");
        }
        for (const CityOwnership& c : found.cities) {
            if (!cityIdxs.contains(c.idx))
                faults.push_back(where + "city " + std::to_string(c.idx) + " is not in cities.json");
            // An ownerless city has no owner to check; only a set owner id must be one of this
            // chapter's factions.
            if (c.ownerId && !factionIds.contains(*c.ownerId))
                faults.push_back(where + "city " + std::to_string(c.idx) + " is owned by faction " +
                                 std::to_string(*c.ownerId) + ", which the chapter does not list");
        }
        for (const OfficerOwnership& o : found.officers) {
            if (!master->contains(o.officerId))
                faults.push_back(where + "officer " + std::to_string(o.officerId) + " is not in officers.json");
            if (o.factionId && !factionIds.contains(*o.factionId))
                faults.push_back(where + "officer " + std::to_string(o.officerId) + " serves faction " +
                                 std::to_string(*o.factionId) + ", which the chapter does not list");
        }
        for (const Road& r : roads) {
            // Each end is checked on its own, so a road whose two ends are both unknown gives two
            // faults.
            for (const int end : {r.fromCityIdx, r.toCityIdx})
                if (!cityIdxs.contains(end))
                    faults.push_back("roads.json: the road " + std::to_string(r.fromCityIdx) + "-" +
                                     std::to_string(r.toCityIdx) + " ends at city " + std::to_string(end) +
                                     ", which is not in cities.json");
        }
        if (!faults.empty()) {
            // The first few say enough; a badly damaged file would otherwise give thousands of lines.
            constexpr std::size_t kShown = 5;
            // E.g. seven faults give "7 reference(s) point nowhere: " followed by the first five
            // joined by "; " and then "; ...".
            std::string message = std::to_string(faults.size()) + " reference(s) point nowhere: ";
            for (std::size_t i = 0; i < std::min(kShown, faults.size()); ++i) message += (i ? "; " : "") + faults[i];
            if (faults.size() > kShown) message += "; ...";
            throw PackReferenceError(message);
        }
    } catch (...) {
        pack_detail::logLoadFailure(pack_log::checkReferencesFailed, std::current_exception());
        throw;
    }
}

}  // namespace th
