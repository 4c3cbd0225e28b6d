#include "services/save_storage.hpp"

#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include "async/background.hpp"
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

/// Ids whose write was asked for and has not yet come back; touched on the loop's thread only.
std::set<std::string>& savesBeingWritten() {
    static std::set<std::string> ids;
    return ids;
}

/// The ids whose temporary file a writer owns right now, shared by the writers' threads. A writer enters
/// its id before it creates the temporary and leaves after renaming or removing it.
struct OwnedTemporaries {
    std::mutex mutex;
    std::set<std::string> ids;
    std::function<void(const std::string&)> gate;
};

OwnedTemporaries& ownedTemporaries() {
    static OwnedTemporaries* owned = new OwnedTemporaries;  // never destroyed: a writer may end during exit
    return *owned;
}

/// Holds a write's claim on its temporary file for the writer's whole run.
class TemporaryClaim {
public:
    explicit TemporaryClaim(std::string id) : m_id(std::move(id)) {
        std::lock_guard lock(ownedTemporaries().mutex);
        ownedTemporaries().ids.insert(m_id);
    }
    ~TemporaryClaim() {
        std::lock_guard lock(ownedTemporaries().mutex);
        ownedTemporaries().ids.erase(m_id);
    }
    TemporaryClaim(const TemporaryClaim&) = delete;
    TemporaryClaim& operator=(const TemporaryClaim&) = delete;

private:
    std::string m_id;
};

/// A write killed half-way (a crash, an earlier run) leaves its temporary file behind. The check and the
/// removal are one step under the owners' lock, so a writer that claims its file meanwhile keeps it.
void removeStaleSaveTemporaries(const fs::path& folder, std::vector<std::string>& warnings) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!endsWith(name, kTemporaryExtension)) continue;
        const std::string id = name.substr(0, name.size() - kTemporaryExtension.size());
        if (!isValidSaveId(id)) continue;
        std::error_code removeError;
        {
            std::lock_guard lock(ownedTemporaries().mutex);
            if (ownedTemporaries().ids.contains(id)) continue;
            fs::remove(it->path(), removeError);
        }
        if (removeError) warnings.push_back("无法删除残留的临时存档文件: " + it->path().string() + ": " + removeError.message());
    }
}

fs::path createSavesFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create " + folder.string() + ": " + ec.message());
    return folder;
}

/// Where the value that starts at `from` (an object) ends, one past its closing brace; npos when the
/// text ends first. Brackets inside strings do not count.
std::size_t endOfObject(std::string_view text, std::size_t from) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') ++depth;
        else if ((c == '}' || c == ']') && --depth == 0) return i + 1;
    }
    return std::string_view::npos;
}

std::size_t skipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    return i;
}

