#pragma once

#include <QPointer>

#include "async/task.hpp"

namespace th {

class MainMapPage;

/// Saving the running game, and loading a save in its place, from the map screen. A load lists the
/// saves, asks which and whether, reads it, replaces the game services and puts a new map screen in
/// place of the old one and of every route above it.
class MainMapSaves {
public:
    explicit MainMapSaves(MainMapPage* page) : m_page(page) {}

    /// Saves the running game; true when the save was written. The player is told either way.
    async::Task<bool> save();
    /// Lists, chooses, confirms and loads a save in place of the running game.
    async::Task<void> load();

private:
    // The coroutines keep their own copy: the page (and this with it) may be gone after any wait.
    static async::Task<bool> saveFrom(QPointer<MainMapPage> page);
    static async::Task<void> loadInto(QPointer<MainMapPage> page);

    QPointer<MainMapPage> m_page;
};

}  // namespace th
