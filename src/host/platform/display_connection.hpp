#pragma once

#include <functional>
#include <string>

namespace th {

/// What a start that cannot reach a display tells the player: the platform chosen with QT_QPA_PLATFORM that
/// could not start, the X platform plugin that could not be loaded though the display answers, the X
/// display that could not be opened, or that no display is set. A null argument stands for an unset variable;
/// an empty platform is the default (X), an empty DISPLAY is named as empty.
std::string displayStartFailure(const char* chosenPlatform, const char* display, bool displayAnswers = false);

/// Held while the QApplication is made. The toolkit reports a display it cannot reach, or a platform plugin
/// it cannot load, with a fatal message and an abort; here that message ends the program instead, with
/// `displayStartFailure` on standard error and exit code 1. The toolkit's other messages meanwhile are held
/// back and passed on when the guard goes; on a failed start they are dropped when the display is to
/// blame (they would only add a misleading advice to reinstall) and passed on when the plugin is.
class DisplayStartGuard final {
public:
    DisplayStartGuard();
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;
};

/// From now on, the toolkit's report that the X connection broke (the display is gone) calls `onLost`
/// first, once: the toolkit ends the process right after that report, so `onLost` must end the program
/// itself. Every other message goes on as before.
void watchForLostDisplay(std::function<void()> onLost);

}  // namespace th
