/*
 * Wraps the POSIX and Windows calls for durable file writes, folder sync, local time and the
 * config folder. writeFileDurably opens, writes in a loop, syncs and closes, and before each step
 * asks an optional test hook for an errno to fail with. Any failure becomes std::system_error
 * carrying the step's wording and the path. syncFolder syncs the folder on POSIX only; on Windows
 * it only consults the hook.
 */
#include "utils/platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace th::platform {

namespace {

std::function<int(FileStep)>& faultHook() {
    static std::function<int(FileStep)> hook;
    return hook;
}

/// The error a test makes this step fail with, or 0.
int injectedFault(FileStep step) {
    auto& hook = faultHook();
    // Zero means no injected fault, so without a hook every step runs for real.
    return hook ? hook(step) : 0;
}

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return v && *v ? v : nullptr;
}

#ifdef _WIN32
int openForWriting(const std::filesystem::path& p) {
    return ::_wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long long writeSome(int fd, const char* data, std::size_t size) {
    // _write takes an unsigned count, so sizes above 1 GiB go out in 1 GiB pieces; the caller's
    // loop sends the rest.
    constexpr std::size_t kChunk = 1u << 30;
    return ::_write(fd, data, static_cast<unsigned>(size < kChunk ? size : kChunk));
}
int syncFd(int fd) { return ::_commit(fd); }
int closeFd(int fd) { return ::_close(fd); }
#else
int openForWriting(const std::filesystem::path& p) {
    int fd;
    do {
        // Retries when a signal interrupts the open; O_CLOEXEC keeps the descriptor out of child
        // processes.
        fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
long long writeSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int syncFd(int fd) { return ::fsync(fd); }
int closeFd(int fd) { return ::close(fd); }
#endif

}  // namespace

void setFileFaultHook(std::function<int(FileStep)> hook) { faultHook() = std::move(hook); }

void writeFileDurably(const std::filesystem::path& path, std::string_view content) {
    int error = injectedFault(FileStep::open);
    // An injected open fault skips the real open, and fail reports that code instead of errno.
    const int fd = error ? -1 : openForWriting(path);
    if (fd < 0) fail(error ? error : errno, "cannot open", path);

    // Every step is tried even after a failure, so the file is always closed; the first failure counts.
    std::string what;
    std::size_t done = 0;
    while (!error && done < content.size()) {
        if ((error = injectedFault(FileStep::write))) break;
        const long long n = writeSome(fd, content.data() + done, content.size() - done);
        // An interrupted write is retried; a write of zero bytes becomes EIO, so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(n);
    }
    if (error) what = "cannot write";
    if (!error) {
        error = injectedFault(FileStep::sync);
        // Sync runs only after every byte is written.
        if (!error && syncFd(fd) != 0) error = errno;
        if (error) what = "cannot flush to disk";
    }
    int closeError = injectedFault(FileStep::close);
    // Close always runs, so the descriptor is released; its error counts only when nothing failed
    // earlier.
    if (closeFd(fd) != 0 && !closeError) closeError = errno;
    if (!error && closeError) {
        error = closeError;
        what = "cannot close";
    }
    if (error) fail(error, what, path);
}

void syncFolder(const std::filesystem::path& folder) {
    int error = injectedFault(FileStep::syncFolder);
#ifndef _WIN32
    if (!error) {
        // An empty folder means the current one, as for a bare file name.
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
        } else {
            // Some file systems cannot sync a folder at all; there is nothing more to be had from them.
            if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) error = errno;
            ::close(fd);
        }
    }
#endif
    if (error) fail(error, "cannot flush folder to disk", folder);
}

std::optional<std::tm> localTime(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    // localtime_s returns nonzero and localtime_r null when the instant cannot be converted; both
    // become none.
    if (::localtime_s(&tm, &t) != 0) return std::nullopt;
#else
    if (!::localtime_r(&t, &tm)) return std::nullopt;
#endif
    return tm;
}

std::optional<std::filesystem::path> userConfigFolder() {
    // Unset, empty or relative values are ignored.
    auto absolute = [](const char* value) -> std::optional<std::filesystem::path> {
        if (!value) return std::nullopt;
        std::filesystem::path p(value);
        if (!p.is_absolute()) return std::nullopt;
        return p;
    };
#ifdef _WIN32
    return absolute(env("APPDATA"));
#else
    if (auto xdg = absolute(env("XDG_CONFIG_HOME"))) return xdg;
    // Without XDG_CONFIG_HOME the folder is HOME/.config.
    if (auto home = absolute(env("HOME"))) return *home / ".config";
    return std::nullopt;
#endif
}

}  // namespace th::platform
