#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "models/game_state.hpp"
#include "services/ai/faction_ai_manager.hpp"
#include "services/game_time_service.hpp"
#include "sim/headless_game.hpp"

namespace th::test {

/// Wraps a manager's economy planner and writes down which faction settled on which day.
class SettlementRecorder : public EconomyPlanner {
public:
    SettlementRecorder(std::unique_ptr<EconomyPlanner> inner, std::shared_ptr<std::map<int, std::vector<int>>> log,
                       std::shared_ptr<GameTimeService> clock)
        : m_inner(std::move(inner)), m_log(std::move(log)), m_clock(std::move(clock)) {}
    async::Task<void> processMonthlyProduction(Faction faction, AIDifficulty difficulty) override {
        (*m_log)[faction.id].push_back(m_clock ? m_clock->getCurrentDay() : -1);
        return m_inner->processMonthlyProduction(std::move(faction), difficulty);
    }

private:
    std::unique_ptr<EconomyPlanner> m_inner;
    std::shared_ptr<std::map<int, std::vector<int>>> m_log;
    std::shared_ptr<GameTimeService> m_clock;
};

/// Plays `days` days of a chapter with every faction run by the computer and checks, after every day, the
/// invariants and every capital; at the end, that each faction settled once per 30-day cycle on its own day.
inline void playChapter(int chapter, int days) {
    async::ManualLoop loop;
    auto settlements = std::make_shared<std::map<int, std::vector<int>>>();
    FactionAIManager::setPlannerSetup([settlements](AIPlanners& planners, const AIPlannerContext&) {
        planners.economy = std::make_unique<SettlementRecorder>(std::move(planners.economy), settlements,
                                                                serviceRegistry().find<GameTimeService>());
    });
    HeadlessGame game(loop, HeadlessGameOptions{.chapter = chapter});
    game.start();
    const int player = game.state()->selectedFactionId;
    std::set<int> everActive;
    int badDays = 0;
    game.runDays(days, [&](const HeadlessDayReport& report) {
        for (const std::string& v : report.violations) ADD_FAILURE() << "day " << report.day << ": " << v;
        const GameState& state = *game.state();
        for (const auto& [id, faction] : state.factions) {
            if (faction.cityCount > 0) everActive.insert(id);
            if (state.getCityCountForFaction(id) == 0) continue;
            bool held = false;
            for (const auto& [idx, cityState] : state.cityStates)
                if (cityState.factionId == id && state.cities.at(idx).nameSimp == faction.capital) held = true;
            if (!held) ADD_FAILURE() << "day " << report.day << ": faction " << id << " capital " << faction.capital;
        }
        badDays += report.violations.empty() ? 0 : 1;
        return badDays < 5;  // enough to see what goes wrong
    });
    const int lastDay = game.currentDay();
    const GameState& state = *game.state();
    for (const int id : everActive) {
        if (!state.factions.contains(id)) continue;  // destroyed on the way
        const int own = FactionAIManager::settlementDay(id, player);
        std::vector<int> expected;
        for (int day = 1; day <= lastDay; ++day)
            if ((day - 1) % 30 + 1 == own) expected.push_back(day);
        EXPECT_EQ((*settlements)[id], expected) << "faction " << id;
    }
    EXPECT_GE(game.stats().aiDays, lastDay - 1);
    game.stop();
    FactionAIManager::setPlannerSetup({});
    serviceRegistry().clear();
}

}  // namespace th::test
