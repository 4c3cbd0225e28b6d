#pragma once

#include <filesystem>
#include <string>

namespace th {

class AudioPlayback;
class ScreenInfo;
class WindowControl;

/// The platform services the host handed the game, reachable from every view. Tests install their own.
class AppPlatform {
public:
    AppPlatform() = delete;
    static WindowControl* windowControl();
    static ScreenInfo* screenInfo();
    static AudioPlayback* audioPlayback();
    /// The folder "data" beside the program: the asset bundle's root.
    static const std::filesystem::path& dataDir();
    /// The host's product version ("1.0.0+69").
    static const std::string& productVersion();

    static void install(WindowControl* windowControl, ScreenInfo* screenInfo, AudioPlayback* audioPlayback);
    static void setDataDir(std::filesystem::path dir);
    static void setProductVersion(std::string version);
};

}  // namespace th
