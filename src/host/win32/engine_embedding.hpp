#pragma once

// The host's view of the user-interface engine it embeds: exactly the operations the window and the
// start-up use. The engine build that runs the game provides an implementation (makeEngineEmbedding);
// the Windows checks provide a stand-in.
#ifdef _WIN32

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace th::win32 {

/// What the engine is started on: the project folder and what it holds, and the entry's arguments.
struct EngineProject {
    std::wstring folder;          ///< "data", relative; the engine resolves it
    std::wstring assetsFolder;    ///< inside `folder`
    std::wstring icuDataFile;     ///< inside `folder`
    std::wstring gameLibrary;     ///< the compiled game, inside `folder`
    std::vector<std::string> entrypointArguments;  ///< UTF-8, without the program name
};

/// Handed to a native plugin's registration function.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
};

/// A running engine.
class Engine {
public:
    virtual ~Engine() = default;
    virtual void reloadSystemFonts() = 0;
    /// The registrar under `name`; null when the engine has none.
    virtual PluginRegistrar* pluginRegistrar(const char* name) = 0;
    /// Called once after the next frame has been drawn.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
};

/// The engine's view: a native child window that the host embeds.
class EngineView {
public:
    virtual ~EngineView() = default;
    virtual HWND nativeWindow() = 0;
    virtual void forceRedraw() = 0;
};

/// Owns an engine and its view; releasing it shuts the engine down.
class ViewController {
public:
    virtual ~ViewController() = default;
    /// Null when the engine could not start.
    virtual Engine* engine() = 0;
    /// Null when no view could be made.
    virtual EngineView* view() = 0;
    /// Offered every top-level window message first; an answer means the engine has handled it.
    virtual std::optional<LRESULT> handleTopLevelWindowMessage(HWND window, UINT message, WPARAM wparam,
                                                               LPARAM lparam) = 0;
};

/// The embedding interface itself.
class EngineEmbedding {
public:
    virtual ~EngineEmbedding() = default;
    /// The DPI of a monitor (96 when it cannot tell).
    virtual int monitorDpi(HMONITOR monitor) = 0;
    /// Creates and starts an engine on `project` with a view of `width` x `height` device pixels.
    virtual std::unique_ptr<ViewController> createViewController(int width, int height,
                                                                 const EngineProject& project) = 0;
    /// Makes the engine's own output streams follow a console that was opened after start.
    virtual void resyncOutputStreams() = 0;
};

/// The embedding of the engine this program is built with.
std::unique_ptr<EngineEmbedding> makeEngineEmbedding();

/// A native plugin: the name of its registrar and its library's registration function.
struct NativePlugin {
    const char* registrarName;
    void (*registerWithRegistrar)(PluginRegistrar* registrar);
};

/// The three native plugins in registration order: audio playback, screen information, window control.
/// Each plugin library provides its function.
const std::vector<NativePlugin>& nativePlugins();

}  // namespace th::win32

#endif  // _WIN32
