#include "utils/atomic_file.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "utils/platform.hpp"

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
    errno = 0;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        if (errno != 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
        throw std::runtime_error("cannot open " + path.string());
    }
    // One read straight into the result; a file whose size cannot be seen (a pipe) is read as a stream.
    std::string text;
    const std::streamoff size = in.tellg();
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(text.data(), size);
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) throw std::runtime_error("cannot read " + path.string());
        if (in.eof() || in.peek() == std::ifstream::traits_type::eof()) return text;
        in.clear();
    } else {
        in.clear();
        in.seekg(0);
    }
    std::ostringstream rest;
    rest << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + path.string());
    text += rest.str();
    return text;
}

}  // namespace th
