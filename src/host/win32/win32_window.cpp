/*
 * Creates the host's top-level window and, in EngineWindow, fills it with the engine's view.
 * CreateTopLevel registers the window class once per process, scales the requested frame by the
 * DPI and passes the object as the creation parameter. StaticWindowProc stores that object in the
 * window's user data, so later messages reach the virtual HandleMessage. A process-wide record
 * counts live objects and unregisters the class when none is left. DestroyTopLevel and WM_DESTROY
 * both clear the user data and the handles, and release the engine's controller through
 * HandleDestroyed.
 */
#ifdef _WIN32

#include "host/win32/win32_window.hpp"

#include <dwmapi.h>

#include "host/host_identity.h"
#include "host/win32/win32_theme.hpp"
#include "host/window_placement.hpp"

namespace th::win32 {

namespace {

constexpr const wchar_t* kWindowClassName = L"TARNHOLLOW_HOST_WINDOW";

/// Whether the class is registered and how many window objects exist, for the whole process.
struct WindowClassState {
    bool classRegistered = false;
    int liveWindowCount = 0;
};

WindowClassState& classState() {
    static WindowClassState state;
    return state;
}

// Only the last object's teardown unregisters the class. The destructor lowers the count before
// calling DestroyTopLevel, while a DestroyTopLevel called from CreateTopLevel still finds the
// count above zero.
void unregisterClassIfUnused() {
    if (classState().liveWindowCount != 0) return;
    UnregisterClassW(kWindowClassName, nullptr);
    classState().classRegistered = false;
}

using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);

/// Lets the system scale the title bar and borders with the DPI, where it can.
void enableNonClientDpiScaling(HWND window) {
    // The function is looked up at run time, so a system without it simply skips this step.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32) return;
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
    FreeLibrary(user32);
}

}  // namespace

Win32Window::Win32Window() { ++classState().liveWindowCount; }

// Inside a base destructor, virtual calls reach the base versions, so the HandleDestroyed that
// DestroyTopLevel calls does nothing for a derived object here. This is why EngineWindow releases
// its controller in its own destructor.
Win32Window::~Win32Window() {
    --classState().liveWindowCount;
    DestroyTopLevel();
}

const wchar_t* Win32Window::ClassName() { return kWindowClassName; }
bool Win32Window::ClassRegistered() { return classState().classRegistered; }

bool Win32Window::CreateTopLevel(const std::wstring& title, POINT origin, SIZE size) {
    DestroyTopLevel();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!classState().classRegistered) {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &Win32Window::StaticWindowProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = instance;
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(TH_HOST_ICON_ID));
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr;
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = kWindowClassName;
        RegisterClassW(&wc);
        classState().classRegistered = true;
    }

    // Example: origin (10, 10) and size 1280 x 800 at 144 DPI give a frame at (15, 15) of 1920 x
    // 1200.
    HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
    const host::WindowFrame frame = host::scaleToDpi({static_cast<int>(origin.x), static_cast<int>(origin.y)},
                                                     {static_cast<int>(size.cx), static_cast<int>(size.cy)},
                                                     MonitorDpi(monitor));
    // No WS_VISIBLE: the window stays hidden until the engine has drawn its first frame.
    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, frame.origin.x,
                                  frame.origin.y, frame.size.width, frame.size.height, nullptr, nullptr, instance,
                                  this);
    if (!window) return false;
    ApplySystemTheme(window);
    // HandleCreated runs after CreateWindowExW returns, when WM_NCCREATE has already set the
    // handle; its answer becomes this call's result.
    return HandleCreated();
}

void Win32Window::DestroyTopLevel() {
    HandleDestroyed();
    if (topLevelHandle_) {
        HWND window = topLevelHandle_;
        // The object lets go of the window first, so WM_DESTROY finds nothing left to do here.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        topLevelHandle_ = nullptr;
        contentHandle_ = nullptr;
        DestroyWindow(window);
    }
    unregisterClassIfUnused();
}

bool Win32Window::ShowTopLevel() { return ShowWindow(topLevelHandle_, SW_SHOWNORMAL) != 0; }

