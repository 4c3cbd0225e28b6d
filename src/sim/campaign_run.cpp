#include "sim/campaign_run.hpp"

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "services/ai/ai_performance_monitor.hpp"

namespace th {

namespace {

int livingFactions(const GameState& state) {
    int living = 0;
    for (const auto& [id, faction] : state.factions)
        if (state.getCityCountForFaction(id) > 0) ++living;
    return living;
}

std::vector<CampaignResult::FactionLine> factionLines(const GameState& state) {
    std::vector<CampaignResult::FactionLine> lines;
    for (const auto& [id, faction] : state.factions) {
        CampaignResult::FactionLine line{.id = id, .name = faction.name, .funds = faction.funds};
        line.cities = state.getCityCountForFaction(id);
        line.survived = line.cities > 0;
        for (const auto& [idx, city] : state.cityStates)
            if (city.factionId == id) line.troops += city.troops;
        for (const auto& [officerId, officer] : state.officerStates) {
            if (officer.factionId != id) continue;
            if (officer.employmentStatus == OfficerEmploymentStatus::employed) ++line.officers;
            if (officer.army) line.troops += officer.army->totalTroops();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

Json CampaignResult::toJson(bool withTimings) const {
    Json report = Json::object();
    report["chapter"] = chapter;
    report["seed"] = seed ? Json(*seed) : Json(nullptr);
    report["days"] = daysPlayed;
    report["oneFactionLeft"] = oneFactionLeft;
    report["playerDefeated"] = playerDefeated;
    Json list = Json::array();
    for (const FactionLine& f : factions)
        list.push_back({{"id", f.id}, {"name", f.name}, {"cities", f.cities}, {"officers", f.officers},
                        {"troops", f.troops}, {"funds", f.funds}, {"survived", f.survived}});
    report["factions"] = list;
    report["counts"] = {{"wars", stats.wars},
                        {"peaces", stats.peaces},
                        {"sieges", stats.sieges},
                        {"fieldBattles", stats.fieldBattles},
                        {"cityCaptures", stats.cityCaptures},
                        {"officerCaptures", stats.officerCaptures},
                        {"factionsDestroyed", stats.factionsDestroyed},
                        {"requestsAnswered", stats.requestsAnswered}};
    Json failed = Json::array();
    for (const FailedDay& d : failedDays) failed.push_back({{"day", d.day}, {"messages", d.messages}});
    report["invariantFailures"] = failed;
    if (withTimings) report["aiTimingsMs"] = timings;
    return report;
}

CampaignResult runCampaign(const CampaignOptions& options) {
    AIPerformanceMonitor::instance().reset();
    async::ManualLoop loop;
    HeadlessGameOptions gameOptions{.chapter = options.chapter,
                                    .playerFactionId = options.playerFactionId,
                                    .allAI = !options.playerFactionId.has_value(),
                                    .seed = options.seed,
                                    .answer = options.answer};
    HeadlessGame game(loop, gameOptions);
    game.start();
    CampaignResult result;
    result.chapter = options.chapter;
    result.seed = options.seed;
    game.runDays(options.days, [&](const HeadlessDayReport& report) {
        ++result.daysPlayed;
        if (!report.violations.empty()) result.failedDays.push_back({report.day, report.violations});
        result.oneFactionLeft = livingFactions(*game.state()) <= 1;
        return !result.oneFactionLeft && !game.stats().playerDefeated;
    });
    const GameState& state = *game.state();
    result.factions = factionLines(state);
    result.stats = game.stats();
    result.playerDefeated = game.stats().playerDefeated;
    result.finalState = state.toJson().dump();
    for (const auto& [type, summary] : AIPerformanceMonitor::instance().generateReport().stats.getOperationSummaries())
        result.timings[type] = {{"count", summary.count}, {"p50", summary.p50}, {"p95", summary.p95},
                                {"max", summary.maxDuration}};
    game.stop();
    return result;
}

}  // namespace th
