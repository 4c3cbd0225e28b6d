/*
 * Draws the tutorial overlay for whatever step the tutorial service reports: a dim layer with an
 * optional hole around a target widget, a pulsing arrow beside the hole, and an advisor bubble
 * with Next and Skip buttons. TutorialOverlay listens to the service's step stream and turns a new
 * step into an Entry. A zero-delay timer inserts that entry on the navigator (or the window), lays
 * it out and fades it in. A cleared step moves the entry to `m_fadingOut` and fades it out before
 * it is dropped. Free functions compute the hole path, the arrow's box and the bubble's rectangle,
 * and the widgets only place what they are given. Host resizes post a relayout, and leaving the
 * screen removes everything at once.
 */
#include "screens/main_map/tutorial_overlay.hpp"
#include "app/qt_text.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "app/visible_frames.hpp"
#include "async/task.hpp"
#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "screens/main_map/main_map_widgets.hpp"
#include "utils/app_logger.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

namespace th {

namespace {

// Amber is used for the hole outline, the arrow icon and its glow.
const QColor kAmber = QColor::fromRgb(0xFF, 0xC1, 0x07);
// The dim is black at this alpha times the current opacity factor, so 0.3 when fully faded in.
constexpr double kDimAlpha = 0.3;

// Grows the rectangle by `kTutorialHoleGrowth` on every side, so width and height grow by twice
// that.
QRectF grown(const QRectF& r) {
    return r.adjusted(-kTutorialHoleGrowth, -kTutorialHoleGrowth, kTutorialHoleGrowth, kTutorialHoleGrowth);
}

/// The split dim's bands around the grown target, clipped to the screen.
QRegion splitBands(const QRect& screen, const QRectF& target) {
    // The top and bottom bands span the full width, while the side bands only span the hole's
    // height, so no two bands overlap. The far edges use x+width and y+height because
    // QRect::right() and bottom() are one pixel short. Example: on an 800×600 screen with grown
    // hole (100,200,50,40), the bands are (0,0,800,200), (0,240,800,360), (0,200,100,40) and
    // (150,200,650,40). A hole touching an edge drops that band.
    const QRect g = grown(target).toRect();
    const int w = screen.width(), h = screen.height();
    QRegion bands;
    if (g.top() > 0) bands += QRect(0, 0, w, g.top());
    if (g.y() + g.height() < h) bands += QRect(0, g.y() + g.height(), w, h - (g.y() + g.height()));
    if (g.left() > 0) bands += QRect(0, g.top(), g.left(), g.height());
    if (g.x() + g.width() < w) bands += QRect(g.x() + g.width(), g.top(), w - (g.x() + g.width()), g.height());
    return bands;
}

}  // namespace

// `none` gives an empty path. A circle takes the larger side of the grown rectangle as its
// diameter and is centred on it, so it covers the whole target.
QPainterPath tutorialHolePath(const QRectF& target, HighlightShape shape) {
    QPainterPath path;
    const QRectF g = grown(target);
    switch (shape) {
        case HighlightShape::none:
            break;
        case HighlightShape::circle: {
            const double d = std::max(g.width(), g.height());
            path.addEllipse(QRectF(g.center().x() - d / 2, g.center().y() - d / 2, d, d));
            break;
        }
        case HighlightShape::rectangle:
            path.addRect(g);
            break;
        case HighlightShape::roundedRect:
            path.addRoundedRect(g, 12, 12);
            break;
    }
    return path;
}

// With a non-empty screen, the placement on the requested side is computed first. Its drawn square
// (2×kSize around the box centre) is then checked against the screen. If it spills over, the arrow
// moves to the opposite side without checking that side. Example with kSize 24, a target top of 20
// and no margin: the box y is 20−24−8 = −12, so it flips below the target.
std::optional<TutorialArrowPlacement> tutorialArrowPlacement(const QRectF& target, ArrowDirection direction,
                                                             const Insets& margin, const QSizeF& screen) {
    constexpr double s = TutorialPulsingArrow::kSize;
    if (!screen.isEmpty()) {
        auto placed = tutorialArrowPlacement(target, direction, margin);
        if (!placed) return placed;
        // The arrow's widget is twice its box, for the pulse and the glow.
        const QRectF drawn(placed->box.center() - QPointF(s, s), QSizeF(2 * s, 2 * s));
        const bool fits = drawn.left() >= 0 && drawn.top() >= 0 && drawn.right() <= screen.width() &&
                          drawn.bottom() <= screen.height();
        if (fits) return placed;
        switch (direction) {
            case ArrowDirection::top: return tutorialArrowPlacement(target, ArrowDirection::bottom, margin);
            case ArrowDirection::bottom: return tutorialArrowPlacement(target, ArrowDirection::top, margin);
            case ArrowDirection::left: return tutorialArrowPlacement(target, ArrowDirection::right, margin);
            case ArrowDirection::right: return tutorialArrowPlacement(target, ArrowDirection::left, margin);
            case ArrowDirection::none: break;
        }
        return placed;
    }
    // These values centre the arrow box on the target's centre along the axis it does not move on.
    // Each side sits 8 pixels plus the configured margin away from the target, and carries its own
    // rotation so the icon faces the target.
    const double cx = target.center().x() - s / 2;
    const double cy = target.center().y() - s / 2;
    switch (direction) {
        case ArrowDirection::none:
            return std::nullopt;
        case ArrowDirection::top:
            return TutorialArrowPlacement{{cx, target.top() - s - 8 - margin.top, s, s}, 90};
        case ArrowDirection::bottom:
            return TutorialArrowPlacement{{cx, target.bottom() + 8 + margin.bottom, s, s}, -90};
        case ArrowDirection::left:
            return TutorialArrowPlacement{{target.left() - s - 8 - margin.left, cy, s, s}, 0};
        case ArrowDirection::right:
            return TutorialArrowPlacement{{target.right() + 8 + margin.right, cy, s, s}, 180};
    }
    return std::nullopt;
}

// Top and bottom bubbles span the width minus 16-pixel margins. Side bubbles take 40 % of the
// width, capped at 280. Example: on a 1000-pixel-wide screen a right bubble is 280 wide at x =
// 1000−60−280 = 660, y 92.
QRectF tutorialBubbleRect(const QSizeF& screen, BubblePosition position, double height) {
    // A desktop window has no safe-area insets.
    const double sideWidth = std::min(0.4 * screen.width(), 280.0);
    switch (position) {
        case BubblePosition::bottom:
            return {16, screen.height() - 16 - height, screen.width() - 32, height};
        case BubblePosition::top:
            return {16, 16, screen.width() - 32, height};
        case BubblePosition::right:
            return {screen.width() - 60 - sideWidth, 92, sideWidth, height};
        case BubblePosition::left:
            return {16, 80, sideWidth, height};
    }
    return {};
}

// ---- TutorialDimLayer ----

TutorialDimLayer::TutorialDimLayer(TutorialDimKind kind, HighlightShape shape, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_shape(shape) {
    setObjectName("tutorialDim");
    // Qt does not fill this widget's background, so only the translucent dim that paintEvent draws
    // shows over the screen.
    setAttribute(Qt::WA_NoSystemBackground);
    // The light dim only shades the screen; every tap reaches what lies below.
    if (kind == TutorialDimKind::light) setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The mask is recomputed before the repaint so the region that takes input always matches the
// bands that are drawn.
void TutorialDimLayer::setTargetRect(std::optional<QRectF> target) {
    m_target = target;
    updateMask();
    update();
}

QPainterPath TutorialDimLayer::holePath() const {
    if (!m_target) return {};
    // The split kind always uses a rectangle, matching the rectangular gap the bands leave. The
    // other kinds use the configured shape.
    return tutorialHolePath(*m_target, m_kind == TutorialDimKind::split ? HighlightShape::rectangle : m_shape);
}

// Skips the repaint when a fade tick leaves the factor unchanged.
void TutorialDimLayer::setOpacityFactor(double opacity) {
    if (opacity == m_opacity) return;
    m_opacity = opacity;
    update();
}

// The bands depend on the widget's own rectangle, so a new size needs a new mask.
void TutorialDimLayer::resizeEvent(QResizeEvent*) { updateMask(); }

void TutorialDimLayer::updateMask() {
    // Only the bands take input: a tap in the hole falls through to the highlighted view.
    if (m_kind == TutorialDimKind::split && m_target) setMask(splitBands(rect(), *m_target));
    else clearMask();
}

// Split: only the bands are filled, with no outline. Painted: the whole rectangle minus the hole
// is dimmed, then a 3-pixel amber outline is drawn at 0.8 of the opacity. Light: the hole is
// empty, so the whole screen is dimmed with no outline.
void TutorialDimLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor dim(0, 0, 0);
    dim.setAlphaF(kDimAlpha * m_opacity);
    if (m_kind == TutorialDimKind::split) {
        if (!m_target) return;
        for (const QRect& band : splitBands(rect(), *m_target)) p.fillRect(band, dim);
        return;
    }
    const QPainterPath hole = m_kind == TutorialDimKind::painted ? holePath() : QPainterPath();
    QPainterPath all;
    all.addRect(rect());
    p.fillPath(hole.isEmpty() ? all : all.subtracted(hole), dim);
    if (hole.isEmpty()) return;
    QColor outline = kAmber;
    outline.setAlphaF(0.8 * m_opacity);
    p.setPen(QPen(outline, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hole);
}

// Accepting the press makes the release come here too; `m_pressed` makes a release count only when
// its press also landed on this layer.
void TutorialDimLayer::mousePressEvent(QMouseEvent* e) {
    e->accept();
    m_pressed = true;
}

void TutorialDimLayer::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (!m_pressed) return;
    m_pressed = false;
    // Only the painted dim turns a tap into the next step; a tap on the split bands is swallowed.
    // The callback is copied first because advancing may discard the entry and delete this layer
    // while the call runs.
    if (m_kind != TutorialDimKind::painted) return;
    auto tap = onTap;
    if (tap) tap();
}

// ---- TutorialPulsingArrow ----

TutorialPulsingArrow::TutorialPulsingArrow(double rotationDegrees, QWidget* parent)
    : QWidget(parent), m_rotation(rotationDegrees) {
    setObjectName("tutorialArrow");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The start time fixes the pulse's phase; the frame callback is guarded by a QPointer in case
    // it runs after the arrow is gone.
    m_startMs = FrameClock::nowMs();
    QPointer<TutorialPulsingArrow> self(this);
    new VisibleFrames(this, [self](int64_t now) {
        if (!self) return;
        // 0.8 → 1.2 → 0.8, eased in and out each way.
        const int64_t period = 2 * kHalfPeriodMs;
        // `t` runs over [0, 2) each period. The first half eases the scale up; the second half is
        // folded back through 2−t, so it eases down along the same curve.
        const double t = double((now - self->m_startMs) % period) / kHalfPeriodMs;
        self->m_scale = 0.8 + 0.4 * ease(Curve::easeInOut, t <= 1 ? t : 2 - t);
        self->update();
    });
}

TutorialPulsingArrow::~TutorialPulsingArrow() = default;

// The exact box is kept while the widget becomes a 2×kSize square centred on it, rounded to whole
// pixels.
void TutorialPulsingArrow::placeBox(const QRectF& box) {
    m_box = box;
    // Room for the largest pulse and the glow around the 24-pixel box.
    const int side = 2 * kSize;
    setGeometry(int(std::lround(box.center().x() - side / 2.0)), int(std::lround(box.center().y() - side / 2.0)),
                side, side);
}

void TutorialPulsingArrow::setOpacityFactor(double opacity) {
    m_opacity = opacity;
    update();
}

void TutorialPulsingArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_rotation);
    p.scale(m_scale, m_scale);
    QRadialGradient glow(QPointF(0, 0), kSize * 0.75);
    QColor inner = kAmber;
    inner.setAlphaF(0.45);
    QColor outer = kAmber;
    outer.setAlphaF(0);
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), kSize * 0.75, kSize * 0.75);
    // The icon fills a kSize box centred on the transformed origin.
    Icons::paint(p, QRectF(-kSize / 2.0, -kSize / 2.0, kSize, kSize), QStringLiteral("arrow_forward"), kAmber, kSize);
}

