/*
 * Keeps bounded per-key records of operation durations and metric values and turns them into
 * summaries, reports and slow-operation warnings. startOperation stores each running operation by
 * id with its stopwatch start. stopOperation measures the elapsed time and stores it in
 * AIPerformanceStats, tells the optional listener, and logs a warning once the type's threshold is
 * passed. generateReport copies the stats together with the wall time into a PerformanceReport.
 * The report's text, JSON and advice all recompute the summaries from that copy. Insertion-ordered
 * maps keep types and metrics in first-recorded order throughout.
 */
#include "services/ai/ai_performance_monitor.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <numeric>
#include <sstream>

#include "async/event_loop.hpp"
#include "models/ai_logger.hpp"
#include "utils/num.hpp"

namespace th {

namespace {

/// Local date and time with microseconds, date and time joined by `separator`.
std::string localTimeText(std::chrono::system_clock::time_point t, char separator) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Whole seconds go through localtime_r, and the sub-second part is taken separately as the
    // remainder modulo one million microseconds.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() % 1000000;
    std::ostringstream out;
    out << std::put_time(&local, "%Y-%m-%d") << separator << std::put_time(&local, "%H:%M:%S") << '.'
        << std::setw(6) << std::setfill('0') << (micros < 0 ? micros + 1000000 : micros);
    return out.str();
}

// The deque holds at most maxRecordsPerKey values: the 1001st push drops the oldest, so summaries
// cover only the latest 1000 records of a key.
void appendBounded(std::deque<std::int64_t>& list, std::int64_t value) {
    list.push_back(value);
    if (list.size() > AIPerformanceStats::maxRecordsPerKey) list.pop_front();
}

}  // namespace

// Shows one decimal for the average and percentiles; the total and p99 are kept in the struct but
// not printed here.
std::string OperationStatsSummary::toString() const {
    return operationType + ": count=" + std::to_string(count) + ", avg=" + fixedDecimals(avgDuration, 1) +
           "ms, p50=" + fixedDecimals(p50, 1) + "ms, p95=" + fixedDecimals(p95, 1) + "ms, min=" + std::to_string(minDuration) +
           "ms, max=" + std::to_string(maxDuration) + "ms";
}

std::string MetricStatsSummary::toString() const {
    return metricName + ": count=" + std::to_string(count) + ", avg=" + fixedDecimals(avg, 2) + ", latest=" +
           fixedDecimals(latest, 2) + ", min=" + fixedDecimals(min, 2) + ", max=" + fixedDecimals(max, 2);
}

void AIPerformanceStats::recordOperation(const std::string& type, std::int64_t durationMs) {
    // operator[] creates the key's deque on its first record, which fixes its place in
    // first-recorded order.
    appendBounded(m_operations[type], durationMs);
}

void AIPerformanceStats::recordMetric(const std::string& name, std::int64_t value) {
    appendBounded(m_metrics[name], value);
}

double AIPerformanceStats::percentile(std::vector<std::int64_t> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto n = static_cast<long long>(values.size());
    long long index = static_cast<long long>(std::ceil(static_cast<double>(n) * p)) - 1;
    // The clamp keeps p=0 (index -1) at the first element and p above 1 at the last.
    index = std::clamp(index, 0LL, n - 1);
    return static_cast<double>(values[static_cast<std::size_t>(index)]);
}

tsl::ordered_map<std::string, OperationStatsSummary> AIPerformanceStats::getOperationSummaries() const {
    tsl::ordered_map<std::string, OperationStatsSummary> out;
    for (const auto& [type, records] : m_operations) {
        // Guards the division by count below.
        if (records.empty()) continue;
        // Each percentile call sorts its own copy of this vector, so the deque's recorded order is
        // never changed.
        const std::vector<std::int64_t> values(records.begin(), records.end());
        OperationStatsSummary s;
        s.operationType = type;
        s.count = static_cast<int>(values.size());
        s.totalDuration = std::accumulate(values.begin(), values.end(), std::int64_t{0});
        s.avgDuration = static_cast<double>(s.totalDuration) / s.count;
        s.minDuration = *std::min_element(values.begin(), values.end());
        s.maxDuration = *std::max_element(values.begin(), values.end());
        s.p50 = percentile(values, 0.5);
        s.p95 = percentile(values, 0.95);
        s.p99 = percentile(values, 0.99);
        out.emplace(type, std::move(s));
    }
    return out;
}

