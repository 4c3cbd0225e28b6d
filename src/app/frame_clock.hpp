#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "async/event_loop.hpp"

namespace th {

/// The one frame driver of the user interface: animations read the time from the current event loop
/// and are stepped by one periodic timer of that loop while any of them runs. Under a test's manual
/// loop, advancing virtual time steps every animation.
class FrameClock {
public:
    using FrameCallback = std::function<void(int64_t nowMs)>;
    static constexpr int64_t frameIntervalMs = 16;

    /// The clock of the current thread's event loop.
    static FrameClock& instance();

    /// The time of the current event loop in milliseconds.
    static int64_t nowMs();

    /// Calls `fn` on every frame until removed; returns its id.
    int add(FrameCallback fn);
    void remove(int id);
    bool running() const { return static_cast<bool>(m_timer); }

    /// Drops every callback and the timer (the loop is being replaced, tests).
    void reset();

private:
    void tick();

    std::map<int, FrameCallback> m_callbacks;
    int m_nextId = 1;
    async::Timer m_timer;
    async::EventLoop* m_loop = nullptr;
};

/// Easing curves of the user interface.
enum class Curve { linear, easeInOut, easeOut };

/// The cubic ease-out of the overlays' open and close slides.
inline double easeOutCubic(double t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

/// A value running from 0 to 1 over a duration on the frame clock. `onValue` is called on every step
/// (and once at 1 when it ends), `onDone` once at the end. Stopping or destroying it ends it silently.
class Animation {
public:
    Animation() = default;
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    /// Starts (or restarts) from 0; a duration of 0 or less finishes at the next frame.
    void start(int64_t durationMs, Curve curve, std::function<void(double)> onValue,
               std::function<void()> onDone = {});
    void stop();
    bool isRunning() const { return m_frameId != 0; }
    /// The eased value of the last step (1 after the end, 0 before the start).
    double value() const { return m_value; }

private:
    void step(int64_t now);

    int m_frameId = 0;
    int64_t m_start = 0;
    int64_t m_duration = 0;
    Curve m_curve = Curve::linear;
    double m_value = 0;
    std::function<void(double)> m_onValue;
    std::function<void()> m_onDone;
};

/// The eased value of `t` in [0, 1].
double ease(Curve curve, double t);

}  // namespace th
