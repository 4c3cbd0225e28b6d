#pragma once

#include "utils/json_read.hpp"

#include <string_view>

namespace th {

/// The computer opponent's logger: it accepts messages and discards them, so planners may keep
/// their diagnostic calls without any effect on the game.
class AILogger {
public:
    /// The one shared instance.
    static AILogger& instance();

    void debug(std::string_view, const Json& = {}) const {}
    void info(std::string_view, const Json& = {}) const {}
    void warning(std::string_view, const Json& = {}) const {}
    void error(std::string_view, const Json& = {}) const {}
};

}  // namespace th
