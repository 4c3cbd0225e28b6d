/*
 * Provides the program-wide preferences store and a store that keeps its values as one JSON object
 * in a file. obtain returns the installed store, or on first use creates a file store at the
 * default path. When there is no settings folder, it uses an empty path instead, so values last
 * for the run only. The file store reads the file once in its constructor and serves reads from
 * memory. Each set or remove rewrites the whole file atomically.
 */
#include "services/preferences_store.hpp"

#include <stdexcept>

#include "utils/app_logger.hpp"
#include "utils/atomic_file.hpp"
#include "utils/json_limits.hpp"
#include "utils/platform.hpp"

namespace th {

namespace {
// A function-local static, so it is created on first use whatever the order in which files are
// initialized.
std::shared_ptr<PreferencesStore>& installedStore() {
    static std::shared_ptr<PreferencesStore> store;
    return store;
}

struct FolderNames {
    std::string company = "Tarnhollow";
    std::string product = "Tarnhollow";
};
// Read each time defaultPreferencesPath runs, so new names only affect stores created afterwards.
FolderNames& folderNames() {
    static FolderNames names;
    return names;
}

// Dropped silently before the logger is initialized, since the store may be used earlier.
void logWarning(const std::string& message) {
    if (logger().isInitialized()) logger().w(message);
}
}  // namespace

std::shared_ptr<PreferencesStore> PreferencesStore::obtain() {
    auto& s = installedStore();
    if (s) return s;
    if (auto path = defaultPreferencesPath()) {
        s = std::make_shared<JsonFilePreferencesStore>(*path);
    } else {
        logWarning("找不到用户配置目录，偏好设置不会保存");
        s = std::make_shared<JsonFilePreferencesStore>(std::filesystem::path());
    }
    return s;
}

void PreferencesStore::install(std::shared_ptr<PreferencesStore> store) { installedStore() = std::move(store); }

std::optional<std::filesystem::path> defaultPreferencesPath() {
    // Never the shared temporary folder: another user could read or plant the file there.
    const auto base = platform::userConfigFolder();
    if (!base) return std::nullopt;
    // With the default names the path is base/Tarnhollow/Tarnhollow/preferences.json.
    return *base / folderNames().company / folderNames().product / "preferences.json";
}

void setPreferencesFolderNames(const std::string& company, const std::string& product) {
    if (!company.empty()) folderNames().company = company;
    if (!product.empty()) folderNames().product = product;
}

JsonFilePreferencesStore::JsonFilePreferencesStore(std::filesystem::path file) : m_file(std::move(file)) {
    if (m_file.empty()) return;
    std::error_code ec;
    // A write killed half-way leaves its temporary file behind; the next write would start afresh anyway.
    const auto stale = atomicWriteTemporary(m_file);
    // symlink_status tests the link itself, so a dangling link is found and removed without
    // touching its target.
    if (std::filesystem::symlink_status(stale, ec).type() != std::filesystem::file_type::not_found) {
        std::filesystem::remove(stale, ec);
        if (ec) logWarning("无法删除残留的临时偏好设置文件: " + stale.string() + ": " + ec.message());
    }
    ec.clear();
    // A missing file leaves the empty object, with no warning. An error from exists counts as
    // missing.
    if (!std::filesystem::exists(m_file, ec)) return;
    try {
        auto parsed = parseJsonWithin(readWholeFile(m_file), kMaxDepth);
        // A JSON array or number fails here and is handled like a corrupt file.
        if (!parsed.is_object()) throw std::runtime_error("the file does not hold a JSON object");
        m_values = std::move(parsed);
    } catch (const std::exception& e) {
        logWarning("偏好设置文件无法读取，按空处理: " + m_file.string() + ": " + e.what());
        // The bad file stays on disk until the next write replaces it.
        m_values = nlohmann::ordered_json::object();
    }
}

std::optional<std::string> JsonFilePreferencesStore::getString(const std::string& key) const {
    auto it = m_values.find(key);
    // A value of another type counts as absent, such as the string "true" for getBool.
    if (it == m_values.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> JsonFilePreferencesStore::getBool(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

bool JsonFilePreferencesStore::containsKey(const std::string& key) const { return m_values.contains(key); }

bool JsonFilePreferencesStore::setString(const std::string& key, const std::string& value) {
    // The value stays in memory even when persist fails.
    m_values[key] = value;
    return persist();
}

bool JsonFilePreferencesStore::setBool(const std::string& key, bool value) {
    m_values[key] = value;
    return persist();
}

bool JsonFilePreferencesStore::remove(const std::string& key) {
    // Erasing an absent key still rewrites the file.
    m_values.erase(key);
    return persist();
}

bool JsonFilePreferencesStore::persist() {
    if (m_file.empty()) return false;  // no settings folder: values last for this run only
    try {
        // ordered_json keeps keys in insertion order, so the file's key order stays stable between
        // writes.
        writeFileAtomically(m_file, m_values.dump(2));
        return true;
    } catch (const std::exception& e) {
        logWarning("偏好设置写入失败: " + m_file.string() + ": " + e.what());
        return false;
    }
}

}  // namespace th
