/*
 * Stands in for the user-interface engine so the Windows host layer can be exercised. The
 * embedding creates controllers that may own an engine and a view, depending on flags in the
 * shared log. The view's forceRedraw posts a private message. When that message is dispatched, it
 * counts a frame and runs the engine's one-shot next-frame callback, reaching the engine through
 * g_engine. Everything observed goes into the single process-wide StandInLog, which the
 * embedding's destructor writes to the report file named by TH_STAND_IN_REPORT.
 */
#include "stand_in_engine.hpp"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace th::win32 {

// The function-local static is built on first call and lives for the whole process; checks reset
// it by assigning a fresh StandInLog, not by making a new one.
StandInLog& standInLog() {
    static StandInLog log;
    return log;
}

namespace {

// A message number in the application range that only this file posts and answers, so it cannot
// collide with system messages.
constexpr UINT kFrameMessage = WM_APP + 17;
constexpr const wchar_t* kViewClass = L"TARNHOLLOW_STAND_IN_VIEW";

// Fills only the invalidated part with one solid colour; the brush is created and deleted on each
// paint so no GDI object outlives the call, and every other message gets default handling.
LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(0x2C, 0x18, 0x10));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Has no state of its own; every registrar the host asks for is the engine's one instance.
class StandInRegistrar : public PluginRegistrar {};

class StandInEngine : public Engine {
public:
    void reloadSystemFonts() override { ++standInLog().fontReloads; }
    // Logs each requested name in call order and hands back the same registrar every time,
    // whatever the name.
    PluginRegistrar* pluginRegistrar(const char* name) override {
        standInLog().registrarNames.push_back(name);
        return &registrar;
    }
    // Holds at most one pending callback; a second call before a frame replaces the first.
    void setNextFrameCallback(std::function<void()> callback) override { nextFrame = std::move(callback); }

    StandInRegistrar registrar;
    std::function<void()> nextFrame;
};

// Lets the static window procedure reach the engine of the latest controller that started one; it
// is null when none is live.
StandInEngine* g_engine = nullptr;

class StandInView : public EngineView {
public:
    StandInView(int width, int height) {
        WNDCLASSW wc{};
        // The class uses frameAwareProc, which handles the frame message and passes everything
        // else to viewProc.
        wc.lpfnWndProc = &frameAwareProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kViewClass;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&wc);  // already registered on a second view: fine
        // Parked under the message-only window until the host makes it its child.
        window = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // The window handle is null when creation failed, and nothing is destroyed then.
    ~StandInView() override {
        if (window) DestroyWindow(window);
    }
    HWND nativeWindow() override { return window; }
    // The frame is not reported here synchronously: it is counted only when a message loop
    // dispatches the posted message.
    void forceRedraw() override {
        InvalidateRect(window, nullptr, TRUE);
        // The engine draws into its own surface, visible or not, and reports the frame afterwards.
        PostMessageW(window, kFrameMessage, 0, 0);
    }

    // Every frame message is counted, but the callback runs only when one is pending. It is moved
    // out and the member cleared before the call, so a callback that registers another one keeps
    // it for the next frame.
    static LRESULT CALLBACK frameAwareProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == kFrameMessage) {
            ++standInLog().framesDrawn;
            if (g_engine && g_engine->nextFrame) {
                auto callback = std::move(g_engine->nextFrame);
                g_engine->nextFrame = nullptr;
                // The root ancestor is the host's top-level window once the view has been
                // reparented; reading visibility before and after the callback shows whether the
                // callback is what showed it.
                HWND top = GetAncestor(w, GA_ROOT);
                standInLog().visibleAtFirstFrame = IsWindowVisible(top) ? 1 : 0;
                callback();
                standInLog().visibleAfterFirstFrame = IsWindowVisible(top) ? 1 : 0;
                // With TH_EXIT_AFTER_FIRST_FRAME set, the top-level window is asked to close after
                // the first callback has run.
                if (standInLog().closeAfterFirstFrame) PostMessageW(GetAncestor(w, GA_ROOT), WM_CLOSE, 0, 0);
            }
            return 0;
        }
        return viewProc(w, message, wparam, lparam);
    }

    HWND window = nullptr;
};

