#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>

#include "async/event_loop.hpp"

namespace th {

/// The look and time of one toast.
struct QuickMessageOptions {
    QString icon;                                                ///< icon name; empty: text only
    QColor backgroundColor = QColor::fromRgba(0xDD323232);
    int64_t durationMs = 1500;
};

/// Short toast messages above every route and dialog of the navigator that holds the caller. One toast
/// is on screen at a time; the others wait, first in first out. Display times shrink at game speeds
/// above 1. Process-wide state: it lives across screens and games.
class QuickMessageOverlay {
public:
    QuickMessageOverlay() = delete;

    /// Shows `message` now, or queues it while another toast is on screen. Nothing happens when
    /// `context` is gone or no longer in a navigator's routes.
    static void show(QWidget* context, const QString& message, const QuickMessageOptions& options = {});
    /// Hides the toast on screen and drops every waiting message.
    static void clear();

    /// The display time at the current game speed: unchanged up to speed 1, else divided by
    /// 1 + 0.75 * log2(speed), rounded, and kept between 400 ms and the time given.
    static int64_t scaleDuration(int64_t durationMs);
    static int64_t scaleDuration(int64_t durationMs, double speed);

    /// The toast on screen, if any (tests, screenshots).
    static QWidget* currentToast();
    static bool isShowing();
    static std::size_t queuedCount();
};

}  // namespace th
