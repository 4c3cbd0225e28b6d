#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace th {

/// SIGTERM (a logout, a shutdown), SIGINT (Ctrl+C) and SIGHUP (the terminal gone) as a call on the Qt
/// event loop's thread, so that the program ends the way a close does: after the saves still being
/// written. The handler only writes the signal's number to a pipe, the one thing it can do safely on
/// whichever thread the signal lands.
class ProgramSignals final : public QObject {
public:
    /// Installs the handlers, but for a signal the program was started with ignored (nohup, a background
    /// job); `onSignal` runs on the event loop for the first signal only. Needs a QCoreApplication.
    explicit ProgramSignals(std::function<void(int signal)> onSignal);
    /// Gives the signals it handled their default handling back.
    ~ProgramSignals() override;
    ProgramSignals(const ProgramSignals&) = delete;
    ProgramSignals& operator=(const ProgramSignals&) = delete;

    /// The first of the three signals received while installed, 0 when none has come.
    static int received();

private:
    void drain();

    std::function<void(int)> m_onSignal;
    int m_readFd = -1;
    std::vector<int> m_installed;
};

/// Standard output or error whose reader has gone (a closed pipe, a launcher that stopped listening) no
/// longer ends the program by SIGPIPE: its lines are dropped and the game goes on, so a save under way
/// finishes; a standard stream closed at start gets /dev/null. Called first thing, before anything is opened
/// or written. Programs the game starts get SIGPIPE's default action, as a handler (unlike an ignored signal)
/// does not pass to them.
void keepRunningWithoutOutput();

}  // namespace th
