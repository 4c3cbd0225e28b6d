// Checks of the host's Windows layer, run under a Windows runtime by check.sh: window placement by DPI,
// first-frame showing, embedding, message routing to the engine, plugin order, theme, resources, the
// argument and text conversions. Prints one line per failed check and a summary; exit code 0 when all hold.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_identity.h"
#include "host/window_placement.hpp"
#include "host/win32/win32_entry.hpp"
#include "host/win32/win32_theme.hpp"
#include "host/win32/win32_version.hpp"
#include "host/win32/win32_wake_lock.hpp"
#include "host/win32/win32_window.hpp"
#include "stand_in_engine.hpp"

using namespace th::win32;

namespace {

// The program's icon group, written out rather than taken from the layer's own header.
constexpr int kIconResource = 101;

// Totals across all checks; main prints them and derives the exit code from the failures.
int g_checks = 0;
int g_failures = 0;

// Counts every check, passed or not, and prints only failures, so a clean run prints just the
// summary.
void check(bool ok, const std::string& what) {
    ++g_checks;
    if (!ok) {
        ++g_failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// Uses the types' own ==, so vectors compare element by element and optionals compare both
// presence and value.
template <class A, class B>
void checkEq(const A& actual, const B& expected, const std::string& what) {
    check(actual == expected, what);
}

// Shows the origin and the size rather than the corners; {10, 10, 1290, 810} prints as "(10, 10)
// 1280 x 800".
std::string rectText(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) +
           " x " + std::to_string(r.bottom - r.top);
}

/// Runs the window's pending messages (and so the stand-in's frame).
void pump() {
    MSG msg;
    for (int round = 0; round < 5; ++round) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // PeekMessage has already removed WM_QUIT, so it is posted again for quitPosted to
                // find.
                PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the caller to see
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
}

bool quitPosted() {
    MSG msg;
    // Removes the quit message it finds, so a second call answers false unless another quit is
    // posted.
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// Restores every default, including makeView and closeAfterFirstFrame, which makeEngineEmbedding
// had taken from the environment.
void resetLog() {
    StandInLog fresh;
    standInLog() = fresh;
}

// Only the folder is set; every other project member keeps its default, so entrypointArguments
// starts empty.
EngineProject project() {
    EngineProject p;
    p.folder = L"data";
    return p;
}

void checkPlacementByDpi(EngineEmbedding& embedding) {
    struct Case {
        int dpi;
        RECT expected;
    };
    // Each expected frame is the 10,10 origin and the 1280 x 800 size scaled by dpi/96 and
    // truncated. At 120 the factor is 1.25: origin 12,12 and size 1600 x 1000 give right 1612 and
    // bottom 1012; at 168, 17.5 becomes 17 and 2240 x 1400 gives 2257, 1417.
    const Case cases[] = {{96, {10, 10, 1290, 810}},
                          {120, {12, 12, 1612, 1012}},
                          {144, {15, 15, 1935, 1215}},
                          {168, {17, 17, 2257, 1417}}};
    for (const Case& c : cases) {
        resetLog();
        standInLog().dpi = c.dpi;
        EngineWindow window(embedding, project());
        check(window.CreateTopLevel(L"placement", {10, 10}, {1280, 800}), "created at " + std::to_string(c.dpi));
        RECT r{};
        // GetWindowRect gives the outer frame in screen coordinates, which is what the expected
        // rectangles describe.
        GetWindowRect(window.TopLevelHandle(), &r);
        check(EqualRect(&r, &c.expected) != 0,
              "at " + std::to_string(c.dpi) + " DPI the frame is " + rectText(c.expected) + ", got " + rectText(r));
    }
}

/// The DPI is the nearest monitor's to the starting point, not the primary one's: the script gives the
/// virtual display two monitors, and the stand-in answers another DPI for the second. A point on the
/// second monitor alone, and one off every monitor but nearer the second: there the primary fallback and
/// the nearest monitor differ, so a window placed by the primary one shows.
void checkPlacementOnTheNearestMonitor(EngineEmbedding& embedding) {
    struct Monitors {
        HMONITOR other = nullptr;
        RECT primaryArea{}, otherArea{};
        int others = 0;
    } found;
    // A lambda without captures converts to the callback type. It records the primary monitor's
    // area and the first non-primary monitor, counts all non-primary monitors, and returns TRUE so
    // enumeration goes on.
    EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR m, HDC, LPRECT, LPARAM list) -> BOOL {
        auto* f = reinterpret_cast<Monitors*>(list);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoW(m, &info)) return TRUE;
        if (info.dwFlags & MONITORINFOF_PRIMARY) {
            f->primaryArea = info.rcMonitor;
        } else if (f->others++ == 0) {
            f->other = m;
            f->otherArea = info.rcMonitor;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    // With only one monitor the nearest and primary DPI cannot differ, so a single failure is
    // recorded instead of the cases.
    if (!found.others) {
        check(false, "a second monitor beside the primary one (the script's display has one)");
        return;
    }
    const RECT& other = found.otherArea;
    struct Case {
        POINT origin;
        bool onAMonitor;
        const char* where;
    };
    // The first point is 10 pixels past both the primary's right edge and the second's left edge,
    // inside the second monitor only; the second lies 40 pixels beyond the second monitor's right
    // edge, so it is on no monitor but nearest that one.
    const Case cases[] = {
        {{std::max(other.left, found.primaryArea.right) + 10, other.top + 10}, true, "on the second monitor only"},
        {{other.right + 40, other.top + 10}, false, "off every monitor, nearest the second"},
    };
    for (const Case& c : cases) {
        const std::string where = c.where;
        // The script's display lays the second monitor beyond the primary one; else the case shows nothing.
        if (MonitorFromPoint(c.origin, MONITOR_DEFAULTTONEAREST) != found.other ||
            PtInRect(&found.primaryArea, c.origin) ||
            (MonitorFromPoint(c.origin, MONITOR_DEFAULTTONULL) != nullptr) != c.onAMonitor) {
            // Where the display's layout does not place the point as the case needs, the case is
            // reported as failed and skipped rather than checked.
            check(false, "a point " + where + " on the script's display");
            continue;
        }
        resetLog();
        standInLog().dpi = 96;
        // The two DPIs differ, so a window sized by the primary monitor's 96 instead of 144 would
        // fail.
        standInLog().otherMonitorsDpi = 144;
        EngineWindow window(embedding, project());
        check(window.CreateTopLevel(L"second monitor", c.origin, {1280, 800}), "created " + where);
        RECT r{};
        GetWindowRect(window.TopLevelHandle(), &r);
        // The expectation comes from the layer's own scaleToDpi at 144, so the check tests the
        // choice of monitor and not the rounding.
        const th::host::WindowFrame f = th::host::scaleToDpi(
            {static_cast<int>(c.origin.x), static_cast<int>(c.origin.y)}, {1280, 800}, 144);
        const RECT expected{f.origin.x, f.origin.y, f.origin.x + f.size.width, f.origin.y + f.size.height};
        check(EqualRect(&r, &expected) != 0, "origin " + where + ": scaled by the DPI of the nearest monitor "
                                             "(144), not the primary one's: expected " + rectText(expected) +
                                             ", got " + rectText(r));
    }
}

void checkFirstFrameEmbeddingAndPlugins(EngineEmbedding& embedding) {
    resetLog();
    EngineWindow window(embedding, project());
    check(window.CreateTopLevel(L"first frame", {10, 10}, {1280, 800}), "created");
    HWND top = window.TopLevelHandle();
    check(!IsWindowVisible(top), "hidden before the engine's first frame");
    const LONG style = GetWindowLongW(top, GWL_STYLE);
    check((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW && !(style & WS_POPUP),
          "an overlapped window with caption, sizing border and system buttons, not a popup");
    // The class the window was made of: the program's own icon (not none, not the system's default), the
    // arrow cursor, no background brush (the engine paints all), redrawn whole when resized.
    const HICON programIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource));
    check(programIcon && reinterpret_cast<HICON>(GetClassLongPtrW(top, GCLP_HICON)) == programIcon,
          "the window class carries icon resource 101");
    check(reinterpret_cast<HCURSOR>(GetClassLongPtrW(top, GCLP_HCURSOR)) == LoadCursorW(nullptr, IDC_ARROW) &&
              !GetClassLongPtrW(top, GCLP_HBRBACKGROUND) &&
              GetClassLongPtrW(top, GCL_STYLE) == (CS_HREDRAW | CS_VREDRAW),
          "the window class: arrow cursor, no background brush, redrawn on horizontal and vertical resizes");
    pump();
    checkEq(standInLog().visibleAtFirstFrame, 0, "still hidden when the first frame is reported");
    check(IsWindowVisible(top) != 0, "shown after the first frame");
    checkEq(standInLog().registeredPlugins,
            std::vector<std::string>{"AudioPlaybackPlugin", "ScreenInfoPlugin", "WindowControlPlugin"},
            "plugins registered in order: audio, screen information, window control");
    checkEq(standInLog().registrarNames, standInLog().registeredPlugins, "each plugin under its own registrar");

    HWND view = window.ContentHandle();
    check(view != nullptr && GetParent(view) == top, "the engine's view is the window's child");
    auto fills = [&](const std::string& when) {
        RECT client{}, child{};
        GetClientRect(top, &client);
        GetWindowRect(view, &child);
        // With a null source, the view's screen rectangle, taken as its two corner points, is
        // mapped into the top-level client coordinates, so it compares directly with
        // GetClientRect.
        MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&child), 2);
        check(EqualRect(&client, &child) != 0,
              "the view fills the client area " + when + ": " + rectText(client) + " vs " + rectText(child));
    };
    fills("at creation");
    RECT client{};
    GetClientRect(top, &client);
    // The client rectangle's left is 0, so right is the client width.
    checkEq(standInLog().viewWidth, static_cast<int>(client.right), "view created at the client width");
    // SWP_NOMOVE keeps the position and only resizes the outer frame to 900 x 700; pump then lets
    // the host's resize handling reach the view.
    SetWindowPos(top, nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    pump();
    fills("after a resize");

    // Clearing the focus first means the focus check shows that the activation itself moved the
    // focus to the view.
    SetFocus(nullptr);
    SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, 0);
    check(GetFocus() == view, "activation gives the view the keyboard focus");

