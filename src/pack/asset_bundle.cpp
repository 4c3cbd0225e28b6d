/*
 * Serves bundle files from a folder on disk and refuses any path that could leave it. Each read
 * finishes before loadString returns, and the result comes back as an already ready or already
 * failed task.
 */
#include "pack/asset_bundle.hpp"

#include "utils/atomic_file.hpp"

namespace th {

namespace {

// Refuses empty paths, rooted paths and any path with a ".." part, even one such as "a/../b" that
// would end up back inside.
bool staysInside(const std::filesystem::path& relative) {
    if (relative.empty() || relative.has_root_path()) return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}

}  // namespace

FolderAssetBundle::FolderAssetBundle(std::filesystem::path root) : m_root(std::move(root)) {}

async::Task<std::string> FolderAssetBundle::loadString(const std::string& relativePath) {
    const std::filesystem::path relative(relativePath);
    if (!staysInside(relative)) {
        return async::failed<std::string>(
            AssetReadError("asset path \"" + relativePath + "\" is not inside the bundle"));
    }
    const std::filesystem::path full = m_root / relative;
    std::error_code ec;
    // The error_code form does not throw; any error, and any directory, counts as not found.
    if (!std::filesystem::is_regular_file(full, ec)) {
        return async::failed<std::string>(
            AssetReadError("asset \"" + relativePath + "\" not found in " + m_root.string()));
    }
    try {
        return async::ready(readWholeFile(full));
    } catch (const std::exception& e) {
        return async::failed<std::string>(AssetReadError("asset \"" + relativePath + "\" cannot be read: " + e.what()));
    }
}

}  // namespace th
