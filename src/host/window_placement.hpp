#pragma once

#include <vector>

// No Qt and no Windows headers here: the Qt host and the Win32 layer share this rule.
namespace th::host {

/// A point in pixels.
struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

/// A size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

/// A window's frame: top-left corner and size.
struct WindowFrame {
    PixelPoint origin;
    PixelSize size;
    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

/// One monitor as the placement sees it: its area in logical pixels and its DPI.
struct MonitorArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int dpi = kBaseDpi;
    static constexpr int kBaseDpi = 96;
};

/// Where the host's window starts, in logical (96-DPI) pixels.
inline constexpr PixelPoint kInitialWindowOrigin{10, 10};
inline constexpr PixelSize kInitialWindowSize{1280, 800};

/// The frame in device pixels for a frame given in logical pixels on a monitor of `dpi`: each value is
/// multiplied by dpi / 96 and truncated toward zero (17.5 gives 17). A DPI that is not positive counts
/// as 96, so a monitor that reports nothing still gets a usable window.
WindowFrame scaleToDpi(PixelPoint logicalOrigin, PixelSize logicalSize, int dpi);

/// The index of the monitor that holds `point`, else of the one nearest to it (distance to its area);
/// the first wins a tie. None (-1) only for an empty list.
int nearestMonitor(PixelPoint point, const std::vector<MonitorArea>& monitors);

/// The host's starting frame in device pixels: the initial origin and size scaled by the DPI of the
/// monitor nearest to the initial origin (96 when there is no monitor).
WindowFrame initialWindowFrame(const std::vector<MonitorArea>& monitors);

}  // namespace th::host
