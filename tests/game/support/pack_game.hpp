#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"

namespace th::test {

/// The folder that holds the real "assets/", and whether its pack is there.
inline std::filesystem::path realBundleRoot() { return std::filesystem::path(TH_ASSETS_DIR).parent_path(); }
inline bool realPackPresent() {
    return std::filesystem::exists(realBundleRoot() / std::string(DataService::dataFolder) / "cities.json");
}

/// A new game of the real pack, built as faction selection builds it: the given chapter (0: the first one)
/// played by the faction of that name (empty: the chapter's first faction); null when the pack cannot be
/// read or has no such chapter or faction.
inline std::shared_ptr<GameState> buildRealPackGame(async::ManualLoop& loop, int chapter = 0,
                                                    std::string factionName = {}) {
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(realBundleRoot()));
    // The choice travels as parameters, which the coroutine's frame copies.
    auto build = [](int chapterNo, std::string name) -> async::Task<std::shared_ptr<GameState>> {
        const auto chapters = co_await DataService::loadScenarioChapters();
        const ScenarioChapter* found = chapters->empty() ? nullptr : &chapters->front();
        if (chapterNo != 0) {
            found = nullptr;
            for (const ScenarioChapter& each : *chapters)
                if (each.chapter == chapterNo) found = &each;
        }
        if (!found) co_return nullptr;
        const ScenarioChapter& c = *found;
        Scenario scenario{.chapter = c.chapter, .title = c.title, .titleTrad = c.titleTrad, .titleJa = c.titleJa,
                          .description = c.startDate, .startDate = c.startDate};
        // Each list is awaited into a local first: g++ 12 mishandles co_await inside an aggregate initialiser.
        GameState::RawData raw;
        raw.factions = co_await DataService::loadFactions(c.chapter);
        raw.cities = *co_await DataService::loadCities();
        raw.cityStates = co_await DataService::loadCityStates(c.chapter);
        raw.officerStates = co_await DataService::loadOfficerStates(c.chapter);
        raw.officers = co_await DataService::loadOfficers(c.chapter);
        raw.scenario = scenario;
        std::optional<int> player;
        for (const Faction& f : raw.factions)
            if (!player && (name.empty() || f.name == name)) player = f.id;
        if (!player) co_return nullptr;
        raw.selectedFactionId = *player;
        co_return std::make_shared<GameState>(GameState::fromRawData(raw));
    };
    auto task = build(chapter, std::move(factionName));
    loop.runUntilIdle();
    if (!task.isDone() || task.hasError()) {
        task.error();
        return nullptr;
    }
    return task.result();
}

}  // namespace th::test
