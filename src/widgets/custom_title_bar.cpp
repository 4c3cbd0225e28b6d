/*
 * Draws the window's own title bar and its three window buttons, and turns presses on the bar into
 * window moves or maximise toggles through WindowControl. The bar registers as a window listener
 * at construction and removes itself in the destructor. Each window event sets one state flag and
 * calls rebuild(), which resizes the bar, swaps the maximise icon and repaints the bar and its
 * buttons. Buttons read the bar's contentOpacity() when they paint, so a focus change dims them
 * too. A drag starts only past the platform drag distance; it is then handed to the window
 * manager, or the bar moves the window itself.
 */
#include "widgets/custom_title_bar.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "app/fonts.hpp"
#include "app/icons.hpp"
#include "theme/style.hpp"

namespace th {

namespace {

constexpr int kButtonWidth = 46;
constexpr int kIconSize = 16;
const QColor kIdleIcon = QColor::fromRgba(0xFFBCA58A);
const QColor kDefaultHoverIcon = QColor::fromRgba(0xFFF0D9B5);

// Blends each RGBA channel linearly: t=0 gives a, t=1 gives b, and t=0.5 the midpoint.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// A button whose direct parent is not a CustomTitleBar paints at full opacity.
double barOpacity(const QWidget* w) {
    auto* bar = qobject_cast<const CustomTitleBar*>(w->parentWidget());
    return bar ? bar->contentOpacity() : 1.0;
}

}  // namespace

WinButton::WinButton(QString icon, QColor hoverColor, std::optional<QColor> hoverIconColor,
                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      m_icon(std::move(icon)),
      m_hoverColor(hoverColor),
      m_hoverIconColor(hoverIconColor.value_or(kDefaultHoverIcon)),
      m_onTap(std::move(onTap)) {
    setFixedSize(kButtonWidth, CustomTitleBar::barHeight);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    // Its presses are its own, also within the window's resize border.
    setProperty(kWindowButtonProperty, true);
}

void WinButton::setIcon(const QString& icon) {
    m_icon = icon;
    update();
}

// Only the alpha fades; the RGB stays at the hover colour. At level 0.5 the alpha is half of the
// hover colour's own alpha.
QColor WinButton::currentBackground() const {
    QColor transparent = m_hoverColor;
    transparent.setAlpha(0);
    return mix(transparent, m_hoverColor, m_hoverLevel);
}

void WinButton::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    // The fade starts from wherever the level stands now, so leaving mid-fade reverses smoothly
    // instead of jumping. For example, leaving at level 0.4 runs 0.4 down to 0.
    m_fadeFrom = m_hoverLevel;
    const double target = hovered ? 1.0 : 0.0;
    m_fade.start(150, Curve::linear, [this, target](double v) {
        m_hoverLevel = m_fadeFrom + (target - m_fadeFrom) * v;
        update();
    });
    update();
}

void WinButton::enterEvent(QEnterEvent*) { setHovered(true); }
// Dropping the press here means a press dragged out of the button never counts as a tap, even if
// it is released back inside.
void WinButton::leaveEvent(QEvent*) {
    m_pressed = false;
    setHovered(false);
}

void WinButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) m_pressed = true;
    e->accept();
}

void WinButton::mouseReleaseEvent(QMouseEvent* e) {
    // A tap needs a left press on this button, then a left release while the pointer is still
    // inside its rectangle.
    const bool tap = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    e->accept();
    if (tap && m_onTap) {
        auto onTap = m_onTap;  // the action may destroy the button (closing the window)
        onTap();
    }
}

void WinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(barOpacity(this));
    p.fillRect(rect(), currentBackground());
    // The icon colour switches with the hover state; only the background fades.
    Icons::paint(p, QRectF(rect()), m_icon, m_hovered ? m_hoverIconColor : kIdleIcon, kIconSize);
}

// m_window may be null. The button actions, the listener registration and the listener removal
// each check it.
CustomTitleBar::CustomTitleBar(WindowControl* windowControl, QWidget* parent)
    : QWidget(parent), m_window(windowControl) {
    setObjectName("customTitleBar");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QColor goldHover = withOpacity(palette::gold, 0.15);
    m_minimize = new WinButton("remove", goldHover, std::nullopt, [this] {
        if (m_window) m_window->minimize();
    }, this);
    m_minimize->setObjectName("titleBarMinimize");
    m_maximize = new WinButton("crop_square", goldHover, std::nullopt, [this] { toggleMaximize(); }, this);
    m_maximize->setObjectName("titleBarMaximize");
    m_close = new WinButton("close", QColor::fromRgba(0xFFE81123), QColor(Qt::white), [this] {
        if (m_window) m_window->close();
    }, this);
    m_close->setObjectName("titleBarClose");
    // The starting state is read once from the window; after that, changes arrive only through the
    // listener calls below.
    if (m_window) {
        m_window->addListener(this);
        updateWindowState();
    }
}

