/*
 * Drives every animation from one periodic timer on the current event loop, and turns elapsed time
 * into eased values. FrameClock keeps its callbacks in an ordered map. The timer runs only while
 * that map is non-empty: add starts it and removing the last callback cancels it. Animation
 * registers a step callback on start and removes it on stop or at its end. Time comes from the
 * loop, so a test's manual loop sets the time every step sees.
 */
#include "app/frame_clock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace th {

FrameClock& FrameClock::instance() {
    static FrameClock clock;
    // A new loop (a test's fresh manual loop) makes the old timer meaningless.
    if (clock.m_loop != async::EventLoop::current()) {
        clock.m_timer = {};
        clock.m_loop = async::EventLoop::current();
        // The timer is restarted only when callbacks are still waiting and a loop exists to run
        // it.
        if (!clock.m_callbacks.empty() && clock.m_loop)
            clock.m_timer = clock.m_loop->setInterval(frameIntervalMs, [] { instance().tick(); });
    }
    return clock;
}

int64_t FrameClock::nowMs() {
    // Without a current loop the steady clock is used, so time still only moves forward.
    if (auto* loop = async::EventLoop::current()) return loop->nowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int FrameClock::add(FrameCallback fn) {
    // Ids start at 1 and only grow, so 0 never names a callback; Animation relies on 0 meaning not
    // registered.
    const int id = m_nextId++;
    m_callbacks.emplace(id, std::move(fn));
    // The timer lambda goes through instance() instead of capturing this, so each tick first
    // checks which loop is current.
    if (!m_timer && m_loop) m_timer = m_loop->setInterval(frameIntervalMs, [] { instance().tick(); });
    return id;
}

void FrameClock::remove(int id) {
    m_callbacks.erase(id);
    if (m_callbacks.empty()) {
        m_timer.cancel();
        m_timer = {};
    }
}

void FrameClock::reset() {
    m_callbacks.clear();
    m_timer.cancel();
    m_timer = {};
}

void FrameClock::tick() {
    const int64_t now = nowMs();
    std::vector<int> ids;
    ids.reserve(m_callbacks.size());
    // The ids are copied first so callbacks may add or remove entries during the frame; ones added
    // now first run on the next tick.
    for (auto& [id, fn] : m_callbacks) ids.push_back(id);
    for (int id : ids) {
        auto it = m_callbacks.find(id);
        if (it == m_callbacks.end()) continue;  // removed by an earlier callback of this frame
        // The copy keeps the callable alive even if calling it erases its own map entry.
        auto fn = it->second;                   // the callback may remove itself
        fn(now);
    }
}

double ease(Curve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case Curve::linear: return t;
        // For example, t = 0.5 gives 1 - 0.25 = 0.75.
        case Curve::easeOut: return 1 - (1 - t) * (1 - t);
        // For example, t = 0.25 gives 0.125 and t = 0.75 gives 1 - 0.25 / 2 = 0.875; both halves
        // meet at 0.5.
        case Curve::easeInOut: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    }
    return t;
}

Animation::~Animation() { stop(); }

void Animation::start(int64_t durationMs, Curve curve, std::function<void(double)> onValue,
                      std::function<void()> onDone) {
    // A restart first drops the previous registration, so an animation holds at most one frame
    // callback.
    stop();
    m_start = FrameClock::nowMs();
    m_duration = durationMs;
    m_curve = curve;
    m_value = 0;
    m_onValue = std::move(onValue);
    m_onDone = std::move(onDone);
    m_frameId = FrameClock::instance().add([this](int64_t now) { step(now); });
}

void Animation::stop() {
    if (m_frameId == 0) return;
    FrameClock::instance().remove(m_frameId);
    m_frameId = 0;
}

void Animation::step(int64_t now) {
    // For example, start 1000, duration 200 and now 1100 give t = 0.5; a duration of 0 or less
    // gives 1 at the first tick.
    const double t = m_duration <= 0 ? 1.0 : static_cast<double>(now - m_start) / static_cast<double>(m_duration);
    m_value = ease(m_curve, t);
    // Both callbacks are taken out and stop runs before either is called, so a callback may
    // restart this animation without clobbering the functions running now.
    auto onValue = m_onValue;
    if (t >= 1.0) {
        stop();
        m_value = 1.0;
        auto onDone = std::move(m_onDone);
        if (onValue) onValue(1.0);
        if (onDone) onDone();
        return;
    }
    if (onValue) onValue(m_value);
}

}  // namespace th
