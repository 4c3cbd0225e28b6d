/*
 * Draws the player-faction summary box on the main map: closed, a round picture button; open, a
 * header with the name, an optional capital with a star and a close arrow, above a scrolling
 * column with funds and three reserve rows. setInputs stores the record and rebuilds both
 * contents. setExpanded flips m_expanded and starts a resize animation toward targetSize. Every
 * resize runs placeContent, which picks the visible content from the current size. Both content
 * widgets are rebuilt from scratch on each new record and on each language change, and the old
 * ones are deleted later.
 */
#include "screens/main_map/faction_summary_overlay.hpp"
#include "app/frame_clock.hpp"
#include "app/qt_text.hpp"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/icons.hpp"
#include "game/engine/first_character.hpp"
#include "i18n/localized_name.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "widgets/entry_widgets.hpp"
#include "theme/style.hpp"
#include "widgets/scroll_style.hpp"

namespace th {
namespace {

// Colours shared by the painted helpers below and by the header's name label and star.
const QColor kGold = QColor::fromRgba(0xFFD4A574);
const QColor kMuted = QColor::fromRgba(0xFFBCA58A);
const QColor kNameColor = QColor::fromRgba(0xFFF0D9B5);
const QColor kCircleGround = QColor::fromRgba(0xFF3A2419);

// Picks one of the faction's three stored spellings through localizedName.
QString displayName(const Faction& f) { return QString::fromStdString(localizedName(f.name, f.nameTrad, f.nameJa)); }

/// A round picture, or a character when there is none.
class AvatarCircle : public QWidget {
public:
    // The fallback text, colour and pixel size are used only when the picture is null. An invalid
    // ring colour, the default, means no outline is drawn.
    AvatarCircle(QPixmap picture, QString fallback, QColor fallbackColor, int fallbackSize, int diameter,
                 QWidget* parent, QColor ring = {})
        : QWidget(parent),
          m_picture(std::move(picture)),
          m_fallback(std::move(fallback)),
          m_fallbackColor(fallbackColor),
          m_fallbackSize(fallbackSize),
          m_ring(ring) {
        setFixedSize(diameter, diameter);
        // Mouse events pass through to the parent, so a tap on the avatar reaches the OpenButton
        // around it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!m_picture.isNull()) {
            // Scaled once to fill the circle; the crop happens when painting.
            const qreal dpr = devicePixelRatioF();
            // KeepAspectRatioByExpanding makes the shorter side equal the diameter. For example, a
            // 200x100 picture at diameter 36 and ratio 2 becomes 144x72 device pixels. That is
            // drawn as 72x36 logical pixels, and the clip cuts the sides.
            m_picture = m_picture.scaled(QSize(diameter, diameter) * dpr, Qt::KeepAspectRatioByExpanding,
                                         Qt::SmoothTransformation);
            // Tagging the pixmap with the ratio it was scaled for makes the painter draw it at
            // logical size, so it stays sharp on high-density screens.
            m_picture.setDevicePixelRatio(dpr);
        }
    }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Inset by half a pixel so the antialiased edge and the 1-pixel ring stay inside the
        // widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath circle;
        circle.addEllipse(r);
        p.fillPath(circle, kCircleGround);
        if (!m_picture.isNull()) {
            p.save();
            p.setClipPath(circle);
            // deviceIndependentSize gives the logical size, so the picture is centred the same way
            // at any pixel ratio. The longer side overflows and is cut by the clip path.
            const QSizeF s = m_picture.deviceIndependentSize();
            p.drawPixmap(QPointF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2), m_picture);
            p.restore();
        } else {
            // Fallback: the given character, bold at the given pixel size, centred on the circle
            // ground.
            QFont f = font();
            f.setPixelSize(m_fallbackSize);
            f.setBold(true);
            p.setFont(f);
            p.setPen(m_fallbackColor);
            p.drawText(rect(), Qt::AlignCenter, m_fallback);
        }
        // The outline is drawn last, over the picture or the letter.
        if (m_ring.isValid()) {
            p.setPen(QPen(m_ring, 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r);
        }
    }

private:
    QPixmap m_picture;
    QString m_fallback;
    QColor m_fallbackColor;
    int m_fallbackSize;
    QColor m_ring;
};