tsl::ordered_map<std::string, MetricStatsSummary> AIPerformanceStats::getMetricSummaries() const {
    tsl::ordered_map<std::string, MetricStatsSummary> out;
    for (const auto& [name, records] : m_metrics) {
        if (records.empty()) continue;
        MetricStatsSummary s;
        s.metricName = name;
        s.count = static_cast<int>(records.size());
        // Summed in 64-bit integers first, then converted once.
        s.sum = static_cast<double>(std::accumulate(records.begin(), records.end(), std::int64_t{0}));
        s.avg = s.sum / s.count;
        s.min = static_cast<double>(*std::min_element(records.begin(), records.end()));
        s.max = static_cast<double>(*std::max_element(records.begin(), records.end()));
        // The newest value still kept, since appendBounded pushes at the back.
        s.latest = static_cast<double>(records.back());
        out.emplace(name, std::move(s));
    }
    return out;
}

void AIPerformanceStats::reset() {
    // Clearing drops the keys themselves, so first-recorded order starts over.
    m_operations.clear();
    m_metrics.clear();
}

std::vector<std::string> PerformanceReport::recommendations() const {
    std::vector<std::string> out;
    for (const auto& [type, s] : stats.getOperationSummaries()) {
        // Each type can add up to three lines: an average above 50 ms, a p99 above 100 ms, or a
        // spread above 100 ms over more than 10 records.
        if (s.avgDuration > 50)
            out.push_back(type + ": 平均耗时" + fixedDecimals(s.avgDuration, 1) + "ms较高，建议优化算法或减少处理量");
        if (s.p99 > 100)
            out.push_back(type + ": P99耗时" + fixedDecimals(s.p99, 1) + "ms过高，可能存在性能尖峰，建议检查是否有特殊情况");
        // For example, 11 records between 5 and 120 ms give a spread of 115 and add the
        // fluctuation line; with only 10 records they do not.
        if (s.maxDuration - s.minDuration > 100 && s.count > 10)
            out.push_back(type + ": 性能波动较大(" + std::to_string(s.minDuration) + "~" +
                          std::to_string(s.maxDuration) + "ms)，建议优化不稳定的代码路径");
    }
    return out;
}

std::string PerformanceReport::toFormattedString() const {
    std::ostringstream out;
    out << "===== AI性能报告 =====\n";
    out << "生成时间: " << localTimeText(generatedAt, ' ') << "\n\n";
    const auto operations = stats.getOperationSummaries();
    if (!operations.empty()) {
        std::vector<OperationStatsSummary> sorted;
        for (const auto& [type, s] : operations) sorted.push_back(s);
        // Busiest types by total time come first; stable_sort keeps first-recorded order among
        // equal totals. Metrics below stay in recorded order.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return a.totalDuration > b.totalDuration;
        });
        out << "【操作性能统计】\n";
        for (const auto& s : sorted) out << "  " << s.toString() << '\n';
        out << '\n';
    }
    const auto metrics = stats.getMetricSummaries();
    if (!metrics.empty()) {
        out << "【度量统计】\n";
        for (const auto& [name, s] : metrics) out << "  " << s.toString() << '\n';
        out << '\n';
    }
    out << "【性能建议】\n";
    const auto advice = recommendations();
    // The all-good line replaces the bullets only when no advice applies.
    if (advice.empty()) out << "  ✓ 性能良好，无需优化\n";
    for (const auto& line : advice) out << "  • " << line << '\n';
    out << "======================";
    return out.str();
}

