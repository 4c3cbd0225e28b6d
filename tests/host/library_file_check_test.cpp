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
        std::uint16_t machine = 0;  // written over the header's machine when not 0
    };
    const Case cases[] = {
        {"first 4 KB", 4096, "", "it holds 4096 bytes, but its headers declare"},
        {"first half", size / 2, "", "but its headers declare"},
        {"all but the last byte", size - 1, "", "but its headers declare"},
        {"the ELF header alone, cut", 40, "", "it holds 40 bytes"},
        {"empty", 0, "", "not a program library"},
        {"garbage", 0, std::string(8192, 'x'), "not a program library"},
        {"a text file", 0, "#!/bin/sh\necho hello\n", "not a program library"},
        // The loader would say only "No such file or directory" of these.
        {"built for ARM64", size, "", "for another machine: ARM64 (AArch64), not ", 183},
        {"built for an unknown machine", size, "", "for another machine: machine number 4660, not ", 0x1234},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "libapp.so";
        fs::remove(file);
        if (c.garbage.empty()) {
            fs::copy_file(whole, file);
            fs::resize_file(file, c.keep);
            if (c.machine != 0) {
                std::fstream patch(file, std::ios::binary | std::ios::in | std::ios::out);
                patch.seekp(18);  // e_machine, in the file's (this machine's) byte order
                patch.write(reinterpret_cast<const char*>(&c.machine), sizeof c.machine);
            }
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
