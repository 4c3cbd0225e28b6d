// Initialises the process logger once for every test executable, capturing its lines.
#include "support/test_log.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <mutex>

#include "utils/app_logger.hpp"

namespace th::test {

namespace {
// A function-local static, so the buffer exists before the sink first writes, whatever order the
// statics start in. Every captured line is appended here, and clearLog empties it.
std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        std::string level;
        switch (msg.level) {
            case spdlog::level::debug: level = "debug"; break;
            case spdlog::level::info: level = "info"; break;
            case spdlog::level::warn: level = "warning"; break;
            case spdlog::level::err: level = "error"; break;
            default: level = "other"; break;
        }
        // Each line is stored as "level|message". For example, a warning "x" becomes "warning|x",
        // and any level other than the four named becomes "other".
        lines().push_back(level + "|" + std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}
};

struct LoggerEnvironment : ::testing::Environment {
    void SetUp() override {
        // Initialises only when nothing has set up the shared logger yet. The development flag is
        // true, so every level reaches the capture sink.
        if (!logger().isInitialized()) logger().initWithSink(std::make_shared<CaptureSink>(), true);
    }
};

// Registering while statics are initialised makes gtest run SetUp before any test of each
// executable that links this file.
[[maybe_unused]] auto* const kEnv = ::testing::AddGlobalTestEnvironment(new LoggerEnvironment);
}  // namespace

// Returns a copy, so later logging does not change a result already taken.
std::vector<std::string> logLines() { return lines(); }
void clearLog() { lines().clear(); }
bool logContains(const std::string& needle) {
    for (auto& l : lines())
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace th::test
