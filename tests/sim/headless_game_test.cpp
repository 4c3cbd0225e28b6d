#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "async/manual_loop.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/game_time_service.hpp"
#include "services/path_finding_service.hpp"
#include "sim/chapter_run_checks.hpp"
#include "sim/headless_game.hpp"
#include "sim/headless_march_map_world.hpp"
#include "sim/real_pack.hpp"

using namespace th;

namespace {

struct HeadlessGameTest : ::testing::Test {
    void SetUp() override {
        if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    }
    void TearDown() override { serviceRegistry().clear(); }
};

// Chapter 1, every faction computer-run, for three settlement cycles: sound after every day.
TEST_F(HeadlessGameTest, ChapterOnePlaysThreeMonthsSoundly) { test::playChapter(1, 90); }

/// An employed officer of chapter 1 in a city next to another city of his faction, armed and garrisoned.
struct Transfer {
    int officerId;
    int from;
    int to;
};
std::optional<Transfer> armTransfer(GameState& state) {
    for (const auto& [id, officer] : state.officerStates) {
        if (officer.employmentStatus != OfficerEmploymentStatus::employed || !officer.factionId || !officer.cityIdx)
            continue;
        const auto own = state.cityStates.find(*officer.cityIdx);
        if (own == state.cityStates.end() || own->second.factionId != officer.factionId) continue;
        for (int link : state.cities.at(*officer.cityIdx).links) {
            const auto target = state.cityStates.find(link);
            if (target == state.cityStates.end() || target->second.factionId != officer.factionId) continue;
            const Transfer t{id, *officer.cityIdx, link};
            state.updateOfficerState(officer.copyWith({.taskStatus = OfficerTaskStatus::onExpedition,
                                                       .army = Army{.mainForce = 1000, .vanguard = 1000,
                                                                    .leftWing = 1000, .rightWing = 1000,
                                                                    .leftReserve = 1000, .rightReserve = 1000}}));
            state.addOfficerToCity(t.from, t.officerId);
            return t;
        }
    }
    return std::nullopt;
}

// A queued order waits through a day that changed no city, is handed over with the next day that changed
// one, and the army walks its road at speed × 200 map pixels per second of loop time.
TEST_F(HeadlessGameTest, QueuedOrderMarchesAtTheClocksSpeed) {
    async::ManualLoop loop;
    HeadlessGame game(loop, HeadlessGameOptions{.chapter = 1, .speed = 1.0, .frameMs = 10});
    game.start();
    const auto transfer = armTransfer(*game.state());
    if (!transfer) GTEST_SKIP() << "no garrison next to an own city";
    // Every army at full strength and morale: the day itself changes no city.
    for (auto it = game.state()->officerStates.begin(); it != game.state()->officerStates.end(); ++it) {
        if (!it->second.army) continue;
        OfficerState s = it->second;
        s.army = Army{}.copyWith({.mainForce = 1000, .vanguard = 1000, .leftWing = 1000, .rightWing = 1000,
                                  .leftReserve = 1000, .rightReserve = 1000, .morale = 200, .x = s.army->x,
                                  .y = s.army->y});
        it.value() = s;
    }
    const auto line = game.world()->pathFindingService()->getDetailedPath(
        *game.state()->officerStates.at(transfer->officerId).factionId, transfer->from, transfer->to);
    ASSERT_TRUE(line && line->size() >= 2);
    double length = 0;
    for (std::size_t i = 1; i < line->size(); ++i) length += (*line)[i - 1].distanceTo((*line)[i]);

    game.aiManager()->pendingMarches.push_back(PendingMarch{.officerId = transfer->officerId,
                                                            .fromCityIdx = transfer->from,
                                                            .targetCityIdx = transfer->to,
                                                            .mission = MarchMission::transfer});
    game.runDay();
    loop.advance(100);  // the day's batched steps end a few milliseconds after the tick
    EXPECT_EQ(game.stats().marchHandOvers, 0);
    ASSERT_FALSE(game.aiManager()->pendingMarches.empty());

    const int refreshesBefore = game.world()->cityRefreshes();
    serviceRegistry().get<GameEventBus>().fire(AiDailyUpdateEvent({transfer->from}, true));
    loop.advance(1);
    EXPECT_EQ(game.stats().marchHandOvers, 1);
    EXPECT_GT(game.world()->cityRefreshes(), refreshesBefore);
    EXPECT_TRUE(game.aiManager()->pendingMarches.empty());
    ASSERT_EQ(game.state()->officerStates.at(transfer->officerId).targetCityIdx, transfer->to);

    const double seconds = length / 200.0;
    // Frames only move armies while the clock holds no pause reason; none is held here.
    int arrivedAfterMs = -1;
    for (int ms = 0; ms <= static_cast<int>(seconds * 1000) + 2000; ms += 10) {
        if (!game.state()->officerStates.at(transfer->officerId).targetCityIdx) {
            arrivedAfterMs = ms;
            break;
        }
        loop.advance(10);
    }
    ASSERT_GE(arrivedAfterMs, 0) << "never arrived";
    EXPECT_NEAR(arrivedAfterMs / 1000.0, seconds, 0.1 + seconds * 0.02);
    EXPECT_EQ(game.state()->officerStates.at(transfer->officerId).cityIdx, transfer->to);
    game.stop();
}

}  // namespace

