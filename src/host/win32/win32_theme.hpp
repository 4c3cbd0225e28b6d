#pragma once

#ifdef _WIN32

#include <windows.h>

#include <optional>

namespace th::win32 {

/// The window attribute that turns the title bar dark (the immersive dark mode).
inline constexpr DWORD kDwmImmersiveDarkModeAttribute = 20;

/// How the title bar's attribute reaches the desktop window manager: DwmSetWindowAttribute, unless the
/// checks put a recorder in its place.
using SetWindowAttributeFn = HRESULT(WINAPI*)(HWND window, DWORD attribute, LPCVOID value, DWORD size);
SetWindowAttributeFn& setWindowAttribute();

/// The user's "AppsUseLightTheme" double word under the current user's Personalize key; none when it is
/// missing or not a double word.
std::optional<DWORD> readAppsUseLightTheme();

/// Whether the title bar is dark for a theme value: dark exactly when the value is 0; none (keep the
/// system's default) without a value.
inline std::optional<bool> darkTitleBarFor(std::optional<DWORD> appsUseLightTheme) {
    if (!appsUseLightTheme) return std::nullopt;
    return *appsUseLightTheme == 0;
}

}  // namespace th::win32

#endif  // _WIN32
