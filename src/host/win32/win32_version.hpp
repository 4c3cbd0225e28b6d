#pragma once

#ifdef _WIN32

#include <string>

namespace th::win32 {

/// A string of this program's version block (language 0x0409, code page 1252), e.g. "ProductVersion";
/// empty when the program has no such entry.
std::string ReadVersionString(const wchar_t* key);

/// The product version the game shows: version, "+", build number.
inline std::string ReadProductVersion() { return ReadVersionString(L"ProductVersion"); }

}  // namespace th::win32

#endif  // _WIN32
