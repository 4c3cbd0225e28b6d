// tarnhollow-sim: plays a chapter without a screen and prints a JSON report of the campaign.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/manual_loop.hpp"
#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "pack/scenario_init_data.hpp"
#include "sim/campaign_run.hpp"
#include "utils/app_logger.hpp"

#include <spdlog/sinks/null_sink.h>

namespace {

constexpr const char* kUsage =
    "usage: tarnhollow-sim [--chapter N] [--days D] [--seed S] [--player ID (--hosted | --answer yes|no)]\n"
    "                      [--assets DIR]\n"
    "Plays chapter N (default 1) for D days (default 1800, five game years) or until one faction is left or\n"
    "the player's faction falls, every faction run by the computer. --player names the player's faction (one\n"
    "of the chapter's): --hosted lets the computer play it as the game's hosted mode does, --answer yes|no\n"
    "leaves it passive and answers every request the same way. Prints a JSON report; exits 1 when an\n"
    "invariant failed, 2 on a usage or set-up error.\n";

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int usageError(const std::string& message) {
    std::cerr << "tarnhollow-sim: " << message << "\n" << kUsage;
    return 2;
}

/// The factions chapter `chapter` opens with; none when the pack cannot say (the campaign then reports why).
std::optional<std::vector<th::FactionInit>> chapterFactions(int chapter) {
    th::async::ManualLoop loop;
    auto chapters = th::DataService::loadScenarioChapters();
    loop.runUntilIdle();
    try {
        if (chapters.isDone())
            for (const th::ScenarioChapter& c : *chapters.result())
                if (c.chapter == chapter) return c.factions;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Standard output carries the report alone; the game's log is not wanted here.
    th::logger().initWithSink(std::make_shared<spdlog::sinks::null_sink_mt>(), false);
    th::CampaignOptions options;
    std::filesystem::path assets = TH_ASSETS_DIR;
    bool hosted = false;
    std::optional<std::string> answer;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--hosted") {
            hosted = true;
            continue;
        }
        if (arg != "--chapter" && arg != "--days" && arg != "--seed" && arg != "--player" && arg != "--answer" &&
            arg != "--assets")
            return usageError((arg.starts_with("-") ? "unknown option " : "unexpected argument ") +
                              std::string(arg));
        if (i + 1 >= argc) return usageError(std::string(arg) + " needs a value");
        const std::string_view value = argv[++i];
        if (arg == "--chapter") {
            const auto n = number<int>(value);
            if (!n || *n < 1) return usageError("--chapter takes a chapter number");
            options.chapter = *n;
        } else if (arg == "--days") {
            const auto n = number<int>(value);
            if (!n || *n < 1) return usageError("--days takes a positive number of days");
            options.days = *n;
        } else if (arg == "--seed") {
            const auto n = number<std::uint32_t>(value);
            if (!n) return usageError("--seed takes a number from 0 to 4294967295");
            options.seed = *n;
        } else if (arg == "--player") {
            const auto n = number<int>(value);
            if (!n) return usageError("--player takes a faction id");
            options.playerFactionId = *n;
        } else if (arg == "--answer") {
            if (value != "yes" && value != "no") return usageError("--answer takes yes or no");
            answer = std::string(value);
        } else {
            assets = std::string(value);
        }
    }
    if (hosted && answer) return usageError("--hosted and --answer exclude each other");
    if ((hosted || answer) && !options.playerFactionId) return usageError("--hosted and --answer need --player");
    if (options.playerFactionId && !hosted && !answer) return usageError("--player needs --hosted or --answer");
    if (answer) options.answer = *answer == "yes" ? th::HeadlessGameOptions::Answer::Yes : th::HeadlessGameOptions::Answer::No;

    // The pack folder holds the assets folder; the data service reads below it.
    const std::filesystem::path root = assets.parent_path();
    if (!std::filesystem::exists(root / std::string(th::DataService::dataFolder) / "cities.json"))
        return usageError("no asset pack under " + assets.string());
    th::DataService::setAssetBundle(std::make_shared<th::FolderAssetBundle>(root));
    if (options.playerFactionId) {
        const int player = *options.playerFactionId;
        const auto factions = chapterFactions(options.chapter);
        const auto isPlayer = [player](const th::FactionInit& f) { return f.id == player; };
        if (factions && std::ranges::none_of(*factions, isPlayer)) {
            std::string list;
            for (const th::FactionInit& f : *factions)
                list += (list.empty() ? "" : ", ") + std::to_string(f.id) + " " + f.name;
            return usageError("chapter " + std::to_string(options.chapter) + " has no faction " +
                              std::to_string(player) + "; its factions are " + (list.empty() ? "none" : list));
        }
    }

    th::CampaignResult result;
    try {
        result = th::runCampaign(options);
    } catch (const std::exception& e) {
        std::cerr << "tarnhollow-sim: " << e.what() << "\n";
        return 2;
    }
    std::cout << result.toJson().dump(2) << "\n";
    return result.invariantsHeld() ? 0 : 1;
}
