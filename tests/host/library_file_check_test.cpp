// The check the host makes before handing the game library to the dynamic loader: a whole library
// passes; one cut short, or no library at all, is refused with a reason (the loader would die on it).
#if TH_HOST_QT

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

#include "host/platform/library_file_check.hpp"

namespace fs = std::filesystem;

namespace {

TEST(LibraryFileCheckTest, AWholeLibraryPassesAndADamagedOneIsRefused) {
    // This test program is an ELF file of the same kind as the game library, headers and segments alike.
    const fs::path whole = fs::read_symlink("/proc/self/exe");
    ASSERT_EQ(th::libraryFileDefect(whole), "");
    const auto size = fs::file_size(whole);

    const fs::path dir = fs::temp_directory_path() / ("th_library_check_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::uintmax_t keep;     // bytes of the whole file kept
        std::string garbage;     // written instead when not empty
        const char* said;
    };
    const Case cases[] = {
        {"first 4 KB", 4096, "", "it holds 4096 bytes, but its headers declare"},
        {"first half", size / 2, "", "but its headers declare"},
        {"all but the last byte", size - 1, "", "but its headers declare"},
        {"the ELF header alone, cut", 40, "", "it holds 40 bytes"},
        {"empty", 0, "", "not a program library"},
        {"garbage", 0, std::string(8192, 'x'), "not a program library"},
        {"a text file", 0, "#!/bin/sh\necho hello\n", "not a program library"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "libapp.so";
        fs::remove(file);
        if (c.garbage.empty()) {
            fs::copy_file(whole, file);
            fs::resize_file(file, c.keep);
        } else {
            std::ofstream(file, std::ios::binary) << c.garbage;
        }
        const std::string defect = th::libraryFileDefect(file);
        EXPECT_NE(defect.find(c.said), std::string::npos) << c.name << ": " << defect;
    }
    EXPECT_NE(th::libraryFileDefect(dir / "none.so"), "") << "a missing file";
    fs::remove_all(dir);
}

}  // namespace

#endif
