/*
 * Keeps the platform services and settings in one process-wide record that install and the two
 * setters write and the static getters read back. Until install runs, each service getter returns
 * null, and the folder and version stay empty; the pointers are only stored here, never owned or
 * deleted.
 */
#include "app/app_platform.hpp"

namespace th {

namespace {
struct Services {
    WindowControl* windowControl = nullptr;
    ScreenInfo* screenInfo = nullptr;
    AudioPlayback* audioPlayback = nullptr;
    std::filesystem::path dataDir;
    std::string productVersion;
};
// A function-local static, built on first call, so a getter called during static initialisation
// still finds it.
Services& services() {
    static Services s;
    return s;
}
}  // namespace

WindowControl* AppPlatform::windowControl() { return services().windowControl; }
ScreenInfo* AppPlatform::screenInfo() { return services().screenInfo; }
AudioPlayback* AppPlatform::audioPlayback() { return services().audioPlayback; }
const std::filesystem::path& AppPlatform::dataDir() { return services().dataDir; }
const std::string& AppPlatform::productVersion() { return services().productVersion; }

void AppPlatform::install(WindowControl* windowControl, ScreenInfo* screenInfo, AudioPlayback* audioPlayback) {
    services().windowControl = windowControl;
    services().screenInfo = screenInfo;
    services().audioPlayback = audioPlayback;
}
void AppPlatform::setDataDir(std::filesystem::path dir) { services().dataDir = std::move(dir); }
void AppPlatform::setProductVersion(std::string version) { services().productVersion = std::move(version); }

}  // namespace th
