/*
 * Sends each debug line to the one process-wide sink when set, otherwise to stderr, flushed
 * straight away.
 */
#include "utils/debug_console.hpp"

#include <cstdio>

namespace th {

namespace {
std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> s;
    return s;
}
}  // namespace

void debugPrint(const std::string& line) {
    if (auto& s = sink()) {
        s(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void setDebugPrintSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }

}  // namespace th
