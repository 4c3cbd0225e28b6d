#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace th {

/// Writes `content` to a temporary file beside `target`, forces it to the disk and renames it over
/// `target`, then syncs the folder. Any failure before the rename leaves `target` as it was and removes
/// the temporary file. Throws std::system_error (a std::runtime_error) naming the file, with the
/// system's reason (a full disk, a read-only folder).
void writeFileAtomically(const std::filesystem::path& target, const std::string& content);

/// The temporary file a write of `target` uses ("<target>.tmp"); one left by a killed write is stale.
std::filesystem::path atomicWriteTemporary(const std::filesystem::path& target);

/// Reads a whole regular file. Anything else in its place (a FIFO, a device, a folder) is refused at
/// once, never waited on. Throws std::runtime_error naming the file when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

/// Test hook: called with the temporary path after it was written and before the rename; a throw
/// from it simulates a failure half-way (the temporary file is removed, the target left untouched).
void setAtomicWriteFaultHook(std::function<void(const std::filesystem::path&)> hook);

}  // namespace th