class StandInController : public ViewController {
public:
    // Records the requested size. The engine is created only if startEngine is set, and it is
    // published through g_engine so frame messages reach its callback.
    StandInController(int width, int height) {
        standInLog().viewWidth = width;
        standInLog().viewHeight = height;
        if (standInLog().startEngine) {
            engine_ = std::make_unique<StandInEngine>();
            g_engine = engine_.get();
        }
        if (standInLog().makeView) view_ = std::make_unique<StandInView>(width, height);
    }
    // Clears g_engine only if it still points at this controller's engine, so releasing an older
    // controller leaves a newer one's engine reachable.
    ~StandInController() override {
        ++standInLog().controllersReleased;
        if (g_engine == engine_.get()) g_engine = nullptr;
    }
    Engine* engine() override { return engine_.get(); }
    EngineView* view() override { return view_.get(); }
    // Logs every offered message. For WM_CLOSE, returning 0 means the engine handled it and the
    // host must not close; nullopt leaves the message to the host.
    std::optional<LRESULT> handleTopLevelWindowMessage(HWND, UINT message, WPARAM, LPARAM) override {
        standInLog().offeredMessages.push_back(message);
        if (message == WM_CLOSE) {
            ++standInLog().closeRequests;
            if (standInLog().holdCloseBack) return 0;
        }
        return std::nullopt;
    }

private:
    std::unique_ptr<StandInEngine> engine_;
    std::unique_ptr<StandInView> view_;
};

class StandInEmbedding : public EngineEmbedding {
public:
    // A failed lookup counts as primary. With dpi 96 and otherMonitorsDpi 144, a secondary monitor
    // answers 144 and the primary 96; with otherMonitorsDpi 0, every monitor answers 96.
    int monitorDpi(HMONITOR monitor) override {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        const bool primary = !GetMonitorInfoW(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY);
        return primary || standInLog().otherMonitorsDpi == 0 ? standInLog().dpi : standInLog().otherMonitorsDpi;
    }
    std::unique_ptr<ViewController> createViewController(int width, int height,
                                                         const EngineProject& project) override {
        standInLog().entrypointArguments = project.entrypointArguments;
        // A real engine needs the host's single-threaded apartment: S_FALSE means one is there already.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // S_FALSE (1) means the caller's thread already had a single-threaded apartment; S_OK or a
        // failure such as a different threading mode records 0.
        standInLog().comSingleThreaded = com == S_FALSE ? 1 : 0;
        // Every successful CoInitializeEx, including S_FALSE, must be balanced by CoUninitialize;
        // a failed one must not be.
        if (SUCCEEDED(com)) CoUninitialize();
        // GetConsoleCP returns a nonzero code page only while the process has a console.
        standInLog().hasConsole = GetConsoleCP() != 0 ? 1 : 0;
        return std::make_unique<StandInController>(width, height);
    }
    void resyncOutputStreams() override {}
    ~StandInEmbedding() override {
        // The program run by the check script reports what it saw through a file (a GUI program has no
        // reliable standard output under every runner).
        const char* report = std::getenv("TH_STAND_IN_REPORT");
        // Without the environment variable, or if the file cannot be opened, nothing is reported.
        if (!report) return;
        FILE* f = std::fopen(report, "wb");
        if (!f) return;
        const StandInLog& log = standInLog();
        // Each entry is one text line, such as "arguments 2", then "argument [a]" and "argument [b
        // c]" for each argument in order.
        std::fprintf(f, "arguments %zu\n", log.entrypointArguments.size());
        for (const auto& a : log.entrypointArguments) std::fprintf(f, "argument [%s]\n", a.c_str());
        for (const auto& p : log.registeredPlugins) std::fprintf(f, "plugin %s\n", p.c_str());
        std::fprintf(f, "frames %d\nvisible at first frame %d\nvisible after first frame %d\n", log.framesDrawn,
                     log.visibleAtFirstFrame, log.visibleAfterFirstFrame);
        std::fprintf(f, "close requests %d\ncontrollers released %d\n", log.closeRequests, log.controllersReleased);
        std::fprintf(f, "com single-threaded %d\nconsole %d\n", log.comSingleThreaded, log.hasConsole);
        std::fclose(f);
    }
};

}  // namespace

// Only the presence of each variable matters, not its value; these two flags are set here, and the
// other flags keep their defaults.
std::unique_ptr<EngineEmbedding> makeEngineEmbedding() {
    StandInLog& log = standInLog();
    log.closeAfterFirstFrame = std::getenv("TH_EXIT_AFTER_FIRST_FRAME") != nullptr;
    log.makeView = std::getenv("TH_STAND_IN_NO_VIEW") == nullptr;
    return std::make_unique<StandInEmbedding>();
}

}  // namespace th::win32

// The three plugin libraries' registration functions: the stand-in records the order.
extern "C" {
// The extern "C" names let the host's calls to these registration functions land here; each call
// only appends its plugin's name, so the log shows the call order, and the registrar is ignored.
void AudioPlaybackPluginRegisterWithRegistrar(th::win32::PluginRegistrar*) {
    th::win32::standInLog().registeredPlugins.push_back("AudioPlaybackPlugin");
}
void ScreenInfoPluginRegisterWithRegistrar(th::win32::PluginRegistrar*) {
    th::win32::standInLog().registeredPlugins.push_back("ScreenInfoPlugin");
}
void WindowControlPluginRegisterWithRegistrar(th::win32::PluginRegistrar*) {
    th::win32::standInLog().registeredPlugins.push_back("WindowControlPlugin");
}
}
