#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "async/manual_loop.hpp"
#include "async/task.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "utils/atomic_file.hpp"

namespace th::test {

/// The fixture pack of tests/data: two chapters, six cities, a few roads and officers.
inline std::filesystem::path fixturePackRoot() { return std::filesystem::path(TH_TEST_DATA_DIR) / "pack_fixture"; }

/// An asset bundle held in memory that counts the reads of every path, so a test can change one file
/// and see whether a loader went back to it.
class MemoryAssetBundle final : public AssetBundle {
public:
    /// The four data files of a bundle folder (those that exist).
    static std::shared_ptr<MemoryAssetBundle> copyOfFolder(const std::filesystem::path& root) {
        auto bundle = std::make_shared<MemoryAssetBundle>();
        for (const char* name : {"cities.json", "roads.json", "officers.json", "scenarios.json"}) {
            const auto full = root / DataService::dataFolder / name;
            if (std::filesystem::exists(full)) bundle->setDataFile(name, readWholeFile(full));
        }
        return bundle;
    }

    /// Sets the text of a file of the data folder ("cities.json").
    void setDataFile(const std::string& name, std::string text) { m_files[dataPath(name)] = std::move(text); }
    void removeDataFile(const std::string& name) { m_files.erase(dataPath(name)); }
    /// The text of a file of the data folder; empty when there is none.
    std::string dataFile(const std::string& name) const {
        auto it = m_files.find(dataPath(name));
        return it == m_files.end() ? std::string() : it->second;
    }
    /// How often the data file was asked for.
    int readsOf(const std::string& name) const {
        auto it = m_reads.find(dataPath(name));
        return it == m_reads.end() ? 0 : it->second;
    }

    async::Task<std::string> loadString(const std::string& relativePath) override {
        ++m_reads[relativePath];
        auto it = m_files.find(relativePath);
        if (it == m_files.end()) return async::failed<std::string>(AssetReadError("no asset " + relativePath));
        return async::ready(it->second);
    }

private:
    static std::string dataPath(const std::string& name) { return std::string(DataService::dataFolder) + name; }
    std::map<std::string, std::string> m_files;
    std::map<std::string, int> m_reads;
};

/// Runs the loop until the task has finished and returns its value (rethrowing its error).
template <class T>
T awaitResult(async::ManualLoop& loop, const async::Task<T>& task) {
    loop.runUntilIdle();
    return task.result();
}

}  // namespace th::test
