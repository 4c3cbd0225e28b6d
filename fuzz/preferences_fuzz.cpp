// The preferences reader on any file, and the write that follows: a bad file reads as empty, a value
// written afterwards reads back.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fuzz_support.hpp"
#include "services/preferences_store.hpp"

using namespace th;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = fuzz::scratchFolder() / "preferences.json";
    fuzz::quietLogger();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    JsonFilePreferencesStore store(file);
    fuzz::inputLoaded = store.getString("app_locale").has_value() || store.getBool("tutorial_completed").has_value();
    if (!store.setString("app_locale", "ja")) std::abort();
    if (JsonFilePreferencesStore(file).getString("app_locale") != "ja") std::abort();
    return 0;
}
