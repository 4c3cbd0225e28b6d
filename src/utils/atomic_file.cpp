#include "utils/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace th {

namespace {
std::function<void(const std::filesystem::path&)>& faultHook() {
    static std::function<void(const std::filesystem::path&)> hook;
    return hook;
}
}  // namespace

void setAtomicWriteFaultHook(std::function<void(const std::filesystem::path&)> hook) { faultHook() = std::move(hook); }

void writeFileAtomically(const std::filesystem::path& target, const std::string& content) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    fs::path tmp = target;
    tmp += ".tmp";
    try {
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("cannot open " + tmp.string() + " for writing");
            out.write(content.data(), static_cast<std::streamsize>(content.size()));
            out.flush();
            if (!out) throw std::runtime_error("cannot write " + tmp.string());
        }
        // Reach the disk before the rename, so a power cut cannot leave an empty file under the old name.
        if (int fd = ::open(tmp.c_str(), O_RDONLY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        if (auto& hook = faultHook()) hook(tmp);
        fs::rename(tmp, target, ec);
        if (ec) throw std::runtime_error("cannot replace " + target.string() + ": " + ec.message());
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    return ss.str();
}

}  // namespace th