// ---- TutorialAdvisorBubble ----

TutorialAdvisorBubble::TutorialAdvisorBubble(const std::string& text, bool showNext, bool showSkip, bool isLastStep,
                                             bool compactLayout, QWidget* parent)
    : QFrame(parent), m_compact(compactLayout) {
    // The object names serve as the stylesheet's selectors below.
    setObjectName("tutorialBubble");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QFrame#tutorialBubble { background: #FBF3E4; border: 2px solid #D4A574; border-radius: 12px; }"
        "QLabel { background: transparent; border: none; color: #3E2415; }"
        "QLabel#tutorialBubbleLabel { color: #8B4513; font-weight: bold; }"
        "QPushButton#tutorialBubbleNext { background: #8B5A2B; color: #FFF8EC; font-weight: bold; border: none;"
        " border-radius: 6px; padding: 6px 14px; }"
        "QPushButton#tutorialBubbleSkip { background: transparent; color: #7A6350; border: 1px solid #C9B08F;"
        " border-radius: 6px; padding: 6px 14px; }"));
    const auto& tx = t();
    // The portrait is 48 pixels in the compact side layout and 64 otherwise.
    auto* portrait = new dialog_kit::Portrait(this, "assets/officers/guider.png", compactLayout ? 48 : 64);
    portrait->setObjectName("tutorialBubblePortrait");
    auto* label = new QLabel(qs(tx.tutorial.theAdvisorsLabel), this);
    label->setObjectName("tutorialBubbleLabel");
    auto* words = new QLabel(qs(text), this);
    words->setObjectName("tutorialBubbleText");
    words->setWordWrap(true);
    if (showNext) {
        // On the last step the Next button reads as completion with a check icon. The icon name is
        // also kept in the `tutorialIcon` property.
        m_next = new QPushButton(qs(isLastStep ? tx.mainMap.completeButtonLastStep : tx.mainMap.nextButton), this);
        m_next->setObjectName("tutorialBubbleNext");
        m_next->setProperty("tutorialIcon", isLastStep ? "check" : "arrow_forward");
        m_next->setIcon(QIcon(Icons::pixmap(isLastStep ? "check" : "arrow_forward", 16, QColor(0xFF, 0xF8, 0xEC))));
        m_next->setCursor(Qt::PointingHandCursor);
        connect(m_next, &QPushButton::clicked, this, [this] {
            // The callbacks are copied before the call because advancing or skipping may replace
            // the entry and delete this bubble.
            auto next = onNext;
            if (next) next();
        });
    }
    if (showSkip) {
        m_skip = new QPushButton(qs(tx.mainMap.skipButton), this);
        m_skip->setObjectName("tutorialBubbleSkip");
        m_skip->setCursor(Qt::PointingHandCursor);
        connect(m_skip, &QPushButton::clicked, this, [this] {
            auto skip = onSkip;
            if (skip) skip();
        });
    }
    // Compact: everything is stacked and centred for the narrow side bubbles. Otherwise the
    // portrait sits beside the label and text, and the buttons are right-aligned with Skip before
    // Next.
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    if (compactLayout) {
        label->setAlignment(Qt::AlignCenter);
        words->setAlignment(Qt::AlignCenter);
        v->addWidget(portrait, 0, Qt::AlignHCenter);
        v->addWidget(label);
        v->addWidget(words);
        if (m_next) v->addWidget(m_next);
        if (m_skip) v->addWidget(m_skip);
        return;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(portrait, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(label);
    column->addWidget(words);
    row->addLayout(column, 1);
    v->addLayout(row);
    if (m_next || m_skip) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        if (m_skip) buttons->addWidget(m_skip);
        if (m_next) buttons->addWidget(m_next);
        v->addLayout(buttons);
    }
}

