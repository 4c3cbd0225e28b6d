// tarnhollow-sim: plays a chapter without a screen and prints a JSON report of the campaign.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::string_view modeOf = {};  ///< the option this one is a way of playing, shown grouped with it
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
     },
     {},
     "--player"},
    {"--answer", "yes|no",
     [](SimSettings& s, std::string_view v) -> std::optional<std::string> {
         if (v != "yes" && v != "no") return "--answer takes yes or no";
         s.answer = std::string(v);
         return std::nullopt;
     },
     {},
     "--player"},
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

constexpr std::size_t kUsageWidth = 100;

/// `pieces` joined by spaces into lines of at most kUsageWidth columns, each ending in a newline; a piece is
/// never split, and lines after the first begin with `indent`.
std::string wrapped(const std::vector<std::string>& pieces, std::string_view indent = {}) {
    std::string text;
    std::string line;
    for (const std::string& piece : pieces) {
        if (line.size() > indent.size() && line.size() + 1 + piece.size() > kUsageWidth) {
            text += line;
            text += '\n';
            line = indent;
        }
        if (!line.empty()) line += ' ';
        line += piece;
    }
    if (!line.empty()) {
        text += line;
        text += '\n';
    }
    return text;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) result.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

/// "-h | --help", "--days D". Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on operator+ here.
std::string synopsisOf(const SimOption& option) {
    std::string entry;
    if (!option.shortName.empty()) {
        entry += option.shortName;
        entry += " | ";
    }
    entry += option.name;
    if (!option.value.empty()) {
        entry += ' ';
        entry += option.value;
    }
    return entry;
}

/// The synopsis from the option table (the ways of playing an option grouped with it), then what a run does.
std::string usage() {
    std::vector<std::string> synopsis{"usage: tarnhollow-sim"};
    for (const SimOption& option : kSimOptions) {
        if (!option.modeOf.empty()) continue;
        std::string entry = "[";
        entry += synopsisOf(option);
        std::string modes;
        for (const SimOption& mode : kSimOptions) {
            if (mode.modeOf != option.name) continue;
            modes += modes.empty() ? " (" : " | ";
            modes += synopsisOf(mode);
        }
        if (!modes.empty()) {
            entry += modes;
            entry += ')';
        }
        entry += ']';
        synopsis.push_back(std::move(entry));
    }
    return wrapped(synopsis, std::string(synopsis.front().size(), ' ')) +
           wrapped(words("Plays chapter N (default 1) for D days (default 1800, five game years) or until one faction "
                         "is left or the player's faction falls, every faction run by the computer. --player names "
                         "the player's faction (one of the chapter's): --hosted lets the computer play it as the "
                         "game's hosted mode does, --answer yes|no leaves it passive and answers every request the "
                         "same way. Without --seed the run draws a seed, which the report names. --assets names the "
                         "assets folder that holds the pack. Prints a JSON report; exits 1 when an invariant failed, "
                         "2 on a usage or set-up error, 3 when the report (or, with --help, this usage) could not be "
                         "written."));
}

int usageError(const std::string& message) {
    std::cerr << "tarnhollow-sim: " << message << "\n" << usage();
    return 2;
}

/// Writes `text` to standard output and flushes it (into a file, a full disk only shows at the flush);
/// returns the error number of a failed write, or 0.
int writeOut(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

int unwritten(std::string_view what, int error) {
    std::cerr << "tarnhollow-sim: " << what << " could not be written: " << std::strerror(error) << "\n";
    return 3;
}

/// The bundle's paths begin with "assets/"; what follows, inside the assets folder.
std::optional<std::string_view> insideAssets(std::string_view bundlePath) {
    constexpr std::string_view prefix = "assets/";
    if (!bundlePath.starts_with(prefix)) return std::nullopt;
    return bundlePath.substr(prefix.size());
}

/// The asset bundle of an assets folder, whatever the folder is called.
class AssetsFolderBundle final : public th::AssetBundle {
public:
    explicit AssetsFolderBundle(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    th::async::Task<std::string> loadString(const std::string& relativePath) override {
        const auto inside = insideAssets(relativePath);
        if (!inside)
            return th::async::failed<std::string>(
                th::AssetReadError("asset path \"" + relativePath + "\" is not inside the assets folder"));
        return m_folder.loadString(std::string(*inside));  // which refuses absolute and ".." paths
    }

private:
    th::FolderAssetBundle m_folder;
};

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
    // A reader that went (`| head`) fails the write with EPIPE, told and exited as any unwritten report.
    std::signal(SIGPIPE, SIG_IGN);
    SimSettings settings;
    if (const auto wrong = parseArguments(argc, argv, settings)) return usageError(*wrong);
    const std::string_view output = settings.help ? "the usage" : "the report";
    // With descriptor 1 closed, a file opened during the run would take it and receive the report.
    if (::fcntl(1, F_GETFD) == -1) return unwritten(output, errno);
    if (settings.help) {
        const int error = writeOut(usage());
        return error ? unwritten(output, error) : 0;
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

    std::error_code folderError;
    if (!std::filesystem::is_directory(settings.assets, folderError)) {
        if (!folderError) folderError = std::make_error_code(std::errc::not_a_directory);
        return usageError("assets folder " + settings.assets.string() + ": " + folderError.message());
    }
    const std::string_view dataFolder = *insideAssets(th::DataService::dataFolder);
    if (!std::filesystem::exists(settings.assets / dataFolder / "cities.json"))
        return usageError("no asset pack under " + settings.assets.string());
    th::DataService::setAssetBundle(std::make_shared<AssetsFolderBundle>(settings.assets));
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
    if (const int error = writeOut(result.toJson().dump(2) + "\n")) return unwritten(output, error);
    return result.invariantsHeld() ? 0 : 1;
}
