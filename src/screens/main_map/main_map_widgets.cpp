/*
 * Paints the map screen's own controls by hand, most of them on one shared gradient box: the date
 * chip that follows the game clock through a listener, the spinning loading veil, the march-target
 * banner with its cancel button, the error screen and the square picture buttons. Each widget
 * draws in paintEvent from its own state and the translation table, so a repaint or a retranslate
 * picks up new clock values and texts.
 */
#include "screens/main_map/main_map_widgets.hpp"
#include "app/qt_text.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/fonts.hpp"
#include "app/icons.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "widgets/entry_widgets.hpp"
#include "services/game_time_service.hpp"
#include "theme/style.hpp"

namespace th::main_map {

namespace {

/// The brown box of the top bar's controls.
void paintDarkBox(QPainter& p, const QRectF& r, double radius, const QColor& border) {
    // A vertical gradient; the half-pixel inset keeps the 1-px border on whole pixels instead of
    // smearing it across two.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x4A, 0x2C, 0x1A, 0xF0));
    g.setColorAt(1, QColor(0x2C, 0x18, 0x10, 0xF0));
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace

// ---- DateChip ----

DateChip::DateChip(QWidget* parent) : QWidget(parent) {
    setObjectName("dateChip");
    setCursor(Qt::PointingHandCursor);
}

DateChip::~DateChip() {
    // The weak pointer lets the chip outlive the clock; when the clock is already gone there is no
    // listener left to remove.
    if (auto clock = m_clock.lock()) clock->removeListener(m_listener);
}

void DateChip::follow(std::shared_ptr<GameTimeService> clock) {
    // Unregisters from the previous clock before taking the new one, so following twice never
    // leaves two listeners repainting the chip.
    if (auto old = m_clock.lock()) old->removeListener(m_listener);
    m_clock = clock;
    m_listener = 0;
    if (clock) {
        QPointer<DateChip> self(this);
        // The listener holds a QPointer, so a call that arrives after the chip is deleted does
        // nothing.
        m_listener = clock->addListener([self] {
            if (self) self->update();
        });
    }
    update();
}

QString DateChip::dateText() const {
    auto clock = m_clock.lock();
    return clock ? QString::fromStdString(clock->getFormattedDate()) : QString();
}

bool DateChip::showsPaused() const {
    auto clock = m_clock.lock();
    return clock && clock->isPaused();
}

// The width adds up the pieces of paintEvent's layout: the 3-px bars, padding, the 18-px icon, the
// 120-px text box and margins, giving 180 by 44.
QSize DateChip::sizeHint() const { return {3 + 10 + 18 + 8 + 120 + 10 + 3 + 8, 44}; }

void DateChip::paintEvent(QPaintEvent*) {
    auto clock = m_clock.lock();
    if (!clock || clock->isDisposed()) return;  // no clock: an empty box
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    paintDarkBox(p, r, 8, C::dateBorder);
    const double cy = r.height() / 2;
    // Two 3-by-24 decoration bars, each 6 px in from its edge and centred vertically on cy.
    const QRectF left(6, cy - 12, 3, 24);
    const QRectF right(r.width() - 9, cy - 12, 3, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(C::decoBarLeft(left));
    p.drawRect(left);
    p.setBrush(C::decoBarRight(right));
    p.drawRect(right);
    const bool paused = clock->isPaused();
    Icons::paint(p, QRectF(16, cy - 9, 18, 18), paused ? "pause" : "play_arrow", paused ? kPausedIcon : kRunningIcon,
                 18);
    QFont f = Fonts::ui(15, QFont::Bold);
    p.setFont(f);
    p.setPen(palette::lightText);
    const QRectF textBox(40, 0, 120, r.height());
    // Elided to the 120-px box, so a long formatted date ends in an ellipsis instead of running
    // into the right bar.
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(dateText(), Qt::ElideRight, int(textBox.width())));
}

void DateChip::mouseReleaseEvent(QMouseEvent* e) {
    // Fires only when the release lands inside the chip, so a press dragged off it cancels the
    // tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) {
        auto tap = onTap;  // the tap may rebuild the screen
        tap();
    }
}

// ---- LoadingVeil ----

LoadingVeil::LoadingVeil(QWidget* parent) : QWidget(parent) {
    setObjectName("loadingVeil");
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString LoadingVeil::text() const { return qs(t().mainMap.loadingVeil); }

void LoadingVeil::showEvent(QShowEvent*) {
    // One linear animation of 600000 ms: v runs from 0 to 1 over ten minutes, so v × 600 × 360
    // makes one full turn per second; e.g. v = 0.0005 (0.3 s) gives 108°.
    m_spin.start(600000, Curve::linear, [this](double v) {
        m_angle = std::fmod(v * 600.0 * 360.0, 360.0);
        update();
    });
}

// Stops the spin while hidden, so its callback no longer repaints a veil that is not shown.
void LoadingVeil::hideEvent(QHideEvent*) { m_spin.stop(); }

void LoadingVeil::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kScreenBackground);
    const QPointF c = rect().center();
    p.setPen(QPen(palette::gold, 4, Qt::SolidLine, Qt::RoundCap));
    // QPainter arc angles are in sixteenths of a degree; a 270° arc that starts at -m_angle turns
    // clockwise as the angle grows.
    p.drawArc(QRectF(c.x() - 20, c.y() - 40, 40, 40), int(-m_angle * 16), 270 * 16);
    p.setFont(Fonts::ui(16));
    p.setPen(palette::lightText);
    p.drawText(QRectF(0, c.y() + 12, width(), 30), Qt::AlignHCenter | Qt::AlignTop, text());
}

// ---- MarchBanner ----

MarchBanner::MarchBanner(QWidget* parent) : QWidget(parent) {
    setObjectName("marchBanner");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 10, 8);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap("touch_app", 22, palette::gold));
    icon->setFixedSize(22, 22);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName("marchBannerPrompt");
    m_prompt->setStyleSheet("color: #F0D9B5; background: transparent;");
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName("marchBannerCancel");
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(
        "QPushButton { color: #FFF5E6; background: #8B3A2A; border: none; border-radius: 6px; padding: 4px 14px;"
        " font-weight: bold; } QPushButton:hover { background: #A4483A; }");
    row->addWidget(icon);
    row->addWidget(m_prompt);
    row->addWidget(m_cancel);
    // Texts and fonts are set only in retranslate, so the constructor calls it once to fill the
    // label and the button.
    retranslate();
}

