#include "services/save_storage.hpp"

#include <system_error>

#include "utils/app_logger.hpp"
#include "utils/atomic_file.hpp"

namespace th {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kIdPrefix = "save_";
constexpr std::string_view kExtension = ".json";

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

async::Task<void> SaveStorage::write(std::string id, Json data) {
    const fs::path file = fileFor(id);
    ensureFolder();
    if (!data.is_object()) throw std::invalid_argument("save " + id + " is not a JSON object");
    // A temporary file renamed over the old one: a crash or a full disk never damages an earlier save.
    writeFileAtomically(file, data.dump());
    logger().i("存档已写入: " + file.string());
    co_return;
}

async::Task<std::optional<Json>> SaveStorage::read(std::string id) {
    const fs::path file = fileFor(id);
    ensureFolder();
    std::error_code ec;
    if (!fs::exists(file, ec)) co_return std::nullopt;
    Json parsed;
    try {
        parsed = Json::parse(readWholeFile(file));
    } catch (const Json::exception& e) {
        throw std::runtime_error(file.string() + " is not valid JSON: " + e.what());
    }
    if (!parsed.is_object())
        throw std::runtime_error(file.string() + " holds a JSON " + parsed.type_name() + ", not an object");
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
