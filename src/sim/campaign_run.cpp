/*
 * Plays one headless campaign and turns it into a report. runCampaign attaches a duration listener
 * to the shared AIPerformanceMonitor, builds and starts a HeadlessGame on its own ManualLoop, and
 * records the opening factions. It then plays days until the day count runs out, one faction is
 * left or the player is defeated. Afterwards it gathers per-faction lines, the game's counters,
 * invariant failures and AI step timings into a CampaignResult, and CampaignResult::toJson turns
 * that into the printed report.
 */
#include "sim/campaign_run.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "models/game_state.hpp"
#include "services/ai/ai_performance_monitor.hpp"

namespace th {

namespace {

// A faction counts as living only while it holds at least one city; a faction left in the map with
// no city does not count.
int livingFactions(const GameState& state) {
    int living = 0;
    for (const auto& [id, faction] : state.factions)
        if (state.getCityCountForFaction(id) > 0) ++living;
    return living;
}

/// A faction of the chapter as the run began: a destroyed faction leaves the game state, not the report.
struct OpeningFaction {
    int id = 0;
    std::string name;
};

std::vector<OpeningFaction> openingFactions(const GameState& state) {
    std::vector<OpeningFaction> factions;
    // This is taken right after start, before any faction can be destroyed, so the report keeps
    // every opening faction in the map's iteration order.
    for (const auto& [id, faction] : state.factions) factions.push_back({id, faction.name});
    return factions;
}

std::vector<CampaignResult::FactionLine> factionLines(const GameState& state,
                                                      const std::vector<OpeningFaction>& opening) {
    std::vector<CampaignResult::FactionLine> lines;
    for (const auto& [id, name] : opening) {
        // The opening name is used when the faction has left the state, and its funds then stay 0.
        CampaignResult::FactionLine line{.id = id, .name = name};
        // A destroyed faction's treasury went with it; cities, officers and troops are whatever still bears its id.
        if (const auto f = state.factions.find(id); f != state.factions.end()) {
            line.name = f->second.name;
            line.funds = f->second.funds;
        }
        line.cities = state.getCityCountForFaction(id);
        // Survival means holding a city, the same test livingFactions uses; officers or armies
        // without a city do not count.
        line.survived = line.cities > 0;
        for (const auto& [idx, city] : state.cityStates)
            if (city.factionId == id) line.troops += city.troops;
        // Troops add up garrisons in owned cities plus every army of an officer bearing this id,
        // whether employed or not. Only employed officers add to the officer count.
        for (const auto& [officerId, officer] : state.officerStates) {
            if (officer.factionId != id) continue;
            if (officer.employmentStatus == OfficerEmploymentStatus::employed) ++line.officers;
            if (officer.army) line.troops += officer.army->totalTroops();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

/// Every duration of each AI step over a run, in microseconds, by step name in first-seen order.
class StepDurations {
public:
    void add(const std::string& type, std::chrono::steady_clock::duration elapsed) {
        // Durations are cut down to whole microseconds.
        m_durations[type].push_back(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    }
    Json toJson() const {
        Json out = Json::object();
        for (const auto& [type, values] : m_durations) {
            // percentile gets a sorted copy, so back() is the maximum. add always pushes a value,
            // so no list here is empty.
            std::vector<std::int64_t> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            // Converts to milliseconds without truncating; for example 1534 µs becomes 1.534.
            const auto ms = [](std::int64_t us) { return static_cast<double>(us) / 1000.0; };
            out[type] = {{"count", sorted.size()},
                         {"p50", ms(AIPerformanceStats::percentile(sorted, 0.5))},
                         {"p95", ms(AIPerformanceStats::percentile(sorted, 0.95))},
                         {"max", ms(sorted.back())}};
        }
        return out;
    }

private:
    // ordered_map keeps step names in the order they were first seen, so the report lists them in
    // that order.
    tsl::ordered_map<std::string, std::vector<std::int64_t>> m_durations;
};

}  // namespace

Json CampaignResult::toJson(bool withTimings) const {
    Json report = Json::object();
    report["chapter"] = chapter;
    report["seed"] = seed;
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
    // Each failed day carries every invariant message recorded for that day.
    for (const FailedDay& d : failedDays) failed.push_back({{"day", d.day}, {"messages", d.messages}});
    report["invariantFailures"] = failed;
    if (withTimings) report["aiTimingsMs"] = timings;
    return report;
}

CampaignResult runCampaign(const CampaignOptions& options) {
    AIPerformanceMonitor& monitor = AIPerformanceMonitor::instance();
    // The monitor is a single process-wide instance, so it is reset before this run starts
    // recording.
    monitor.reset();
    // Shared ownership, because the listener lambda stored in the monitor captures it.
    auto durations = std::make_shared<StepDurations>();
    monitor.setDurationListener([durations](const std::string& type, std::chrono::steady_clock::duration elapsed) {
        durations->add(type, elapsed);
    });
    // Clears the listener on every exit from this function, including an exception thrown by start
    // or runDays, because destructors run during unwinding.
    struct ListenerOff {
        AIPerformanceMonitor& monitor;
        ~ListenerOff() { monitor.setDurationListener({}); }
    } listenerOff{monitor};
    async::ManualLoop loop;
    // Every run is seeded, so that any campaign the report describes can be played again.
    const std::uint32_t seed = options.seed ? *options.seed : static_cast<std::uint32_t>(std::random_device{}());
    // allAI follows from the player option: with no player faction, the computer runs every
    // faction.
    HeadlessGameOptions gameOptions{.chapter = options.chapter,
                                    .playerFactionId = options.playerFactionId,
                                    .allAI = !options.playerFactionId.has_value(),
                                    .seed = seed,
                                    .answer = options.answer};
    HeadlessGame game(loop, gameOptions);
    game.start();
    const std::vector<OpeningFaction> opening = openingFactions(*game.state());
    CampaignResult result;
    result.chapter = options.chapter;
    result.seed = seed;
    // The callback returns false to stop. For example, with days 1800 and the last rival falling
    // on the 40th day played, the result has daysPlayed 40 and oneFactionLeft true.
    game.runDays(options.days, [&](const HeadlessDayReport& report) {
        ++result.daysPlayed;
        if (!report.violations.empty()) result.failedDays.push_back({report.day, report.violations});
        // This is recomputed every day, so it holds the value for the last day played.
        result.oneFactionLeft = livingFactions(*game.state()) <= 1;
        return !result.oneFactionLeft && !game.stats().playerDefeated;
    });
    const GameState& state = *game.state();
    result.factions = factionLines(state, opening);
    result.stats = game.stats();
    result.playerDefeated = game.stats().playerDefeated;
    // Serialised before stop() disposes the game services.
    if (options.keepFinalState) result.finalState = state.toJson().dump();
    game.stop();
    // Read after stop, so any durations recorded while the game was torn down are included.
    result.timings = durations->toJson();
    return result;
}

}  // namespace th
