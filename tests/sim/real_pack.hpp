#pragma once

#include <filesystem>
#include <memory>

#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"

namespace th::test {

/// Points the data service at the real asset pack of the repository; false when the pack is missing.
inline bool useRealPack() {
    const std::filesystem::path root = std::filesystem::path(TH_ASSETS_DIR).parent_path();
    if (!std::filesystem::exists(root / std::string(DataService::dataFolder) / "cities.json")) return false;
    DataService::clearCachesForTests();  // what an earlier test read may be of another pack
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(root));
    return true;
}

}  // namespace th::test
