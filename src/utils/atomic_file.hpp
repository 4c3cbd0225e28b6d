#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace th {

/// Writes `content` to a temporary file beside `target` and renames it over `target`, so a crash or a
/// full disk never leaves a half-written file in its place. Throws std::runtime_error naming the file.
void writeFileAtomically(const std::filesystem::path& target, const std::string& content);

/// Reads a whole file; throws std::runtime_error naming the file when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

/// Test hook: called with the temporary path after it was written and before the rename; a throw
/// from it simulates a failure half-way (the temporary file is removed, the target left untouched).
void setAtomicWriteFaultHook(std::function<void(const std::filesystem::path&)> hook);

}  // namespace th
