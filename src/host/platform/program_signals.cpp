#include "host/platform/program_signals.hpp"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace th {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> g_signalPipe{-1};
std::atomic<int> g_received{0};

extern "C" void onEndingSignal(int signal) {
    const int saved = errno;
    int expected = 0;
    g_received.compare_exchange_strong(expected, signal);
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (const int fd = g_signalPipe.load(); fd >= 0) {
        // A full pipe already holds a wake-up.
        const ssize_t written = ::write(fd, &byte, 1);
        (void)written;
    }
    errno = saved;
}

extern "C" void onClosedOutput(int) {}

}  // namespace

void keepRunningWithoutOutput() {
    // A standard stream closed at start would hand its number to the next file opened (the X connection, a
    // save), and the log lines meant for it would land there.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDWR);  // the lowest free number: this one
        if (null != fd && null >= 0) ::close(null);
    }
    struct sigaction before {};
    if (::sigaction(SIGPIPE, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onClosedOutput;  // the write then fails with EPIPE, and nothing else happens
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

ProgramSignals::ProgramSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_readFd = fds[0];
    g_received.store(0);
    g_signalPipe.store(fds[1]);
    auto* notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kEndingSignals) {
        // One ignored from the start stays so: nohup's SIGHUP, a background job's SIGINT.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        if (::sigaction(signal, &action, nullptr) == 0) m_installed.push_back(signal);
    }
}

ProgramSignals::~ProgramSignals() {
    for (int signal : m_installed) std::signal(signal, SIG_DFL);
    if (m_readFd < 0) return;
    ::close(g_signalPipe.exchange(-1));
    ::close(m_readFd);
}

int ProgramSignals::received() { return g_received.load(); }

void ProgramSignals::drain() {
    unsigned char bytes[64];
    while (::read(m_readFd, bytes, sizeof bytes) > 0) {
    }
    if (!m_onSignal) return;
    // Once: a second signal while the program ends changes nothing.
    auto onSignal = std::move(m_onSignal);
    m_onSignal = nullptr;
    onSignal(received());
}

}  // namespace th
