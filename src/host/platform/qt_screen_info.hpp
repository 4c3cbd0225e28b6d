#pragma once

#include "app/platform/screen_info.hpp"

namespace th {

/// Screen information from Qt's screens and cursor.
class QtScreenInfo final : public ScreenInfo {
public:
    std::vector<DisplayInfo> displays() const override;
    DisplayInfo primaryDisplay() const override;
    QPoint cursorPosition() const override;
};

}  // namespace th
