/*
 * Runs the Windows host: it decides whether to open a console, sets up COM for the thread and
 * describes the engine project under the data folder. It then creates the top-level engine window
 * and pumps messages until the loop ends. Helpers turn the command line into UTF-8 arguments
 * without the program name.
 */
#ifdef _WIN32

#include "host/win32/win32_entry.hpp"

#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "host/host_identity.h"
#include "host/win32/win32_window.hpp"
#include "host/window_placement.hpp"

namespace th::win32 {

namespace {

// Each byte becomes the code unit of the same value, so only ASCII text comes out right.
std::wstring widen(const char* ascii) {
    std::wstring out;
    for (const char* c = ascii; *c; ++c) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    return out;
}

}  // namespace

std::string WideToUtf8(const wchar_t* text) {
    if (!text) return {};
    // With a length of -1 the count includes the terminator, and WC_ERR_INVALID_CHARS makes
    // invalid UTF-16 fail instead of being replaced.
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return {};  // failed (invalid UTF-16) or only the terminator
    const int length = needed - 1;
    std::string out(static_cast<std::size_t>(length), '\0');
    const int sourceLength = static_cast<int>(wcslen(text));
    // The second pass leaves out the terminator so the string holds exactly `length` bytes: for
    // "ab", needed is 3 and length is 2.
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, sourceLength, out.data(), length,
                                            nullptr, nullptr);
    if (written == 0) return {};
    return out;
}

std::vector<std::string> EntrypointArgumentsOf(const wchar_t* commandLine) {
    std::vector<std::string> arguments;
    int count = 0;
    // On failure argv is null and the list stays empty; element 0, the program name, is skipped
    // below.
    wchar_t** argv = CommandLineToArgvW(commandLine, &count);
    if (!argv) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(argv[i]));
    LocalFree(argv);
    return arguments;
}

std::vector<std::string> CollectEntrypointArguments() { return EntrypointArgumentsOf(GetCommandLineW()); }

void OpenDebugConsole(EngineEmbedding& embedding) {
    if (!AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    // Syncing keeps the C++ streams writing through the reopened C streams.
    std::ios::sync_with_stdio(true);
    // The engine's streams are brought onto the console only after it exists.
    embedding.resyncOutputStreams();
}

int RunHost(EngineEmbedding& embedding) {
    // A program started from a console writes there; one started by the shell only gets a console of
    // its own when a debugger watches.
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    if (opensOwnConsole(attached, IsDebuggerPresent() != 0)) OpenDebugConsole(embedding);
    // The UI thread joins a single-threaded COM apartment; CoUninitialize below pairs with it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project;
    project.folder = L"data";
    project.assetsFolder = L"data\\engine_assets";
    project.icuDataFile = L"data\\icudtl.dat";
    project.gameLibrary = L"data\\app.dll";
    project.entrypointArguments = CollectEntrypointArguments();

    EngineWindow window(embedding, project);
    const POINT origin{host::kInitialWindowOrigin.x, host::kInitialWindowOrigin.y};
    const SIZE size{host::kInitialWindowSize.width, host::kInitialWindowSize.height};
    // Failing to create the window exits with 1 before any message is pumped.
    if (!window.CreateTopLevel(widen(TH_HOST_WINDOW_TITLE), origin, size)) return 1;
    window.SetQuitWhenClosed(true);

    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on error, and either one ends the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CoUninitialize();
    return 0;
}

}  // namespace th::win32

#endif  // _WIN32
