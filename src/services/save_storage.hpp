#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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

    /// True when the id's file exists or is being written (or cannot be checked, so that nothing is
    /// written over it).
    bool exists(const std::string& id) const;
    /// Writes `data` (a JSON object) under the id, creating the folder when missing; temporary files
    /// left by killed writes are removed first, never one a write under way owns. The text is made,
    /// written and forced to the disk on a worker thread; the task completes on the loop once the file
    /// is durable. The program's end waits for the write (async::background::finishBeforeExit).
    async::Task<void> write(std::string id, Json data);
    /// The save's JSON object, or null when its file does not exist. A file that is not a JSON object,
    /// is too large or too deeply nested, or cannot be read is an error with the reason.
    async::Task<std::shared_ptr<Json>> read(std::string id);
    /// Like read, but the object keeps only its "metadata" member: the whole file is checked, the game
    /// inside it is not built.
    async::Task<std::optional<Json>> readMetadata(std::string id);
    /// The ids of the ".json" files in the folder, in the file system's order; other names are skipped.
    async::Task<std::vector<std::string>> listSaveIds();

    /// What the list of saves needs, read on any thread from a saves folder: the ids in the file
    /// system's order, creating the folder when missing; names that are not saves are added to
    /// `skipped`.
    static std::vector<std::string> listIdsIn(const std::filesystem::path& folder, std::vector<std::string>* skipped);
    /// The file's {"metadata": ...} object, reading no more of the file than its metadata and its last
    /// bytes (a save whose end is missing is refused); null when the file does not exist. Files of
    /// another layout are read and checked whole. Safe on any thread.
    static std::optional<Json> readMetadataOf(const std::filesystem::path& file);

    /// Test seam: called on the writing thread with the id before the write touches the disk; a test
    /// holds a write back by blocking in it, or fails it by throwing.
    static void setWriterGate(std::function<void(const std::string& id)> gate);

private:
    std::filesystem::path ensureFolder() const;
    std::optional<std::string> readText(const std::string& id) const;
    std::shared_ptr<DocumentsFolder> m_documents;
};

}  // namespace th