/// The closed summary: the faction's picture; a tap opens the summary.
class OpenButton : public QWidget {
public:
    OpenButton(const Faction& faction, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName("factionDetailOpen");
        setCursor(Qt::PointingHandCursor);
        // If the faction's own picture does not load, the default avatar is tried. If neither
        // loads, AvatarCircle shows the name's first character instead.
        QPixmap picture = entry::assetPixmap(faction.avatarPath);
        if (picture.isNull()) picture = entry::assetPixmap(std::string(Faction::defaultAvatarPath));
        m_avatar = new AvatarCircle(picture, firstCharacter(displayName(faction)), kGold, 16, 36, this);
        m_avatar->setObjectName("factionDetailAvatar");
        // Records as a dynamic property whether a picture or the fallback letter is shown.
        setProperty("showsPicture", m_avatar->hasPicture());
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Keeps the 36-pixel avatar centred while the overlay's animation resizes this button.
        m_avatar->move((width() - m_avatar->width()) / 2, (height() - m_avatar->height()) / 2);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left-button release inside the button counts, so a press dragged out and released
        // elsewhere does nothing.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        // Runs a local copy of the callback, so the call does not depend on m_onTap while it runs.
        auto tap = m_onTap;
        if (tap) tap();
    }

private:
    std::function<void()> m_onTap;
    AvatarCircle* m_avatar;
};

/// A one-line text cut with an ellipsis when too long.
class ElidedLabel : public QWidget {
public:
    ElidedLabel(QString text, QColor color, int pixelSize, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_color(color) {
        QFont f = font();
        f.setPixelSize(pixelSize);
        setFont(f);
        // The width policy expands, but minimumSizeHint reports zero width. Layouts may therefore
        // squeeze the label below its text, and paintEvent elides the rest.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The full, unelided text stays readable as a dynamic property.
        setProperty("text", m_text);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(m_color);
        // Elided to the current width on every paint, so a resize during the overlay animation
        // re-cuts the text.
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QColor m_color;
};

/// The sign of a reserve row: the picture lightened, with a glow in the row's colour. Drawn once.
QPixmap glowingSign(const std::string& imagePath, const QColor& color) {
    // With box 22, blur 6 and spread 1 the margin is 8, so the pixmap is 38x38 with the 22-pixel
    // core centred in it.
    constexpr int box = 22, blur = 6, spread = 1, margin = blur + spread + 1;
    QPixmap out(box + 2 * margin, box + 2 * margin);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF core(margin, margin, box, box);
    // A soft glow: rings of falling strength out to the blur radius.
    for (int i = blur; i >= 0; --i) {
        QColor c = color;
        const double fall = 1.0 - static_cast<double>(i) / (blur + 1);
        c.setAlphaF(static_cast<float>(0.5 * fall * fall / 2.5));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const double grow = spread + i;
        p.drawRoundedRect(core.adjusted(-grow, -grow, grow, grow), grow, grow);
    }
    QPixmap picture = entry::assetPixmap(imagePath);
    if (!picture.isNull()) {
        // Fitted inside 22x22 with its aspect kept, then converted to premultiplied ARGB so a
        // QPainter can tint it in place.
        QImage img = picture.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         .toImage()
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&img);
        // SourceAtop paints the translucent white only where the image already has alpha. This
        // lightens the sign without filling its transparent background.
        tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        tint.fillRect(img.rect(), QColor(255, 255, 255, 64));
        tint.end();
        // Centred on the core, so a non-square picture sits in the middle of the glow.
        p.drawImage(QPointF(core.center().x() - img.width() / 2.0, core.center().y() - img.height() / 2.0), img);
    }
    return out;
}

/// One figure of the summary: sign, label and value in the row's colour.
class CompactRow : public QWidget {
public:
    CompactRow(const QString& name, const QColor& color, const QString& label, int value, const QString& icon,
               const std::string& imagePath, QWidget* parent)
        : QWidget(parent), m_color(color), m_label(label), m_value(QString::number(value)), m_icon(icon) {
        setObjectName(name);
        setProperty("label", m_label);
        setProperty("valueText", m_value);
        setFixedHeight(34);
        setMinimumWidth(120);
        // Only rows with an image path get a prebuilt sign. Without one, m_sign stays null and
        // paintEvent draws the named icon instead.
        if (!imagePath.empty()) m_sign = glowingSign(imagePath, color);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A quarter-pixel inset keeps the half-pixel border inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QLinearGradient ground(r.topLeft(), r.bottomRight());
        ground.setColorAt(0, QColor::fromRgba(0xFF3D2415));
        ground.setColorAt(0.7, QColor::fromRgba(0xFF2A1A0E));
        p.setBrush(ground);
        p.setPen(QPen(C::cardBorder, 0.5));
        p.drawRoundedRect(r, 6, 6);
        const double cy = height() / 2.0;
        double x = 8;
        if (!m_sign.isNull()) {
            // The sign slot is 22 wide, and the 38-pixel pixmap is centred on x + 11. With x = 8
            // its glow starts at the row's left edge.
            p.drawPixmap(QPointF(x + 11 - m_sign.width() / 2.0, cy - m_sign.height() / 2.0), m_sign);
            x += 22;
        } else {
            Icons::paint(p, QRectF(x, cy - 8, 16, 16), m_icon, m_color, 16);
            x += 16;
        }
        x += 6;
        QFont labelFont = font();
        labelFont.setPixelSize(12);
        labelFont.setWeight(QFont::Medium);
        QFont valueFont = font();
        valueFont.setPixelSize(13);
        valueFont.setBold(true);
        // The value is placed first, against the right edge with 8 pixels of padding. The label
        // gets what remains, less a 6-pixel gap, is never given a negative width, and is elided to
        // fit.
        const int valueWidth = QFontMetrics(valueFont).horizontalAdvance(m_value);
        const QRectF valueRect(width() - 8 - valueWidth, 0, valueWidth, height());
        p.setFont(valueFont);
        p.setPen(m_color);
        p.drawText(valueRect, Qt::AlignVCenter | Qt::AlignRight, m_value);
        p.setFont(labelFont);
        p.setPen(kMuted);
        const QRectF labelRect(x, 0, std::max(0.0, valueRect.left() - 6 - x), height());
        p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(labelFont).elidedText(m_label, Qt::ElideRight, static_cast<int>(labelRect.width())));
    }

private:
    QColor m_color;
    QString m_label;
    QString m_value;
    QString m_icon;
    QPixmap m_sign;
};

}  // namespace

