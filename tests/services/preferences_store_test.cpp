// The preferences file: values survive a reopen, writes are atomic, a bad file reads as empty.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/preferences_store.hpp"
#include "services/youth_protection_service.hpp"
#include "async/manual_loop.hpp"
#include "support/test_log.hpp"
#include "utils/atomic_file.hpp"
#include "utils/platform.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {
// Fixture that gives each test its own folder under the system temporary directory, named from the
// process id and the running test's name, so tests and concurrent runs never share a preferences
// file.
struct PreferencesStoreTest : ::testing::Test {
    // The name is taken when the fixture is constructed, when current_test_info already refers to
    // the test that is about to run.
    fs::path dir = fs::temp_directory_path() / ("th_prefs_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = dir / "preferences.json";
    void SetUp() override { fs::create_directories(dir); }
    // remove_all deletes the folder and whatever the test left in it, including a FIFO or a
    // leftover temporary file.
    void TearDown() override { fs::remove_all(dir); }
    // The temporary ofstream is flushed and closed at the end of the statement, so a store opened
    // on the next line sees the whole text, written as given with no newline added.
    void write(const std::string& text) { std::ofstream(file) << text; }
};
}  // namespace

// The inner block ends the first store before the reopen, so every value checked here must have
// come from the file rather than from the first store's memory.
TEST_F(PreferencesStoreTest, ValuesSurviveReopening) {
    {
        JsonFilePreferencesStore store(file);
        EXPECT_FALSE(store.getString("app_locale"));
        EXPECT_TRUE(store.setString("app_locale", "ja"));
        EXPECT_TRUE(store.setBool("tutorial_completed", true));
    }
    JsonFilePreferencesStore again(file);
    EXPECT_EQ(again.getString("app_locale"), "ja");
    EXPECT_EQ(again.getBool("tutorial_completed"), true);
    // getBool on a key that holds a string gives an empty optional rather than a converted value.
    EXPECT_FALSE(again.getBool("app_locale")) << "a value of another type is not handed out";
    EXPECT_TRUE(again.remove("app_locale"));
    // A third store confirms that remove reached the file, not only the store that made the call.
    EXPECT_FALSE(JsonFilePreferencesStore(file).containsKey("app_locale"));
}

TEST_F(PreferencesStoreTest, CorruptFileReadsEmptyAndIsKeptUntilAWrite) {
    // Broken syntax, a valid array and a valid string all fail, so only a JSON object is read as a
    // preferences file.
    for (const char* bad : {"{not json", "[1,2]", "\"text\""}) {
        write(bad);
        // The log is cleared each round, so the check below sees this round's message and not the
        // one left by the previous input.
        th::test::clearLog();
        JsonFilePreferencesStore store(file);
        EXPECT_FALSE(store.containsKey("app_locale"));
        EXPECT_TRUE(th::test::logContains("偏好设置文件无法读取")) << bad;
        EXPECT_EQ(readWholeFile(file), bad) << "reading must not overwrite the bad file";
        store.setString("app_locale", "en");
        // After the write the file parses again, so each later round starts by writing a bad file
        // over a good one.
        EXPECT_EQ(JsonFilePreferencesStore(file).getString("app_locale"), "en");
    }
}

TEST_F(PreferencesStoreTest, AFifoInPlaceOfTheFileIsNeverWaitedOnAndReadsAsEmpty) {
    // A named pipe at the file's path: a plain blocking open for reading would wait until some
    // process opens it for writing.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << std::strerror(errno);
    th::test::clearLog();
    // The store is opened on another thread, so a blocking open shows up as a timeout instead of
    // hanging the whole test run.
    auto opening = std::async(std::launch::async, [this] { return std::make_unique<JsonFilePreferencesStore>(file); });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "opening the store waits for a writer of the FIFO";
        // When the open hangs, a non-blocking writer may let the blocked reader return, so get()
        // below can finish and the test fails instead of deadlocking.
        const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);  // lets the reader go
        if (writer >= 0) ::close(writer);
    }
    auto store = opening.get();
    EXPECT_FALSE(store->containsKey("app_locale"));
    EXPECT_TRUE(th::test::logContains("偏好设置文件无法读取"));
    // The next write puts a regular file in its place.
    EXPECT_TRUE(store->setString("app_locale", "ja"));
    // After the write, the path holds a regular file in place of the FIFO.
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(JsonFilePreferencesStore(file).getString("app_locale"), "ja");
}

TEST_F(PreferencesStoreTest, TheTemporaryFileOfAKilledWriteIsSweptWhenTheStoreOpens) {
    write(R"({"app_locale": "en"})");
    // atomicWriteTemporary gives the temporary path that a write to this file uses; an
    // unterminated object is left there to look like a write killed before it finished.
    const fs::path stale = atomicWriteTemporary(file);
    std::ofstream(stale) << R"({"app_locale": "ja")";
    JsonFilePreferencesStore store(file);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(store.getString("app_locale"), "en") << "the finished file is the one that counts";
}

