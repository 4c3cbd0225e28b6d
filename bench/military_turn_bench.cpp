// One military turn of the largest faction of the largest chapter, at war with every neighbour, with its
// officers armed and spread over its cities; the AI monitor's budget for one such turn is 50 ms.
// Skipped when the pack's data files are absent.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "services/ai/military/military_ai.hpp"
#include "support/pack_chapter.hpp"
#include "utils/app_logger.hpp"

using namespace th;
using th::bench::packPresent;

namespace {

/// The chapter with the most officers, every pair of neighbouring factions at war, every faction's
/// standby officers armed and spread round-robin over its cities.
struct WarGame {
    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    PendingMarchQueue queue;
    std::unique_ptr<MilitaryAI> ai;
    int largestFactionId = 0;

    WarGame() {
        const GameState::RawData raw = bench::loadLargestChapter(loop, bench::moreOfficers);
        state = std::make_shared<GameState>(GameState::fromRawData(raw));
        ai = std::make_unique<MilitaryAI>(state, AILogger::instance(), queue);

        for (const auto& [idx, cs] : state->cityStates) {
            if (!cs.factionId || !state->cities.contains(idx)) continue;
            for (int link : state->cities.at(idx).links) {
                const auto other = state->getCityState(link);
                if (other && other->factionId && *other->factionId != *cs.factionId &&
                    !state->isAtWar(*cs.factionId, *other->factionId))
                    state->declareWar(*cs.factionId, *other->factionId, 1, "基准测试");
            }
        }
        std::size_t mostCities = 0;
        std::vector<int> factionIds;
        for (const auto& [id, f] : state->factions) factionIds.push_back(id);
        for (int id : factionIds) {
            const std::vector<int> cities = [&] {
                std::vector<int> out;
                for (int idx : state->getCityIndicesForFaction(id)) out.push_back(idx);
                return out;
            }();
            if (cities.size() > mostCities) {
                mostCities = cities.size();
                largestFactionId = id;
            }
            if (cities.empty()) continue;
            std::size_t next = 0;
            for (int officerId : state->getOfficerIdsForFaction(id)) {
                if (!ai->deployOfficer(state->factions.at(id), officerId)) continue;
                const int city = cities[next++ % cities.size()];
                state->updateOfficerState(state->officerStates.at(officerId).copyWith({.cityIdx = city}));
                state->addOfficerToCity(city, officerId);
            }
        }
        loop.runUntilIdle();  // the war-declared steps
    }
};

void BM_LargestFactionMilitaryTurn(benchmark::State& st) {
    if (!packPresent()) {
        st.SkipWithError("asset pack not present");
        return;
    }
    static std::optional<WarGame> game;
    if (!game) game.emplace();
    const Faction faction = game->state->factions.at(game->largestFactionId);
    std::size_t orders = 0;
    for (auto _ : st) {
        game->queue.clear();
        auto turn = game->ai->makeDecisions(faction, faction.aiDifficulty, 2);
        game->loop.runUntilIdle();
        turn.result();
        orders = game->queue.size();
    }
    st.counters["orders"] = static_cast<double>(orders);
    st.counters["cities"] = static_cast<double>(game->state->getCityCountForFaction(faction.id));
    st.counters["budget_ms"] = 50;
}
BENCHMARK(BM_LargestFactionMilitaryTurn)->Unit(benchmark::kMillisecond);

}  // namespace
