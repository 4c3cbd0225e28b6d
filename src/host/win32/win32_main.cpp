// The Windows program's entry: everything happens in RunHost; the parameters are not needed (the
// command line is read from the system).
#ifdef _WIN32

#include <windows.h>

#include "host/win32/win32_entry.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    auto embedding = th::win32::makeEngineEmbedding();
    if (!embedding) return 1;
    return th::win32::RunHost(*embedding);
}

#endif  // _WIN32