    SendMessageW(top, WM_FONTCHANGE, 0, 0);
    checkEq(standInLog().fontReloads, 1, "a font change makes the engine reload the system fonts");

    RECT suggested{40, 50, 40 + 1600, 50 + 1000};
    // The new DPI is in both words of wParam, and lParam points to the suggested outer frame,
    // which the window must take exactly.
    SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(top, &now);
    check(EqualRect(&now, &suggested) != 0, "a DPI change moves the window to the suggested frame, got " + rectText(now));
    fills("after a DPI change");

    SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    // Only survival is checked here; what the theme actually sets is checked in checkTheme.
    check(IsWindow(top) != 0, "a colour change only re-applies the theme");
}

// SendMessageW runs the handler before returning, so the counts are current right after each send.
// The inner block ends the window object before the class check, which needs no object left.
void checkCloseReachesTheEngineFirst(EngineEmbedding& embedding) {
    resetLog();
    standInLog().holdCloseBack = true;
    {
        EngineWindow window(embedding, project());
        window.CreateTopLevel(L"close", {10, 10}, {1280, 800});
        window.SetQuitWhenClosed(true);
        pump();
        HWND top = window.TopLevelHandle();
        SendMessageW(top, WM_CLOSE, 0, 0);
        check(IsWindow(top) != 0, "a close the engine holds back leaves the window open");
        checkEq(standInLog().closeRequests, 1, "the engine saw the close request");

        standInLog().holdCloseBack = false;
        SendMessageW(top, WM_CLOSE, 0, 0);
        check(!IsWindow(top), "a close the engine lets through destroys the window");
        check(window.TopLevelHandle() == nullptr, "the object forgets its window");
        checkEq(standInLog().controllersReleased, 1, "destroying the window releases the engine");
        check(quitPosted(), "with quit-when-closed the message loop is told to end");
        check(Win32Window::ClassRegistered(), "the class stays while its object lives");
        // The handle belongs to a destroyed window, so the send must not reach the released
        // engine, and the font count stays 0.
        SendMessageW(top, WM_FONTCHANGE, 0, 0);  // a stale handle: nothing may reach the object
        checkEq(standInLog().fontReloads, 0, "no engine after destruction");
    }
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    check(!Win32Window::ClassRegistered() && !GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::ClassName(), &info),
          "the class is unregistered when no window object is left");
}

