#include "utils/atomic_file.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "utils/platform.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace th {

namespace {
std::function<void(const std::filesystem::path&)>& faultHook() {
    static std::function<void(const std::filesystem::path&)> hook;
    return hook;
}
}  // namespace

void setAtomicWriteFaultHook(std::function<void(const std::filesystem::path&)> hook) { faultHook() = std::move(hook); }

std::filesystem::path atomicWriteTemporary(const std::filesystem::path& target) {
    std::filesystem::path tmp = target;
    tmp += ".tmp";
    return tmp;
}

void writeFileAtomically(const std::filesystem::path& target, const std::string& content) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = target.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) throw std::system_error(ec, "cannot create " + folder.string());
    }
    const fs::path tmp = atomicWriteTemporary(target);
    try {
        // The content reaches the disk before the rename: whatever fails up to there leaves the old
        // file as it was, and a power cut cannot leave an empty file under the old name.
        platform::writeFileDurably(tmp, content);
        if (auto& hook = faultHook()) hook(tmp);
        fs::rename(tmp, target, ec);
        if (ec) throw std::system_error(ec, "cannot replace " + target.string());
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
    // The rename itself is only durable once the folder's entries are.
    platform::syncFolder(folder);
}

std::string readWholeFile(const std::filesystem::path& path) {
#ifndef _WIN32
    // Opened without blocking and checked on the open file: a FIFO or a device put in a file's place
    // would otherwise hold the reader until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "cannot read " + path.string());
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw std::runtime_error("cannot read " + path.string() + ": not a regular file");
    }
    std::string content;
    // Sized once: a save is read in one pass, without regrowing the text.
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "cannot read " + path.string());
        }
    }
    ::close(fd);
    return content;
#else
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        throw std::runtime_error("cannot read " + path.string() + ": not a regular file");
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno != 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
        throw std::runtime_error("cannot open " + path.string());
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return ss.str();
#endif
}

}  // namespace th
