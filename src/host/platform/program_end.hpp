#pragma once

namespace th {

/// Ends the process with `rc` once the game library has shut down (every save it started is durable or
/// reported by then). Work the game left on other threads (a picture decode, the media backend's first
/// start) neither holds the end nor meets libraries torn down under it: no exit-time destructor runs.
[[noreturn]] void endProgram(int rc);

}  // namespace th
