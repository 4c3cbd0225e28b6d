#pragma once
// Loading a chapter of the real asset pack for the benchmarks, which all start from the same raw data.
#include <filesystem>
#include <functional>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "utils/app_logger.hpp"

namespace th::bench {

/// The folder holding the asset pack's bundle (the parent of assets/).
inline std::filesystem::path bundleRoot() { return std::filesystem::path(TH_ASSETS_DIR).parent_path(); }

/// Whether the pack's four data files are there; benchmarks skip themselves when not.
inline bool packPresent() {
    for (const char* name : {"cities.json", "officers.json", "roads.json", "scenarios.json"})
        if (!std::filesystem::exists(bundleRoot() / DataService::dataFolder / name)) return false;
    return true;
}

/// Runs the loop until the task is done and returns its value.
template <class T>
T runToEnd(async::ManualLoop& loop, const async::Task<T>& task) {
    loop.runUntilIdle();
    return task.result();
}

/// The raw data of the chapter that `larger` ranks highest (the first one on ties), with the
/// chapter's first faction as the player's. Sets the asset bundle and the logger up on first use.
inline GameState::RawData loadLargestChapter(
    async::ManualLoop& loop, const std::function<bool(const ScenarioChapter&, const ScenarioChapter&)>& larger) {
    if (!logger().isInitialized()) logger().init(false);
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(bundleRoot()));
    const auto chapters = runToEnd(loop, DataService::loadScenarioChapters());
    const ScenarioChapter* largest = &chapters->front();
    for (const auto& c : *chapters)
        if (larger(c, *largest)) largest = &c;
    GameState::RawData raw;
    raw.cities = *runToEnd(loop, DataService::loadCities());
    raw.factions = runToEnd(loop, DataService::loadFactions(largest->chapter));
    raw.cityStates = runToEnd(loop, DataService::loadCityStates(largest->chapter));
    raw.officers = runToEnd(loop, DataService::loadOfficers(largest->chapter));
    raw.officerStates = runToEnd(loop, DataService::loadOfficerStates(largest->chapter));
    raw.scenario = Scenario{.chapter = largest->chapter, .title = largest->title, .startDate = largest->startDate};
    raw.selectedFactionId = largest->factions.front().id;
    return raw;
}

/// Ranks chapters by their number of officers.
inline bool moreOfficers(const ScenarioChapter& a, const ScenarioChapter& b) {
    return a.officers.size() > b.officers.size();
}

/// Ranks chapters by their number of factions.
inline bool moreFactions(const ScenarioChapter& a, const ScenarioChapter& b) {
    return a.factions.size() > b.factions.size();
}

}  // namespace th::bench
