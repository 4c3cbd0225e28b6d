#pragma once

#include "async/task.hpp"
#include "models/city.hpp"
#include "models/city_state.hpp"
#include "models/faction.hpp"
#include "models/game_state.hpp"
#include "models/officer.hpp"
#include "models/officer_state.hpp"
#include "models/road.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/scenario_init_data.hpp"
#include "utils/json_read.hpp"

#include <tsl/ordered_map.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace th {

/// A reference between the pack's files that points nowhere (a capital that is no city, an officer
/// without a record).
class PackReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The officer master records of "officers.json" by officer id, in file order; each record stays the
/// plain JSON object of the file.
using OfficerMasterMap = tsl::ordered_map<int, Json>;

/// The only reader of the game's static data: the four JSON files of the asset pack, turned into records
/// and chapter tables. Every operation is static; cities, officer master records and scenario tables
/// are read once per process and then shared (the same objects are handed to every caller).
class DataService {
public:
    DataService() = delete;

    /// Folder of the data files inside the asset bundle.
    static constexpr std::string_view dataFolder = "assets/packs/veltrim/pack_v1/data/";

    /// Where the files are read from; set once at start-up (tests set a fixture bundle).
    static void setAssetBundle(std::shared_ptr<AssetBundle> bundle);
    static std::shared_ptr<AssetBundle> assetBundle();
    /// Empties the three caches so that the next loads read the files again (tests only).
    static void clearCachesForTests();

    /// Every city of "cities.json" in file order (cached).
    static async::Task<std::shared_ptr<const std::vector<City>>> loadCities();
    /// Every road of "roads.json" in file order, read anew on every call.
    static async::Task<std::vector<Road>> loadRoads();
    /// The master records by id (cached); a file that cannot be read or decoded whole fails the call
    /// (nothing is cached), so no game is built with its officers silently missing.
    static async::Task<std::shared_ptr<const OfficerMasterMap>> loadMasterOfficersMap();
    /// The master records as a new list, in file order.
    static async::Task<std::vector<Json>> getAllOfficersMaster();
    /// The chapter tables of "scenarios.json" (cached).
    static async::Task<std::shared_ptr<const ScenarioInitData>> loadScenarioInitData();
    /// The chapters of the cached tables (the same list every time).
    static async::Task<std::shared_ptr<const std::vector<ScenarioChapter>>> loadScenarioChapters();

    /// The factions of a chapter, with translated names, colour, capital names and portrait.
    static async::Task<std::vector<Faction>> loadFactions(int chapter);
    /// The start state of every city the chapter lists.
    static async::Task<std::vector<CityState>> loadCityStates(int chapter);
    /// A state for every officer present at the start: employed, standby, loyalty 100.
    static async::Task<std::vector<OfficerState>> loadOfficerStates(int chapter);
    /// The officers present at the start.
    static async::Task<std::vector<Officer>> loadOfficers(int chapter);
    /// The officers present at the start and those who can join during the chapter.
    static async::Task<std::vector<Officer>> loadAllOfficers(int chapter);

    /// Checks that every reference of the chapter into another pack file points somewhere: the
    /// factions' capitals (index and name) and the listed cities into "cities.json", city owners and
    /// officers' employers into the chapter's factions, officers into "officers.json", and every road's
    /// ends into "cities.json". Fails with PackReferenceError naming what points nowhere, or with the
    /// error of a file that cannot be read whole.
    static async::Task<void> checkChapterReferences(int chapter);

    /// The "id" of a master record when it is a whole number that fits an id; none for any other record.
    static std::optional<int> masterRecordId(const Json& record);
    /// Builds an officer from his master record in "officers.json"; throws JsonFormatError for a record
    /// that is not an object, an ability that is not an integer or a name or note that is not a text.
    static Officer createOfficerFromMasterData(const Json& record, int officerId, const std::string& name);
    /// The first city of the list with that index, or none.
    static std::optional<City> findCityByIdx(const std::vector<City>& cities, int idx);
    /// "assets/officers/<name>.png" for an officer with a portrait, else "assets/officers/default.png".
    static std::string getOfficerAvatarPath(std::string_view name);
    /// The same rule for a faction leader's portrait.
    static std::string getFactionAvatarPath(std::string_view name);
    /// The faction of that name, else the first faction named by a member of the name's alias group.
    static std::optional<Faction> resolveFactionByName(std::string_view name, const FactionMap& factions);
    /// True when the two names are equal or stand for one faction.
    static bool factionNamesMatch(std::string_view a, std::string_view b);
    /// The faction names of a "→"-joined chain, trimmed, empty parts left out.
    static std::vector<std::string> parseFactionTransitions(std::string_view text);

private:
    static async::Task<std::vector<Officer>> loadOfficersInternal(int chapter, bool includeMidChapter);
    /// Reads and decodes one data file of the pack.
    static async::Task<Json> readDataFile(std::string fileName);
    /// The chapter with that number; throws when the tables have none.
    static const ScenarioChapter& findChapter(const ScenarioInitData& data, int chapter);

    // Filled on the first successful load and kept for the life of the process.
    static inline std::shared_ptr<AssetBundle> m_bundle;
    static inline std::shared_ptr<const std::vector<City>> m_cities;
    static inline std::shared_ptr<const OfficerMasterMap> m_masterOfficers;
    static inline std::shared_ptr<const ScenarioInitData> m_scenarioInitData;
};

}  // namespace th