CustomTitleBar::~CustomTitleBar() {
    if (m_window) m_window->removeListener(this);
}

// The width is only a hint, because the horizontal policy is Expanding; the height drops to 0 in
// full screen.
QSize CustomTitleBar::sizeHint() const { return {400, m_isFullScreen ? 0 : barHeight}; }

void CustomTitleBar::updateWindowState() {
    m_isMaximized = m_window->isMaximized();
    m_isFullScreen = m_window->isFullScreen();
    rebuild();
}

void CustomTitleBar::rebuild() {
    // In full screen the bar takes no room and the screens below fill the window.
    setFixedHeight(m_isFullScreen ? 0 : barHeight);
    setVisible(!m_isFullScreen);
    // The icon shows what a click would do: the restore icon while maximised, the maximise icon
    // otherwise.
    m_maximize->setIcon(m_isMaximized ? "filter_none" : "crop_square");
    updateGeometry();
    update();
    m_minimize->update();
    m_maximize->update();
    m_close->update();
}

void CustomTitleBar::toggleMaximize() {
    if (!m_window) return;
    if (m_isMaximized)
        m_window->unmaximize();
    else
        m_window->maximize();
}

void CustomTitleBar::onWindowMaximize() {
    m_isMaximized = true;
    rebuild();
}
void CustomTitleBar::onWindowUnmaximize() {
    m_isMaximized = false;
    rebuild();
}
void CustomTitleBar::onWindowEnterFullScreen() {
    m_isFullScreen = true;
    rebuild();
}
void CustomTitleBar::onWindowLeaveFullScreen() {
    m_isFullScreen = false;
    rebuild();
}
// Focus changes only the opacity, but rebuild() also repaints the buttons, which read that
// opacity.
void CustomTitleBar::onWindowFocus() {
    m_isFocused = true;
    rebuild();
}
void CustomTitleBar::onWindowBlur() {
    m_isFocused = false;
    rebuild();
}

// The buttons are laid out from the right edge. At a width of 800 the close button sits at x 754,
// maximise at 708 and minimise at 662.
void CustomTitleBar::resizeEvent(QResizeEvent*) {
    const int right = width();
    m_close->move(right - kButtonWidth, 0);
    m_maximize->move(right - 2 * kButtonWidth, 0);
    m_minimize->move(right - 3 * kButtonWidth, 0);
}

void CustomTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor::fromRgba(0xFF3A2419));
    g.setColorAt(1, QColor::fromRgba(0xFF2C1810));
    p.fillRect(rect(), g);
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(0x88D4A574));
    p.setOpacity(contentOpacity());
    QFont f = Fonts::ui(13, QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(f);
    p.setPen(palette::mutedText);
    // The title is centred in the area left of the three buttons, so it never sits under them.
    const QRect titleArea(0, 0, width() - 3 * kButtonWidth, height());
    p.drawText(titleArea, Qt::AlignCenter, QStringLiteral("Tarnhollow"));
}

// Every press clears any drag left over, so only a fresh left press can start a new one.
void CustomTitleBar::mousePressEvent(QMouseEvent* e) {
    e->accept();
    m_dragOffset.reset();
    m_pressGlobal.reset();
    if (e->button() != Qt::LeftButton || !m_window) return;
    m_pressGlobal = e->globalPosition().toPoint();
    // The window's own position may be stale (the window manager placed it): where the press is in the
    // window comes from this bar.
    m_pressInWindow = mapTo(window(), e->position()).toPoint();
}

void CustomTitleBar::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    // A move with no left button held is ignored, whatever state is stored.
    if (!m_window || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint pointer = e->globalPosition().toPoint();
    if (m_pressGlobal && !m_dragOffset) {
        // With a drag distance of 10, a move from (100,10) to (104,13) covers 7, so the press
        // still counts as a click.
        if ((pointer - *m_pressGlobal).manhattanLength() < QApplication::startDragDistance()) return;
        // Clearing the press makes the threshold check and the handoff happen once per press.
        m_pressGlobal.reset();
        // The window manager takes the pointer from here; this bar sees no release.
        if (m_window->startDragging()) return;
        // The offset keeps the pressed point under the pointer. Pressed at (120,12) in the window,
        // with the pointer at (500,300), the window moves to (380,288).
        m_dragOffset = m_pressInWindow;
    }
    if (m_dragOffset) m_window->setPosition(pointer - *m_dragOffset);
}

void CustomTitleBar::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    m_pressGlobal.reset();
    m_dragOffset.reset();
}

// The second press of a double-click has just been recorded; clearing it stops a slight move from
// dragging the window after the toggle.
void CustomTitleBar::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    m_pressGlobal.reset();
    m_dragOffset.reset();
    if (e->button() == Qt::LeftButton) toggleMaximize();
}

}  // namespace th