/// Where the metadata object of a save's text starts, when the text begins {"metadata": {.
std::optional<std::size_t> metadataStart(std::string_view head) {
    constexpr std::string_view kKey = "\"metadata\"";
    std::size_t i = skipSpace(head, 0);
    if (i >= head.size() || head[i] != '{') return std::nullopt;
    i = skipSpace(head, i + 1);
    if (head.substr(i, kKey.size()) != kKey) return std::nullopt;
    i = skipSpace(head, i + kKey.size());
    if (i >= head.size() || head[i] != ':') return std::nullopt;
    i = skipSpace(head, i + 1);
    if (i >= head.size() || head[i] != '{') return std::nullopt;
    return i;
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

fs::path SaveStorage::ensureFolder() const { return createSavesFolder(savesFolder()); }

bool SaveStorage::exists(const std::string& id) const {
    std::error_code ec;
    return savesBeingWritten().contains(id) || fs::exists(fileFor(id), ec) || ec;
}

async::Task<void> SaveStorage::write(std::string id, Json data) {
    const fs::path file = fileFor(id);
    const fs::path folder = savesFolder();
    if (!data.is_object()) throw std::invalid_argument("save " + id + " is not a JSON object");
    // The data is this write's own from here on: the worker can dump it while the game plays on.
    savesBeingWritten().insert(id);
    auto shared = std::make_shared<Json>(std::move(data));
    auto warnings = std::make_shared<std::vector<std::string>>();
    std::exception_ptr failure;
    try {
        auto writing = async::inBackground<void>(
            [id, file, folder, shared, warnings] {
                std::function<void(const std::string&)> gate;
                {
                    std::lock_guard lock(ownedTemporaries().mutex);
                    gate = ownedTemporaries().gate;
                }
                if (gate) gate(id);
                const TemporaryClaim claim(id);
                createSavesFolder(folder);
                removeStaleSaveTemporaries(folder, *warnings);
                // A temporary file renamed over the old one: a crash or a full disk never damages an earlier save.
                std::string text = shared->dump();
                shared->clear();
                writeFileAtomically(file, text);
            },
            // A save the player asked for is finished (or fails) before the program ends.
            async::AtExit::finish);
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    savesBeingWritten().erase(id);
    for (const std::string& w : *warnings) logger().w(w);
    if (failure) std::rethrow_exception(failure);
    logger().i("存档已写入: " + file.string());
}

void SaveStorage::setWriterGate(std::function<void(const std::string& id)> gate) {
    std::lock_guard lock(ownedTemporaries().mutex);
    ownedTemporaries().gate = std::move(gate);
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
    const fs::path file = fileFor(id);
    ensureFolder();
    co_return readMetadataOf(file);
}

std::optional<Json> SaveStorage::readMetadataOf(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw std::system_error(ec, "cannot read " + file.string());
    if (!fs::exists(status)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) throw std::system_error(ec, "cannot read " + file.string());
    if (size > kMaxFileBytes) {
        throw std::runtime_error(file.string() + " is " + std::to_string(size) + " bytes, more than a save can be (" +
                                 std::to_string(kMaxFileBytes) + ")");
    }

    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    // The metadata leads every save this game writes: the list reads that head and the file's last
    // bytes, never the game inside, so a large save costs no more to list than a small one.
    constexpr std::size_t kChunk = 16 << 10;
    constexpr std::size_t kMaxHead = 1 << 20;
    std::string head;
    std::optional<std::size_t> start;
    std::size_t end = std::string::npos;
    while (head.size() < size && head.size() < kMaxHead) {
        const std::size_t had = head.size();
        head.resize(std::min<std::uintmax_t>(size, had + kChunk));
        in.read(head.data() + had, static_cast<std::streamsize>(head.size() - had));
        head.resize(had + static_cast<std::size_t>(in.gcount()));
        if (head.size() == had) break;
        if (!start) start = metadataStart(head);
        if (!start) break;
        end = endOfObject(head, *start);
        if (end != std::string::npos) break;
    }

    Json parsed;
    try {
        if (start && end != std::string::npos) {
            std::string tail(std::min<std::uintmax_t>(size, 64), '\0');
            in.clear();
            in.seekg(static_cast<std::streamoff>(size - tail.size()));
            in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
            const std::size_t last = tail.find_last_not_of(" \t\r\n");
            // The file's own closing brace, after the metadata's.
            const bool closed = last != std::string::npos && tail[last] == '}' &&
                                static_cast<std::uintmax_t>(size - tail.size() + last) >= end;
            if (!in || !closed) throw std::runtime_error("the file ends before the save does");
            parsed = Json::object();
            // The metadata is level 2 of the file.
            parsed["metadata"] = parseJsonWithin(std::string_view(head).substr(*start, end - *start), kMaxDepth - 1);
        } else {
            // Another layout: the whole text is checked, but only the metadata is built.
            const std::string text = readWholeFile(file);
            checkJsonDepth(text, kMaxDepth);
            parsed = Json::parse(text, [](int depth, Json::parse_event_t event, Json& value) {
                if (event == Json::parse_event_t::key && depth == 1) return value == "metadata";
                return true;
            });
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + " is not valid JSON: " + e.what());
    }
    if (!parsed.is_object())
        throw std::runtime_error(file.string() + " holds a JSON " + parsed.type_name() + ", not an object");
    return parsed;
}

async::Task<std::vector<std::string>> SaveStorage::listSaveIds() {
    std::vector<std::string> skipped;
    std::vector<std::string> ids = listIdsIn(savesFolder(), &skipped);
    for (const std::string& name : skipped) logger().w("忽略存档目录中的非存档文件: " + name);
    co_return ids;
}

std::vector<std::string> SaveStorage::listIdsIn(const fs::path& folder, std::vector<std::string>* skipped) {
    createSavesFolder(folder);
    std::vector<std::string> ids;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code ec;
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        if (!endsWith(name, kExtension)) continue;
        std::string id = name.substr(0, name.size() - kExtension.size());
        if (!isValidSaveId(id)) {
            if (skipped) skipped->push_back(name);
            continue;
        }
        ids.push_back(std::move(id));
    }
    return ids;
}

}  // namespace th
