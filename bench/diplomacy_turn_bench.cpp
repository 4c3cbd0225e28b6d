// The civil planners of the chapter with the most factions: one diplomacy turn of every computer faction
// on day 400 (wars, joint wars and peace may follow), and one internal-affairs and personnel turn of
// every faction. The state is rebuilt, untimed, before each round. Skipped when the pack is absent.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "async/manual_loop.hpp"
#include "events/game_event_bus.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "pack/data_service.hpp"
#include "services/ai/diplomacy_ai.hpp"
#include "services/ai/internal_affairs_ai.hpp"
#include "services/ai/personnel_ai.hpp"
#include "support/pack_chapter.hpp"
#include "utils/app_logger.hpp"

using namespace th;
using th::bench::packPresent;

namespace {

/// The chapter with the most factions, read once; each round gets a fresh game of it.
struct ChapterData {
    async::ManualLoop loop;
    GameState::RawData raw;

    ChapterData() {
        raw = bench::loadLargestChapter(loop, bench::moreFactions);
        serviceRegistry().registerSingleton<GameEventBus>(std::make_shared<GameEventBus>());
    }

    /// A new game in which the computer plays every faction but the player's, whose requests are not asked.
    std::shared_ptr<GameState> newGame() const {
        auto state = std::make_shared<GameState>(GameState::fromRawData(raw));
        // Hostility to give the war, joint-war and peace steps something to weigh.
        for (const auto& [key, relation] : state->factionRelations)
            state->factionRelations.at(key).relationValue = -50;
        return state;
    }
};

ChapterData& chapter() {
    static ChapterData data;
    return data;
}

std::vector<Faction> computerFactions(const GameState& state) {
    std::vector<Faction> out;
    for (const auto& [id, f] : state.factions)
        if (id != state.selectedFactionId && state.getCityCountForFaction(id) > 0) out.push_back(f);
    return out;
}

void BM_DiplomacyTurnOfEveryFaction(benchmark::State& st) {
    if (!packPresent()) {
        st.SkipWithError("asset pack not present");
        return;
    }
    ChapterData& data = chapter();
    std::size_t factions = 0;
    for (auto _ : st) {
        st.PauseTiming();
        auto state = data.newGame();
        auto scope = std::make_shared<async::Scope>();
        DiplomacyAI ai(AIPlannerContext{state, scope, serviceRegistry().find<GameEventBus>(), nullptr}, AILogger::instance(),
                       RandomSource(1));
        const std::vector<Faction> turns = computerFactions(*state);
        factions = turns.size();
        st.ResumeTiming();
        for (const Faction& f : turns) {
            auto turn = ai.makeDecisions(f, AIDifficulty::hard, f.aiPersonality, 400);
            data.loop.runUntilIdle();
        }
        st.PauseTiming();
        scope->cancel();
        data.loop.runUntilIdle();
        st.ResumeTiming();
    }
    st.counters["factions"] = static_cast<double>(factions);
}
BENCHMARK(BM_DiplomacyTurnOfEveryFaction)->Unit(benchmark::kMillisecond);

void BM_InternalAffairsAndPersonnelOfEveryFaction(benchmark::State& st) {
    if (!packPresent()) {
        st.SkipWithError("asset pack not present");
        return;
    }
    ChapterData& data = chapter();
    for (auto _ : st) {
        st.PauseTiming();
        auto state = data.newGame();
        InternalAffairsAI internal(state, AILogger::instance(), RandomSource(1));
        PersonnelAI personnel(state, AILogger::instance(), RandomSource(2));
        const std::vector<Faction> turns = computerFactions(*state);
        st.ResumeTiming();
        for (const Faction& f : turns) {
            async::detach(internal.makeDecisions(f, AIDifficulty::hard, f.aiPersonality, 42));
            async::detach(personnel.makeDecisions(state->factions.at(f.id), AIDifficulty::hard, 42));
        }
    }
}
BENCHMARK(BM_InternalAffairsAndPersonnelOfEveryFaction)->Unit(benchmark::kMillisecond);

}  // namespace
