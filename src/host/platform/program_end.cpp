#include "host/platform/program_end.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace th {

void endProgram(int rc, int signal) {
    std::fflush(nullptr);
    if (signal > 0) {
        std::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        std::raise(signal);
        rc = 128 + signal;  // a signal whose default action does not end the process
    }
    std::_Exit(rc);
}

}  // namespace th
