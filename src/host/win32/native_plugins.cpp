/*
 * Lists the three native plugins, each with the registrar name the engine looks it up under and
 * its exported registration function. The list is a function-local static, built once on the first
 * call and returned by reference.
 */
#ifdef _WIN32

#include "host/win32/engine_embedding.hpp"

// Each plugin library exports its registration function under these names.
extern "C" {
void AudioPlaybackPluginRegisterWithRegistrar(th::win32::PluginRegistrar* registrar);
void ScreenInfoPluginRegisterWithRegistrar(th::win32::PluginRegistrar* registrar);
void WindowControlPluginRegisterWithRegistrar(th::win32::PluginRegistrar* registrar);
}

namespace th::win32 {

const std::vector<NativePlugin>& nativePlugins() {
    static const std::vector<NativePlugin> plugins = {
        {"AudioPlaybackPlugin", &AudioPlaybackPluginRegisterWithRegistrar},
        {"ScreenInfoPlugin", &ScreenInfoPluginRegisterWithRegistrar},
        {"WindowControlPlugin", &WindowControlPluginRegisterWithRegistrar},
    };
    return plugins;
}

}  // namespace th::win32

#endif  // _WIN32
