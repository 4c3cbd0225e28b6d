#pragma once

#include <string>
#include <vector>

class QWidget;

namespace th {

class AudioPlayback;
class ScreenInfo;
class WindowControl;

/// What the host hands the game library at start: the window and the three platform services.
/// Everything stays owned by the host and outlives the game.
struct HostServices {
    QWidget* window = nullptr;              ///< the frameless top-level window, still hidden
    WindowControl* windowControl = nullptr;
    ScreenInfo* screenInfo = nullptr;
    AudioPlayback* audioPlayback = nullptr;
    std::string dataDir;                    ///< the folder "data" beside the program (absolute)
    std::string productVersion;             ///< "1.0.0+69"
    std::vector<std::string> arguments;     ///< the command line without the program name (unused by the game)
    std::string companyName;                ///< with productName, names the preferences folder (empty: the default)
    std::string productName;
};

}  // namespace th

/// Name of the game library's entry and tear-down, as the host resolves them.
#define TH_APP_ENTRY_SYMBOL "tarnhollow_app_main"
#define TH_APP_SHUTDOWN_SYMBOL "tarnhollow_app_shutdown"

extern "C" {
/// Starts the game in the host's window; 0 on success, otherwise the start-up failed and a message
/// was written to `errorOut` (a buffer of `errorSize` bytes).
typedef int (*TarnhollowAppMain)(const th::HostServices* services, char* errorOut, int errorSize);
/// Tears the game down before the host's application object goes away.
typedef void (*TarnhollowAppShutdown)();
}
