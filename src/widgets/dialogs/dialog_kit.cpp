#include "widgets/dialogs/dialog_kit.hpp"

#include "widgets/dialogs/dialog_style.hpp"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/icons.hpp"
#include "events/service_registry.hpp"
#include "models/game_state.hpp"
#include "models/shown_names.hpp"
#include "widgets/entry_widgets.hpp"

namespace th::dialog_kit {

Portrait::Portrait(QWidget* parent, const std::string& assetPath, PortraitLook look)
    : QWidget(parent), m_look(std::move(look)) {
    // Without a caption the widget is just the square. With one, it is 8 pixels wider and gains a
    // 4-pixel gap plus one line of the caption font; paintEvent draws the caption in that strip at
    // y = size + 4.
    if (m_look.caption.isEmpty())
        setFixedSize(m_look.size, m_look.size);
    else
        setFixedSize(m_look.size + 8, m_look.size + 4 + QFontMetrics(m_look.captionFont).height());
    if (!assetPath.empty()) m_picture = entry::assetPixmap(assetPath);
    // Greyscale comes before prescaling, so the scaled copy is already grey.
    if (!m_picture.isNull() && m_look.greyscale)
        m_picture = QPixmap::fromImage(m_picture.toImage().convertToFormat(QImage::Format_Grayscale8));
    if (!m_picture.isNull() && m_look.prescaled) {
        // The side equals the shape's side, e.g. size 52 with margin 1 gives 50, and std::max
        // keeps it at least 1. KeepAspectRatioByExpanding makes the shorter side exactly 50, so
        // paintEvent can draw the picture unscaled and let the clip crop the rest.
        const int side = std::max(1, static_cast<int>(m_look.size - 2 * m_look.margin));
        m_picture = m_picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }
}

void Portrait::setFallbackText(const QString& text) {
    m_look.fallbackText = text;
    // The fallback text only shows when no picture loaded, so a repaint is all it needs.
    update();
}

namespace {

// Used for both the clip and the outline, so the two always match: a circle for a radius of 0 or
// less, otherwise a rounded square.
QPainterPath portraitShape(const QRectF& r, double cornerRadius) {
    QPainterPath path;
    if (cornerRadius > 0)
        path.addRoundedRect(r, cornerRadius, cornerRadius);
    else
        path.addEllipse(r);
    return path;
}

void drawPortraitShape(QPainter& p, const QRectF& r, double cornerRadius) {
    if (cornerRadius > 0)
        p.drawRoundedRect(r, cornerRadius, cornerRadius);
    else
        p.drawEllipse(r);
}

}  // namespace

void Portrait::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const PortraitLook& look = m_look;
    const double m = look.margin;
    // The square is centred across the width, which is wider when there is a caption. It sits at
    // the top, inset by the margin on every side.
    const QRectF shape =
        QRectF((width() - look.size) / 2.0, 0, look.size, look.size).adjusted(m, m, -m, -m);
    const QColor frame = look.frame;
    const QColor standIn = frame.isValid() ? frame : palette::mutedText;
    if (look.glow && frame.isValid()) {
        p.setBrush(Qt::NoBrush);
        // There are three rings, widest first. i = 3 draws a 4.8-pixel pen at opacity 0.18 and i =
        // 1 a 1.6-pixel pen at 0.54, so the glow fades outward.
        for (int i = 3; i >= 1; --i) {
            p.setPen(QPen(withOpacity(frame, 0.18 * (4 - i)), i * 1.6));
            drawPortraitShape(p, shape.adjusted(-i, -i, i, i), look.cornerRadius);
        }
    }
    const QPainterPath clip = portraitShape(shape, look.cornerRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(look.ground);
    drawPortraitShape(p, shape, look.cornerRadius);
    if (!m_picture.isNull()) {
        // Crop to fill: the shorter side spans the shape.
        const QSizeF src = m_picture.size();
        // Taking the larger ratio makes the picture cover the shape. A 100×200 picture in a 50×50
        // shape gets scale 0.5 and is drawn 50×100, centred, so 25 pixels overflow above and below
        // and are clipped.
        const double scale = std::max(shape.width() / src.width(), shape.height() / src.height());
        const QSizeF drawn = src * scale;
        const QRectF target(shape.center().x() - drawn.width() / 2, shape.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        p.save();
        p.setClipPath(clip);
        if (look.prescaled)
            p.drawPixmap(QPointF(target.x(), shape.y()), m_picture);
        else
            p.drawPixmap(target, m_picture, QRectF(QPointF(0, 0), src));
        p.restore();
    } else if (!look.fallbackText.isEmpty()) {
        QFont f = font();
        f.setBold(true);
        // With no size given, a 50-pixel shape gets 22-pixel text; the floor is 10 pixels.
        f.setPixelSize(look.fallbackTextSize > 0 ? look.fallbackTextSize
                                                 : std::max(10, static_cast<int>(shape.height() * 0.45)));
        p.setFont(f);
        p.setPen(look.fallbackColor.isValid() ? look.fallbackColor : standIn);
        p.drawText(shape, Qt::AlignCenter, look.fallbackText);
    } else {
        // A hair over, so that a share like two thirds of 60 comes to 40 and not 39.
        const int iconSize = static_cast<int>(shape.height() * look.iconScale + 1e-6);
        Icons::paint(p, shape, QStringLiteral("person"), look.iconColor.isValid() ? look.iconColor : standIn,
                     iconSize);
    }
    if (frame.isValid() && look.frameWidth > 0) {
        // A one-pixel line sits on the pixels' centres, so it stays crisp.
        const double in = look.frameWidth == 1 ? 0.5 : 0;
        p.setPen(QPen(frame, look.frameWidth));
        p.setBrush(Qt::NoBrush);
        // Thicker strokes are centred on the shape's edge, so half of the stroke falls into the
        // margin.
        drawPortraitShape(p, shape.adjusted(in, in, -in, -in), look.cornerRadius);
    }
    if (!look.caption.isEmpty()) {
        const QFontMetrics fm(look.captionFont);
        p.setFont(look.captionFont);
        p.setPen(palette::mutedText);
        // The caption gets the full widget width, which is 8 pixels more than the square.
        p.drawText(QRect(0, look.size + 4, width(), fm.height()), Qt::AlignCenter,
                   fm.elidedText(look.caption, Qt::ElideRight, width()));
    }
}

FitLabel::FitLabel(QWidget* parent, const QString& name) : QLabel(parent) {
    if (!name.isEmpty()) setObjectName(name);
    setWordWrap(false);
}

QSize FitLabel::minimumSizeHint() const {
    // It can always shrink its font, so it never forces its row wider.
    const QSize s = QLabel::minimumSizeHint();
    // Only the width is capped; the height stays what QLabel asks for.
    return {std::min(s.width(), 16), s.height()};
}

void FitLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    const QRect r = contentsRect();
    const int natural = QFontMetrics(f).horizontalAdvance(text());
    // The font shrinks in proportion to the overflow but never below 60 %. At 20 px, text 300 wide
    // in a 200 rect gets 13 px; in a 100 rect it would get 6, so it takes 12 instead.
    if (natural > r.width() && natural > 0) {
        // A font set in points reports pixelSize() as -1, so the real pixel size comes from
        // QFontInfo.
        const double size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
        f.setPixelSize(std::max(1, static_cast<int>(std::max(size * 0.6, size * r.width() / natural))));
    }
    p.setFont(f);
    p.setPen(palette().color(foregroundRole()));
    // Text still too wide at 60 % is elided with an ellipsis.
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
    // Before layout gives the viewport a width, the content's own preferred width is used.
    const int w = viewport()->width() > 0 ? viewport()->width() : inner.width();
    return {inner.width(), heightForWidth(w)};
}

// The area may shrink to 60 pixels tall, and then it scrolls.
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
    // A fixed policy keeps the pill at its text's size instead of stretching it across the row.
    c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    c->setText(text);
    return c;
}

QLabel* tintedIconCircle(QWidget* parent, const QString& icon, const QColor& color, int diameter, int iconSize) {
    auto* badge = new QLabel(parent);
    badge->setFixedSize(diameter, diameter);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(Icons::pixmap(icon, iconSize, color));
    // The tint is the icon colour at alpha 50 of 255, and a radius of half the diameter turns the
    // square label into a circle.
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
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("sentiment_neutral");
}

std::string shownName(const std::string& storedName) {
    auto state = serviceRegistry().find<GameState>();
    // When no GameState is registered, the stored name comes back unchanged.
    return state ? th::shownName(*state, storedName) : storedName;
}

}  // namespace th::dialog_kit
