#pragma once

#include <string>
#include <vector>

namespace th::test {

/// Every logger line written since the last clearLog(), as "level|message" ("debug|...", "warning|...").
std::vector<std::string> logLines();
void clearLog();
/// True when some captured line contains `needle`.
bool logContains(const std::string& needle);

}  // namespace th::test
