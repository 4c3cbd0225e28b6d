#include "host/platform/library_file_check.hpp"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace th {

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);

constexpr unsigned char nativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char nativeData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

/// The end of `count` entries of `size` bytes from `offset`, or no value when it overflows.
bool endOf(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t& end) {
    if (size != 0 && count > (UINT64_MAX - offset) / size) return false;
    end = offset + count * size;
    return true;
}

std::string shortBy(std::uint64_t have, std::uint64_t declared) {
    return "the file is damaged: it holds " + std::to_string(have) + " bytes, but its headers declare " +
           std::to_string(declared) + " bytes";
}

#if defined(__x86_64__)
constexpr std::uint16_t nativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t nativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t nativeMachine = EM_386;
#elif defined(__arm__)
constexpr std::uint16_t nativeMachine = EM_ARM;
#elif defined(__riscv)
constexpr std::uint16_t nativeMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr std::uint16_t nativeMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr std::uint16_t nativeMachine = EM_S390;
#else
#define TH_NO_NATIVE_MACHINE
#endif

/// The machine an ELF header names, as a player would read it.
std::string machineName(std::uint16_t machine) {
    switch (machine) {
        case EM_X86_64: return "x86-64";
        case EM_386: return "x86 (32-bit)";
        case EM_AARCH64: return "ARM64 (AArch64)";
        case EM_ARM: return "ARM (32-bit)";
        case EM_RISCV: return "RISC-V";
        case EM_PPC64: return "PowerPC 64";
        case EM_PPC: return "PowerPC";
        case EM_S390: return "IBM Z (s390)";
        case EM_MIPS: return "MIPS";
        case EM_LOONGARCH: return "LoongArch";
        default: return "machine number " + std::to_string(machine);
    }
}

#ifndef TH_NO_NATIVE_MACHINE
std::string anotherMachine(std::uint16_t machine) {
    return "the file is a program library for another machine: " + machineName(machine) + ", not " +
           machineName(nativeMachine);
}
#endif

/// Where e_machine lies in an ELF header of either word size.
constexpr std::streamoff machineOffset = offsetof(Elf64_Ehdr, e_machine);
static_assert(offsetof(Elf32_Ehdr, e_machine) == machineOffset);

constexpr const char* outOfRange = "the file is damaged: its headers declare parts beyond any file";

}  // namespace

std::string libraryFileDefect(const std::filesystem::path& file) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(file, error);
    if (error) return "the file cannot be read (" + error.message() + ")";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "the file cannot be read";

    Ehdr header{};
    if (size < EI_NIDENT || !in.read(reinterpret_cast<char*>(&header), EI_NIDENT) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "the file is not a program library";
    if (header.e_ident[EI_CLASS] != nativeClass || header.e_ident[EI_DATA] != nativeData) {
#ifndef TH_NO_NATIVE_MACHINE
        // The machine field sits at the same place for either word size, in the file's own byte order. The
        // loader reports a big-endian library of our word size as a missing file: name its machine here.
        const unsigned char wordSize = header.e_ident[EI_CLASS];
        const unsigned char byteOrder = header.e_ident[EI_DATA];
        unsigned char raw[2];
        if ((wordSize != ELFCLASS32 && wordSize != ELFCLASS64) ||
            (byteOrder != ELFDATA2LSB && byteOrder != ELFDATA2MSB) || size < machineOffset + sizeof raw ||
            !in.seekg(machineOffset) ||
            !in.read(reinterpret_cast<char*>(raw), sizeof raw))
            return {};
        const auto machine = static_cast<std::uint16_t>(
            byteOrder == ELFDATA2MSB ? raw[0] << 8 | raw[1] : raw[1] << 8 | raw[0]);
        if (machine != nativeMachine) return anotherMachine(machine);
#endif
        // This machine's code in another word size or byte order: the loader refuses it with its own reason.
        return {};
    }
    if (size < sizeof header) return shortBy(size, sizeof header);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return "the file cannot be read";
#ifndef TH_NO_NATIVE_MACHINE
    // The loader passes over a library for another machine and then reports it as a missing file.
    if (header.e_machine != nativeMachine) return anotherMachine(header.e_machine);
#endif

    std::uint64_t declared = sizeof header;
    std::uint64_t end = 0;
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(Phdr))
        return "the file is damaged: its program headers are missing";
    if (!endOf(header.e_phoff, header.e_phnum, header.e_phentsize, end)) return outOfRange;
    declared = std::max(declared, end);
    if (header.e_shoff != 0) {
        if (!endOf(header.e_shoff, header.e_shnum, header.e_shentsize, end)) return outOfRange;
        declared = std::max(declared, end);
    }
    if (declared > size) return shortBy(size, declared);

    std::vector<Phdr> segments(header.e_phnum);
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    if (!in.read(reinterpret_cast<char*>(segments.data()),
                 static_cast<std::streamsize>(segments.size() * sizeof(Phdr))))
        return "the file cannot be read";
    for (const Phdr& segment : segments) {
        if (!endOf(segment.p_offset, 1, segment.p_filesz, end)) return outOfRange;
        declared = std::max(declared, end);
    }
    if (declared > size) return shortBy(size, declared);
    return {};
}

}  // namespace th
