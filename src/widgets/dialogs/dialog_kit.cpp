#include "widgets/dialogs/dialog_kit.hpp"

#include "widgets/dialogs/dialog_style.hpp"

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/icons.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "models/shown_names.hpp"
#include "widgets/entry_widgets.hpp"

namespace th::dialog_kit {

Portrait::Portrait(QWidget* parent, const std::string& assetPath, int diameter, const QString& fallbackText,
                   const QColor& ring)
    : QWidget(parent), m_fallback(fallbackText), m_ring(ring) {
    setFixedSize(diameter, diameter);
    if (!assetPath.empty()) m_picture = entry::assetPixmap(assetPath);
}

void Portrait::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addEllipse(r);
    p.fillPath(clip, QColor::fromRgba(0xFF3A2419));
    if (!m_picture.isNull()) {
        // Crop to fill: the shorter side spans the circle.
        const QSizeF src = m_picture.size();
        const double scale = std::max(r.width() / src.width(), r.height() / src.height());
        const QSizeF drawn = src * scale;
        const QRectF target(r.center().x() - drawn.width() / 2, r.center().y() - drawn.height() / 2, drawn.width(),
                            drawn.height());
        p.save();
        p.setClipPath(clip);
        p.drawPixmap(target, m_picture, QRectF(QPointF(0, 0), src));
        p.restore();
    } else if (!m_fallback.isEmpty()) {
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(std::max(10, static_cast<int>(r.height() * 0.45)));
        p.setFont(f);
        p.setPen(m_ring);
        p.drawText(r, Qt::AlignCenter, m_fallback);
    } else {
        Icons::paint(p, r, QStringLiteral("person"), m_ring, static_cast<int>(r.height() * 0.6));
    }
    p.setPen(QPen(m_ring, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
}

FitLabel::FitLabel(QWidget* parent, const QString& name) : QLabel(parent) {
    if (!name.isEmpty()) setObjectName(name);
    setWordWrap(false);
}

QSize FitLabel::minimumSizeHint() const {
    // It can always shrink its font, so it never forces its row wider.
    const QSize s = QLabel::minimumSizeHint();
    return {std::min(s.width(), 16), s.height()};
}

void FitLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    const QRect r = contentsRect();
    const int natural = QFontMetrics(f).horizontalAdvance(text());
    if (natural > r.width() && natural > 0) {
        const double size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
        f.setPixelSize(std::max(1, static_cast<int>(std::max(size * 0.6, size * r.width() / natural))));
    }
    p.setFont(f);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, r.width()));
}

GrowScrollArea::GrowScrollArea(QWidget* parent) : QScrollArea(parent) {
    scroll_style::style(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize GrowScrollArea::sizeHint() const {
    if (!widget()) return QScrollArea::sizeHint();
    const QSize inner = widget()->sizeHint();
    const int w = viewport()->width() > 0 ? viewport()->width() : inner.width();
    return {inner.width(), heightForWidth(w)};
}

QSize GrowScrollArea::minimumSizeHint() const { return {0, 60}; }

bool GrowScrollArea::hasHeightForWidth() const { return widget() != nullptr; }

int GrowScrollArea::heightForWidth(int width) const {
    if (!widget()) return -1;
    // Wrapped texts grow taller as the width shrinks: ask the content at the width it will get.
    const int h = widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
    return h + 2;
}

QLabel* chip(QWidget* parent, const QString& name, const QString& text) {
    auto* c = label(parent, name,
                    QStringLiteral("background: #3A2419; border: 1px solid #8B6914; border-radius: 11px;"
                                   " padding: 3px 12px; font-weight: 600;"),
                    false);
    c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    c->setText(text);
    return c;
}

QLabel* tintedIconCircle(QWidget* parent, const QString& icon, const QColor& color, int diameter, int iconSize) {
    auto* badge = new QLabel(parent);
    badge->setFixedSize(diameter, diameter);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(Icons::pixmap(icon, iconSize, color));
    badge->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,50); border-radius: %4px;")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(diameter / 2));
    return badge;
}

QString relationIcon(FactionRelationLevel level) {
    switch (level) {
        case FactionRelationLevel::atWar: return QStringLiteral("gavel");
        case FactionRelationLevel::hostile: return QStringLiteral("warning");
        case FactionRelationLevel::unfriendly: return QStringLiteral("sentiment_dissatisfied");
        case FactionRelationLevel::neutral: return QStringLiteral("sentiment_neutral");
        case FactionRelationLevel::friendly: return QStringLiteral("handshake");
        case FactionRelationLevel::allied: return QStringLiteral("favorite");
    }
    return QStringLiteral("sentiment_neutral");
}

std::string shownName(const std::string& storedName) {
    auto state = serviceRegistry().find<GameState>();
    return state ? th::shownName(*state, storedName) : storedName;
}

}  // namespace th::dialog_kit
