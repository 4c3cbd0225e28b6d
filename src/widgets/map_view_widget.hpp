#pragma once

#include <QTouchEvent>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "async/event_loop.hpp"
#include "async/task.hpp"
#include "utils/vec2.hpp"

namespace th {

class CityMapGame;

/// The view that hosts a map game: it loads the game when first shown, hands it the view size, turns
/// mouse drags, wheel turns, touch drags and pinches into the game's camera input, offers taps to the
/// scene and drives the frames. Frames run at the display's refresh rate while anything moves (markers,
/// effects, pictures still being made, input) and drop to a once-a-second keep-alive otherwise, so an
/// idle map costs nearly nothing while the frame timestamps stay fresh for the screen's watchdog. While
/// game time is paused and nothing moves no frame runs at all (the watchdog does not watch a paused
/// game); the camera, a change of the scene or of the clock wakes the frames again.
/// Several views may host the same game one after another (the screen rebuilds its view after a stall).
class MapViewWidget : public QWidget {
public:
    /// Frames per second while the display's own rate is unknown.
    static constexpr double kFallbackRefreshRate = 60;
    /// Keep-alive period of an idle map.
    static constexpr int64_t kIdleFrameMs = 1000;
    /// Pointer movement (view pixels) below which a press and release is a tap, not a drag.
    static constexpr double kTapSlop = 6;

    explicit MapViewWidget(std::shared_ptr<CityMapGame> game, QWidget* parent = nullptr);
    ~MapViewWidget() override;

    const std::shared_ptr<CityMapGame>& game() const { return m_game; }

    /// Runs frames at full rate again (something changed outside the scene's own motion).
    void requestFrame();
    /// Whether frames run at full rate now.
    bool isRunningFrames() const { return m_fastFrames && m_timer.isActive(); }
    /// Whether frames have stopped because game time is paused and nothing moves.
    bool isIdlePaused() const { return m_idlePaused; }
    /// The engine's paused flag: while set no frame runs, not even the keep-alive.
    bool isEnginePaused() const { return m_paused; }
    void pauseEngine();
    /// Clears the paused flag and runs frames again.
    void resumeEngine();
    /// Frames run so far (updates of the scene).
    int64_t frameCount() const { return m_frames; }
    /// Milliseconds between two full-rate frames.
    int64_t frameIntervalMs() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void tick();
    void scheduleFrames(bool fast);
    /// A change while frames are stopped: frames run again, the first one now when `drawNow`.
    void wake(bool drawNow);
    void syncViewport();
    void pointerDown(Vec2 p);
    void pointerMove(Vec2 focal, double scale);
    void pointerUp(Vec2 p);
    bool handleTouch(QTouchEvent* e);

    std::shared_ptr<CityMapGame> m_game;
    std::optional<async::Task<void>> m_load;
    async::Timer m_timer;
    bool m_fastFrames = false;
    bool m_paused = false;
    bool m_idlePaused = false;
    int64_t m_lastTickMs = -1;
    int64_t m_frames = 0;
    uint64_t m_cameraListener = 0;
    uint64_t m_sceneListener = 0;
    uint64_t m_clockListener = 0;
    // The pointer gesture under way: where it began and whether it has become a drag.
    std::optional<Vec2> m_pressPoint;
    bool m_dragging = false;
    // Touch: the number of points and the spread the current gesture began with.
    int m_touchPoints = 0;
    double m_touchStartSpread = 0;
    Vec2 m_lastFocal;
};

}  // namespace th
