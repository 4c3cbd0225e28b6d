// tarnhollow-sim: plays a chapter without a screen and prints a JSON report of the campaign.
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "pack/asset_bundle.hpp"
#include "pack/data_service.hpp"
#include "sim/campaign_run.hpp"
#include "utils/app_logger.hpp"

#include <spdlog/sinks/null_sink.h>

namespace {

constexpr const char* kUsage =
    "usage: tarnhollow-sim [--chapter N] [--days D] [--seed S] [--player ID (--hosted | --answer yes|no)]\n"
    "                      [--assets DIR]\n"
    "Plays chapter N (default 1) for D days (default 1800, five game years) or until one faction is left,\n"
    "every faction run by the computer. --player names the player's faction: --hosted lets the computer play\n"
    "it as the game's hosted mode does, --answer yes|no leaves it passive and answers every request the same\n"
    "way. Prints a JSON report; exits 1 when an invariant failed, 2 on a usage or set-up error.\n";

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
        } else if (arg == "--assets") {
            assets = std::string(value);
        } else {
            return usageError("unknown option " + std::string(arg));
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
