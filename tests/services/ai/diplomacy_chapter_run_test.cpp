// Chapter 1 with every faction run by the computer for three game years on the headless driver: the game
// stays sound after every day, no war starts before day 10, no peace ends a war younger than 180 days,
// no faction keeps more than three diplomats, and relations exist only between living factions.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "async/manual_loop.hpp"
#include "events/service_registry.hpp"
#include "events/game_event_bus.hpp"
#include "models/game_state.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "sim/headless_game.hpp"
#include "sim/real_pack.hpp"

using namespace th;

namespace {

TEST(DiplomacyChapterRunTest, ChapterOneThreeYearsOfComputerDiplomacy) {
    if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    async::ManualLoop loop;
    HeadlessGame game(loop, HeadlessGameOptions{.chapter = 1});
    game.start();

    std::map<int, int> warStart;  // relation key -> war start day, while at war
    int wars = 0, peaces = 0, postings = 0, failures = 0;
    std::set<std::string> seenPostings;
    const auto fail = [&](int day, const std::string& what) {
        ADD_FAILURE() << "day " << day << ": " << what;
        ++failures;
    };
    game.runDays(3 * 360, [&](const HeadlessDayReport& report) {
        const int day = report.day;
        for (const std::string& v : report.violations) fail(day, v);
        const GameState& state = *game.state();

        std::map<int, int> nowAtWar;
        for (const auto& [key, relation] : state.factionRelations) {
            const int a = key / 10000, b = key % 10000;
            if (!state.factions.contains(a) || !state.factions.contains(b))
                fail(day, "relation " + std::to_string(key) + " of a faction that is gone");
            if (!relation.isAtWar) continue;
            const int start = relation.warStartDay.value_or(-1);
            if (start < 10) fail(day, "war " + std::to_string(key) + " from day " + std::to_string(start));
            nowAtWar[key] = start;
        }
        for (const auto& [key, start] : warStart) {
            if (nowAtWar.contains(key)) continue;
            const int a = key / 10000, b = key % 10000;
            if (!state.factions.contains(a) || !state.factions.contains(b)) continue;  // a side was destroyed
            ++peaces;
            if (day - start < 180) fail(day, "peace " + std::to_string(key) + " after a war from day " +
                                                 std::to_string(start));
        }
        for (const auto& [key, start] : nowAtWar)
            if (!warStart.contains(key)) ++wars;
        warStart = std::move(nowAtWar);

        std::map<int, int> diplomats;
        for (const auto& [id, posting] : state.diplomatAssignments) {
            ++diplomats[posting.fromFactionId];
            if (seenPostings.insert(id).second) ++postings;
        }
        for (const auto& [factionId, count] : diplomats)
            if (count > 3) fail(day, "faction " + std::to_string(factionId) + " keeps " + std::to_string(count));
        return failures < 5;
    });

    EXPECT_GE(game.currentDay(), 3 * 360);
    // The run is not idle: the computer posted envoys and went to war.
    EXPECT_GT(postings, 0);
    EXPECT_GT(wars, 0);
    RecordProperty("wars", wars);
    RecordProperty("peaces", peaces);
    RecordProperty("postings", postings);
    game.stop();
    serviceRegistry().clear();
}

}  // namespace

namespace {

/// A year of chapter 1 with the computer playing every faction, the faction AI alone (no marches are
/// carried out); the saved form at the end.
std::string playYearOfComputerDays(std::uint32_t seed) {
    async::ManualLoop loop;
    auto bus = std::make_shared<GameEventBus>();
    auto building = HeadlessGame::buildChapterState(1, std::nullopt);
    loop.runUntilIdle();
    const std::shared_ptr<GameState> state = building.result();
    for (const auto& [id, faction] : state->factions) state->setFactionAIEnabled(id, true);
    auto manager = std::make_shared<FactionAIManager>(
        state, nullptr, nullptr, FactionAIManagerOptions{.eventBus = bus, .random = RandomSource(seed)});
    for (int day = 1; day <= 360; ++day) {
        auto aiDay = manager->onDailyUpdate(day);
        loop.runAll(60'000);  // the computer answers the player's requests within 15 s
        EXPECT_TRUE(aiDay.isDone()) << "day " << day;
        manager->pendingMarches.clear();
    }
    manager->dispose();
    loop.runAll(60'000);
    return state->toJson().dump();
}

TEST(DiplomacyChapterRunTest, SameSeedSameSave) {
    if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    const std::string first = playYearOfComputerDays(42);
    const std::string second = playYearOfComputerDays(42);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("\"is_at_war\":true"), std::string::npos);  // a year with wars, not an idle one
    serviceRegistry().clear();
}

}  // namespace
