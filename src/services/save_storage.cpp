#include "services/save_storage.hpp"

#include <system_error>

#include "utils/app_logger.hpp"
#include "utils/atomic_file.hpp"
#include "utils/json_limits.hpp"

namespace th {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kIdPrefix = "save_";
constexpr std::string_view kExtension = ".json";
constexpr std::string_view kTemporaryExtension = ".json.tmp";

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
}  // namespace

InvalidSaveIdError::InvalidSaveIdError(const std::string& id)
    : std::invalid_argument("invalid save id \"" + id + "\" (expected \"save_\" followed by digits)") {}

bool isValidSaveId(std::string_view id) {
    if (id.size() <= kIdPrefix.size() || id.substr(0, kIdPrefix.size()) != kIdPrefix) return false;
    for (char c : id.substr(kIdPrefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

SaveStorage::SaveStorage(std::shared_ptr<DocumentsFolder> documents) : m_documents(std::move(documents)) {}

fs::path SaveStorage::savesFolder() const {
    if (!m_documents) throw std::runtime_error("no documents folder");
    return m_documents->path() / "saves";
}

fs::path SaveStorage::fileFor(const std::string& id) const {
    if (!isValidSaveId(id)) throw InvalidSaveIdError(id);
    return savesFolder() / (id + std::string(kExtension));
}

fs::path SaveStorage::ensureFolder() const {
    const fs::path folder = savesFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create " + folder.string() + ": " + ec.message());
    return folder;
}

bool SaveStorage::exists(const std::string& id) const {
    std::error_code ec;
    return fs::exists(fileFor(id), ec) || ec;
}

void SaveStorage::removeStaleTemporaries(const fs::path& folder) const {
    // A write killed half-way leaves its temporary file; no write of ours is running now.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!endsWith(name, kTemporaryExtension)) continue;
        const std::string id = name.substr(0, name.size() - kTemporaryExtension.size());
        if (!isValidSaveId(id)) continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
        if (removeError) logger().w("无法删除残留的临时存档文件: " + it->path().string() + ": " + removeError.message());
    }
}

async::Task<void> SaveStorage::write(std::string id, Json data) {
    const fs::path file = fileFor(id);
    const fs::path folder = ensureFolder();
    if (!data.is_object()) throw std::invalid_argument("save " + id + " is not a JSON object");
    removeStaleTemporaries(folder);
    // A temporary file renamed over the old one: a crash or a full disk never damages an earlier save.
    writeFileAtomically(file, data.dump());
    logger().i("存档已写入: " + file.string());
    co_return;
}

std::optional<std::string> SaveStorage::readText(const std::string& id) const {
    const fs::path file = fileFor(id);
    ensureFolder();
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw std::system_error(ec, "cannot read " + file.string());
    if (!fs::exists(status)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) throw std::system_error(ec, "cannot read " + file.string());
    // Far beyond any game's save; reading it whole would take the memory and the time of many.
    if (size > kMaxFileBytes) {
        throw std::runtime_error(file.string() + " is " + std::to_string(size) + " bytes, more than a save can be (" +
                                 std::to_string(kMaxFileBytes) + ")");
    }
    return readWholeFile(file);
}

async::Task<std::shared_ptr<Json>> SaveStorage::read(std::string id) {
    const std::optional<std::string> text = readText(id);
    if (!text) co_return nullptr;
    auto parsed = std::make_shared<Json>();
    try {
        *parsed = parseJsonWithin(*text, kMaxDepth);
    } catch (const std::exception& e) {
        throw std::runtime_error(fileFor(id).string() + " is not valid JSON: " + e.what());
    }
    if (!parsed->is_object())
        throw std::runtime_error(fileFor(id).string() + " holds a JSON " + parsed->type_name() + ", not an object");
    co_return parsed;
}

async::Task<std::optional<Json>> SaveStorage::readMetadata(std::string id) {
    const std::optional<std::string> text = readText(id);
    if (!text) co_return std::nullopt;
    Json parsed;
    try {
        checkJsonDepth(*text, kMaxDepth);
        // The whole text is still checked, but only the metadata is built: the list never needs the game.
        parsed = Json::parse(*text, [](int depth, Json::parse_event_t event, Json& value) {
            if (event == Json::parse_event_t::key && depth == 1) return value == "metadata";
            return true;
        });
    } catch (const std::exception& e) {
        throw std::runtime_error(fileFor(id).string() + " is not valid JSON: " + e.what());
    }
    if (!parsed.is_object())
        throw std::runtime_error(fileFor(id).string() + " holds a JSON " + parsed.type_name() + ", not an object");
    co_return parsed;
}

async::Task<std::vector<std::string>> SaveStorage::listSaveIds() {
    const fs::path folder = ensureFolder();
    std::vector<std::string> ids;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code ec;
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        if (!endsWith(name, kExtension)) continue;
        std::string id = name.substr(0, name.size() - kExtension.size());
        if (!isValidSaveId(id)) {
            logger().w("忽略存档目录中的非存档文件: " + name);
            continue;
        }
        ids.push_back(std::move(id));
    }
    co_return ids;
}

}  // namespace th