// Fixes the width so the wrapped text can report its height. Activating the layout makes that
// height current; it falls back to sizeHint when the layout has no height-for-width. The width
// stays fixed afterwards.
int TutorialAdvisorBubble::heightAt(int width) {
    setFixedWidth(width);
    layout()->activate();
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
}

// Taps on the bubble stay on it: the dim or the screen below must not see them.
void TutorialAdvisorBubble::mousePressEvent(QMouseEvent* e) { e->accept(); }
void TutorialAdvisorBubble::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

// ---- TutorialOverlay ----

struct TutorialOverlay::Entry {
    // `serial` ties the entry to its deferred insert, and `inserted` turns true once insertion has
    // begun. The widgets are parented to the host, so QPointers are used; they turn null if Qt
    // deletes the widgets first.
    int serial = 0;
    TutorialStep step{};
    bool inserted = false;
    QPointer<TutorialDimLayer> dim;
    QPointer<TutorialAdvisorBubble> bubble;
    QPointer<TutorialPulsingArrow> arrow;

    // Deletes the current widgets, so `relayout` can build new ones; deleting through a null
    // QPointer does nothing.
    void clear() {
        // The arrow is the dim's child.
        delete dim.data();
        delete bubble.data();
    }
    ~Entry() { clear(); }
};