FactionDetailOverlay::FactionDetailOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName("factionDetailOverlay");
    // The blur and offset of the shadow are set by placeContent, which makes them larger while the
    // box is open.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 77));
    setGraphicsEffect(shadow);
    // The box starts closed at 44x44 until setInputs sizes it.
    resize(kClosedSize, kClosedSize);
}

int FactionDetailOverlay::openWidth(int screenWidth) {
    // A third of the screen width, held between the UIConfig limits. A 900-pixel screen asks for
    // 297 before the clamp. While setScreenWidth has not been called, the width is 0 and the
    // minimum applies.
    return static_cast<int>(std::clamp(screenWidth * 0.33, UIConfig::overlayMinWidth, UIConfig::overlayMaxWidth));
}

QSize FactionDetailOverlay::targetSize() const {
    return m_expanded ? QSize(openWidth(m_screenWidth), kOpenHeight) : QSize(kClosedSize, kClosedSize);
}

// False before any content exists, and false while the open content is built but hidden during a
// resize.
bool FactionDetailOverlay::showsOpenContent() const { return m_open && m_open->isVisible(); }

void FactionDetailOverlay::setInputs(const Faction& faction, bool forceExpanded, bool forceCollapsed) {
    m_faction = faction;
    // The first record sets the state directly and sizes the box without animation. Any running
    // animation is stopped so it cannot override that size.
    if (!m_initialized) {
        m_initialized = true;
        m_expanded = forceExpanded;
        m_resize.stop();
        resize(targetSize());
    } else {
        // Opening is checked before closing. With both flags set, the box ends closed, whether it
        // was open or closed before.
        if (forceExpanded && !m_expanded) setExpanded(true);
        if (forceCollapsed && m_expanded) setExpanded(false);
    }
    // The content is rebuilt on every call, even when the record has not changed.
    rebuildContent();
}

