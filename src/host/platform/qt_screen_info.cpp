/*
 * Answers the game's screen questions from Qt's screen list, primary screen and cursor position.
 */
#include "host/platform/qt_screen_info.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace th {

namespace {
DisplayInfo infoOf(const QScreen* s) {
    // No primary screen gives an empty DisplayInfo.
    if (!s) return {};
    return DisplayInfo{.frame = s->geometry(), .visible = s->availableGeometry()};
}
}  // namespace

std::vector<DisplayInfo> QtScreenInfo::displays() const {
    std::vector<DisplayInfo> out;
    for (const QScreen* s : QGuiApplication::screens()) out.push_back(infoOf(s));
    return out;
}

DisplayInfo QtScreenInfo::primaryDisplay() const { return infoOf(QGuiApplication::primaryScreen()); }

QPoint QtScreenInfo::cursorPosition() const { return QCursor::pos(); }

}  // namespace th