// Without a config source the static step configs are used. The step listener captures `this` and
// only calls it while the `m_alive` token can still be locked.
TutorialOverlay::TutorialOverlay(std::weak_ptr<TutorialService> service, QWidget* child, ConfigSource configs)
    : QObject(child), m_service(std::move(service)), m_child(child), m_configs(std::move(configs)) {
    if (!m_configs) m_configs = [](TutorialStep step) { return TutorialStepConfigs::getConfig(step); };
    if (auto s = m_service.lock()) {
        std::weak_ptr<bool> alive = m_alive;
        m_stepSubscription = s->listenSteps([this, alive](std::optional<TutorialStep> step) {
            if (alive.lock()) onStepChanged(step);
        });
    }
}

// Stops the listener and the fade before the entries go, so no callback reaches widgets that are
// being deleted. It also detaches the event filter from the host if the host still exists.
TutorialOverlay::~TutorialOverlay() {
    *m_alive = false;
    if (m_stepSubscription) m_stepSubscription->cancel();
    m_fade.stop();
    m_entry.reset();
    m_fadingOut.reset();
    if (m_filteredHost) m_filteredHost->removeEventFilter(this);
}

// `pending` means the step is known but the deferred insert has not yet happened.
TutorialOverlay::EntryState TutorialOverlay::entryState() const {
    if (m_entry) return m_entry->inserted ? EntryState::shown : EntryState::pending;
    return m_fadingOut ? EntryState::fadingOut : EntryState::none;
}

