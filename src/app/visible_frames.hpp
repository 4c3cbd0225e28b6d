#pragma once

#include <QObject>

#include "app/frame_clock.hpp"

class QWidget;

namespace th {

/// An endless animation of a widget (a pulse, a spinner) that runs on the frame clock only while the
/// widget is shown. A route covered by a page, or a widget hidden with its window, then costs nothing,
/// and the clock's timer stops once nothing visible animates. Owned by the widget.
class VisibleFrames : public QObject {
public:
    VisibleFrames(QWidget* widget, FrameClock::FrameCallback onFrame);
    ~VisibleFrames() override;

    bool running() const { return m_frameId != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void stop();

    QWidget* m_widget;
    FrameClock::FrameCallback m_onFrame;
    int m_frameId = 0;
};

}  // namespace th
