/*
 * Reads one string from this executable's version resource: it finds the module's file path, loads
 * the whole version block, then queries the named entry under the fixed translation in the query
 * path.
 */
#ifdef _WIN32

#include "host/win32/win32_version.hpp"

#include <windows.h>

#include <vector>

#include "host/win32/win32_entry.hpp"

namespace th::win32 {

std::string ReadVersionString(const wchar_t* key) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A result equal to the buffer size means the path was cut short, so the buffer doubles
        // (260, 520, ...) and the call repeats.
        if (n < path.size()) break;
        path.resize(path.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.data(), 0, size, block.data())) return {};
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + key;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value || length == 0) return {};
    return WideToUtf8(static_cast<const wchar_t*>(value));
}

}  // namespace th::win32

#endif  // _WIN32
