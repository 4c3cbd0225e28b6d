// The check the host makes before handing the game library to the dynamic loader: a whole library
// passes; one cut short, or no library at all, is refused with a reason (the loader would die on it); one
// for another machine is named by its machine, whatever its word size and byte order.
#if TH_HOST_QT

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
#include <fstream>
#include <string>
#include <elf.h>
#include <unistd.h>

#include "host/platform/library_file_check.hpp"

namespace fs = std::filesystem;

namespace {

TEST(LibraryFileCheckTest, AWholeLibraryPassesAndADamagedOneIsRefused) {
    // This test program is an ELF file of the same kind as the game library, headers and segments alike.
    const fs::path whole = fs::read_symlink("/proc/self/exe");
    ASSERT_EQ(th::libraryFileDefect(whole), "");
    const auto size = fs::file_size(whole);
    std::uint16_t ownMachine = 0;
    std::ifstream(whole, std::ios::binary).seekg(18).read(reinterpret_cast<char*>(&ownMachine), sizeof ownMachine);

    const fs::path dir = fs::temp_directory_path() / ("th_library_check_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::uintmax_t keep;     // bytes of the whole file kept
        std::string garbage;     // written instead when not empty
        const char* said;
        std::uint16_t machine = 0;  // written over the header's machine when not 0
        unsigned char wordSize = 0;  // ELFCLASS32 or ELFCLASS64 written over the header's when not 0
        bool bigEndian = false;      // the header says big-endian, and the machine is written so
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
        {"built for PowerPC 64, big-endian", size, "", "for another machine: PowerPC 64, not ", 21, 0, true},
        {"built for IBM Z", size, "", "for another machine: IBM Z (s390), not ", 22, 0, true},
        // The loader would say only "wrong ELF class" of these.
        {"built for 32-bit PowerPC", size, "", "for another machine: PowerPC, not ", 20, ELFCLASS32, true},
        {"built for 32-bit ARM", size, "", "for another machine: ARM (32-bit), not ", 40, ELFCLASS32},
        // This machine's own code in another byte order or word size: the loader gives its own reason.
        {"this machine, big-endian", size, "", "", ownMachine, 0, true},
        {"this machine, 32-bit", size, "", "", ownMachine, ELFCLASS32},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "libapp.so";
        fs::remove(file);
        if (c.garbage.empty()) {
            fs::copy_file(whole, file);
            fs::resize_file(file, c.keep);
            std::fstream patch(file, std::ios::binary | std::ios::in | std::ios::out);
            if (c.wordSize != 0) patch.seekp(EI_CLASS).put(static_cast<char>(c.wordSize));
            if (c.bigEndian) patch.seekp(EI_DATA).put(ELFDATA2MSB);
            if (c.machine != 0) {
                const auto high = static_cast<char>(c.machine >> 8), low = static_cast<char>(c.machine & 0xff);
                patch.seekp(18);  // e_machine, in the byte order the header states
                if (c.bigEndian)
                    patch.put(high).put(low);
                else
                    patch.put(low).put(high);
            }
        } else {
            std::ofstream(file, std::ios::binary) << c.garbage;
        }
        const std::string defect = th::libraryFileDefect(file);
        if (*c.said == '\0')
            EXPECT_EQ(defect, "") << c.name;
        else
            EXPECT_NE(defect.find(c.said), std::string::npos) << c.name << ": " << defect;
    }
    EXPECT_NE(th::libraryFileDefect(dir / "none.so"), "") << "a missing file";
    fs::remove_all(dir);
}

}  // namespace

#endif
