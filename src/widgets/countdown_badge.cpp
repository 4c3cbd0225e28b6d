/*
 * A small badge that counts whole seconds down from its starting value, but only when hostedMode()
 * holds at construction; otherwise no timer starts. Each tick lowers the count, asks for a new
 * layout and a repaint, and stops the timer at zero. text(), sizeHint() and paintEvent() each ask
 * hostedMode() again, so outside those modes the badge has an empty text and a zero size, and
 * paints nothing.
 */
#include "widgets/countdown_badge.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

#include <algorithm>

#include "app/fonts.hpp"
#include "theme/style.hpp"
#include "services/ai/hosted_dialog_utils.hpp"

namespace th {

namespace {
constexpr int kPadX = 8;
constexpr int kPadY = 4;
QFont badgeFont() { return Fonts::ui(12, QFont::Bold); }
}  // namespace

CountdownBadge::CountdownBadge(int seconds, QColor color, QWidget* parent)
    : QWidget(parent), m_seconds(seconds), m_color(color), m_remaining(seconds) {
    setObjectName("countdownBadge");
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (hostedMode()) {
        // The interval callback holds a guarded pointer, so a tick that fires after the badge is
        // destroyed does nothing.
        QPointer<CountdownBadge> self(this);
        m_timer = async::setInterval(1000, [self] {
            if (self) self->tick();
        });
    }
}

CountdownBadge::~CountdownBadge() { m_timer.cancel(); }

bool CountdownBadge::hostedMode() {
    return HostedDialogUtils::isHostedPlayerMode() || HostedDialogUtils::isAllAIMode();
}

void CountdownBadge::tick() {
    // Clamping keeps the count within 0..m_seconds. With 5 seconds, ticks give 4, 3, 2, 1, 0, and
    // the timer is cancelled at 0.
    m_remaining = std::clamp(m_remaining - 1, 0, m_seconds);
    // The text width can change (from "10s" to "9s"), so the layout must ask for the size again.
    updateGeometry();
    update();
    if (m_remaining <= 0) m_timer.cancel();
}

QString CountdownBadge::text() const { return hostedMode() ? QString::number(m_remaining) + "s" : QString(); }

QSize CountdownBadge::sizeHint() const {
    // Asked again at every layout pass, so the badge appears or vanishes with the modes.
    if (!hostedMode()) return {0, 0};
    const QFontMetrics fm(badgeFont());
    return {fm.horizontalAdvance(text()) + 2 * kPadX, fm.height() + 2 * kPadY};
}

void CountdownBadge::paintEvent(QPaintEvent*) {
    const QString label = text();
    if (label.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(palette::pageBackground, 0.6));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    p.setPen(m_color);
    p.setFont(badgeFont());
    p.drawText(rect(), Qt::AlignCenter, label);
}

}  // namespace th
