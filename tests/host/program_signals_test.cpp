// The signals that end the program: each reaches the event loop once, and the end that follows is by that
// signal, whatever handler was installed.
#if TH_HOST_QT

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <csignal>
#include <vector>

#include "host/platform/program_end.hpp"
#include "host/platform/program_signals.hpp"
#include "support/qt_app.hpp"

namespace {

struct Case {
    const char* name;
    int signal;
};
const Case kEndingSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

TEST(ProgramSignalsTest, EachSignalReachesTheLoopOnceAndTheProgramLivesOn) {
    th::test::ensureQtApp<QApplication>("host_tests");
    for (const Case& c : kEndingSignals) {
        std::vector<int> seen;
        {
            th::ProgramSignals ending([&seen](int signal) { seen.push_back(signal); });
            EXPECT_EQ(th::ProgramSignals::received(), 0) << c.name;
            std::raise(c.signal);
            std::raise(SIGTERM);  // a second one while the program ends changes nothing
            QElapsedTimer waited;
            waited.start();
            while (seen.empty() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            QCoreApplication::processEvents();
            EXPECT_EQ(th::ProgramSignals::received(), c.signal) << c.name;
        }
        EXPECT_EQ(seen, std::vector<int>{c.signal}) << c.name;
    }
}

TEST(ProgramSignalsTest, ASignalIgnoredFromTheStartStaysIgnored) {
    th::test::ensureQtApp<QApplication>("host_tests");
    std::signal(SIGHUP, SIG_IGN);  // as nohup starts it
    int calls = 0;
    {
        th::ProgramSignals ending([&calls](int) { ++calls; });
        std::raise(SIGHUP);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        EXPECT_EQ(th::ProgramSignals::received(), 0);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_IGN) << "still ignored once the handlers are gone";
}

/// What main() does after a signal: the saves are done, and the process ends by the signal it was sent,
/// though its handler is still installed.
void endAfter(int signal) {
    int argc = 1;
    char name[] = "program_signals";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    th::ProgramSignals ending([](int) { QCoreApplication::exit(0); });
    std::raise(signal);
    const int rc = app.exec();
    th::endProgram(rc, th::ProgramSignals::received());
}

TEST(ProgramSignalsTest, TheProgramThenEndsByTheSignalItWasSent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : kEndingSignals) EXPECT_EXIT(endAfter(c.signal), testing::KilledBySignal(c.signal), "") << c.name;
}

}  // namespace

#endif  // TH_HOST_QT
