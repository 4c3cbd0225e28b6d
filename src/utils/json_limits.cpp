/*
 * Scans the JSON text once for bracket depth before handing it to the parser, so only shallow
 * texts reach it.
 */
#include "utils/json_limits.hpp"

#include <stdexcept>
#include <string>

namespace th {

void checkJsonDepth(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Inside a string a backslash skips the next character, so neither an escaped quote nor a
        // bracket ends or opens anything.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth)
                    throw std::runtime_error("JSON nested deeper than " + std::to_string(maxDepth) + " levels");
                break;
            case ']':
            case '}':
                // Depth never drops below zero, so a stray closing bracket gains no room for later
                // openings.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
}

Json parseJsonWithin(std::string_view text, int maxDepth) {
    checkJsonDepth(text, maxDepth);
    return Json::parse(text);
}

}  // namespace th
