#include "async/manual_loop.hpp"

#include "async/background.hpp"

namespace th::async {

ManualLoop::ManualLoop(WallTime wallStart) : m_wallStart(wallStart) {}

ManualLoop::~ManualLoop() { shutdown(); }

WallTime ManualLoop::defaultWallStart() {
    using namespace std::chrono;
    return sys_days{year{2026} / January / 1};
}

void ManualLoop::runUntilIdle() {
    // Background work counts as ready now: a test sees it finished before its next step, every time.
    do {
        while (runReady()) {
        }
    } while (m_waitsForBackground && background::waitForAll(*this));
}

void ManualLoop::advance(int64_t ms) { advanceTo(m_now + (ms < 0 ? 0 : ms)); }

void ManualLoop::advanceTo(int64_t t) {
    runUntilIdle();
    for (;;) {
        auto due = nextTimerDue();
        if (!due || *due > t) break;
        if (*due > m_now) m_now = *due;
        runNextTimer(m_now);
        runUntilIdle();
    }
    if (t > m_now) m_now = t;
    runUntilIdle();
}

void ManualLoop::runAll(int64_t maxMs) { advanceTo(m_now + maxMs); }

}  // namespace th::async
