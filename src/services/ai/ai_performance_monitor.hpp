#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "utils/json_read.hpp"

namespace th {

class AILogger;

/// Count, total, average, extremes and percentiles of one operation type's durations (ms).
struct OperationStatsSummary {
    std::string operationType;
    int count = 0;
    std::int64_t totalDuration = 0;
    double avgDuration = 0;
    std::int64_t minDuration = 0;
    std::int64_t maxDuration = 0;
    double p50 = 0;
    double p95 = 0;
    double p99 = 0;

    /// "type: count=…, avg=…ms, p50=…ms, p95=…ms, min=…ms, max=…ms".
    std::string toString() const;
};

/// Count, sum, average, extremes and latest value of one metric.
struct MetricStatsSummary {
    std::string metricName;
    int count = 0;
    double sum = 0;
    double avg = 0;
    double min = 0;
    double max = 0;
    double latest = 0;

    /// "name: count=…, avg=…, latest=…, min=…, max=…".
    std::string toString() const;
};

/// The bounded records of operation durations and metric values, in first-recorded order.
class AIPerformanceStats {
public:
    /// Records kept per operation type and per metric name; the oldest goes first.
    static constexpr std::size_t maxRecordsPerKey = 1000;

    void recordOperation(const std::string& type, std::int64_t durationMs);
    void recordMetric(const std::string& name, std::int64_t value);
    tsl::ordered_map<std::string, OperationStatsSummary> getOperationSummaries() const;
    tsl::ordered_map<std::string, MetricStatsSummary> getMetricSummaries() const;
    void reset();

    /// Value at fraction p of the sorted list (index ceil(n·p) − 1 within the list); 0 for an empty one.
    static double percentile(std::vector<std::int64_t> values, double p);

private:
    tsl::ordered_map<std::string, std::deque<std::int64_t>> m_operations;
    tsl::ordered_map<std::string, std::deque<std::int64_t>> m_metrics;
};

/// A snapshot report over the monitor's records.
struct PerformanceReport {
    AIPerformanceStats stats;
    std::chrono::system_clock::time_point generatedAt;

    std::string toFormattedString() const;
    Json toJson() const;
    /// The advice lines of the report (without their bullet), in first-recorded order of the types.
    std::vector<std::string> recommendations() const;
};

/// Times the computer opponent's work and keeps numeric metrics about it. Only the AI log (which prints
/// nothing) ever sees the results; the records are bounded and dropped by reset().
class AIPerformanceMonitor {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    using Stopwatch = std::function<std::chrono::steady_clock::time_point()>;

    /// The process-wide instance.
    static AIPerformanceMonitor& instance();

    /// A monitor of its own (tests): `wallClock` names the operations, `stopwatch` measures them.
    AIPerformanceMonitor(WallClock wallClock, Stopwatch stopwatch);
    AIPerformanceMonitor(const AIPerformanceMonitor&) = delete;
    AIPerformanceMonitor& operator=(const AIPerformanceMonitor&) = delete;

    /// Starts timing; the id is type_key_<wall ms>. A second start under the same id restarts it.
    std::string startOperation(const std::string& type, const std::string& key);
    /// Records the elapsed whole milliseconds under the operation's type; nothing for an unknown id.
    void stopOperation(const std::string& id, const Json& metadata = Json());
    void recordMetric(const std::string& name, std::int64_t value);
    PerformanceReport generateReport() const;
    /// Writes the report to the AI log.
    void logSummary() const;
    void reset();

    /// Hears every finished operation with its exact duration, unbounded by the records kept here (the
    /// headless driver's report); none by default.
    using DurationListener = std::function<void(const std::string& type, std::chrono::steady_clock::duration)>;
    void setDurationListener(DurationListener listener) { m_durationListener = std::move(listener); }

    const AIPerformanceStats& stats() const { return m_stats; }
    std::size_t operationsInProgress() const { return m_inProgress.size(); }
    /// Slow-operation warnings written so far (the AI log itself keeps nothing).
    int warningCount() const { return m_warningCount; }

    /// Warning threshold of an operation type in ms (50 for a type the system does not use).
    static std::int64_t warningThresholdMs(const std::string& type);

private:
    struct Running {
        std::string type;
        std::string key;
        std::chrono::steady_clock::time_point started;
    };

    WallClock m_wallClock;
    Stopwatch m_stopwatch;
    AIPerformanceStats m_stats;
    tsl::ordered_map<std::string, Running> m_inProgress;
    DurationListener m_durationListener;
    int m_warningCount = 0;
};

}  // namespace th
