#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

#include "host/win32/engine_embedding.hpp"

namespace th::win32 {

/// UTF-16 to UTF-8; a null text, invalid UTF-16 or a failed conversion gives the empty text.
std::string WideToUtf8(const wchar_t* text);

/// The process's command line split by the Windows rules, without the program name, as UTF-8; an
/// argument that is not valid UTF-16 becomes an empty text in its place.
std::vector<std::string> CollectEntrypointArguments();
/// The same for a given command line (its first argument is the program).
std::vector<std::string> EntrypointArgumentsOf(const wchar_t* commandLine);

/// Whether the host opens a console of its own: only when it could not attach to its parent's console
/// and a debugger watches it.
inline bool opensOwnConsole(bool attachedToParent, bool debuggerPresent) {
    return !attachedToParent && debuggerPresent;
}

/// Gives the process a new console for standard output and standard error.
void OpenDebugConsole(EngineEmbedding& embedding);

/// The host's start-up and message loop: console, COM, the engine project for "data", the window at
/// (10, 10) 1280 x 800 logical pixels; returns 0 when the loop has ended, 1 when the window could not
/// be created.
int RunHost(EngineEmbedding& embedding);

}  // namespace th::win32

#endif  // _WIN32
