#pragma once

#include <QPointer>
#include <QRect>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/platform/host_services.hpp"

namespace th {

class RootView;
class QtEventLoop;
class WindowControl;
class ScreenInfo;

/// The game's start-up in the host's window and its tear-down.
class AppEntry {
public:
    /// Runs the start-up: checks the asset pack, prepares and shows the window, starts the logger,
    /// restores the saved language, registers the youth-protection service and builds the root view.
    /// Returns an error message when the game cannot start (nothing is shown then).
    static std::optional<std::string> start(const HostServices& services);
    /// How long the program's end waits for saves still being written.
    static constexpr std::chrono::milliseconds exitSaveWait{10000};
    /// Waits (at most `saveWait`) for the saves under way, lets their results run, then tears the root
    /// view and the event loop down; safe to call twice.
    static void shutdown(std::chrono::milliseconds saveWait = exitSaveWait);
    /// The running root view (null before start and after shutdown).
    static RootView* rootView();

    /// The asset-pack files the game cannot start without, relative to the data folder.
    static const char* const requiredPackFiles[4];
    /// The area a new window is placed in: the visible area (the whole area when it reports none) of the
    /// display under the pointer, or of the primary display when none holds it.
    static QRect displayArea(const ScreenInfo& screens);
    /// A window of `wanted` size shrunk to fit `area` and centred in it: it never reaches outside the area,
    /// so its title bar stays reachable.
    static QRect fittedFrame(const QRect& area, QSize wanted);
    /// The top-left corner of `fittedFrame` for a window of `size` on the display of `displayArea`.
    static QPoint centredPosition(const ScreenInfo& screens, QSize size);
    /// Prepares the window: normal state, 1280 x 800 (shrunk to fit the display) centred, minimum 800 x 600
    /// (or the display's area when smaller), title; then shows it without waiting.
    static void prepareWindow(WindowControl& window, const ScreenInfo* screens);
    /// Makes the locale stored under "app_locale" current (zh-CN for an unknown tag; nothing when absent).
    static void restoreLocale();
};

}  // namespace th