// Mode 0 clears makeView and mode 1 clears startEngine; both are bool, so the conditional picks
// which member is assigned. Each failure must leave a hidden window and run no plugin
// registration.
void checkFailures(EngineEmbedding& embedding) {
    for (int mode = 0; mode < 2; ++mode) {
        resetLog();
        (mode == 0 ? standInLog().makeView : standInLog().startEngine) = false;
        const std::string what = mode == 0 ? "without a view" : "without an engine";
        EngineWindow window(embedding, project());
        check(!window.CreateTopLevel(L"failing", {10, 10}, {1280, 800}), "creation fails " + what);
        pump();
        check(window.TopLevelHandle() != nullptr && !IsWindowVisible(window.TopLevelHandle()),
              "the window stays hidden " + what);
        check(standInLog().registeredPlugins.empty(), "no plugin registered " + what);
    }
    resetLog();
    EngineWindow window(embedding, project());
    window.CreateTopLevel(L"again", {10, 10}, {1280, 800});
    window.SetQuitWhenClosed(true);
    // The first handle is kept so the second CreateTopLevel can be seen to destroy it.
    HWND first = window.TopLevelHandle();
    window.CreateTopLevel(L"again", {10, 10}, {1280, 800});
    check(!IsWindow(first) && IsWindow(window.TopLevelHandle()), "creating again replaces the earlier window");
    checkEq(standInLog().controllersReleased, 1, "... and releases its engine");
    // quit-when-closed is set, yet replacing the window must not post WM_QUIT.
    check(!quitPosted(), "replacing the window does not end the program, even with quit-when-closed");
}

