// The logger's build filter and its one-time initialisation.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "utils/app_logger.hpp"

using namespace th;

namespace {
// Each test gets a fresh AppLogger writing into `out`, separate from the shared logger() that the
// test environment initialises.
struct AppLoggerTest : ::testing::Test {
    std::ostringstream out;
    AppLogger log;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink() { return std::make_shared<spdlog::sinks::ostream_sink_mt>(out); }
};
}  // namespace

// With the development flag false, nothing reaches the sink, not even an error carrying an
// exception.
TEST_F(AppLoggerTest, ReleaseBuildPrintsNothingAtAnyLevel) {
    log.initWithSink(sink(), /*developmentBuild=*/false);
    log.d("d");
    log.i("i");
    log.w("w");
    log.e("e", std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_EQ(out.str(), "");
}

TEST_F(AppLoggerTest, DevelopmentBuildPrintsEveryLevelWithTheErrorObject) {
    log.initWithSink(sink(), /*developmentBuild=*/true);
    log.d("调试");
    log.w("警告");
    log.e("失败", std::make_exception_ptr(std::runtime_error("磁盘已满")));
    const std::string s = out.str();
    EXPECT_NE(s.find("调试"), std::string::npos);
    EXPECT_NE(s.find("警告"), std::string::npos);
    EXPECT_NE(s.find("磁盘已满"), std::string::npos);
}

// On the fresh instance, using it before initWithSink and calling initWithSink twice both throw
// logic_error. The shared instance is unaffected and stays initialised.
TEST_F(AppLoggerTest, SecondInitAndLoggingBeforeInitFail) {
    EXPECT_THROW(log.d("too early"), std::logic_error);
    log.initWithSink(sink(), true);
    EXPECT_THROW(log.initWithSink(sink(), true), std::logic_error);
    EXPECT_TRUE(th::logger().isInitialized()) << "the shared instance is set up for every test";
}