TEST_F(PreferencesStoreTest, FailedWriteLeavesTheOldFileIntact) {
    JsonFilePreferencesStore store(file);
    store.setString("app_locale", "zh-CN");
    // The fault hook throws partway through the atomic write, and setString reports the failure
    // with false instead of passing the exception on.
    setAtomicWriteFaultHook([](const fs::path&) { throw std::runtime_error("disk full"); });
    EXPECT_FALSE(store.setString("app_locale", "en"));
    // Both fault hooks are process-wide, so each is reset before the next check opens the file.
    setAtomicWriteFaultHook(nullptr);
    EXPECT_EQ(JsonFilePreferencesStore(file).getString("app_locale"), "zh-CN");
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    // A file that never reached the disk must not replace the good one; the log says why.
    platform::setFileFaultHook([](platform::FileStep step) { return step == platform::FileStep::sync ? ENOSPC : 0; });
    th::test::clearLog();
    EXPECT_FALSE(store.setString("app_locale", "ja"));
    platform::setFileFaultHook(nullptr);
    EXPECT_EQ(JsonFilePreferencesStore(file).getString("app_locale"), "zh-CN");
    EXPECT_TRUE(th::test::logContains("偏好设置写入失败: "));
    EXPECT_TRUE(th::test::logContains(std::strerror(ENOSPC)));
}

TEST_F(PreferencesStoreTest, ADeeplyNestedFileReadsAsEmptyAndTheNextWriteReplacesIt) {
    // Valid JSON nested 100000 arrays deep: the store reads it as empty and the log names the
    // nesting, so app_locale is lost as well.
    write("{\"app_locale\":\"ja\",\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
    th::test::clearLog();
    JsonFilePreferencesStore store(file);
    EXPECT_FALSE(store.containsKey("app_locale"));
    EXPECT_TRUE(th::test::logContains("nested deeper"));
    // The write replaces the whole file, so afterwards it holds only the new key.
    EXPECT_TRUE(store.setBool("tutorial_completed", true));
    EXPECT_EQ(JsonFilePreferencesStore(file).getBool("tutorial_completed"), true);
}

TEST(PreferencesPathTest, UsesAnAbsoluteConfigFolderAndNeverTheSharedTemporaryFolder) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copies are taken because the pointers getenv returns may no longer hold the old text once
    // setenv runs.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    const fs::path tail = fs::path("Tarnhollow") / "Tarnhollow" / "preferences.json";

    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_CONFIG_HOME", "/data/config", 1);
    // An absolute XDG_CONFIG_HOME is used as is; a relative one, as on the next check, is ignored
    // in favour of HOME/.config.
    EXPECT_EQ(defaultPreferencesPath(), fs::path("/data/config") / tail);
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(defaultPreferencesPath(), fs::path("/home/player/.config") / tail);
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(defaultPreferencesPath(), fs::path("/home/player/.config") / tail);
    ::setenv("HOME", "relative-home", 1);
    // A relative HOME, or none at all, gives no path.
    EXPECT_EQ(defaultPreferencesPath(), std::nullopt);
    ::unsetenv("HOME");
    EXPECT_EQ(defaultPreferencesPath(), std::nullopt);

    // Without a settings folder the values last for the run only.
    PreferencesStore::install(nullptr);
    auto store = PreferencesStore::obtain();
    EXPECT_FALSE(store->setString("app_locale", "en"));
    EXPECT_EQ(store->getString("app_locale"), "en");
    // Uninstalled again so the memory-only store does not carry over into later tests.
    PreferencesStore::install(nullptr);

    // Only variables that were set at the start are restored; ones that were unset stay unset, as
    // the checks above left them.
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(PreferencesPathTest, TheFolderCarriesTheHostsCompanyAndProductNames) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", "/data/config", 1);
    setPreferencesFolderNames("org.tarnhollow", "Tarnhollow");
    EXPECT_EQ(defaultPreferencesPath(), fs::path("/data/config/org.tarnhollow/Tarnhollow/preferences.json"));
    // Empty names are ignored, so the names set on the line above stay in effect.
    setPreferencesFolderNames("", "");
    EXPECT_EQ(defaultPreferencesPath(), fs::path("/data/config/org.tarnhollow/Tarnhollow/preferences.json"))
        << "a host that names nothing keeps the names";
    // The names are process-wide, so they are put back to the pair the other path test expects.
    setPreferencesFolderNames("Tarnhollow", "Tarnhollow");
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

// The service's init task, driven by the ManualLoop, obtains the installed store, and
// preferences() returns that same shared pointer.
TEST_F(PreferencesStoreTest, YouthProtectionObtainsTheInstalledStore) {
    async::ManualLoop loop;
    auto store = std::make_shared<JsonFilePreferencesStore>(file);
    PreferencesStore::install(store);
    YouthProtectionService service;
    auto t = service.init();
    loop.runUntilIdle();
    EXPECT_TRUE(t.isDone());
    EXPECT_EQ(service.preferences(), store);
    PreferencesStore::install(nullptr);
}
