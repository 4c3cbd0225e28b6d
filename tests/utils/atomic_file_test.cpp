// Atomic file writes: a failure at any step before the rename keeps the old file and reports the
// system's reason; the temporary file never stays behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "utils/atomic_file.hpp"
#include "utils/platform.hpp"

using namespace th;
namespace fs = std::filesystem;

namespace {

struct AtomicFileTest : ::testing::Test {
    // The folder name joins the process id and the test's name, so concurrent runs and different
    // tests never share files.
    fs::path dir = fs::temp_directory_path() / ("th_atomic_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = dir / "data.json";

    void SetUp() override { fs::create_directories(dir); }
    // The hook is cleared before removal, so a fault armed by a failing test cannot reach later
    // file operations.
    void TearDown() override {
        platform::setFileFaultHook(nullptr);
        fs::remove_all(dir);
    }
    // The names of all folder entries, used to show that nothing but data.json remains, such as a
    // temporary file.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        return out;
    }
};

}  // namespace

TEST_F(AtomicFileTest, WritesAndReplacesTheFile) {
    writeFileAtomically(file, "first");
    writeFileAtomically(file, "second, longer");
    EXPECT_EQ(readWholeFile(file), "second, longer");
    EXPECT_EQ(names(), std::vector<std::string>{"data.json"});
}

TEST_F(AtomicFileTest, AFailureBeforeTheRenameKeepsTheOldFileAndGivesTheSystemsReason) {
    struct Case {
        platform::FileStep step;
        int error;
        const char* what;
    };
    // One case for each step before the rename, each with the errno that step reports. The test
    // expects that code in code().value() and its strerror text in the message.
    const Case cases[] = {
        {platform::FileStep::open, EROFS, "cannot open"},
        {platform::FileStep::write, ENOSPC, "cannot write"},
        {platform::FileStep::sync, EIO, "cannot flush to disk"},
        {platform::FileStep::close, EIO, "cannot close"},
    };
    writeFileAtomically(file, "good");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hook returns the errno for the one step under test and 0 for every other step, so
        // exactly one step fails. It captures `c` by reference and is cleared below before the
        // loop moves on.
        platform::setFileFaultHook([&](platform::FileStep step) { return step == c.step ? c.error : 0; });
        try {
            writeFileAtomically(file, "new content that must not land");
            ADD_FAILURE() << "the write was reported as done";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error);
            const std::string message = e.what();
            EXPECT_NE(message.find(c.what), std::string::npos) << message;
            EXPECT_NE(message.find(std::strerror(c.error)), std::string::npos) << message;
        }
        platform::setFileFaultHook(nullptr);
        EXPECT_EQ(readWholeFile(file), "good");
        EXPECT_EQ(names(), std::vector<std::string>{"data.json"}) << "no temporary file is left";
    }
}

TEST_F(AtomicFileTest, AFolderThatCannotBeSyncedIsReportedAfterTheRename) {
    // Syncing the folder comes after the rename. The write throws, yet the new content has already
    // landed, as the read after clearing the hook shows.
    platform::setFileFaultHook([](platform::FileStep step) { return step == platform::FileStep::syncFolder ? EIO : 0; });
    EXPECT_THROW(writeFileAtomically(file, "new"), std::system_error);
    platform::setFileFaultHook(nullptr);
    EXPECT_EQ(readWholeFile(file), "new");
}

TEST_F(AtomicFileTest, AFolderThatCannotBeMadeGivesTheReason) {
    // A regular file where a parent folder should be, so creating the folders for the nested path
    // fails.
    std::ofstream(dir / "plain") << "x";
    try {
        writeFileAtomically(dir / "plain" / "sub" / "data.json", "x");
        ADD_FAILURE() << "the write was reported as done";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot create"), std::string::npos) << e.what();
    }
}
