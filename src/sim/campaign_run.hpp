#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/headless_game.hpp"
#include "utils/json_read.hpp"

namespace th {

/// One campaign played by the headless driver from the command line or a test.
struct CampaignOptions {
    int chapter = 1;
    /// Days to play; the run also ends when one faction is left or the player is defeated.
    int days = 5 * 360;
    /// None draws one; the result names the seed played either way.
    std::optional<std::uint32_t> seed;
    /// A human player's faction; none lets the computer run every faction.
    std::optional<int> playerFactionId;
    HeadlessGameOptions::Answer answer = HeadlessGameOptions::Answer::Hosted;
    /// Keeps the final game state's saved form in the result (tests compare runs by it).
    bool keepFinalState = false;
};

/// What a campaign left behind.
struct CampaignResult {
    struct FactionLine {
        int id = 0;
        std::string name;
        int cities = 0;
        int officers = 0;
        int troops = 0;  ///< garrisons and armies
        int funds = 0;
        bool survived = false;
    };
    struct FailedDay {
        int day = 0;
        std::vector<std::string> messages;
    };
    int chapter = 0;
    std::uint32_t seed = 0;
    int daysPlayed = 0;
    bool oneFactionLeft = false;
    bool playerDefeated = false;
    /// Every faction the chapter opened with, in its order; the fallen too, not surviving.
    std::vector<FactionLine> factions;
    HeadlessGame::Stats stats;
    std::vector<FailedDay> failedDays;
    /// The game state as a save would hold it, at the end of the run; empty unless asked for.
    std::string finalState;
    /// Per AI step, by step name: how often it ran over the whole run, and p50/p95/max in milliseconds
    /// to the microsecond.
    Json timings = Json::object();

    bool invariantsHeld() const { return failedDays.empty(); }
    /// The report printed by the simulator; `withTimings` false leaves out the only part that varies
    /// between two runs of one seed.
    Json toJson(bool withTimings = true) const;
};

/// Plays a campaign on its own manual loop; the asset pack must be set on DataService.
CampaignResult runCampaign(const CampaignOptions& options);

}  // namespace th