// One call to the window-attribute hook; value is the BOOL passed in, or -1 when the size was not
// that of a BOOL.
struct AttributeCall {
    HWND window;
    DWORD attribute;
    int value;  // the 4-byte boolean, -1 when of another size
};
// Cleared before the themed window is created, so its indices count only that window's calls.
std::vector<AttributeCall> g_attributeCalls;

// DWMWA_USE_IMMERSIVE_DARK_MODE as the platform's dwmapi.h defines it (this mingw-w64 lacks it); the
// layer's own constant would agree with itself whatever its value.
constexpr DWORD kImmersiveDarkMode = 20;

// Reads the value only when the size matches a BOOL and always reports success, so the window sees
// no failure.
HRESULT WINAPI recordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    g_attributeCalls.push_back({window, attribute, size == sizeof(BOOL) ? *static_cast<const BOOL*>(value) : -1});
    return S_OK;
}

void checkTheme(EngineEmbedding& embedding) {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    // Kept so the user's real setting can be written back once the check is done.
    const auto before = readAppsUseLightTheme();
    HKEY k = nullptr;
    // Opens the key, or creates it if missing, with write access only; setValue writes a REG_DWORD
    // of 4 bytes.
    RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
    auto setValue = [&](DWORD v) { RegSetValueExW(k, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v); };
    setValue(0);
    checkEq(darkTitleBarFor(readAppsUseLightTheme()), std::optional<bool>(true), "AppsUseLightTheme 0: dark title bar");
    setValue(1);
    checkEq(darkTitleBarFor(readAppsUseLightTheme()), std::optional<bool>(false), "AppsUseLightTheme 1: light title bar");
    // L"0" with its terminator is 4 bytes, the same size as a DWORD, so only the value's type
    // differs from the valid case.
    RegSetValueExW(k, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"0"), 4);
    check(!readAppsUseLightTheme(), "a value that is not a double word counts as missing");
    RegDeleteValueW(k, L"AppsUseLightTheme");
    // With the value deleted, readAppsUseLightTheme gives an empty optional, and darkTitleBarFor
    // gives one too.
    check(!darkTitleBarFor(readAppsUseLightTheme()), "no value: the system's default");

    // What the window itself gets: dark at creation under a dark theme, light after the theme changed.
    const SetWindowAttributeFn real = setWindowAttribute();
    // The layer calls window attributes through this replaceable function pointer; the recorder
    // takes its place until it is restored below.
    setWindowAttribute() = &recordAttribute;
    g_attributeCalls.clear();
    setValue(0);
    {
        resetLog();
        EngineWindow window(embedding, project());
        window.CreateTopLevel(L"theme", {10, 10}, {1280, 800});
        HWND top = window.TopLevelHandle();
        check(g_attributeCalls.size() == 1 && g_attributeCalls[0].window == top &&
                  g_attributeCalls[0].attribute == kImmersiveDarkMode && g_attributeCalls[0].value == TRUE,
              "a dark theme gives the new window a dark title bar (attribute 20, TRUE)");
        setValue(1);
        SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        check(g_attributeCalls.size() == 2 && g_attributeCalls[1].window == top &&
                  g_attributeCalls[1].attribute == kImmersiveDarkMode && g_attributeCalls[1].value == FALSE,
              "after a change to the light theme the title bar is light again");
        RegDeleteValueW(k, L"AppsUseLightTheme");
        SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        // No new call is recorded, so the count stays at 2.
        check(g_attributeCalls.size() == 2, "without a theme value the title bar is left alone");
    }
    setWindowAttribute() = real;
    // If the value was absent before, it stays deleted, as it was left above.
    if (before) setValue(*before);
    RegCloseKey(k);
}