std::optional<TutorialStep> TutorialOverlay::entryStep() const {
    if (m_entry) return m_entry->step;
    if (m_fadingOut) return m_fadingOut->step;
    return std::nullopt;
}

// These accessors prefer the current entry and fall back to the fading one, so a fade-out still
// reaches its widgets.
TutorialDimLayer* TutorialOverlay::dimLayer() const {
    const Entry* e = m_entry ? m_entry.get() : m_fadingOut.get();
    return e ? e->dim.data() : nullptr;
}

TutorialAdvisorBubble* TutorialOverlay::bubble() const {
    const Entry* e = m_entry ? m_entry.get() : m_fadingOut.get();
    return e ? e->bubble.data() : nullptr;
}

TutorialPulsingArrow* TutorialOverlay::arrow() const {
    const Entry* e = m_entry ? m_entry.get() : m_fadingOut.get();
    return e ? e->arrow.data() : nullptr;
}

// The fade runs linearly in `m_fadeProgress`; the visible opacity is its eased value.
double TutorialOverlay::opacity() const { return ease(Curve::easeInOut, m_fadeProgress); }

void TutorialOverlay::onStepChanged(std::optional<TutorialStep> step) {
    if (step) showOverlay(*step);
    else removeOverlay();
}

// The current entry is dropped without a fade. Each step takes a new serial, so only the latest
// deferred insert proceeds. Example: two steps in quick succession get serials 5 and 6, and the
// timer for 5 finds serial 6 and returns.
void TutorialOverlay::showOverlay(TutorialStep step) {
    removeOverlaySync();
    // An entry still fading out would otherwise stay behind the new step.
    dropFadingOut();
    m_entry = std::make_unique<Entry>();
    m_entry->serial = ++m_serial;
    m_entry->step = step;
    // After the next frame, so that the screen and the targets are laid out.
    std::weak_ptr<bool> alive = m_alive;
    const int serial = m_serial;
    async::setTimeout(0, [this, alive, serial] {
        if (alive.lock()) insertEntry(serial);
    });
}

// The host is the navigator holding the child, or else its top-level window; it is null once the
// child is gone.
QWidget* TutorialOverlay::host() const {
    if (!m_child) return nullptr;
    if (auto* nav = Navigator::of(m_child)) return nav;
    return m_child->window();
}

// True when the child is deleted or its navigator no longer holds it; without a navigator the
// child never counts as gone.
bool TutorialOverlay::childLeft() const {
    if (!m_child) return true;
    auto* nav = Navigator::of(m_child);
    return nav && !nav->holds(m_child);
}

