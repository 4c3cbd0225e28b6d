#pragma once

#include <memory>

#include "app/platform/window_control.hpp"

namespace th {

class GameTimeService;

/// Holds the running game while the window is out of sight (minimised, or shown but not exposed): no game
/// day passes and the game's music waits. Every page that runs the game keeps one: the introduction lets it
/// follow the window, the map takes and gives back its own from the window and the application's state.
/// Each holds the clock's "app_background" reason once at most and gives back only its own hold, so the
/// game and its music go on only when the last holder lets go.
class BackgroundPause final : public WindowListener {
public:
    BackgroundPause() = default;
    /// Follows the window from now on (call it after the page has started its music): takes the pause at
    /// once when the window is already out of sight.
    void start();
    /// Lets go of its hold without resuming the music: the page after it takes the window's state at its
    /// own start.
    ~BackgroundPause() override;
    BackgroundPause(const BackgroundPause&) = delete;
    BackgroundPause& operator=(const BackgroundPause&) = delete;

    bool held() const { return m_held; }
    /// The window went out of sight: holds the game unless this one holds it already, and pauses the
    /// music. Only the first holder logs it.
    void take();
    /// The window is seen again: gives back this one's hold; the last holder to let go logs it and
    /// resumes the music.
    void release() { giveBack(true); }

    void onWindowMinimize() override { take(); }
    void onWindowRestore() override { release(); }

private:
    /// `seenAgain`: the window is back, so the music goes on too (not when the page just goes).
    void giveBack(bool seenAgain);

    WindowControl* m_window = nullptr;
    /// The clock it was taken on: a later game's is not ours to release.
    std::weak_ptr<GameTimeService> m_clock;
    bool m_held = false;
};

}  // namespace th