void checkResources() {
    checkEq(ReadProductVersion(), std::string(TH_HOST_PRODUCT_VERSION), "ProductVersion of the version block");
    checkEq(ReadProductVersion(), std::string("1.0.0+69"), "the version shown by the title screen");
    checkEq(ReadVersionString(L"FileVersion"), std::string("1.0.0+69"), "FileVersion");
    checkEq(ReadVersionString(L"CompanyName"), std::string(TH_HOST_COMPANY_NAME), "CompanyName");
    checkEq(ReadVersionString(L"ProductName"), std::string("Tarnhollow"), "ProductName");
    checkEq(ReadVersionString(L"OriginalFilename"), std::string("Tarnhollow.exe"), "OriginalFilename");
    checkEq(ReadVersionString(L"NoSuchKey"), std::string(), "a missing entry reads empty");

    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    // A size of 0 leaves the buffer empty, so haveFixed is false and the fixed-version checks fail
    // instead of reading the buffer.
    std::vector<unsigned char> block(GetFileVersionInfoSizeW(path, &ignored));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    const bool haveFixed = !block.empty() && GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()), block.data()) &&
                           VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed;
    // MAKELONG takes the low word first: MAKELONG(0, 1) is 0x00010000, giving 1.0, and
    // MAKELONG(69, 0) gives 0.69, so the four parts read 1.0.0.69.
    check(haveFixed && fixed->dwFileVersionMS == MAKELONG(0, 1) && fixed->dwFileVersionLS == MAKELONG(69, 0) &&
              fixed->dwProductVersionMS == MAKELONG(0, 1) && fixed->dwProductVersionLS == MAKELONG(69, 0),
          "fixed file and product version 1.0.0.69");
    check(haveFixed && fixed->dwFileType == VFT_APP, "file type: application");
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    // Only the first language and code-page pair is compared; length must hold at least that pair
    // of WORDs.
    check(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
              length >= 4 && translation->language == 0x0409 && translation->codePage == 0x04E4,
          "translation entry 0x0409, 0x04E4");

    // The resource found here is read as the manifest text; if it is not found the text stays
    // empty, and every manifest check below fails.
    HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    std::string manifest;
    if (res) {
        const char* text = static_cast<const char*>(LockResource(LoadResource(nullptr, res)));
        // The length comes from SizeofResource, so the copy does not depend on a terminating zero.
        manifest.assign(text, SizeofResource(nullptr, res));
    }
    check(manifest.find("level=\"asInvoker\" uiAccess=\"false\"") != std::string::npos, "manifest: asInvoker without UI access");
    check(manifest.find(">PerMonitorV2<") != std::string::npos, "manifest: per-monitor DPI awareness v2");
    check(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos, "manifest: Windows 10 and 11");
    check(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource)) != nullptr, "icon resource 101");
}

