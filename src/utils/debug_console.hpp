#pragma once

#include <functional>
#include <string>

namespace th {

/// Prints a line to the debug console in every build (bypasses the logger's release filter).
void debugPrint(const std::string& line);

/// Redirects debugPrint (tests capture the clock's console messages); nullptr restores stderr.
void setDebugPrintSink(std::function<void(const std::string&)> sink);

}  // namespace th
