#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "async/task.hpp"
#include "services/documents_folder.hpp"
#include "utils/json_read.hpp"

namespace th {

/// A save id that is not "save_" followed by digits; such an id never reaches a file path.
class InvalidSaveIdError : public std::invalid_argument {
public:
    explicit InvalidSaveIdError(const std::string& id);
};

/// True for "save_" followed by one or more ASCII digits.
bool isValidSaveId(std::string_view id);

/// The file layer of the saves: one compact JSON file per save in the "saves" folder of the user's
/// documents folder. Every write replaces the file atomically; ids are checked before they touch a path.
class SaveStorage {
public:
    explicit SaveStorage(std::shared_ptr<DocumentsFolder> documents = DocumentsFolder::obtain());

    /// The documents folder's "saves" folder; throws when the documents folder cannot be found.
    std::filesystem::path savesFolder() const;
    /// The file of a save id; throws InvalidSaveIdError for an id of any other form.
    std::filesystem::path fileFor(const std::string& id) const;

    /// Files above this size are refused: a real save is a few hundred kilobytes.
    static constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
    /// Save files nested deeper than this are refused (the format needs six levels).
    static constexpr int kMaxDepth = 32;

    /// True when the id's file exists (or cannot be checked, so that nothing is written over it).
    bool exists(const std::string& id) const;
    /// Writes `data` (a JSON object) under the id, creating the folder when missing; temporary files
    /// left by killed writes are removed first.
    async::Task<void> write(std::string id, Json data);
    /// The save's JSON object, or null when its file does not exist. A file that is not a JSON object,
    /// is too large or too deeply nested, or cannot be read is an error with the reason.
    async::Task<std::shared_ptr<Json>> read(std::string id);
    /// Like read, but the object keeps only its "metadata" member: the whole file is checked, the game
    /// inside it is not built.
    async::Task<std::optional<Json>> readMetadata(std::string id);
    /// The ids of the ".json" files in the folder, in the file system's order; other names are skipped.
    async::Task<std::vector<std::string>> listSaveIds();

private:
    std::filesystem::path ensureFolder() const;
    std::optional<std::string> readText(const std::string& id) const;
    void removeStaleTemporaries(const std::filesystem::path& folder) const;
    std::shared_ptr<DocumentsFolder> m_documents;
};

}  // namespace th
