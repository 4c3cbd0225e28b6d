/*
 * Hands out one process-wide logger, built on its first call.
 */
#include "models/ai_logger.hpp"

namespace th {

AILogger& AILogger::instance() {
    static AILogger logger;
    return logger;
}

}  // namespace th
