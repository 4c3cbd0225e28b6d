// The simulator's command line: a bad option or a faction the chapter does not have ends in a usage error
// (exit 2) that says what is wrong, before any day is played; a good command line plays and reports.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "async/manual_loop.hpp"
#include "pack/data_service.hpp"
#include "pack/scenario_init_data.hpp"
#include "sim/real_pack.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {

// One simulator run as the test sees it: the exit code, or -1 when the shell's process did not end
// by exiting (a signal, for one), which no case expects, and the full text the run left on
// standard output and standard error.
struct SimRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, because inserting a closed stream's
// buffer copies nothing; this is what `out` holds when a redirect sends standard output elsewhere.
std::string slurp(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs the built simulator with `arguments` (no quoting needed in these cases). Standard output is captured
/// unless `stdoutRedirect` sends it elsewhere (">/dev/full", ">&-").
SimRun runSim(const std::string& arguments, const std::string& stdoutRedirect = "") {
    // The folder carries the process id, so test processes running side by side keep their files
    // apart; it is removed after each run, so the runs of one process reuse the name without
    // seeing each other's output.
    const fs::path dir = fs::temp_directory_path() / ("th_sim_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // With a redirect given, no "out" file is written, so `run.out` comes back empty; only
    // standard error is always captured.
    const std::string out = stdoutRedirect.empty() ? ">'" + (dir / "out").string() + "'" : stdoutRedirect;
    // The line goes to the shell: the program and the capture files are single-quoted, while the
    // arguments are pasted in bare, so the shell splits them into words as typed in the cases.
    const std::string command = std::string("'") + TH_SIM_PROGRAM + "' " + arguments + " " + out + " 2>'" +
                                (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code; WEXITSTATUS is read only when
    // WIFEXITED says the process exited.
    SimRun run{.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            .out = slurp(dir / "out"),
            .err = slurp(dir / "err")};
    fs::remove_all(dir);
    return run;
}

// useRealPack also points the data service at the pack, which `chapter` needs to read the scenario
// chapters.
struct TarnhollowSimCliTest : ::testing::Test {
    void SetUp() override {
        if (!test::useRealPack()) GTEST_SKIP() << "the asset pack is missing";
    }

    // The chapters load as a task on the manual loop; running it until idle lets the task finish
    // before `result()` is read. A number with no chapter records a failure and returns an empty
    // chapter, whose empty faction list the callers then assert against.
    static ScenarioChapter chapter(int number) {
        async::ManualLoop loop;
        auto chapters = DataService::loadScenarioChapters();
        loop.runUntilIdle();
        for (const ScenarioChapter& c : *chapters.result())
            if (c.chapter == number) return c;
        ADD_FAILURE() << "no chapter " << number;
        return {};
    }
};

// Every case must end with exit 2, the exact reason after the program's name and ended by a
// newline, the usage text on standard error and nothing at all on standard output.
TEST_F(TarnhollowSimCliTest, UsageErrorsSayWhatIsWrong) {
    struct Case {
        const char* arguments;
        const char* said;
    };
    // The first three cases show that an unknown option is named wherever it stands and whatever
    // follows it.
    const Case cases[] = {
        {"--bogus", "unknown option --bogus"},
        {"--bogus 3", "unknown option --bogus"},
        {"--days 10 --bogus", "unknown option --bogus"},
        {"--days 10 stray", "unexpected argument stray"},
        {"--days", "--days needs a value"},
        {"--days 0", "--days takes a positive number of days"},
        {"--player 1", "--player needs --hosted or --answer"},
    };
    for (const Case& c : cases) {
        const SimRun run = runSim(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_NE(run.err.find(std::string("tarnhollow-sim: ") + c.said + "\n"), std::string::npos)
            << c.arguments << ": " << run.err;
        EXPECT_NE(run.err.find("usage: tarnhollow-sim"), std::string::npos) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

// Help is the one request that prints the usage on standard output and exits 0; each of its lines
// is held to at most 100 characters.
TEST_F(TarnhollowSimCliTest, TheUsageGroupsThePlayerModesWithinOneWidth) {
    const SimRun run = runSim("--help");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("[--player ID (--hosted | --answer yes|no)]"), std::string::npos) << run.out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
}

// Output that cannot be taken (a full disk, a closed descriptor, a pipe whose reader has gone) must not pass
// for a delivered report.
TEST_F(TarnhollowSimCliTest, AnUnwritableStandardOutputFailsWithExitThree) {
    // Descriptor 9, for the shell that starts the simulator: a pipe without its reader. SIGPIPE's default
    // action, as from a terminal, so that only the simulator's own handling keeps it alive.
    int fds[2];
    // The read end is closed at once, so any write to this pipe fails; the write end is moved to
    // descriptor 9, which the shell started by std::system inherits and ">&9" redirects into.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ASSERT_EQ(::dup2(fds[1], 9), 9);
    ::close(fds[1]);
    // The disposition found here is kept and put back after the cases, so later tests run with
    // SIGPIPE handled as before.
    const auto foundPipe = std::signal(SIGPIPE, SIG_DFL);
    struct Case {
        const char* arguments;
        const char* redirect;
        const char* what;
        int error;
    };
    // Each redirect yields one error: /dev/full gives ENOSPC, a closed descriptor EBADF, the pipe
    // without a reader EPIPE; both the report and the usage text face all three. The expected text
    // comes from strerror of that same code, so it follows the platform's wording.
    const Case cases[] = {
        {"--days 2 --seed 5", ">/dev/full", "the report", ENOSPC},
        {"--days 2 --seed 5", ">&-", "the report", EBADF},
        {"--help", ">/dev/full", "the usage", ENOSPC},
        {"--help", ">&-", "the usage", EBADF},
        {"--days 2 --seed 5", ">&9", "the report", EPIPE},
        {"--help", ">&9", "the usage", EPIPE},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.arguments) + " " + c.redirect;
        const SimRun run = runSim(c.arguments, c.redirect);
        EXPECT_EQ(run.exitCode, 3) << label;
        // Exit 3 and this line together mark output that was not delivered.
        const std::string said =
            std::string("tarnhollow-sim: ") + c.what + " could not be written: " + std::strerror(c.error) + "\n";
        EXPECT_NE(run.err.find(said), std::string::npos) << label << ": " << run.err;
    }
    std::signal(SIGPIPE, foundPipe);
    ::close(9);
}

// --assets names the assets folder itself, by any name and however many slashes end it.
TEST_F(TarnhollowSimCliTest, AssetsNamesTheAssetsFolderItself) {
    const fs::path assets = TH_ASSETS_DIR;
    // Removing the folder first clears anything left by an earlier process that had the same id.
    const fs::path elsewhere = fs::temp_directory_path() / ("th_sim_assets_" + std::to_string(::getpid()));
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    // "pack" is a symbolic link to the real assets folder, so that case reaches the pack under
    // another name; `elsewhere` itself holds no pack and is refused.
    fs::create_directory_symlink(assets, elsewhere / "pack");
    struct Case {
        std::string folder;
        int exitCode;
        std::string said;  ///< on standard error, for a refusal
    };
    const std::string missing = (assets.parent_path() / "no_such_assets").string();
    // A regular file of the source tree, so the refusal carries ENOTDIR rather than ENOENT.
    const std::string file = (fs::path(TH_SOURCE_DIR) / "CMakeLists.txt").string();
    const Case cases[] = {
        {missing, 2, "assets folder " + missing + ": " + std::strerror(ENOENT)},
        {file, 2, "assets folder " + file + ": " + std::strerror(ENOTDIR)},
        {elsewhere.string(), 2, "no asset pack under " + elsewhere.string()},
        {assets.string() + "/", 0, ""},
        {assets.string() + "//", 0, ""},
        {(elsewhere / "pack").string(), 0, ""},
    };
    for (const Case& c : cases) {
        const SimRun run = runSim("--days 2 --seed 5 --assets " + c.folder);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.folder << ": " << run.err;
        if (c.exitCode != 0) {
            EXPECT_NE(run.err.find("tarnhollow-sim: " + c.said + "\n"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "") << c.folder;
        } else {
            // Parsing with exceptions off turns output that is not JSON into a discarded value,
            // which fails `is_object` instead of throwing out of the test.
            const Json report = Json::parse(run.out, nullptr, false);
            EXPECT_TRUE(report.is_object() && report.value("days", 0) == 2) << c.folder << ": " << run.out;
        }
    }
    fs::remove_all(elsewhere);
}

// Faction 99 is taken to be in neither chapter; under both player modes the refusal must list
// every faction of the chapter as its id followed by its name.
TEST_F(TarnhollowSimCliTest, APlayerFactionOutsideTheChapterIsRefusedWithTheChapterFactions) {
    for (const int number : {1, 2}) {
        const ScenarioChapter c = chapter(number);
        ASSERT_FALSE(c.factions.empty());
        for (const char* mode : {"--answer no", "--hosted"}) {
            const std::string arguments = "--chapter " + std::to_string(number) + " --player 99 " + mode;
            const SimRun run = runSim(arguments);
            EXPECT_EQ(run.exitCode, 2) << arguments;
            EXPECT_EQ(run.out, "") << arguments;
            EXPECT_NE(run.err.find("chapter " + std::to_string(number) + " has no faction 99; its factions are "),
                      std::string::npos)
                << arguments << ": " << run.err;
            for (const FactionInit& f : c.factions)
                EXPECT_NE(run.err.find(std::to_string(f.id) + " " + f.name), std::string::npos)
                    << arguments << ": faction " << f.id << " missing from " << run.err;
        }
    }
}

TEST_F(TarnhollowSimCliTest, AChapterFactionPlaysAndIsReported) {
    const ScenarioChapter c = chapter(1);
    ASSERT_FALSE(c.factions.empty());
    // The chapter's last faction, so the player is a real faction of chapter 1 rather than a fixed
    // number.
    const int player = c.factions.back().id;
    const SimRun run = runSim("--days 2 --seed 5 --player " + std::to_string(player) + " --answer no");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Json report = Json::parse(run.out);
    EXPECT_EQ(report["chapter"].get<int>(), 1);
    EXPECT_EQ(report["days"].get<int>(), 2);
}

// A run without --seed draws one and names it; that seed given back plays the same campaign.
TEST_F(TarnhollowSimCliTest, TheDrawnSeedPlaysTheCampaignAgain) {
    const SimRun drawn = runSim("--days 30");
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    Json first = Json::parse(drawn.out);
    // The drawn seed must be reported as an unsigned number that fits 32 bits, since it is read
    // back as `std::uint32_t` and passed as `--seed`.
    ASSERT_TRUE(first["seed"].is_number_unsigned()) << first["seed"].dump();
    const std::string seed = std::to_string(first["seed"].get<std::uint32_t>());
    const SimRun again = runSim("--days 30 --seed " + seed);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    Json second = Json::parse(again.out);
    // AI timings differ between runs even with one seed; every other field must match exactly once
    // both reports are printed alike.
    first.erase("aiTimingsMs");
    second.erase("aiTimingsMs");
    EXPECT_EQ(first.dump(2), second.dump(2)) << "seed " << seed;
}

}  // namespace
