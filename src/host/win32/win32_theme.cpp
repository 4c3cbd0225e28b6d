/*
 * Holds the function pointer the title bar's theme attribute goes through, which is made once on
 * first use, and reads the user's app theme value from the registry.
 */
#ifdef _WIN32

#include "host/win32/win32_theme.hpp"

#include <dwmapi.h>

namespace th::win32 {

SetWindowAttributeFn& setWindowAttribute() {
    static SetWindowAttributeFn fn = &DwmSetWindowAttribute;
    return fn;
}

std::optional<DWORD> readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // RRF_RT_REG_DWORD makes a value of any other type fail as well, so it also gives none.
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
}

}  // namespace th::win32

#endif  // _WIN32
