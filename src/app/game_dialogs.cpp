/*
 * Keeps one process-wide dialogs implementation; install replaces it and instance hands out its
 * raw pointer.
 */
#include "app/game_dialogs.hpp"

namespace th {

namespace {
std::shared_ptr<GameDialogs>& installed() {
    static std::shared_ptr<GameDialogs> d;
    return d;
}
}  // namespace

GameDialogs* GameDialogs::instance() { return installed().get(); }
void GameDialogs::install(std::shared_ptr<GameDialogs> dialogs) { installed() = std::move(dialogs); }

}  // namespace th
