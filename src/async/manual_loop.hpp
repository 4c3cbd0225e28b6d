#pragma once

#include "async/event_loop.hpp"

namespace th::async {

/// Event loop with virtual time for tests: nothing runs until the test drives it.
class ManualLoop : public EventLoop {
public:
    /// Virtual wall-clock time starts at `wallStart` (default 2026-01-01T00:00:00Z).
    explicit ManualLoop(WallTime wallStart = defaultWallStart());
    /// Ends the loop at its current virtual time: what it drops reads that time on its way out.
    ~ManualLoop() override;

    int64_t nowMs() const override { return m_now; }
    WallTime wallNow() const override { return m_wallStart + std::chrono::milliseconds(m_now); }

    /// One pass of the loop at the current time, as the program's loop makes between two turns of the host.
    bool runPass() { return runReady(); }
    /// Runs microtasks, tasks and timers due now, until nothing more is ready at the current time.
    void runUntilIdle();
    /// Moves virtual time forward by ms, firing every timer due on the way at its own due time, in order.
    void advance(int64_t ms);
    /// Like advance, up to an absolute virtual time.
    void advanceTo(int64_t t);
    /// Runs timers one by one (moving time to each) until none is left or `maxMs` of virtual time has passed.
    void runAll(int64_t maxMs = 24LL * 3600 * 1000);
    /// Whether running the loop first waits for the background work to end (on by default, so a test sees
    /// it finished before its next step). A test that holds a worker back turns it off: results are taken
    /// in when they have arrived, as in the program.
    void setWaitsForBackground(bool waits) { m_waitsForBackground = waits; }

    static WallTime defaultWallStart();

private:
    int64_t m_now = 0;
    WallTime m_wallStart;
    bool m_waitsForBackground = true;
};

}  // namespace th::async
