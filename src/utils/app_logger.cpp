/*
 * Wraps one spdlog logger, created by either init call with the same pattern, level and flush
 * rule; every logging method goes through underlying(), which throws until init has run, and
 * describeError turns a captured exception into text for error lines.
 */
#include "utils/app_logger.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace th {

namespace {
void configure(spdlog::logger& l, bool developmentBuild) {
    l.set_pattern("[%H:%M:%S.%e] %^%l%$ %v");
    // Level off in a release build suppresses every message, errors included.
    l.set_level(developmentBuild ? spdlog::level::debug : spdlog::level::off);
    // Each message at warn or above is flushed as soon as it is written.
    l.flush_on(spdlog::level::warn);
}
}  // namespace

void AppLogger::init(bool developmentBuild) {
    // A second init throws rather than replacing the logger; resetForTests clears it first.
    if (m_logger) throw std::logic_error("AppLogger.init: the logger is already initialised");
    m_logger = std::make_shared<spdlog::logger>("tarnhollow", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    configure(*m_logger, developmentBuild);
}

void AppLogger::initWithSink(std::shared_ptr<spdlog::sinks::sink> sink, bool developmentBuild) {
    if (m_logger) throw std::logic_error("AppLogger.init: the logger is already initialised");
    m_logger = std::make_shared<spdlog::logger>("tarnhollow", std::move(sink));
    configure(*m_logger, developmentBuild);
}

void AppLogger::resetForTests() { m_logger.reset(); }

spdlog::logger& AppLogger::underlying() {
    if (!m_logger) throw std::logic_error("AppLogger: logging before init");
    return *m_logger;
}

void AppLogger::d(const std::string& message) { underlying().debug(message); }
void AppLogger::i(const std::string& message) { underlying().info(message); }
void AppLogger::w(const std::string& message) { underlying().warn(message); }

void AppLogger::e(const std::string& message, std::exception_ptr error) {
    auto& l = underlying();
    // A null exception_ptr logs the message alone, with no second line.
    if (error)
        l.error("{}\n{}", message, describeError(error));
    else
        l.error(message);
}

void AppLogger::e(const std::string& message, const std::exception& error) {
    underlying().error("{}\n{}", message, error.what());
}

AppLogger& logger() {
    static AppLogger instance;
    return instance;
}

std::string describeError(std::exception_ptr error) {
    if (!error) return {};
    try {
        // Rethrowing is the only way to inspect an exception_ptr; string and C-string payloads
        // come back as they are, anything else as a fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s;
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace th
