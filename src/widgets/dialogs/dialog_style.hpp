#pragma once

#include <QCheckBox>
#include <QColor>
#include <QPainter>
#include <QString>

#include "widgets/scroll_style.hpp"

// Small pieces of the system dialogs' shared look.
namespace th::dialog_style {

/// A style-sheet colour: `c` at opacity `alpha` (0..1).
inline QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

using scroll_style::slimScrollBar;

/// An on/off switch: a pill with a round knob, gold when on. A check box underneath, so it is
/// driven and read like one.
class ToggleSwitch : public QCheckBox {
public:
    explicit ToggleSwitch(QWidget* parent = nullptr) : QCheckBox(parent) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override { return {42, 24}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
        const bool on = isChecked();
        p.setPen(QPen(on ? QColor(0xD4, 0xA5, 0x74) : QColor(212, 165, 116, 90), 1));
        p.setBrush(on ? QColor(0xB0, 0x84, 0x4C) : QColor(0x4A, 0x34, 0x26));
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double d = height() - 4;
        const QRectF knob(on ? width() - d - 2 : 2, 2, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(on ? QColor(0xFF, 0xF5, 0xE6) : QColor(0xA0, 0x8A, 0x70));
        p.drawEllipse(knob);
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace th::dialog_style
