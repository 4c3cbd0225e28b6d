#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <unistd.h>

#include "models/game_state.hpp"
#include "utils/app_logger.hpp"

namespace th::fuzz {

/// The static data a fuzzed save is read against: three cities and four officers.
inline CityMap cities() {
    CityMap map;
    map.insert_or_assign(0, City{.idx = 0, .nameSimp = "许昌"});
    map.insert_or_assign(1, City{.idx = 1, .nameSimp = "陈留"});
    map.insert_or_assign(2, City{.idx = 2, .nameSimp = "小沛"});
    return map;
}

inline OfficerMap officers() {
    OfficerMap map;
    for (int id : {10, 11, 20, 30}) {
        std::string name = "o";  // appended: g++ 12 at -O3 warns falsely on "o" + std::to_string(id)
        name += std::to_string(id);
        map.insert_or_assign(id, Officer{.id = id, .name = name});
    }
    return map;
}

/// A folder of this process for files the target reads (in memory where the system offers it), removed when
/// the process exits normally: replays run on every test run.
inline std::filesystem::path scratchFolder() {
    struct Folder {
        std::filesystem::path dir;
        explicit Folder(std::filesystem::path path) : dir(std::move(path)) {
            std::filesystem::create_directories(dir);
        }
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    };
    static const Folder folder(
        (std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path()) /
        ("th_fuzz_" + std::to_string(::getpid())));
    return folder.dir;
}

/// Set by a target when the input it was just given loaded (the replay checks it on the seeds that must load).
inline bool inputLoaded = false;

/// The logger, silent: a fuzz run makes millions of failed reads.
inline void quietLogger() {
    if (!logger().isInitialized()) logger().init(false);
}

}  // namespace th::fuzz
