/*
 * Ties a frame-clock callback to a widget's visibility: an event filter on the widget registers
 * the callback with FrameClock on Show and removes it on Hide, and the destructor removes it too.
 */
#include "app/visible_frames.hpp"

#include <QEvent>
#include <QWidget>

namespace th {

VisibleFrames::VisibleFrames(QWidget* widget, FrameClock::FrameCallback onFrame)
    : QObject(widget), m_widget(widget), m_onFrame(std::move(onFrame)) {
    widget->installEventFilter(this);
    if (widget->isVisible()) start();
}

VisibleFrames::~VisibleFrames() { stop(); }

bool VisibleFrames::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget) {
        if (event->type() == QEvent::Show) start();
        else if (event->type() == QEvent::Hide) stop();
    }
    return false;
}

void VisibleFrames::start() {
    // A nonzero id means the callback is registered already, so a repeated Show adds no second
    // one.
    if (m_frameId != 0) return;
    m_frameId = FrameClock::instance().add([this](int64_t now) {
        auto fn = m_onFrame;  // the callback may delete the widget, and this with it
        fn(now);
    });
}

void VisibleFrames::stop() {
    if (m_frameId == 0) return;
    FrameClock::instance().remove(m_frameId);
    m_frameId = 0;
}

}  // namespace th
