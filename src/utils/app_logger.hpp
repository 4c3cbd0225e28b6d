#pragma once

#include <exception>
#include <memory>
#include <string>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace th {

/// The program's one logger: four levels over spdlog; a release build prints none of its messages.
class AppLogger {
public:
    /// Creates the underlying logger; fails when called a second time.
    /// `developmentBuild` picks the filter: only a development build lets messages through.
    void init(bool developmentBuild = TH_DEV_BUILD != 0);
    /// Like init, writing to the given sink instead of the console (tests).
    void initWithSink(std::shared_ptr<spdlog::sinks::sink> sink, bool developmentBuild = TH_DEV_BUILD != 0);
    bool isInitialized() const { return static_cast<bool>(m_logger); }

    void d(const std::string& message);
    void i(const std::string& message);
    void w(const std::string& message);
    /// An error with an optional error object (its message is appended).
    void e(const std::string& message, std::exception_ptr error = nullptr);
    void e(const std::string& message, const std::exception& error);

    /// Drops the underlying logger so that init may run again (tests only).
    void resetForTests();

private:
    spdlog::logger& underlying();
    std::shared_ptr<spdlog::logger> m_logger;
};

/// The process-wide logger instance, created on first use.
AppLogger& logger();

/// Text of an error object for log lines ("" when there is none).
std::string describeError(std::exception_ptr error);

}  // namespace th
