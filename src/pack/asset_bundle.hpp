#pragma once

#include "async/task.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace th {

/// An asset could not be read (missing, unreadable, or a path that leaves the bundle).
class AssetReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Read access to the files that ship beside the game, by relative path
/// ("assets/packs/veltrim/pack_v1/data/cities.json").
class AssetBundle {
public:
    virtual ~AssetBundle() = default;
    /// The whole text of the asset; fails with AssetReadError when it cannot be read.
    virtual async::Task<std::string> loadString(const std::string& relativePath) = 0;
};

/// An asset bundle rooted at a folder: the program's data folder, or a fixture folder in tests.
class FolderAssetBundle final : public AssetBundle {
public:
    explicit FolderAssetBundle(std::filesystem::path root);

    /// Only plain relative paths are accepted: an absolute path or a ".." part is refused, so no
    /// asset name can reach outside the root.
    async::Task<std::string> loadString(const std::string& relativePath) override;

    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

}  // namespace th