// There is no target when the shape is `none`, the service is gone, the key is not a widget key,
// or the widget is hidden, empty or in another window. The global-coordinate difference maps the
// target into host coordinates, however deeply it is nested.
std::optional<QRectF> TutorialOverlay::targetRect(const TutorialStepConfig& config, TutorialStep step,
                                                  QWidget* hostWidget) const {
    if (config.highlightShape == HighlightShape::none) return std::nullopt;
    auto service = m_service.lock();
    if (!service || !hostWidget) return std::nullopt;
    auto key = std::dynamic_pointer_cast<main_map::WidgetTargetKey>(service->getTargetKey(step));
    QWidget* target = key ? key->widget.data() : nullptr;
    if (!target || !target->isVisible() || target->width() <= 0 || target->height() <= 0) return std::nullopt;
    if (target->window() != hostWidget->window()) return std::nullopt;
    const QPoint at = target->mapToGlobal(QPoint(0, 0)) - hostWidget->mapToGlobal(QPoint(0, 0));
    return QRectF(at, QSizeF(target->size()));
}

void TutorialOverlay::insertEntry(int serial) {
    // A stale serial or a second insert for the same entry is ignored.
    if (!m_entry || m_entry->serial != serial || m_entry->inserted) return;
    QWidget* where = host();
    // With no host, or once the screen has been left, the entry stays pending; nothing here
    // retries it.
    if (!where || childLeft()) return;
    m_entry->inserted = true;
    // The resize filter and the route listener move only when the host changes. A route change
    // that takes the child away removes both entries without a fade.
    if (where != m_filteredHost) {
        if (m_filteredHost) m_filteredHost->removeEventFilter(this);
        where->installEventFilter(this);
        m_filteredHost = where;
        if (auto* nav = qobject_cast<Navigator*>(where)) {
            connect(nav, &Navigator::routesChanged, this, [this] {
                // Leaving the screen takes the tutorial with it at once.
                if (!childLeft()) return;
                removeOverlaySync();
                dropFadingOut();
            });
        }
    }
    // After `showOverlay` the progress is 0, so this fades in over the full `kFadeMs`.
    relayout();
    runFade(true);
}

void TutorialOverlay::relayout() {
    // A fading-out entry is also laid out, so a resize during the fade-out still repositions it.
    Entry* e = m_entry && m_entry->inserted ? m_entry.get() : m_fadingOut.get();
    QWidget* where = host();
    if (!e || !where) return;
    try {
        const TutorialStep step = e->step;
        const TutorialStepConfig config = m_configs(step);
        const auto target = targetRect(config, step, where);
        // Waiting for an action with a visible target gives a split dim whose hole passes taps
        // through, with no Next button. Waiting without a target keeps a light dim, and the
        // officer menu steps drop the bubble. Every other step gets a painted dim where a tap or
        // Next advances.
        const bool officerMenuStep = step == TutorialStep::tapOfficerExpedition || step == TutorialStep::tapCivilAffairs;
        const bool last = step == TutorialStep::completed;
        TutorialDimKind kind = TutorialDimKind::light;
        bool bubble = true, showNext = false, arrow = false;
        std::optional<QRectF> hole;
        if (config.completionType == CompletionType::waitForAction) {
            if (target) {
                kind = TutorialDimKind::split;
                hole = target;
                arrow = config.arrowDirection != ArrowDirection::none;
            } else if (officerMenuStep) {
                bubble = false;  // the officer menu draws its own bubble
            }
        } else if (step == TutorialStep::miniMap) {
            showNext = true;  // the mini-map stays usable under a light dim
        } else {
            kind = TutorialDimKind::painted;
            hole = target;
            showNext = true;
            arrow = target && config.arrowDirection != ArrowDirection::none;
        }
        // Skip is offered on every step except `completed`.
        const bool showSkip = !last;

        // Each layout rebuilds all widgets from scratch, since the dim kind, hole and buttons can
        // all change.
        e->clear();
        auto* dim = new TutorialDimLayer(kind, config.highlightShape, where);
        // The dim sits at the host's origin with the host's size, so target, arrow and host share
        // one coordinate system.
        dim->setGeometry(where->rect());
        dim->setTargetRect(hole);
        std::weak_ptr<TutorialService> service = m_service;
        // The service is held weakly; a tap after it is gone does nothing.
        dim->onTap = [service] {
            if (auto s = service.lock()) s->nextStep();
        };
        e->dim = dim;
        // The arrow is the dim's child and uses the dim's size as the screen for the flip check,
        // so it goes when the dim is deleted.
        if (arrow && target) {
            if (const auto place = tutorialArrowPlacement(*target, config.arrowDirection, config.highlightPadding,
                                                         QSizeF(dim->size()))) {
                e->arrow = new TutorialPulsingArrow(place->rotationDegrees, dim);
                e->arrow->placeBox(place->box);
            }
        }
        if (bubble) {
            const bool compact =
                config.bubblePosition == BubblePosition::left || config.bubblePosition == BubblePosition::right;
            auto* b = new TutorialAdvisorBubble(config.text, showNext, showSkip, last, compact, where);
            b->onNext = [service] {
                if (auto s = service.lock()) s->nextStep();
            };
            b->onSkip = [service] {
                if (auto s = service.lock()) async::detach(s->skip());
            };
            // The first pass uses height 0 only to learn the bubble's width, and the wrapped
            // height is measured at that width. Example: at the bottom of an 800×600 host with
            // height 120, the bubble lands at (16, 464, 768, 120).
            const QRectF probe = tutorialBubbleRect(QSizeF(where->size()), config.bubblePosition, 0);
            const int h = b->heightAt(int(probe.width()));
            b->setGeometry(tutorialBubbleRect(QSizeF(where->size()), config.bubblePosition, h).toRect());
            e->bubble = b;
        }
        // Raising puts the dim above the screen's other children, and the bubble is raised after
        // it so it sits on top.
        dim->show();
        dim->raise();
        if (e->bubble) {
            e->bubble->show();
            e->bubble->raise();
        }
        applyOpacity();
    } catch (const std::exception& ex) {
        // A failure while building is logged, and the overlay stays as far as it was built.
        logger().w(std::string("新手引导遮罩显示失败: ") + ex.what());
    }
}

