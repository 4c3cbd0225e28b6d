#pragma once

#include <QColor>
#include <QWidget>

#include "async/event_loop.hpp"

namespace th {

/// The seconds countdown ("5s" ... "0s") in the title row of the request and notice dialogs. It counts
/// only while those dialogs close by themselves (the computer plays the player's faction, or every
/// faction); otherwise it shows nothing and takes no space.
class CountdownBadge : public QWidget {
    Q_OBJECT
public:
    CountdownBadge(int seconds, QColor color, QWidget* parent = nullptr);
    ~CountdownBadge() override;

    int remaining() const { return m_remaining; }
    /// The text shown ("" when hidden).
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static bool hostedMode();
    void tick();

    int m_seconds;
    QColor m_color;
    int m_remaining;
    async::Timer m_timer;
};

}  // namespace th
