#include "services/game_save_service.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "i18n/locale_settings.hpp"
#include "i18n/locale_text.hpp"
#include "models/game_state_invariants.hpp"
#include "async/background.hpp"
#include "pack/data_service.hpp"
#include "utils/app_logger.hpp"

namespace th {

namespace {

std::string unknownFactionText() { return std::string(unknownFactionName()); }

std::string progressText(std::size_t cities, std::size_t officers) {
    const std::string n = std::to_string(cities);
    const std::string m = std::to_string(officers);
    return byLocale("拥有" + n + "座城池，" + m + "名武将", "擁有" + n + "座城池，" + m + "名武將",
                    n + "城、武将" + m + "名",
                    n + (cities == 1 ? " city, " : " cities, ") + m + (officers == 1 ? " officer" : " officers"));
}

std::string optionalText(const std::optional<int>& v) { return v ? std::to_string(*v) : "null"; }

std::string idList(const std::vector<int>& ids) {
    std::string out;
    for (int id : ids) out += (out.empty() ? "" : ", ") + std::to_string(id);
    return "[" + out + "]";
}

/// "save_" and the first millisecond from `millis` on whose file does not exist yet: two saves made in
/// the same millisecond must not share a file.
std::string freeSaveId(const SaveStorage& storage, std::int64_t millis) {
    constexpr int kTries = 1000;
    for (int i = 0; i < kTries; ++i) {
        std::string id = "save_" + std::to_string(millis + i);
        if (!storage.exists(id)) return id;
    }
    throw std::runtime_error("no free save id after save_" + std::to_string(millis));
}

GameDate toGameDate(LocalDateTime t) {
    return GameDate(std::chrono::floor<std::chrono::days>(t).time_since_epoch());
}

/// Logs the officer states whose officer has no record in the chapter's data; returns their ids.
std::vector<int> reportOfficersWithoutRecord(const GameState& state) {
    std::vector<int> missing;
    for (const auto& [id, officerState] : state.officerStates)
        if (!state.officers.contains(id)) missing.push_back(id);
    if (missing.empty()) return missing;

    logger().w("存档中有 " + std::to_string(missing.size()) + " 个武将状态在武将数据中不存在 " + idList(missing) +
               "，可能来自其他剧本或数据版本");
    constexpr std::size_t kListed = 5;
    for (std::size_t i = 0; i < missing.size() && i < kListed; ++i) {
        const OfficerState& s = state.officerStates.at(missing[i]);
        logger().w("  - 武将ID: " + std::to_string(s.officerId) + ", 势力: " + optionalText(s.factionId) +
                   ", 城池: " + optionalText(s.cityIdx) + ", 任务状态: " + std::string(valueName(s.taskStatus)) +
                   ", 雇佣状态: " + std::string(valueName(s.employmentStatus)));
    }
    if (missing.size() > kListed) logger().w("  ... 另有 " + std::to_string(missing.size() - kListed) + " 个未列出");
    return missing;
}

}  // namespace

void validateLoadedState(const GameState& state) {
    if (!state.factions.contains(state.selectedFactionId)) {
        throw std::runtime_error("the player's faction " + std::to_string(state.selectedFactionId) +
                                 " is not among the saved factions");
    }

    // The rules look every officer up in the chapter's data; one without a record cannot be played.
    const std::vector<int> withoutRecord = reportOfficersWithoutRecord(state);
    if (!withoutRecord.empty()) {
        throw std::runtime_error(std::to_string(withoutRecord.size()) +
                                 " officer states refer to officers missing from the chapter's officer data " +
                                 idList(withoutRecord) + " (the save may come from another chapter or data version)");
    }

    for (const auto& [cityIdx, cityState] : state.cityStates) {
        for (int officerId : cityState.officers) {
            if (!state.officerStates.contains(officerId)) {
                throw std::runtime_error("city " + std::to_string(cityIdx) + " lists officer " +
                                         std::to_string(officerId) + ", who has no saved state");
            }
        }
    }
    for (const auto& [assignmentId, posting] : state.diplomatAssignments) {
        if (!state.officerStates.contains(posting.officerId)) {
            throw std::runtime_error("diplomat posting " + assignmentId + " names officer " +
                                     std::to_string(posting.officerId) + ", who has no saved state");
        }
    }
}

int fixEmploymentStatusInconsistency(GameState& state) {
    int fixed = 0;
    for (auto it = state.officerStates.begin(); it != state.officerStates.end(); ++it) {
        const OfficerState& s = it->second;
        if (!s.factionId || s.employmentStatus != OfficerEmploymentStatus::free) continue;
        logger().w("修复武将雇佣状态: 武将ID " + std::to_string(s.officerId) + " 属于势力 " +
                   std::to_string(*s.factionId) + " 但状态为 free，改为 employed");
        it.value() = s.copyWith({.employmentStatus = OfficerEmploymentStatus::employed});
        ++fixed;
    }
    if (fixed > 0) logger().i("共修复 " + std::to_string(fixed) + " 个武将的雇佣状态");
    return fixed;
}

GameSaveService::GameSaveService(std::shared_ptr<SaveStorage> storage) : m_storage(std::move(storage)) {}

async::Task<GameSaveMetadata> GameSaveService::saveGame(GameDate currentGameDate, const GameState& state) {
    // Everything is taken from the service and the state before the first wait: neither is kept alive
    // by this task.
    auto storage = m_storage;
    GameSave save;
    try {
        const auto now = async::wallNow();
        const auto faction = state.selectedFaction();
        const std::string factionName = faction ? faction->name : unknownFactionText();
        const std::string scenarioName = state.scenario.displayName();

        GameSaveMetadata& m = save.metadata;
        m.id = freeSaveId(*storage, epochMillis(now));
        m.name = scenarioName + " - " + factionName;
        m.saveTime = toLocalDateTime(now);
        m.scenarioId = state.scenario.chapter;
        m.scenarioName = scenarioName;
        m.gameDate = LocalDateTime(std::chrono::local_days(currentGameDate.time_since_epoch()));
        m.playerFactionName = factionName;
        m.progressDescription = progressText(state.getCitiesForFaction(state.selectedFactionId).size(),
                                             state.getOfficerIdsForFaction(state.selectedFactionId).size());
        m.isAutoSave = false;
        save.gameState = state.toJson();
        save.currentGameDate = m.gameDate;
    } catch (...) {
        logger().e("保存游戏失败: " + describeError(std::current_exception()));
        throw;
    }

    try {
        // Awaited into a local: the write task must not be a temporary of the await expression.
        auto written = storage->write(save.metadata.id, std::move(save).toJson());
        co_await written;
    } catch (...) {
        logger().e("保存游戏失败: " + describeError(std::current_exception()));
        throw;
    }
    logger().i("游戏已保存: " + save.metadata.id);
    co_return save.metadata;
}

namespace {

/// The save list as a worker reads it: the saves and the lines to log once back on the loop.
struct SaveListing {
    std::vector<GameSaveMetadata> saves;
    std::vector<std::string> warnings;
    std::string failure;  ///< set when the folder itself could not be listed
};

SaveListing readSaveListing(const std::filesystem::path& folder) {
    SaveListing out;
    std::vector<std::string> ids;
    try {
        std::vector<std::string> skipped;
        ids = SaveStorage::listIdsIn(folder, &skipped);
        for (const std::string& name : skipped) out.warnings.push_back("忽略存档目录中的非存档文件: " + name);
    } catch (...) {
        out.failure = describeError(std::current_exception());
        return out;
    }
    for (const std::string& id : ids) {
        try {
            const std::optional<Json> data = SaveStorage::readMetadataOf(folder / (id + ".json"));
            if (!data || !data->contains("metadata")) continue;
            GameSaveMetadata metadata =
                json::nested("metadata", [&] { return GameSaveMetadata::fromJson((*data)["metadata"]); });
            // A copied or renamed file must load itself, not the save its metadata was written for.
            metadata.id = id;
            out.saves.push_back(std::move(metadata));
        } catch (...) {
            out.warnings.push_back("读取存档元数据失败: " + id + ", " + describeError(std::current_exception()));
        }
    }
    std::stable_sort(out.saves.begin(), out.saves.end(), [](const GameSaveMetadata& a, const GameSaveMetadata& b) {
        if (a.saveTime != b.saveTime) return a.saveTime > b.saveTime;
        // Saves of one millisecond: the later id was taken later.
        return a.id.size() != b.id.size() ? a.id.size() > b.id.size() : a.id > b.id;
    });
    return out;
}

}  // namespace

async::Task<std::vector<GameSaveMetadata>> GameSaveService::listSaves() {
    auto storage = m_storage;
    std::filesystem::path folder;
    try {
        folder = storage->savesFolder();
    } catch (...) {
        logger().e("获取存档列表失败: " + describeError(std::current_exception()));
        co_return std::vector<GameSaveMetadata>{};
    }
    // Read on a worker: a folder of many or large saves never holds up a frame.
    auto reading = async::inBackground<SaveListing>([folder] { return readSaveListing(folder); });
    SaveListing listing = co_await reading;
    for (const std::string& w : listing.warnings) logger().w(w);
    if (!listing.failure.empty()) {
        logger().e("获取存档列表失败: " + listing.failure);
        co_return std::vector<GameSaveMetadata>{};
    }
    co_return std::move(listing.saves);
}

async::Task<bool> GameSaveService::hasSaves() {
    const auto saves = co_await listSaves();
    co_return !saves.empty();
}

async::Task<std::optional<LoadedGame>> GameSaveService::loadGame(CityMap cities, OfficerMap officers, std::string id) {
    auto loading = loadGameWithReason(std::move(cities), std::move(officers), std::move(id));
    SaveLoadOutcome outcome = co_await loading;
    co_return std::move(outcome.game);
}

async::Task<SaveLoadOutcome> GameSaveService::loadGameWithReason(CityMap cities, OfficerMap officers, std::string id) {
    auto storage = m_storage;
    std::exception_ptr failure;
    // Which step failed tells the player why: reading the file's form, matching the chapter's data, or the
    // game's rules.
    SaveLoadFailure stage = SaveLoadFailure::form;
    try {
        auto reading = storage->read(id);
        std::shared_ptr<Json> data = co_await reading;
        if (!data) {
            logger().w("存档不存在: " + id);
            co_return SaveLoadOutcome{.failure = SaveLoadFailure::missing};
        }
        GameSave save = GameSave::fromJson(std::move(*data));
        data.reset();
        auto state = std::make_shared<GameState>(json::nested(
            "gameState", [&] { return GameState::fromJson(save.gameState, std::move(cities), std::move(officers)); }));
        stage = SaveLoadFailure::mismatch;
        validateLoadedState(*state);
        fixEmploymentStatusInconsistency(*state);
        // Orders leave an officer in the garrison list of a city he left until the next game day clears it;
        // a save made before then is the game's own, not damaged.
        if (const auto left = clearLeftGarrisonEntries(*state); !left.empty()) {
            std::string entries;
            for (const auto& [cityIdx, officerId] : left)
                entries += (entries.empty() ? "" : ", ") + std::to_string(cityIdx) + ":" + std::to_string(officerId);
            logger().i("清除了 " + std::to_string(left.size()) + " 条已离任武将的驻军记录 (城池:武将 " + entries + ")");
        }
        stage = SaveLoadFailure::damaged;
        // A damaged or crafted file must not become the running game: the first broken rule refuses it.
        if (const auto problems = checkGameStateInvariants(*state); !problems.empty()) {
            throw std::runtime_error("the saved game is inconsistent: " + problems.front() +
                                     (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)"
                                                          : std::string()));
        }
        logger().i("游戏已读取: " + id);
        co_return SaveLoadOutcome{.game = LoadedGame{std::move(state), toGameDate(save.currentGameDate)}};
    } catch (...) {
        failure = std::current_exception();
    }
    logger().e("读取存档失败: " + describeError(failure));
    co_return SaveLoadOutcome{.failure = stage};
}

async::Task<SaveLoadOutcome> GameSaveService::loadListedSave(GameSaveMetadata save) {
    // The service may be a temporary of the caller: nothing of it is used after the first wait.
    auto storage = m_storage;
    CityMap cityMap;
    OfficerMap officerMap;
    bool chapterLoaded = false;
    try {
        auto citiesTask = DataService::loadCities();
        auto cities = co_await citiesTask;
        auto officersTask = DataService::loadAllOfficers(save.scenarioId);
        auto officers = co_await officersTask;
        for (const City& c : *cities) cityMap.insert_or_assign(c.idx, c);
        for (const Officer& o : officers) officerMap.insert_or_assign(o.id, o);
        chapterLoaded = true;
    } catch (const std::exception& e) {
        logger().e("加载章节数据失败 (章节 " + std::to_string(save.scenarioId) + ")", e);
    }
    if (!chapterLoaded) co_return SaveLoadOutcome{.failure = SaveLoadFailure::chapterMissing};
    auto loading = GameSaveService(storage).loadGameWithReason(std::move(cityMap), std::move(officerMap), save.id);
    co_return co_await loading;
}

}  // namespace th