// The moved-out entry is destroyed when this returns, deleting its widgets at once; the fade is
// reset to 0. `m_fadingOut` is left untouched.
void TutorialOverlay::removeOverlaySync() {
    auto e = std::move(m_entry);
    if (!e) return;
    m_fade.stop();
    m_fadeProgress = 0;
}

void TutorialOverlay::dropFadingOut() {
    if (!m_fadingOut) return;
    m_fade.stop();
    m_fadeProgress = 0;
    m_fadingOut.reset();
}

// An entry that was never inserted, or whose fade sits at 0 and is not running, is simply
// destroyed. Otherwise it becomes the fading-out entry, replacing any earlier one, and fades down
// from its current progress before it is dropped.
void TutorialOverlay::removeOverlay() {
    auto e = std::move(m_entry);
    if (!e || !e->inserted) return;
    if (!m_fade.isRunning() && m_fadeProgress <= 0) return;
    m_fadingOut = std::move(e);
    runFade(false, [this] { m_fadingOut.reset(); });
}

// The duration scales with the distance still to go. Example: fading out from progress 0.4 takes
// 0.4 × kFadeMs. A zero duration applies the end value at once and calls `done` synchronously.
void TutorialOverlay::runFade(bool forward, std::function<void()> done) {
    m_fade.stop();
    const double from = m_fadeProgress;
    const double to = forward ? 1.0 : 0.0;
    const auto ms = static_cast<int64_t>(std::lround(kFadeMs * std::abs(to - from)));
    if (ms <= 0) {
        m_fadeProgress = to;
        applyOpacity();
        if (done) done();
        return;
    }
    m_fade.start(
        ms, Curve::linear,
        [this, from, to](double v) {
            // The linear animation value is mapped onto from..to; `opacity()` applies the easing.
            m_fadeProgress = from + (to - from) * v;
            applyOpacity();
        },
        std::move(done));
}

// The dim and the arrow scale their own painting by the factor, while the bubble's child widgets
// need a graphics effect.
void TutorialOverlay::applyOpacity() {
    const double o = opacity();
    if (auto* d = dimLayer()) d->setOpacityFactor(o);
    if (auto* a = arrow()) a->setOpacityFactor(o);
    if (auto* b = bubble()) {
        // The effect renders offscreen; a settled bubble paints directly.
        if (o >= 1.0) {
            // Setting the effect to null removes it once the fade completes.
            b->setGraphicsEffect(nullptr);
        } else {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(b->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(b);
                b->setGraphicsEffect(effect);
            }
            effect->setOpacity(o);
        }
    }
}

// A burst of resizes posts only one relayout, and the event is passed on unconsumed.
bool TutorialOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filteredHost && event->type() == QEvent::Resize && !m_relayoutPosted) {
        // After the screen has laid itself out for the new size.
        m_relayoutPosted = true;
        std::weak_ptr<bool> alive = m_alive;
        async::post([this, alive] {
            if (!alive.lock()) return;
            m_relayoutPosted = false;
            relayout();
        });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace th