void checkTexts() {
    struct Case {
        const wchar_t* text;
        std::string expected;
        const char* what;
    };
    // A lone high surrogate between two letters; its expected result is empty, so the whole
    // conversion must fail and not drop just the bad unit.
    const wchar_t invalid[] = {L'a', 0xD800, L'b', 0};
    const Case cases[] = {{nullptr, "", "null"},
                          {L"", "", "empty"},
                          {L"plain", "plain", "ASCII"},
                          {L"\u66f9\u64cd \u00e9", "\xe6\x9b\xb9\xe6\x93\x8d \xc3\xa9", "CJK and accents"},
                          {L"\U0001F3EF", "\xf0\x9f\x8f\xaf", "a surrogate pair"},
                          {invalid, "", "a lone surrogate"}};
    for (const Case& c : cases) checkEq(WideToUtf8(c.text), c.expected, std::string("WideToUtf8: ") + c.what);

    struct Args {
        const wchar_t* commandLine;
        std::vector<std::string> expected;
    };
    // The program's path, quoted or not, is dropped, and quotes group words into one argument,
    // even inside an argument such as --x="1 2".
    const Args args[] = {{L"Tarnhollow.exe a \"b c\"", {"a", "b c"}},
                         {L"Tarnhollow.exe", {}},
                         {L"\"C:\\Program Files\\Tarnhollow.exe\" --x=\"1 2\" \u4e09", {"--x=1 2", "\xe4\xb8\x89"}}};
    for (const Args& a : args) checkEq(EntrypointArgumentsOf(a.commandLine), a.expected, "arguments of a command line");

    // The real command line of this process, given by the script.
    const char* expected = std::getenv("TH_EXPECT_ARGS");
    // When the variable is unset the check is skipped; an empty value expects no arguments, and
    // otherwise "a|b c" expects {"a", "b c"}.
    if (expected) {
        std::vector<std::string> wanted;
        std::string rest = expected;
        if (!rest.empty()) {
            // Each '|' ends one argument and is erased with it, and the remainder after the last
            // '|' is pushed last; "a||b" gives an empty middle argument.
            for (std::size_t at; (at = rest.find('|')) != std::string::npos; rest.erase(0, at + 1))
                wanted.push_back(rest.substr(0, at));
            wanted.push_back(rest);
        }
        checkEq(CollectEntrypointArguments(), wanted, "this process's arguments, without the program");
    }
}

void checkConsoleRuleAndWakeLock() {
    struct Case {
        bool attached, debugger, opens;
    };
    // Only a process with no console attached and a debugger present opens its own console.
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, false}, {true, true, false}};
    for (const Case& c : cases)
        checkEq(opensOwnConsole(c.attached, c.debugger), c.opens,
                "own console when attached " + std::to_string(c.attached) + ", debugger " + std::to_string(c.debugger));

    // Asking with no flags changes nothing and answers the state in force.
    keepDisplayAwake(true);
    // A zero argument changes nothing and returns the state in force for this thread.
    const EXECUTION_STATE awake = SetThreadExecutionState(0);
    check((awake & ES_CONTINUOUS) && (awake & ES_DISPLAY_REQUIRED), "the wake lock keeps the display on");
    keepDisplayAwake(false);
    const EXECUTION_STATE asleep = SetThreadExecutionState(0);
    check(!(asleep & ES_DISPLAY_REQUIRED), "released, the display may sleep again");
}

}  // namespace

int main() {
    auto embedding = makeEngineEmbedding();
    checkPlacementByDpi(*embedding);
    checkFirstFrameEmbeddingAndPlugins(*embedding);
    checkCloseReachesTheEngineFirst(*embedding);
    checkFailures(*embedding);
    checkTheme(*embedding);
    checkPlacementOnTheNearestMonitor(*embedding);
    checkConsoleRuleAndWakeLock();
    checkResources();
    checkTexts();
    std::printf("%d checks, %d failed\n", g_checks, g_failures);
    return g_failures == 0 ? 0 : 1;
}
