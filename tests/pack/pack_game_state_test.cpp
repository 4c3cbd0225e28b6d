// A new game built from a pack for every chapter and every faction: its invariants hold, and its save form
// reads back into an equal state with the same map orders. Runs on the fixture pack and, when present,
// on the real asset pack.
#include <gtest/gtest.h>

#include <filesystem>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "models/game_state_fixture.hpp"
#include "pack/data_service.hpp"
#include "pack/memory_asset_bundle.hpp"

using namespace th;

namespace {

/// Loads the chapter's lists as the faction selection does (all five at once) and builds the game.
async::Task<GameState> buildGame(int chapter, int factionId) {
    auto cities = DataService::loadCities();
    auto factions = DataService::loadFactions(chapter);
    auto cityStates = DataService::loadCityStates(chapter);
    auto officers = DataService::loadOfficers(chapter);
    auto officerStates = DataService::loadOfficerStates(chapter);
    const auto chapters = co_await DataService::loadScenarioChapters();
    Scenario scenario;
    for (const auto& c : *chapters) {
        if (c.chapter != chapter) continue;
        scenario = Scenario{.chapter = c.chapter, .title = c.title, .titleTrad = c.titleTrad, .titleJa = c.titleJa,
                            .description = c.startDate, .startDate = c.startDate};
    }
    // Awaited one by one into locals: several co_awaits inside one braced initialiser miscompile
    // with this compiler.
    GameState::RawData raw;
    raw.cities = *(co_await cities);
    raw.cityStates = co_await cityStates;
    raw.factions = co_await factions;
    raw.officerStates = co_await officerStates;
    raw.officers = co_await officers;
    raw.scenario = scenario;
    raw.selectedFactionId = factionId;
    co_return GameState::fromRawData(raw);
}

/// Checks the invariants of a new game and that its save form reads back unchanged.
void checkNewGame(const GameState& state) {
    for (const auto& [id, s] : state.officerStates) {
        ASSERT_TRUE(state.officers.contains(id)) << "officer state without officer " << id;
        EXPECT_EQ(s.employmentStatus, OfficerEmploymentStatus::employed) << id;
    }
    for (const auto& [idx, cityState] : state.cityStates) {
        for (int id : cityState.officers) {
            const OfficerState& o = state.officerStates.at(id);
            EXPECT_EQ(o.cityIdx, idx) << "officer " << id;
            EXPECT_EQ(o.factionId, cityState.factionId) << "officer " << id;
        }
    }
    const std::size_t n = state.factions.size();
    EXPECT_EQ(state.factionRelations.size(), n * (n - 1) / 2);
    EXPECT_FALSE(state.factionAIEnabled.at(state.selectedFactionId));

    const GameState back = GameState::fromJson(Json::parse(state.toJson().dump()), state.cities, state.officers);
    test::expectSameSavedState(back, state);
}

struct PackGameStateTest : ::testing::Test {
    async::ManualLoop loop;

    void TearDown() override {
        DataService::clearCachesForTests();
        DataService::setAssetBundle(nullptr);
    }

    /// Builds and checks a game for every faction of every chapter; returns how many were built.
    int buildEveryGame() {
        auto chaptersTask = DataService::loadScenarioChapters();
        const auto chapters = test::awaitResult(loop, chaptersTask);
        int built = 0;
        for (const auto& chapter : *chapters) {
            for (const auto& faction : chapter.factions) {
                SCOPED_TRACE("chapter " + std::to_string(chapter.chapter) + ", faction " + std::to_string(faction.id));
                auto task = buildGame(chapter.chapter, faction.id);
                const GameState& state = [&]() -> const GameState& {
                    loop.runUntilIdle();
                    return task.result();
                }();
                checkNewGame(state);
                ++built;
            }
        }
        return built;
    }
};

TEST_F(PackGameStateTest, FixturePackBuildsEveryChapterAndFaction) {
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(test::fixturePackRoot()));
    EXPECT_EQ(buildEveryGame(), 6);

    auto task = buildGame(1, 2);
    loop.runUntilIdle();
    const GameState& state = task.result();
    // Officers start in their faction's capital, listed in its garrison in chapter order.
    EXPECT_EQ(state.cityStates.at(3).officers, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(state.cityStates.at(0).officers, (std::vector<int>{1, 10}));
    EXPECT_EQ(state.officerStates.at(6).cityIdx, 2);
    EXPECT_EQ(state.scenario.startDate, "196-09-01");

    auto second = buildGame(2, 5);
    loop.runUntilIdle();
    EXPECT_FALSE(second.result().officerStates.at(10).cityIdx);  // his faction's capital is no city
}

TEST_F(PackGameStateTest, RealPackBuildsEveryChapterAndFaction) {
    const std::filesystem::path root = std::filesystem::path(TH_ASSETS_DIR).parent_path();
    for (const char* name : {"cities.json", "officers.json", "roads.json", "scenarios.json"}) {
        if (!std::filesystem::exists(root / DataService::dataFolder / name)) GTEST_SKIP() << "asset pack not present";
    }
    DataService::setAssetBundle(std::make_shared<FolderAssetBundle>(root));
    EXPECT_GT(buildEveryGame(), 0);
    auto roads = DataService::loadRoads();
    loop.runUntilIdle();
    EXPECT_FALSE(roads.result().empty());
}

}  // namespace
