#pragma once

#include <memory>

#include "app/platform/window_control.hpp"

namespace th {

class GameTimeService;

/// Holds the running game while the window is out of sight (minimised, or shown but not exposed): no game
/// day passes and the game's music waits. A page that runs a game before the map does keeps one from its
/// first moment; it holds the clock's "app_background" reason once at most, as the map does while it is
/// hidden, so the game goes on only when the last holder lets go.
class BackgroundPause final : public WindowListener {
public:
    BackgroundPause() = default;
    /// From the page's first moment (after it has started its music): takes the pause at once when the
    /// window is already out of sight, then follows the window.
    void start();
    /// Lets go of its hold: the page after it takes the window's state at its own start.
    ~BackgroundPause() override;
    BackgroundPause(const BackgroundPause&) = delete;
    BackgroundPause& operator=(const BackgroundPause&) = delete;

    bool held() const { return m_held; }

    void onWindowMinimize() override { take(); }
    void onWindowRestore() override { giveBack(true); }

private:
    void take();
    /// `seenAgain`: the window is back, so the music goes on too (not when the page just goes).
    void giveBack(bool seenAgain);

    WindowControl* m_window = nullptr;
    /// The clock it was taken on: a later game's is not ours to release.
    std::weak_ptr<GameTimeService> m_clock;
    bool m_held = false;
};

}  // namespace th
