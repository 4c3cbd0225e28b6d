#pragma once

#ifdef _WIN32

#include <windows.h>

#include <memory>
#include <string>

#include "host/win32/engine_embedding.hpp"

namespace th::win32 {

/// The host's top-level window: registers its class, creates the window at a DPI-scaled frame, binds
/// the window to this object and answers the messages the host itself cares about.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    /// Creates the window, hidden, at `origin` with `size` (logical pixels scaled by the DPI of the
    /// monitor nearest to `origin`); false when it could not be created or HandleCreated refused.
    bool CreateTopLevel(const std::wstring& title, POINT origin, SIZE size);
    /// HandleDestroyed, destroys the window if there is one, unregisters the class when no object is left.
    void DestroyTopLevel();
    void SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }
    /// Shows the window normally; true when it was visible before.
    bool ShowTopLevel();
    /// Makes `content` the child that fills the client area.
    void EmbedContentWindow(HWND content);
    RECT ClientRect() const;
    HWND TopLevelHandle() const { return topLevelHandle_; }
    HWND ContentHandle() const { return contentHandle_; }

    /// The window class's name.
    static const wchar_t* ClassName();
    /// Whether the class is registered now (the checks read it).
    static bool ClassRegistered();
    /// Sets the title bar's dark mode from the user's app theme.
    static void ApplySystemTheme(HWND window);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool HandleCreated() { return true; }
    virtual void HandleDestroyed() {}
    /// The DPI of the monitor the window is created on.
    virtual int MonitorDpi(HMONITOR monitor);

private:
    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    bool quitWhenClosed_ = false;
    HWND topLevelHandle_ = nullptr;
    HWND contentHandle_ = nullptr;
};

/// The top-level window filled with the engine: creates the view controller, registers the native
/// plugins, embeds the view and shows the window after the engine's first frame. Every message goes to
/// the engine first.
class EngineWindow : public Win32Window {
public:
    EngineWindow(EngineEmbedding& embedding, EngineProject project);
    ~EngineWindow() override;

    /// Registers the native plugins with `engine`, in their order.
    static void RegisterNativePlugins(Engine& engine);

    ViewController* Controller() const { return viewController_.get(); }

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool HandleCreated() override;
    void HandleDestroyed() override;
    int MonitorDpi(HMONITOR monitor) override;

private:
    EngineEmbedding& embedding_;
    EngineProject projectSettings_;
    std::unique_ptr<ViewController> viewController_;
};

}  // namespace th::win32

#endif  // _WIN32
