// The whole load path of a save file: reading the file, the wrapper, the game state, the checks of a
// loaded game. Any input must end in a loaded game that passes the consistency check, or in none.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "async/manual_loop.hpp"
#include "fuzz_support.hpp"
#include "models/game_state_invariants.hpp"
#include "services/game_save_service.hpp"

using namespace th;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = fuzz::scratchFolder();
    static const auto storage = std::make_shared<SaveStorage>(std::make_shared<FixedDocumentsFolder>(dir));
    fuzz::quietLogger();
    {
        std::filesystem::create_directories(dir / "saves");
        std::ofstream out(dir / "saves" / "save_1.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    async::ManualLoop loop;
    GameSaveService service(storage);
    auto listing = service.listSaves();
    auto loading = service.loadGame(fuzz::cities(), fuzz::officers(), "save_1");
    loop.runUntilIdle();
    if (!listing.isDone() || !loading.isDone()) std::abort();
    const auto& listed = listing.result();
    if (const auto& loaded = loading.result()) {
        if (!checkGameStateInvariants(*loaded->state).empty()) std::abort();  // a refused game got through
        (void)loaded->state->toJson().dump();
        // A save the player cannot find in the list is as good as lost: a loaded input must be listed too.
        fuzz::inputLoaded = std::any_of(listed.begin(), listed.end(), [](const GameSaveMetadata& m) {
            return m.id == "save_1";
        });
    }
    return 0;
}
