// Runs a fuzz target's entry point once on every file of the folders (or files) given, as libFuzzer does
// when given files without fuzzing: a crash, an abort or an escaped exception fails the run. The inputs
// after --must-load are valid files of the target's kind: the run fails when one of them is refused, so
// a reader that refuses everything cannot pass as one that survives everything.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& path) {
    if (!std::filesystem::is_directory(path)) return {path};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--must-load <folder or file>]... <corpus folder or file>...\n", argv[0]);
        return 2;
    }
    // The must-load inputs first, so that a must-load folder inside the corpus folder is replayed once.
    std::vector<std::pair<std::filesystem::path, bool>> inputs;
    std::set<std::filesystem::path> seen;
    for (const bool mustLoad : {true, false}) {
        for (int i = 1; i < argc; ++i) {
            const bool flagged = std::strcmp(argv[i], "--must-load") == 0;
            if (flagged && ++i == argc) {
                std::fprintf(stderr, "--must-load needs a folder or file\n");
                return 2;
            }
            if (flagged != mustLoad) continue;
            const auto files = inputsOf(argv[i]);
            // A corpus that went missing must not pass as a clean replay.
            if (files.empty()) {
                std::fprintf(stderr, "no inputs in %s\n", argv[i]);
                return 1;
            }
            for (const auto& file : files) {
                std::error_code ignored;
                const auto key = std::filesystem::weakly_canonical(file, ignored);
                if (seen.insert(key.empty() ? file : key).second) inputs.emplace_back(file, mustLoad);
            }
        }
    }
    int replayed = 0, mustLoad = 0, refused = 0;
    for (const auto& [file, loads] : inputs) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::printf("replaying %s (%zu bytes)%s\n", file.c_str(), bytes.size(), loads ? ", must load" : "");
        std::fflush(stdout);
        th::fuzz::inputLoaded = false;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
        if (!loads) continue;
        ++mustLoad;
        if (!th::fuzz::inputLoaded) {
            std::fprintf(stderr, "refused a valid input: %s\n", file.c_str());
            ++refused;
        }
    }
    std::printf("%d inputs replayed, %d of the %d that must load refused\n", replayed, refused, mustLoad);
    return refused == 0 ? 0 : 1;
}
