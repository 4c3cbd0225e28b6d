// The signals that end the program: each reaches the event loop once, and the end that follows is by that
// signal, whatever handler was installed. The tests set the dispositions they rely on: a test binary run
// under nohup, or as a script's background job, starts with SIGHUP or SIGINT ignored.
#if TH_HOST_QT

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <pthread.h>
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

/// Gives `signal` its default action and unblocks it, as a program started from a terminal has it.
void asFromATerminal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

/// The three signals as from a terminal for each test, and as they were found afterwards.
class ProgramSignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pthread_sigmask(SIG_SETMASK, nullptr, &m_mask);
        for (const Case& c : kEndingSignals) {
            ::sigaction(c.signal, nullptr, &m_found.emplace_back());
            asFromATerminal(c.signal);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < m_found.size(); ++i) ::sigaction(kEndingSignals[i].signal, &m_found[i], nullptr);
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }

private:
    std::vector<struct sigaction> m_found;
    sigset_t m_mask;
};

TEST_F(ProgramSignalsTest, EachSignalReachesTheLoopOnceAndTheProgramLivesOn) {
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

TEST_F(ProgramSignalsTest, ASignalIgnoredFromTheStartStaysIgnored) {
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
    asFromATerminal(signal);  // the child inherits what the test binary was started with
    QApplication app(argc, argv);
    th::ProgramSignals ending([](int) { QCoreApplication::exit(0); });
    std::raise(signal);
    const int rc = app.exec();
    th::endProgram(rc, th::ProgramSignals::received());
}

TEST_F(ProgramSignalsTest, TheProgramThenEndsByTheSignalItWasSent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : kEndingSignals) EXPECT_EXIT(endAfter(c.signal), testing::KilledBySignal(c.signal), "") << c.name;
}

/// Standard output and error a pipe whose reader has gone: the writes fail and the program goes on.
int writeToAGoneReader() {
    asFromATerminal(SIGPIPE);
    th::keepRunningWithoutOutput();
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    std::fprintf(stderr, "a log line\n");
    std::printf("a report\n");
    std::fflush(nullptr);
    const bool dropped = ::write(STDOUT_FILENO, "x", 1) == -1 && errno == EPIPE;
    return dropped ? 0 : 3;
}

TEST_F(ProgramSignalsTest, OutputWhoseReaderHasGoneIsDroppedAndTheProgramGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(writeToAGoneReader()), testing::ExitedWithCode(0), "");
}

/// A program started after keepRunningWithoutOutput(): a shell that sends itself SIGPIPE dies of it, as from a
/// terminal. Its handler does not pass across exec; an ignored SIGPIPE would, and the shell would go on.
void startAProgram() {
    asFromATerminal(SIGPIPE);
    th::keepRunningWithoutOutput();
    ::execl("/bin/sh", "sh", "-c", "kill -PIPE $$; exit 0", static_cast<char*>(nullptr));
    std::_Exit(2);
}

TEST_F(ProgramSignalsTest, AProgramItStartsGetsTheDefaultActionOfSigpipe) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startAProgram(), testing::KilledBySignal(SIGPIPE), "");
}

/// Standard streams closed at start (`>&- 2>&-`): a file opened afterwards gets a number of its own, and
/// the lines written to them end in /dev/null rather than in that file.
int writeWithClosedStreams(const char* file) {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::close(fd);
    th::keepRunningWithoutOutput();
    const int save = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (save <= STDERR_FILENO) return 2;
    std::fprintf(stderr, "a log line\n");
    std::printf("a report\n");
    std::fflush(nullptr);
    if (::write(save, "{}", 2) != 2 || ::close(save) != 0) return 3;
    struct stat stream, null;
    if (::stat("/dev/null", &null) != 0) return 4;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fstat(fd, &stream) != 0 || stream.st_rdev != null.st_rdev) return 5;
    return 0;
}

TEST_F(ProgramSignalsTest, StandardStreamsClosedAtStartLendTheirNumbersToNoFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = testing::TempDir() + "closed_streams_save.json";
    EXPECT_EXIT(std::_Exit(writeWithClosedStreams(file.c_str())), testing::ExitedWithCode(0), "");
    std::FILE* written = std::fopen(file.c_str(), "r");
    ASSERT_NE(written, nullptr);
    char content[64] = {};
    const std::size_t read = std::fread(content, 1, sizeof content - 1, written);
    std::fclose(written);
    std::remove(file.c_str());
    EXPECT_EQ(std::string(content, read), "{}");
}

}  // namespace

#endif  // TH_HOST_QT
