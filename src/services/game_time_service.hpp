#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "async/event_loop.hpp"
#include "utils/change_notifier.hpp"
#include "utils/date_time.hpp"

namespace th {

/// The day clock: the only source of game time. Ticks one game day every 1500 / speed ms while no
/// pause reason is held, calls the daily callbacks in order, and restarts itself via a watchdog.
class GameTimeService : public ChangeNotifier {
public:
    using DailyCallback = std::function<void(int day)>;
    using CallbackId = uint64_t;
    /// The slowest and fastest speeds the game offers; other speeds are held within them.
    static constexpr double kMinSpeed = 0.5;
    static constexpr double kMaxSpeed = 4.0;

    explicit GameTimeService(GameDate startDate);
    ~GameTimeService() override;

    void start();
    void stop();
    void dispose();

    void setSpeed(double speed);
    void setCurrentDate(GameDate date);

    GameDate startDate() const { return m_startDate; }
    GameDate currentDate() const { return m_currentDate; }
    double speed() const { return m_speed; }
    int getCurrentDay() const;
    std::string getFormattedDate() const;
    bool isPaused() const { return !m_pauseReasons.empty(); }
    bool isDisposed() const { return m_disposed; }
    /// True while a tick is scheduled.
    bool hasPendingTick() const { return m_tickTimer.isActive(); }
    int consecutiveErrors() const { return m_consecutiveErrors; }
    /// Held reasons with their counts, in the order they were first taken.
    const std::vector<std::pair<std::string, int>>& pauseReasons() const { return m_pauseReasons; }
    int pauseCount(const std::string& reason) const;

    /// Appends a daily callback; the id removes it again (callbacks have no equality in C++).
    CallbackId addDailyCallback(DailyCallback callback);
    void removeDailyCallback(CallbackId id);

    void addPauseReason(const std::string& reason);
    void removePauseReason(const std::string& reason);
    void clearPauseReason(const std::string& reason);
    void clearAllPauseReasons();

    /// 1500 / speed ms, halves rounded away from zero (375 to 3000 ms).
    int64_t tickIntervalMs() const;

private:
    void scheduleNextTick();
    void onTick();
    void advanceDay();
    void startWatchdog();
    void onWatchdog();
    void recoverTimer();
    void notifyListenersSafely();
    std::vector<std::pair<std::string, int>>::iterator findReason(const std::string& reason);

    GameDate m_startDate;
    GameDate m_currentDate;
    double m_speed = 1.0;
    async::Timer m_tickTimer;
    std::vector<std::pair<std::string, int>> m_pauseReasons;
    int m_consecutiveErrors = 0;
    async::WallTime m_lastTickTime;
    async::Timer m_watchdogTimer;
    bool m_notifyPending = false;
    bool m_disposed = false;
    std::vector<std::pair<CallbackId, DailyCallback>> m_dailyCallbacks;
    CallbackId m_nextCallbackId = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace th