void Win32Window::EmbedContentWindow(HWND content) {
    contentHandle_ = content;
    SetParent(content, topLevelHandle_);
    const RECT r = ClientRect();
    MoveWindow(content, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    // Focus goes to the content so keyboard input reaches it; WM_ACTIVATE gives the focus back to
    // it each time the window is activated again.
    SetFocus(content);
}

RECT Win32Window::ClientRect() const {
    RECT r{};
    GetClientRect(topLevelHandle_, &r);
    return r;
}

void Win32Window::ApplySystemTheme(HWND window) {
    const auto dark = darkTitleBarFor(readAppsUseLightTheme());
    if (!dark) return;  // no value: the title bar keeps the system's default
    const BOOL value = *dark ? TRUE : FALSE;
    setWindowAttribute()(window, kDwmImmersiveDarkModeAttribute, &value, sizeof value);
}

int Win32Window::MonitorDpi(HMONITOR) {
    HDC screen = GetDC(nullptr);
    // This uses the screen device context's horizontal logical DPI; the monitor argument is not
    // used. It gives 96 when there is no context or the value is zero or less.
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

LRESULT CALLBACK Win32Window::StaticWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE arrives inside CreateWindowExW, carrying the object passed as the creation
    // parameter. Storing it in the user data routes every later message to HandleMessage. Messages
    // that come before it, or after the data is cleared, go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        // The handle is set here, before CreateWindowExW returns, so messages handled during
        // creation already see it.
        if (self) self->topLevelHandle_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // When the system destroys the window, the object lets go of it before the controller
            // is released, and only a window set to quit ends the message loop.
            topLevelHandle_ = nullptr;
            contentHandle_ = nullptr;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            HandleDestroyed();
            unregisterClassIfUnused();
            if (quitWhenClosed_) PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            // Keeps the embedded content covering the whole client area after each resize.
            if (contentHandle_) {
                const RECT r = ClientRect();
                MoveWindow(contentHandle_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            if (contentHandle_) SetFocus(contentHandle_);
            return 0;
        case WM_DPICHANGED: {
            // lparam carries the system's suggested frame for the new DPI; adopting it keeps the
            // window's logical size when it moves to a monitor with another scale.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            // Re-reads the user's app theme and applies it again, so the title bar follows a later
            // change.
            ApplySystemTheme(window);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

EngineWindow::EngineWindow(EngineEmbedding& embedding, EngineProject project)
    : embedding_(embedding), projectSettings_(std::move(project)) {}

EngineWindow::~EngineWindow() {
    // The controller first (it shuts the engine down), then the window with the base destructor.
    viewController_.reset();
}

int EngineWindow::MonitorDpi(HMONITOR monitor) { return embedding_.monitorDpi(monitor); }

void EngineWindow::RegisterNativePlugins(Engine& engine) {
    for (const NativePlugin& plugin : nativePlugins()) {
        // A plugin whose registrar the engine does not provide is skipped; the others register in
        // the list's order.
        if (PluginRegistrar* registrar = engine.pluginRegistrar(plugin.registrarName))
            plugin.registerWithRegistrar(registrar);
    }
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The engine and its plugins first: the window control may hold a close back.
    if (viewController_) {
        // A value from the controller is the reply and ends the handling; without one, the message
        // goes on to the host's own handling.
        if (auto result = viewController_->handleTopLevelWindowMessage(window, message, wparam, lparam))
            return *result;
    }
    // After a font change the engine reloads the system fonts, and the message still reaches the
    // base handling.
    if (message == WM_FONTCHANGE && viewController_ && viewController_->engine())
        viewController_->engine()->reloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

bool EngineWindow::HandleCreated() {
    if (!Win32Window::HandleCreated()) return false;
    const RECT frame = ClientRect();
    viewController_.reset();
    viewController_ = embedding_.createViewController(frame.right - frame.left, frame.bottom - frame.top,
                                                      projectSettings_);
    // Without a controller, an engine or a view, the creation counts as failed.
    if (!viewController_ || !viewController_->engine() || !viewController_->view()) return false;
    RegisterNativePlugins(*viewController_->engine());
    EmbedContentWindow(viewController_->view()->nativeWindow());
    // The window becomes visible once the engine has drawn its first frame.
    viewController_->engine()->setNextFrameCallback([this] { ShowTopLevel(); });
    viewController_->view()->forceRedraw();
    return true;
}

void EngineWindow::HandleDestroyed() {
    if (viewController_) {
        // Taken out before it is released: releasing may send messages back to this window.
        auto released = std::move(viewController_);
        released.reset();
    }
}

}  // namespace th::win32

#endif  // _WIN32
