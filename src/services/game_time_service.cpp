/*
 * Runs the day clock: a one-shot tick timer advances the date by one day, runs the daily callbacks
 * and tells listeners, then schedules the next tick, so only one tick waits at a time. Pause
 * reasons are counted per name; while any is held no tick is scheduled, and dropping the last one
 * schedules again. A watchdog interval checks how long ago the last tick happened and reschedules
 * when the clock looks stuck. Timer callbacks hold a weak pointer to a shared alive flag, so one
 * that fires after destruction does nothing.
 */
#include "services/game_time_service.hpp"

#include <algorithm>

#include "events/post_event.hpp"
#include "utils/date_time.hpp"
#include "utils/app_logger.hpp"
#include "utils/debug_console.hpp"
#include "utils/num.hpp"

namespace th {

namespace {
// The watchdog checks every 5 s; at the slowest tick of 3000 ms it recovers only after more than
// 9000 ms without a tick.
constexpr int64_t kWatchdogPeriodMs = 5000;
// After this many failing ticks in a row the clock stops instead of rescheduling; a successful
// tick resets the count to zero.
constexpr int kMaxConsecutiveErrors = 5;

}  // namespace

GameTimeService::GameTimeService(GameDate startDate)
    : m_startDate(startDate), m_currentDate(startDate), m_lastTickTime(async::wallNow()) {}

// The flag is cleared before the timers are cancelled, so a callback that still runs finds it
// false (or gone once the member is destroyed) and returns without touching the object.
GameTimeService::~GameTimeService() {
    *m_alive = false;
    m_tickTimer.cancel();
    m_watchdogTimer.cancel();
}

// Examples: speed 1 gives 1500 ms, speed 4 gives 375 ms, speed 0.5 gives 3000 ms.
int64_t GameTimeService::tickIntervalMs() const { return roundToInt<int64_t>(1500.0 / m_speed, 3000); }

void GameTimeService::start() {
    // A running clock is not started twice; stop resets both timers to empty, so start works again
    // after it.
    if (m_tickTimer) return;
    m_consecutiveErrors = 0;
    m_lastTickTime = async::wallNow();
    scheduleNextTick();
    startWatchdog();
}

void GameTimeService::stop() {
    m_tickTimer.cancel();
    m_tickTimer = {};
    m_watchdogTimer.cancel();
    m_watchdogTimer = {};
}

void GameTimeService::dispose() {
    m_disposed = true;
    stop();
    m_dailyCallbacks.clear();
    disposeNotifier();
}

void GameTimeService::setSpeed(double speed) {
    // Rejects zero, negatives and NaN, since every comparison with NaN is false.
    if (!(speed > 0)) return;
    // Held within the speeds the game offers: a faster clock would tick with no time between days.
    m_speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
    notifyListenersSafely();
    // Only a pending tick is rescheduled, so the new interval applies at once; a paused clock
    // picks it up when it resumes.
    if (m_tickTimer.isActive() && !isPaused()) {
        m_tickTimer.cancel();
        m_tickTimer = {};
        scheduleNextTick();
    }
}

void GameTimeService::setCurrentDate(GameDate date) {
    m_currentDate = date;
    notifyListenersSafely();
}

// Day 0 is the start date; a date set before it gives a negative day.
int GameTimeService::getCurrentDay() const { return static_cast<int>((m_currentDate - m_startDate).count()); }

std::string GameTimeService::getFormattedDate() const {
    return formatYearMonthDay(std::chrono::year_month_day{m_currentDate});
}

int GameTimeService::pauseCount(const std::string& reason) const {
    for (auto& [k, n] : m_pauseReasons)
        if (k == reason) return n;
    return 0;
}

GameTimeService::CallbackId GameTimeService::addDailyCallback(DailyCallback callback) {
    // Ids start at 1 and are never reused, so removing a stale id cannot remove a later callback.
    CallbackId id = m_nextCallbackId++;
    m_dailyCallbacks.emplace_back(id, std::move(callback));
    return id;
}

void GameTimeService::removeDailyCallback(CallbackId id) {
    auto it = std::find_if(m_dailyCallbacks.begin(), m_dailyCallbacks.end(), [id](auto& e) { return e.first == id; });
    // An unknown or already removed id is ignored.
    if (it != m_dailyCallbacks.end()) m_dailyCallbacks.erase(it);
}

void GameTimeService::scheduleNextTick() {
    if (isPaused() || m_disposed) return;
    // Whatever scheduled a tick earlier (a pause released inside a day) is replaced, never doubled.
    m_tickTimer.cancel();
    std::weak_ptr<bool> alive = m_alive;
    m_tickTimer = async::setTimeout(tickIntervalMs(), [this, alive] {
        if (auto a = alive.lock(); a && *a) onTick();
    });
}

void GameTimeService::onTick() {
    if (m_disposed) return;
    // Cleared before the day runs, so a pause released inside a callback sees no pending tick and
    // schedules one; the scheduleNextTick below then replaces it.
    m_tickTimer = {};
    try {
        advanceDay();
        m_consecutiveErrors = 0;
        // Marks progress for the watchdog.
        m_lastTickTime = async::wallNow();
        scheduleNextTick();
    } catch (...) {
        const std::string error = describeError(std::current_exception());
        ++m_consecutiveErrors;
        debugPrint("❌ 时间系统异常 (第" + std::to_string(m_consecutiveErrors) + "次): " + error);
        // Example: failures one to four reschedule; the fifth stops both timers and tells
        // listeners once.
        if (m_consecutiveErrors < kMaxConsecutiveErrors) {
            debugPrint("⚠️ 时间系统将尝试继续运行...");
            m_lastTickTime = async::wallNow();
            if (!m_disposed) scheduleNextTick();
        } else {
            debugPrint("🛑 时间系统连续发生" + std::to_string(m_consecutiveErrors) + "次异常,已停止运行");
            debugPrint("Stack trace: " + error);
            stop();
            try {
                notifyListeners();
            } catch (...) {
                // The clock is already stopped; a listener failing again must not escape the timer.
            }
        }
    }
}

void GameTimeService::advanceDay() {
    if (m_disposed) return;
    // The date moves first, so every callback receives the new day number.
    m_currentDate += std::chrono::days{1};
    const int day = getCurrentDay();
    // The list is re-read at every step: a callback may add another, which then runs today.
    for (size_t i = 0; i < m_dailyCallbacks.size(); ++i) {
        if (m_disposed) return;
        // Copied, because a callback may add to the vector and reallocate it while this one runs.
        auto callback = m_dailyCallbacks[i].second;
        try {
            callback(day);
        } catch (...) {
            const std::string error = describeError(std::current_exception());
            debugPrint("❌ 每日回调 #" + std::to_string(i) + " 执行失败: " + error);
            debugPrint("Stack trace: " + error);
        }
    }
    if (m_disposed) return;
    // Listeners and the event bus hear of the new day only after all callbacks ran.
    postIfBusRegistered(GameDateChangedEvent{});
    notifyListenersSafely();
}

void GameTimeService::startWatchdog() {
    m_watchdogTimer.cancel();
    std::weak_ptr<bool> alive = m_alive;
    m_watchdogTimer = async::setInterval(kWatchdogPeriodMs, [this, alive] {
        if (auto a = alive.lock(); a && *a) onWatchdog();
    });
}

void GameTimeService::onWatchdog() {
    if (m_disposed || isPaused()) return;
    // Microseconds divided by 1000 give whole elapsed milliseconds.
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(async::wallNow() - m_lastTickTime).count() / 1000;
    // Example: at speed 1 the tick is 1500 ms, so recovery starts after more than 4500 ms without
    // a tick.
    if (elapsed > 3 * tickIntervalMs()) {
        debugPrint("⚠️ 时间系统看门狗: 检测到Timer停止 (" + std::to_string(elapsed) + "ms 未更新), 尝试恢复...");
        recoverTimer();
    }
}

void GameTimeService::recoverTimer() {
    debugPrint("🔧 时间系统正在恢复Timer...");
    m_tickTimer.cancel();
    m_tickTimer = {};
    // A paused clock is left without a tick; releasing the pause schedules one.
    if (isPaused()) return;
    m_consecutiveErrors = 0;
    m_lastTickTime = async::wallNow();
    scheduleNextTick();
    debugPrint("✅ 时间系统Timer已恢复");
}

void GameTimeService::notifyListenersSafely() {
    // At most one deferred notification waits; further changes before it runs are covered by it.
    if (m_disposed || m_notifyPending) return;
    FrameProbe* probe = FrameProbe::installed();
    // While a frame is being built, listeners are told after it ends rather than in the middle of
    // it.
    if (probe && probe->isBuildingFrame()) {
        m_notifyPending = true;
        std::weak_ptr<bool> alive = m_alive;
        probe->addPostFrameCallback([this, alive] {
            auto a = alive.lock();
            if (!a || !*a) return;
            // Reset before notifying, so a change made by a listener can queue a new notification.
            m_notifyPending = false;
            if (!m_disposed && hasListeners()) notifyListeners();
        });
        return;
    }
    notifyListeners();
}

std::vector<std::pair<std::string, int>>::iterator GameTimeService::findReason(const std::string& reason) {
    return std::find_if(m_pauseReasons.begin(), m_pauseReasons.end(), [&](auto& e) { return e.first == reason; });
}

void GameTimeService::addPauseReason(const std::string& reason) {
    if (m_disposed) return;
    // Only the first reason pauses: the tick is cancelled and listeners and the bus are told once;
    // later reasons only raise a count.
    const bool wasPaused = isPaused();
    auto it = findReason(reason);
    if (it == m_pauseReasons.end())
        m_pauseReasons.emplace_back(reason, 1);
    else
        ++it->second;
    if (!wasPaused) {
        m_tickTimer.cancel();
        m_tickTimer = {};
        notifyListenersSafely();
        postIfBusRegistered(GamePausedEvent{});
    }
}

void GameTimeService::removePauseReason(const std::string& reason) {
    if (m_disposed) return;
    auto it = findReason(reason);
    if (it == m_pauseReasons.end()) return;
    // Each add needs its own remove; for example, a reason added twice is still held after one
    // remove.
    if (--it->second >= 1) return;
    m_pauseReasons.erase(it);
    // Resumes only when no other reason is held and no tick is pending.
    if (!isPaused() && !m_tickTimer.isActive()) {
        notifyListenersSafely();
        scheduleNextTick();
        postIfBusRegistered(GameResumedEvent{});
    }
}

// Drops the reason whatever its count, and tells listeners directly instead of waiting for the
// frame.
void GameTimeService::clearPauseReason(const std::string& reason) {
    auto it = findReason(reason);
    if (it == m_pauseReasons.end()) return;
    m_pauseReasons.erase(it);
    if (!isPaused() && !m_tickTimer.isActive()) {
        notifyListeners();
        scheduleNextTick();
        postIfBusRegistered(GameResumedEvent{});
    }
}

void GameTimeService::clearAllPauseReasons() {
    // With nothing held, nothing happens, so an idle clock posts no resume event.
    if (m_pauseReasons.empty()) return;
    m_pauseReasons.clear();
    notifyListenersSafely();
    if (!m_tickTimer.isActive()) scheduleNextTick();
    postIfBusRegistered(GameResumedEvent{});
}

}  // namespace th
