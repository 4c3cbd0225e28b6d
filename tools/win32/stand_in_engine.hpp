#pragma once

// A stand-in for the user-interface engine, for running the Windows layer where the game itself cannot
// be built for Windows: its view is a plain painted child window, its "frame" is a posted message, and
// it records what the host asked of it.
#include <windows.h>

#include <string>
#include <vector>

#include "host/win32/engine_embedding.hpp"

namespace th::win32 {

/// What the stand-in does and what it saw.
struct StandInLog {
    int dpi = 96;                     ///< what monitorDpi answers (for the primary monitor)
    int otherMonitorsDpi = 0;         ///< what it answers for any other monitor (0: the same as `dpi`)
    bool startEngine = true;          ///< false: the controller has no engine
    bool makeView = true;             ///< false: the controller has no view
    bool holdCloseBack = false;       ///< answer WM_CLOSE itself, as the window control does
    bool closeAfterFirstFrame = false;
    std::vector<std::string> registeredPlugins;  ///< plugins whose registration ran, in order
    std::vector<std::string> registrarNames;     ///< registrars the host asked the engine for, in order
    int visibleAtFirstFrame = -1;                ///< the top-level's visibility as the first frame was reported (0/1)
    int visibleAfterFirstFrame = -1;             ///< ... and after the host's frame callback ran
    std::vector<UINT> offeredMessages;           ///< every message offered to the engine
    int fontReloads = 0;
    int closeRequests = 0;
    int framesDrawn = 0;
    int controllersReleased = 0;
    int viewWidth = 0, viewHeight = 0;
    std::vector<std::string> entrypointArguments;
    int comSingleThreaded = -1;  ///< the engine was started in a single-threaded COM apartment (0/1)
    int hasConsole = -1;         ///< the process had a console when the engine started (0/1)
};

/// The log of the stand-in embedding (one per process).
StandInLog& standInLog();

}  // namespace th::win32
