#pragma once

#include <QPoint>
#include <QRect>

#include <vector>

namespace th {

/// One display as the screen-information service reports it (logical pixels).
struct DisplayInfo {
    QRect frame;    ///< the whole area
    QRect visible;  ///< the area left free by task bars and docks; empty when the system reports none
};

/// The displays and the pointer, as the host provides them.
class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual std::vector<DisplayInfo> displays() const = 0;
    virtual DisplayInfo primaryDisplay() const = 0;
    virtual QPoint cursorPosition() const = 0;
};

}  // namespace th