void MarchBanner::setOfficerName(const QString& name) {
    m_name = name;
    retranslate();
}

void MarchBanner::retranslate() {
    m_prompt->setFont(Fonts::ui(15, QFont::Bold));
    m_cancel->setFont(Fonts::ui(14, QFont::Bold));
    // The officer name is filled into the translated prompt; adjustSize then fits the banner to
    // the new text width.
    m_prompt->setText(qs(fillText(t().mainMap.prompt, {{"name", m_name.toStdString()}})));
    m_cancel->setText(qs(t().mainMap.cancelButton));
    adjustSize();
}

void MarchBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintDarkBox(p, rect(), 10, palette::gold);
}

// ---- ErrorView ----

ErrorView::ErrorView(QWidget* parent) : QWidget(parent) { setObjectName("errorView"); }

void ErrorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kScreenBackground);
    const QPointF c = rect().center();
    Icons::paint(p, QRectF(c.x() - 32, c.y() - 80, 64, 64), "error", QColor(0xEF, 0x9A, 0x9A), 64);
    p.setPen(palette::lightText);
    p.setFont(Fonts::ui(24, QFont::Bold));  // 18 pt
    p.drawText(QRectF(0, c.y() - 4, width(), 34), Qt::AlignHCenter | Qt::AlignTop, qs(t().mainMap.errorScreenTitle));
    p.setPen(palette::mutedText);
    p.setFont(Fonts::ui(19));  // 14 pt
    p.drawText(QRectF(0, c.y() + 36, width(), 28), Qt::AlignHCenter | Qt::AlignTop, qs(t().mainMap.errorScreenLine));
}

// ---- PictureButton ----

PictureButton::PictureButton(const QString& assetPath, int size, int radius, bool darkBox, QWidget* parent)
    : QPushButton(parent), m_radius(radius), m_darkBox(darkBox) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    // With the dark box the picture is 12 px smaller, leaving a 6-px frame on each side; e.g. size
    // 48 gives a 36-px picture.
    const int inner = darkBox ? size - 12 : size;
    const QPixmap raw = entry::assetPixmap(assetPath.toStdString());
    // A missing asset leaves m_picture null, and paintEvent then draws the dark box alone.
    if (!raw.isNull()) m_picture = raw.scaled(inner, inner, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    if (m_darkBox) {
        // A small shadow under the box.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        // The shadow is the box moved down 2 px and narrowed 1 px per side, while the dark box is
        // drawn 2 px shorter, so only a strip of shadow shows below it.
        p.drawRoundedRect(r.adjusted(1, 2, -1, 0), m_radius, m_radius);
        paintDarkBox(p, r.adjusted(0, 0, 0, -2), m_radius, C::btnBorder);
    }
    QPainterPath clip;
    clip.addRoundedRect(r, m_radius, m_radius);
    // Clipping to the rounded rectangle trims the picture and the hover tint to the box's corners.
    p.setClipPath(clip);
    if (!m_picture.isNull()) {
        const QPointF at = r.center() - QPointF(m_picture.width() / 2.0, m_picture.height() / 2.0);
        p.drawPixmap(at, m_picture);
    } else if (!m_darkBox) {
        paintDarkBox(p, r, m_radius, C::btnBorder);
    }
    // Hover adds a faint tint; pressing doubles its alpha from 25 to 50.
    if (underMouse() || isDown()) p.fillRect(r, QColor(255, 240, 200, isDown() ? 50 : 25));
}

}  // namespace th::main_map
