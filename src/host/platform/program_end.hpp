#pragma once

namespace th {

/// Ends the process with `rc` once the game library has shut down (every save it started is durable or
/// reported by then). Work the game left on other threads (a picture decode, the media backend's first
/// start) neither holds the end nor meets libraries torn down under it: no exit-time destructor runs.
/// With `signal` set (the program was asked to end by it), the process ends by that signal's default
/// action instead, so its sender sees what it expects (a shell reports 128 + the signal's number).
[[noreturn]] void endProgram(int rc, int signal = 0);

}  // namespace th
