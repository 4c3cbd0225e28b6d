#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

// The few operating-system calls the rules make, in one place, so that the rest compiles unchanged on
// POSIX systems and on Windows.
namespace th::platform {

/// Writes `content` to `path` (created or emptied) and forces it to the disk before closing it. Throws
/// std::system_error naming the file and the system's reason when opening, writing, syncing or closing
/// fails; the file is then closed and its content must not be trusted.
void writeFileDurably(const std::filesystem::path& path, std::string_view content);

/// Forces a folder's entries (a file just renamed into it) to the disk; throws std::system_error with the
/// system's reason. Nothing to do where the system keeps folder entries durable by itself (Windows).
void syncFolder(const std::filesystem::path& folder);

/// The local calendar time of an instant; none when the system cannot tell (no zone data).
std::optional<std::tm> localTime(std::time_t t);

/// The folder for per-user settings: $XDG_CONFIG_HOME, else ~/.config (%APPDATA% on Windows); only an
/// absolute path counts, a relative one would depend on where the program was started. None when the
/// environment names no such folder.
std::optional<std::filesystem::path> userConfigFolder();

/// The steps of a durable write that a test can make fail.
enum class FileStep { open, write, sync, close, syncFolder };

/// Test hook: called before each step; a non-zero error number makes the step fail with it as the
/// system would (the file is still closed). Null removes the hook.
void setFileFaultHook(std::function<int(FileStep)> hook);

}  // namespace th::platform