void FactionDetailOverlay::setScreenWidth(int width) {
    if (width == m_screenWidth) return;
    m_screenWidth = width;
    // Only an open box resizes at once, because a closed box's size does not depend on the width.
    // A running animation keeps the target it started with.
    if (m_expanded && !m_resize.isRunning()) resize(targetSize());
}

void FactionDetailOverlay::setExpanded(bool open) {
    if (open == m_expanded) return;
    m_expanded = open;
    animateTo(targetSize());
}

void FactionDetailOverlay::animateTo(QSize target) {
    const QSize from = size();
    // The frame callback holds a guarded pointer, so frames arriving after the overlay is
    // destroyed do nothing.
    QPointer<FactionDetailOverlay> self(this);
    // Each frame sets the size to from + (target − from) × e, rounded, where e is the eased
    // progress. If e were 0.5, a height going from 44 to 206 would be 125.
    m_resize.start(kAnimationMs, Curve::linear, [self, from, target](double t) {
        if (!self) return;
        const double e = easeOutCubic(t);
        self->resize(static_cast<int>(std::lround(from.width() + (target.width() - from.width()) * e)),
                     static_cast<int>(std::lround(from.height() + (target.height() - from.height()) * e)));
    });
    // Called straight away: on closing, the picture button replaces the open content before the
    // box shrinks. On opening, the resizes decide when the content appears.
    placeContent();
    update();
}

void FactionDetailOverlay::rebuildContent() {
    // Deleted later: the old content may be the one whose tap led here.
    for (QWidget* old : {m_collapsed.data(), m_open.data()}) {
        if (!old) continue;
        old->hide();
        old->deleteLater();
    }
    // Cleared at once, so showsOpenContent and placeContent stop seeing the old widgets before
    // they are deleted.
    m_collapsed = nullptr;
    m_open = nullptr;
    // With no record yet, the box stays empty apart from its painted ground.
    if (!m_faction) return;
    const Faction& f = *m_faction;
    QPointer<FactionDetailOverlay> self(this);
    // A tap on the closed picture opens the box. The guarded pointer skips the call if the overlay
    // is gone.
    m_collapsed = new OpenButton(f, [self] {
        if (self) self->setExpanded(true);
    }, this);

    auto* open = new QWidget(this);
    open->setObjectName("factionDetailContent");
    auto* column = new QVBoxLayout(open);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(open);
    header->setObjectName("factionDetailHeader");
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 2, 0);
    row->setSpacing(0);
    const QString name = displayName(f);
    const QColor factionColor = QColor::fromRgba(f.color);
    // Unlike the closed button, the header avatar tries no default picture. Without one, it shows
    // the first character in the faction's colour.
    auto* small = new AvatarCircle(entry::assetPixmap(f.avatarPath), firstCharacter(name), factionColor, 10, 20,
                                   header, QColor(0xD4, 0xA5, 0x74, 128));
    row->addWidget(small);
    row->addSpacing(6);
    auto* nameLabel = new QLabel(name, header);
    nameLabel->setObjectName("factionDetailName");
    nameLabel->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; font-weight: bold; background: "
                                            "transparent; }")
                                 .arg(kNameColor.name()));
    row->addWidget(nameLabel);
    // The star and capital appear only when a capital name is set. The capital label takes stretch
    // 1, so it fills the free width and elides. Without it, a stretch pushes the close arrow to
    // the right.
    if (!f.capital.empty()) {
        row->addSpacing(6);
        auto* star = new QLabel(header);
        star->setObjectName("factionDetailStar");
        star->setPixmap(Icons::pixmap("star", 10, kGold));
        star->setFixedSize(10, 10);
        row->addWidget(star);
        row->addSpacing(3);
        auto* capital =
            new ElidedLabel(QString::fromStdString(localizedName(f.capital, f.capitalTrad, f.capitalJa)), kMuted, 11,
                            header);
        capital->setObjectName("factionDetailCapital");
        row->addWidget(capital, 1);
    } else {
        row->addStretch(1);
    }
    auto* close = new QPushButton(header);
    close->setObjectName("factionDetailClose");
    close->setFixedSize(28, 28);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet("QPushButton { border: none; background: transparent; padding: 0; }");
    close->setIcon(QIcon(Icons::pixmap("keyboard_arrow_down", 20, kMuted)));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(qs(t().mainMap.closeButtonTooltip));
    // The arrow closes the box. The guarded pointer skips the call if the overlay is gone.
    connect(close, &QPushButton::clicked, this, [self] {
        if (self) self->setExpanded(false);
    });
    row->addWidget(close);
    column->addWidget(header);

    auto* scroll = new QScrollArea(open);
    scroll->setObjectName("factionDetailBody");
    scroll_style::style(scroll);
    // Created without a parent; the scroll area takes it over through setWidget.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(6);
    const auto& texts = t().mainMap;
    // Funds pass an icon name and no image. The three reserve rows pass no icon and an image,
    // which takes CompactRow's glowing-sign path.
    rows->addWidget(new CompactRow("factionFunds", QColor::fromRgba(0xFFFFA000), qs(texts.fundsLabel), f.funds,
                                   "account_balance_wallet", {}, body));
    rows->addWidget(new CompactRow("factionCavalry", QColor::fromRgba(0xFFE53935), qs(texts.cavalryLabel),
                                   f.reserveCavalry, {}, "assets/images/qi.png", body));
    rows->addWidget(new CompactRow("factionArchers", QColor::fromRgba(0xFF43A047), qs(texts.archersLabel),
                                   f.reserveArcher, {}, "assets/images/gong.png", body));
    rows->addWidget(new CompactRow("factionSpearmen", QColor::fromRgba(0xFF1E88E5), qs(texts.spearmenLabel),
                                   f.reserveSpearman, {}, "assets/images/qiang.png", body));
    rows->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    // Stored only once fully built. placeContent then decides which of the two contents is
    // visible.
    m_open = open;
    placeContent();
}

