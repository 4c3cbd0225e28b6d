// Fairness of the Qt-driven event loop: while the loop runs a long chain of short timers (the computer's
// turns awaiting delay(0) or delay(1) between steps), a Qt zero-timer (input, paint) must wait for at
// most one short pass, not for the whole chain.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

#include "async/task.hpp"
#include "game/qt_event_loop.hpp"

using namespace th;
using Clock = std::chrono::steady_clock;

namespace {

void ensureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "qt_event_loop_bench";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

void busyFor(std::chrono::microseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
    }
}

/// Two turns alternate `links` steps of `workUs` each, awaiting delay(delayMs) between steps; a Qt
/// zero-timer is started right after the first steps. Reports how many steps ran before Qt's timer and
/// how long it waited.
void BM_QtZeroTimerWhileAChainRuns(benchmark::State& state) {
    ensureApp();
    const int delayMs = static_cast<int>(state.range(0));
    const auto work = std::chrono::microseconds(state.range(1));
    const int links = static_cast<int>(state.range(2));
    double stepsBefore = 0, waitUs = 0, worstWaitUs = 0;
    for (auto _ : state) {
        QtEventLoop loop;
        int steps = 0, finished = 0, stepsWhenQtRan = -1;
        auto turn = [&]() -> async::Task<void> {
            for (int i = 0; i < links / 2; ++i) {
                busyFor(work);
                ++steps;
                co_await async::delay(delayMs);
            }
            ++finished;
        };
        auto first = turn();
        auto second = turn();
        const auto queued = Clock::now();
        Clock::time_point ran;
        QTimer::singleShot(0, [&] {
            ran = Clock::now();
            stepsWhenQtRan = steps;
        });
        QEventLoop qt;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &qt, [&] {
            if (finished == 2) qt.quit();
        });
        poll.start(0);
        qt.exec();
        const double wait = std::chrono::duration<double, std::micro>(ran - queued).count();
        stepsBefore += stepsWhenQtRan - 2;  // the two first steps ran before the Qt timer was made
        waitUs += wait;
        if (wait > worstWaitUs) worstWaitUs = wait;
    }
    state.counters["steps_before_qt"] = benchmark::Counter(stepsBefore, benchmark::Counter::kAvgIterations);
    state.counters["qt_wait_us"] = benchmark::Counter(waitUs, benchmark::Counter::kAvgIterations);
    state.counters["qt_wait_worst_us"] = worstWaitUs;
}

}  // namespace

// delay(ms), work per step (us), steps of the chain.
BENCHMARK(BM_QtZeroTimerWhileAChainRuns)
    ->Args({0, 50, 2000})
    ->Args({0, 500, 400})
    ->Args({1, 2000, 80})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
