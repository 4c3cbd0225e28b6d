#include "host/platform/program_end.hpp"

#include <cstdio>
#include <cstdlib>

namespace th {

void endProgram(int rc) {
    std::fflush(nullptr);
    std::_Exit(rc);
}

}  // namespace th
