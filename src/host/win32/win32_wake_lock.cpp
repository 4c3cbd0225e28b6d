#ifdef _WIN32

#include "host/win32/win32_wake_lock.hpp"

#include <windows.h>

namespace th::win32 {

void keepDisplayAwake(bool on) {
    // ES_CONTINUOUS keeps the state until the next call; alone it clears the requirements again.
    SetThreadExecutionState(on ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS);
}

}  // namespace th::win32

#endif  // _WIN32
