// The game library's entry points, as the host resolves them by name.
#include <cstring>
#include <exception>
#include <string>

#include "startup/app_entry.hpp"

namespace {

// Copies at most size-1 characters and always ends the text with a null, so a size of 8 turns "no
// host services" into "no host".
void writeError(const std::string& message, char* out, int size) {
    // Without a buffer or with no room, the error text is dropped.
    if (!out || size <= 0) return;
    std::strncpy(out, message.c_str(), static_cast<std::size_t>(size) - 1);
    out[size - 1] = '\0';
}

}  // namespace

// Returns 0 once start-up succeeds and 1 on any failure, with the reason in errorOut.
extern "C" __attribute__((visibility("default"))) int tarnhollow_app_main(const th::HostServices* services,
                                                                          char* errorOut, int errorSize) {
    if (!services) {
        writeError("no host services", errorOut, errorSize);
        return 1;
    }
    try {
        // A set result from start carries the failure text.
        if (auto problem = th::AppEntry::start(*services)) {
            writeError(*problem, errorOut, errorSize);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        // Exceptions must not cross the C boundary, so each one becomes code 1.
        writeError(std::string("start-up failed: ") + e.what(), errorOut, errorSize);
    } catch (...) {
        writeError("start-up failed", errorOut, errorSize);
    }
    return 1;
}

extern "C" __attribute__((visibility("default"))) void tarnhollow_app_shutdown() { th::AppEntry::shutdown(); }
