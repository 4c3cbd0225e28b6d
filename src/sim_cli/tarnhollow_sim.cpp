// tarnhollow-sim: plays a chapter without a screen and prints a JSON report of the campaign.
#include <algorithm>
#include <charconv>
#include <cstdint>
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

/// What the command line asks for.
struct SimSettings {
    th::CampaignOptions campaign;
    std::filesystem::path assets = TH_ASSETS_DIR;
    bool hosted = false;
    std::optional<std::string> answer;
    bool help = false;
};

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// Applies an option to the settings (its value, or nothing for a flag); returns what is wrong, if anything.
using ApplyOption = std::optional<std::string> (*)(SimSettings&, std::string_view);

struct SimOption {
    std::string_view name;
    std::string_view value;  ///< what the usage calls its value; a flag has none
    ApplyOption apply;
    std::string_view shortName = {};
};

constexpr SimOption kSimOptions[] = {
    {"--chapter", "N",
     [](SimSettings& s, std::string_view v) -> std::optional<std::string> {
         const auto n = number<int>(v);
         if (!n || *n < 1) return "--chapter takes a chapter number";
         s.campaign.chapter = *n;
         return std::nullopt;
     }},
    {"--days", "D",
     [](SimSettings& s, std::string_view v) -> std::optional<std::string> {
         const auto n = number<int>(v);
         if (!n || *n < 1) return "--days takes a positive number of days";
         s.campaign.days = *n;
         return std::nullopt;
     }},
    {"--seed", "S",
     [](SimSettings& s, std::string_view v) -> std::optional<std::string> {
         const auto n = number<std::uint32_t>(v);
         if (!n) return "--seed takes a number from 0 to 4294967295";
         s.campaign.seed = *n;
         return std::nullopt;
     }},
    {"--player", "ID",
     [](SimSettings& s, std::string_view v) -> std::optional<std::string> {
         const auto n = number<int>(v);
         if (!n) return "--player takes a faction id";
         s.campaign.playerFactionId = *n;
         return std::nullopt;
     }},
    {"--hosted", "",
     [](SimSettings& s, std::string_view) -> std::optional<std::string> {
         s.hosted = true;
         return std::nullopt;
     }},
    {"--answer", "yes|no",
     [](SimSettings& s, std::string_view v) -> std::optional<std::string> {
         if (v != "yes" && v != "no") return "--answer takes yes or no";
         s.answer = std::string(v);
         return std::nullopt;
     }},
    {"--assets", "DIR",
     [](SimSettings& s, std::string_view v) -> std::optional<std::string> {
         s.assets = std::string(v);
         return std::nullopt;
     }},
    {"--help", "",
     [](SimSettings& s, std::string_view) -> std::optional<std::string> {
         s.help = true;
         return std::nullopt;
     },
     "-h"},
};

const SimOption* findSimOption(std::string_view arg) {
    for (const SimOption& option : kSimOptions)
        if (arg == option.name || (!option.shortName.empty() && arg == option.shortName)) return &option;
    return nullptr;
}

/// The synopsis from the option table, wrapped at 100 columns, then what a run does.
std::string usage() {
    std::string text = "usage: tarnhollow-sim";
    std::size_t lineStart = 0;
    for (const SimOption& option : kSimOptions) {
        std::string entry = "[";
        if (!option.shortName.empty()) entry += std::string(option.shortName) + " | ";
        entry += option.name;
        if (!option.value.empty()) entry += " " + std::string(option.value);
        entry += "]";
        if (text.size() - lineStart + 1 + entry.size() > 100) {
            text += "\n                     ";
            lineStart = text.size() - 21;
        }
        text += " " + entry;
    }
    return text +
           "\nPlays chapter N (default 1) for D days (default 1800, five game years) or until one faction is left or\n"
           "the player's faction falls, every faction run by the computer. --player names the player's faction (one\n"
           "of the chapter's): --hosted lets the computer play it as the game's hosted mode does, --answer yes|no\n"
           "leaves it passive and answers every request the same way. Without --seed the run draws a seed, which\n"
           "the report names. Prints a JSON report; exits 1 when an invariant failed, 2 on a usage or set-up error.\n";
}

int usageError(const std::string& message) {
    std::cerr << "tarnhollow-sim: " << message << "\n" << usage();
    return 2;
}

/// Reads the command line into `settings` up to a request for help; returns what is wrong with it, if anything.
std::optional<std::string> parseArguments(int argc, char** argv, SimSettings& settings) {
    for (int i = 1; i < argc && !settings.help; ++i) {
        const std::string_view arg = argv[i];
        const SimOption* option = findSimOption(arg);
        if (!option) return (arg.starts_with("-") ? "unknown option " : "unexpected argument ") + std::string(arg);
        std::string_view value;
        if (!option->value.empty()) {
            if (i + 1 >= argc) return std::string(arg) + " needs a value";
            value = argv[++i];
        }
        if (auto wrong = option->apply(settings, value)) return wrong;
    }
    return std::nullopt;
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
    SimSettings settings;
    if (const auto wrong = parseArguments(argc, argv, settings)) return usageError(*wrong);
    if (settings.help) {
        std::cout << usage();
        return 0;
    }
    th::CampaignOptions& options = settings.campaign;
    const std::optional<std::string>& answer = settings.answer;
    if (settings.hosted && answer) return usageError("--hosted and --answer exclude each other");
    if ((settings.hosted || answer) && !options.playerFactionId)
        return usageError("--hosted and --answer need --player");
    if (options.playerFactionId && !settings.hosted && !answer)
        return usageError("--player needs --hosted or --answer");
    if (answer)
        options.answer = *answer == "yes" ? th::HeadlessGameOptions::Answer::Yes : th::HeadlessGameOptions::Answer::No;

    // The pack folder holds the assets folder; the data service reads below it.
    const std::filesystem::path root = settings.assets.parent_path();
    if (!std::filesystem::exists(root / std::string(th::DataService::dataFolder) / "cities.json"))
        return usageError("no asset pack under " + settings.assets.string());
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
