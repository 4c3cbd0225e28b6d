#pragma once

#ifdef _WIN32

namespace th::win32 {

/// Keeps the display awake (on) or lets it sleep again (off), through the execution state of the calling
/// thread; the window control calls it from the game's thread while the map is shown.
void keepDisplayAwake(bool on);

}  // namespace th::win32

#endif  // _WIN32
