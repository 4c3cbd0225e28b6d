/*
 * Tests AIPerformanceMonitor against clocks the fixture moves by hand, so durations, operation ids
 * and report text come out exact. The monitor takes a wall-clock function and a stopwatch
 * function. timed() starts an operation, advances only the stopwatch, stops it, then steps the
 * wall clock by one millisecond. The cases cover the per-type record cap, the percentile rule,
 * restarts of a repeated id, per-type warning thresholds, and the text and JSON forms of the
 * report.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ai/ai_performance_monitor.hpp"

using namespace th;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

/// A monitor on clocks the test moves: the wall clock names operations, the stopwatch times them.
struct AIPerformanceMonitorTest : ::testing::Test {
    // A fixed starting instant, so nothing depends on the real time of the run.
    std::chrono::system_clock::time_point wall = std::chrono::system_clock::time_point{} + std::chrono::hours(500000);
    std::chrono::steady_clock::time_point watch{};
    AIPerformanceMonitor monitor{[this] { return wall; }, [this] { return watch; }};

    void elapse(int ms) { watch += std::chrono::milliseconds(ms); }
    /// Records one operation of `type` lasting `ms`.
    void timed(const std::string& type, int ms) {
        const std::string id = monitor.startOperation(type, "1");
        elapse(ms);
        monitor.stopOperation(id);
        // Without this step, two operations of one type started in the same wall-clock millisecond
        // would share an id, and the second start would restart the first instead of adding a
        // record.
        wall += std::chrono::milliseconds(1);
    }
};

TEST_F(AIPerformanceMonitorTest, KeepsTheLastThousandRecordsPerType) {
    // 1001 values into a cap of 1000 drop the oldest, 1, so the summary covers 2 to 1001: min 2,
    // latest 1001.
    for (int i = 1; i <= 1001; ++i) monitor.recordMetric("active_factions", i);
    const auto summary = monitor.stats().getMetricSummaries().at("active_factions");
    EXPECT_EQ(summary.count, 1000);
    EXPECT_EQ(summary.min, 2);
    EXPECT_EQ(summary.latest, 1001);
}

TEST_F(AIPerformanceMonitorTest, PercentilesFollowTheCeilingRule) {
    EXPECT_EQ(AIPerformanceStats::percentile({}, 0.5), 0);
    EXPECT_EQ(AIPerformanceStats::percentile({7}, 0.99), 7);
    // Given in descending order, so these checks also show that percentile sorts its input. For
    // ten values it takes the ceil(p × n)-th smallest: 0.5 gives the 5th (5), and 0.95 and 0.99
    // both give the 10th (10).
    const std::vector<std::int64_t> tenths = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(AIPerformanceStats::percentile(tenths, 0.5), 5);
    EXPECT_EQ(AIPerformanceStats::percentile(tenths, 0.95), 10);
    EXPECT_EQ(AIPerformanceStats::percentile(tenths, 0.99), 10);
}

TEST_F(AIPerformanceMonitorTest, SameIdInOneMillisecondRestartsTheOperation) {
    const std::string first = monitor.startOperation("economy_decision", "3");
    elapse(7);
    // Same type, same id and the same wall time give the same operation id. The second start
    // resets the stopwatch mark, so the one record lasts 4 ms, not 11.
    const std::string second = monitor.startOperation("economy_decision", "3");
    EXPECT_EQ(first, second);
    elapse(4);
    monitor.stopOperation(first);
    // Stopping the already stopped id adds nothing, so count stays 1.
    monitor.stopOperation(second);
    const auto summary = monitor.stats().getOperationSummaries().at("economy_decision");
    EXPECT_EQ(summary.count, 1);
    EXPECT_EQ(summary.totalDuration, 4);
    EXPECT_EQ(monitor.operationsInProgress(), 0u);
}

TEST_F(AIPerformanceMonitorTest, WarnsOnlyAboveTheTypesThreshold) {
    timed("supply_processing", 12);
    EXPECT_EQ(monitor.warningCount(), 1);
    timed("economy_decision", 12);
    // An unknown type warns only above 50 ms: 50 passes silently and 51 warns. supply_processing
    // already warned at 12 ms, where economy_decision does not.
    timed("unknown_type", 50);
    EXPECT_EQ(monitor.warningCount(), 1);
    timed("unknown_type", 51);
    EXPECT_EQ(monitor.warningCount(), 2);
    monitor.stopOperation("never_started");
    EXPECT_EQ(monitor.stats().getOperationSummaries().size(), 3u);
}

TEST_F(AIPerformanceMonitorTest, EmptyReportSaysAllIsWell) {
    const std::string text = monitor.generateReport().toFormattedString();
    EXPECT_EQ(text.rfind("===== AI性能报告 =====\n生成时间: ", 0), 0u);
    EXPECT_THAT(text, HasSubstr("\n\n【性能建议】\n  ✓ 性能良好，无需优化\n======================"));
    EXPECT_THAT(text, Not(HasSubstr("【操作性能统计】")));
    EXPECT_THAT(text, Not(HasSubstr("【度量统计】")));
}

TEST_F(AIPerformanceMonitorTest, ReportListsSummariesAndAdvice) {
    struct Case {
        int records;
        bool fluctuation;
    };
    for (const Case c : {Case{10, false}, Case{11, true}}) {
        monitor.reset();
        // Durations are 5, 120, then 20s. P99 is the 10th of 10 or the 11th of 11, which is 120
        // either way, so the P99 advice shows in both cases. The fluctuation advice appears with
        // 11 records but not with 10.
        for (int i = 0; i < c.records; ++i) timed("military_decision", i == 0 ? 5 : (i == 1 ? 120 : 20));
        monitor.recordMetric("batch_count", 3);
        const PerformanceReport report = monitor.generateReport();
        const std::string text = report.toFormattedString();
        EXPECT_THAT(text, HasSubstr("【操作性能统计】\n  military_decision: count=" + std::to_string(c.records)));
        EXPECT_THAT(text, HasSubstr("ms, min=5ms, max=120ms\n"));
        EXPECT_THAT(text, HasSubstr("【度量统计】\n  batch_count: count=1, avg=3.00, latest=3.00, min=3.00, max=3.00\n"));
        EXPECT_THAT(text, HasSubstr("military_decision: P99耗时120.0ms过高"));
        EXPECT_EQ(text.find("性能波动较大(5~120ms)") != std::string::npos, c.fluctuation) << c.records;
        const Json json = report.toJson();
        EXPECT_EQ(json["operations"]["military_decision"]["count"], c.records);
        EXPECT_EQ(json["operations"]["military_decision"]["max_duration_ms"], 120);
        EXPECT_EQ(json["metrics"]["batch_count"]["latest"], 3.0);
    }
}

TEST_F(AIPerformanceMonitorTest, OperationLinesAreSortedByTotalTime) {
    timed("economy_decision", 3);
    timed("daily_update", 9);
    const std::string text = monitor.generateReport().toFormattedString();
    // daily_update (9 ms in total) is listed before economy_decision (3 ms).
    EXPECT_LT(text.find("  daily_update:"), text.find("  economy_decision:"));
    EXPECT_EQ(monitor.generateReport().recommendations().size(), 0u);
}

}  // namespace