namespace {

/// Two factions of the state whose cities touch, at peace with each other; none when there are none.
std::optional<std::pair<int, int>> neighboursAtPeace(const GameState& state) {
    for (const auto& [idx, city] : state.cityStates) {
        if (!city.factionId) continue;
        for (int link : state.cities.at(idx).links) {
            const auto other = state.cityStates.find(link);
            if (other == state.cityStates.end() || !other->second.factionId) continue;
            const int a = *city.factionId, b = *other->second.factionId;
            if (a != b && !state.isAtWar(a, b)) return std::pair{a, b};
        }
    }
    return std::nullopt;
}

}  // namespace

// A war counts however it began: one that a relation reaching -100 began without a declaration too.
TEST_F(HeadlessGameTest, EveryWarThatBeginsIsCounted) {
    async::ManualLoop loop;
    HeadlessGame game(loop, HeadlessGameOptions{.chapter = 1, .seed = 9});
    game.start();
    game.runDay();
    const int before = game.stats().wars;
    const auto pair = neighboursAtPeace(*game.state());
    ASSERT_TRUE(pair);
    game.state()->adjustFactionRelation(pair->first, pair->second, -200, "外交疏远");  // no day: no declaration
    ASSERT_TRUE(game.state()->isAtWar(pair->first, pair->second));
    game.runDay();
    EXPECT_EQ(game.stats().wars, before + 1);
    game.runDay();
    EXPECT_EQ(game.stats().wars, before + 1) << "a war goes on: counted once";
    game.stop();
}

// With the computer playing the player's faction (the game's hosted mode), that faction plays its own
// turns: its planner asks the player's side for wars and peaces, and every request is answered.
TEST_F(HeadlessGameTest, HostedPlayersFactionPlaysAndItsRequestsAreAnswered) {
    async::ManualLoop loop;
    HeadlessGame game(loop, HeadlessGameOptions{.chapter = 1, .playerFactionId = std::nullopt, .allAI = false,
                                                .seed = 21, .answer = HeadlessGameOptions::Answer::Hosted});
    game.start();
    const int player = game.state()->selectedFactionId;
    EXPECT_TRUE(game.state()->factionAIEnabled.at(player));
    int ownRequests = 0;
    int replies = 0;
    // Only the player's faction under the computer raises war requests; its own peace proposals name it.
    auto wars = game.bus()->on<WarRequestEvent>().listen([&](const WarRequestEvent&) { ++ownRequests; });
    auto peaces = game.bus()->on<PeaceRequestEvent>().listen([&](const PeaceRequestEvent& e) {
        if (e.requesterFactionId == player) ++ownRequests;
    });
    game.runDays(150, [&](const HeadlessDayReport& day) {
        EXPECT_TRUE(day.violations.empty()) << day.day;
        replies = game.stats().requestsAnswered;
        return game.state()->getCityCountForFaction(player) > 0;
    });
    EXPECT_GT(ownRequests, 0);
    EXPECT_GE(replies, ownRequests);
    game.stop();
}