Json PerformanceReport::toJson() const {
    Json operations = Json::object();
    for (const auto& [type, s] : stats.getOperationSummaries()) {
        operations[type] = Json{{"count", s.count},
                                {"total_duration_ms", s.totalDuration},
                                {"avg_duration_ms", s.avgDuration},
                                {"min_duration_ms", s.minDuration},
                                {"max_duration_ms", s.maxDuration},
                                {"p50_duration_ms", s.p50},
                                {"p95_duration_ms", s.p95},
                                {"p99_duration_ms", s.p99}};
    }
    Json metrics = Json::object();
    for (const auto& [name, s] : stats.getMetricSummaries()) {
        metrics[name] = Json{{"count", s.count}, {"sum", s.sum},         {"avg", s.avg},
                             {"min", s.min},     {"max", s.max},         {"latest", s.latest}};
    }
    // Same local time as the text report, with 'T' between date and time.
    return Json{{"generated_at", localTimeText(generatedAt, 'T')}, {"operations", operations}, {"metrics", metrics}};
}

AIPerformanceMonitor& AIPerformanceMonitor::instance() {
    // A function-local static, built on first use; it names operations by wall time and measures
    // them with the monotonic steady clock.
    static AIPerformanceMonitor monitor([] { return async::wallNow(); },
                                        [] { return std::chrono::steady_clock::now(); });
    return monitor;
}

AIPerformanceMonitor::AIPerformanceMonitor(WallClock wallClock, Stopwatch stopwatch)
    : m_wallClock(std::move(wallClock)), m_stopwatch(std::move(stopwatch)) {}

std::int64_t AIPerformanceMonitor::warningThresholdMs(const std::string& type) {
    static const tsl::ordered_map<std::string, std::int64_t> thresholds = {
        {"daily_update", 100},     {"economy_decision", 20},  {"internal_affairs_decision", 30},
        {"diplomacy_decision", 40}, {"supply_processing", 10}, {"military_decision", 50},
        {"personnel_decision", 50}};
    const auto it = thresholds.find(type);
    // A type missing from the table gets 50 ms.
    return it == thresholds.end() ? 50 : it->second;
}

std::string AIPerformanceMonitor::startOperation(const std::string& type, const std::string& key) {
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_wallClock().time_since_epoch()).count();
    // For example "supply_processing_3_<wall ms>". Two starts of the same type and key in the same
    // millisecond share an id, and the second overwrites the first.
    std::string id = type + "_" + key + "_" + std::to_string(wallMs);
    m_inProgress[id] = Running{type, key, m_stopwatch()};
    return id;
}

void AIPerformanceMonitor::stopOperation(const std::string& id, const Json& metadata) {
    const auto it = m_inProgress.find(id);
    if (it == m_inProgress.end()) return;
    // Copied before erase, because erasing invalidates the iterator.
    const Running running = it->second;
    m_inProgress.erase(it);
    const auto elapsed = m_stopwatch() - running.started;
    // Truncated to whole milliseconds (49.9 ms records 49), while the listener gets the exact
    // duration.
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    m_stats.recordOperation(running.type, ms);
    if (m_durationListener) m_durationListener(running.type, elapsed);
    const std::int64_t threshold = warningThresholdMs(running.type);
    // Strictly above the threshold: exactly 50 ms at threshold 50 gives no warning.
    if (ms > threshold) {
        ++m_warningCount;
        AILogger::instance().warning("AI操作耗时过长: " + running.type + " " + std::to_string(ms) + "ms (阈值 " +
                                         std::to_string(threshold) + "ms) key=" + running.key,
                                     metadata);
    }
}

void AIPerformanceMonitor::recordMetric(const std::string& name, std::int64_t value) {
    m_stats.recordMetric(name, value);
}

// The report holds its own copy of the stats, so records added later do not change it.
PerformanceReport AIPerformanceMonitor::generateReport() const { return PerformanceReport{m_stats, m_wallClock()}; }

void AIPerformanceMonitor::logSummary() const {
    std::string text = "\n";
    text += generateReport().toFormattedString();
    AILogger::instance().info(text);
}

void AIPerformanceMonitor::reset() {
    m_stats.reset();
    // Running operations are forgotten too, so stopping an old id afterwards records nothing; the
    // warning count and listener stay.
    m_inProgress.clear();
}

}  // namespace th
