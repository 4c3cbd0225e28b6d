// GameState::fromJson on any JSON text: it either fails with a format error or gives a state whose
// save form reads back to the same save form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.hpp"
#include "utils/json_limits.hpp"

using namespace th;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLogger();
    Json json;
    try {
        json = parseJsonWithin(std::string_view(reinterpret_cast<const char*>(data), size), 32);
    } catch (const std::exception&) {
        return 0;
    }
    std::string written;
    try {
        const GameState state = GameState::fromJson(json, fuzz::cities(), fuzz::officers());
        written = state.toJson().dump();
    } catch (const JsonFormatError&) {
        return 0;
    } catch (const Json::exception&) {
        return 0;
    }
    // What was written must read back, and write the same text again.
    const GameState again = GameState::fromJson(Json::parse(written), fuzz::cities(), fuzz::officers());
    if (again.toJson().dump() != written) std::abort();
    fuzz::inputLoaded = true;
    return 0;
}
