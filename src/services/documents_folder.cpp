/*
 * Picks the user's documents folder for the program. obtain() hands out one process-wide shared
 * folder, and creates the platform one whenever that slot is empty. install() replaces the folder
 * for later calls, while callers that already hold the old one keep it.
 */
#include "services/documents_folder.hpp"

#include <cstdlib>
#include <stdexcept>

namespace th {

namespace {
std::shared_ptr<DocumentsFolder>& installedFolder() {
    static std::shared_ptr<DocumentsFolder> folder;
    return folder;
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset, so an empty HOME reaches the error below.
    return v && *v ? v : nullptr;
}
}  // namespace

std::shared_ptr<DocumentsFolder> DocumentsFolder::obtain() {
    auto& f = installedFolder();
    if (!f) f = std::make_shared<PlatformDocumentsFolder>();
    return f;
}

void DocumentsFolder::install(std::shared_ptr<DocumentsFolder> folder) { installedFolder() = std::move(folder); }

std::filesystem::path PlatformDocumentsFolder::path() const {
    if (const char* xdg = env("XDG_DOCUMENTS_DIR")) {
        std::filesystem::path p(xdg);
        // A relative value would resolve against whatever folder the program was started in.
        if (p.is_absolute()) return p;
    }
#ifdef _WIN32
    const char* home = env("USERPROFILE");
#else
    const char* home = env("HOME");
#endif
    if (!home) throw std::runtime_error("the user's documents folder cannot be found (no home folder is set)");
    return std::filesystem::path(home) / "Documents";
}

}  // namespace th