void FactionDetailOverlay::placeContent() {
    // The open content waits until the growing box can hold it; closing shows the picture at once.
    const bool roomy = width() >= kMinContentWidth && height() >= kMinContentHeight;
    // For example, while opening from 44x44, the content stays hidden until the box is at least
    // 160 wide and 92 high.
    const bool openShown = m_expanded && roomy;
    if (m_open) {
        m_open->setGeometry(rect());
        m_open->setVisible(openShown);
    }
    if (m_collapsed) {
        m_collapsed->setGeometry(rect());
        m_collapsed->setVisible(!openShown);
    }
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        // Follows m_expanded rather than the visible content, so the shadow grows as soon as
        // opening starts.
        shadow->setBlurRadius(m_expanded ? 18 : 8);
        shadow->setOffset(0, m_expanded ? 8 : 4);
    }
}

void FactionDetailOverlay::resizeEvent(QResizeEvent*) { placeContent(); }

void FactionDetailOverlay::changeEvent(QEvent* event) {
    // Rebuilding picks up the new translated labels, tooltip and localized names.
    if (event->type() == QEvent::LanguageChange) rebuildContent();
    QWidget::changeEvent(event);
}

void FactionDetailOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    // The closed radius of 22 is half of 44, capped at half the shorter side of the inset
    // rectangle, 21.25. The closed box is therefore a circle. The open box uses 14.
    const double radius = std::min(m_expanded ? 14.0 : 22.0, std::min(r.width(), r.height()) / 2);
    QPainterPath box;
    box.addRoundedRect(r, radius, radius);
    QColor ground = m_expanded ? QColor::fromRgba(0xFF2C1810) : QColor::fromRgba(0xFF3A2419);
    // The open ground is 95% opaque.
    if (m_expanded) ground.setAlphaF(0.95f);
    p.fillPath(box, ground);
    // The header band is painted only while the open content is shown. It runs from the faction
    // colour at 40% alpha to a dark end, and it is intersected with the rounded box so the top
    // corners stay rounded.
    if (showsOpenContent() && m_faction) {
        QLinearGradient header(r.left(), 0, r.right(), 0);
        QColor start = QColor::fromRgba(m_faction->color);
        start.setAlphaF(0.4f);
        header.setColorAt(0, start);
        header.setColorAt(1, QColor::fromRgba(0xFF2A1A0E));
        QPainterPath band;
        band.addRect(QRectF(r.left(), r.top(), r.width(), kHeaderHeight));
        p.fillPath(box.intersected(band), header);
    }
    // The border is stroked last, over the ground and the header band.
    p.setPen(QPen(C::dateBorder, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(box);
}

}  // namespace th
