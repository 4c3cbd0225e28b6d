/*
 * Shows short toasts one at a time over the navigator that holds the caller, queuing later ones
 * first in first out. `show` drops calls whose context is gone or no longer held by a navigator,
 * scales the display time by game speed, then queues the message or hands it to `showMessage`.
 * `showMessage` builds a `ToastWidget`, inserts it as the navigator's overlay, places it and arms
 * a timer whose callback hides it and starts the next queued message if the context is still held.
 * All of this runs on one function-local static `State`, so every screen and game shares the same
 * toast and queue.
 */
#include "widgets/quick_message_overlay.hpp"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "app/fonts.hpp"
#include "app/icons.hpp"
#include "app/navigator.hpp"
#include "events/service_registry.hpp"
#include "services/game_time_service.hpp"

namespace th {

namespace {

constexpr int kMaxWidth = 400;
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kIconSize = 20;
constexpr int kIconGap = 8;
constexpr int kBottomGap = 80;
constexpr int kShadowMargin = 10;  // room for the blurred shadow around the box

/// One toast: a rounded box with an optional icon and the wrapped message, placed by its navigator's size.
class ToastWidget : public QWidget {
public:
    ToastWidget(QString message, QString icon, QColor background)
        : m_message(std::move(message)), m_icon(std::move(icon)), m_background(background) {
        setObjectName("quickMessageToast");
        setProperty("message", m_message);
        setProperty("icon", m_icon);
        setProperty("background", m_background);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    QString message() const { return m_message; }

    void place() {
        QWidget* area = parentWidget();
        if (!area) return;
        const QFont font = Fonts::ui(14, QFont::Medium);
        const QFontMetrics fm(font);
        const int iconW = m_icon.isEmpty() ? 0 : kIconSize + kIconGap;
        // Text width is capped by both `kMaxWidth` and the area less 32, then the padding and icon
        // room are taken off. A 300 px area with an icon gives min(400, 268) - 32 - 28 = 208. The
        // floor of 40 keeps some text width in a very narrow area.
        const int maxText = std::max(40, std::min(kMaxWidth, area->width() - 32) - 2 * kPadX - iconW);
        // The tall 10000 px limit lets word wrap alone decide the height of the measured text.
        m_textRect = fm.boundingRect(QRect(0, 0, maxText, 10000), Qt::AlignCenter | Qt::TextWordWrap, m_message);
        const int boxW = m_textRect.width() + iconW + 2 * kPadX;
        const int boxH = std::max(m_textRect.height(), m_icon.isEmpty() ? 0 : kIconSize) + 2 * kPadY;
        const int x = (area->width() - boxW) / 2;
        const int y = area->height() - kBottomGap - boxH;
        // The widget is the box grown by `kShadowMargin` on every side, so the shadow layers paint
        // inside its own rect. The box is centred horizontally and its bottom edge sits
        // `kBottomGap` above the area's bottom.
        setGeometry(x - kShadowMargin, y - kShadowMargin, boxW + 2 * kShadowMargin, boxH + 2 * kShadowMargin);
        update();
    }

protected:
    bool event(QEvent* e) override {
        // Watching the new parent makes every later parent resize call `place`, so the toast stays
        // centred and rewrapped.
        if (e->type() == QEvent::ParentChange && parentWidget()) parentWidget()->installEventFilter(this);
        return QWidget::event(e);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parentWidget() && e->type() == QEvent::Resize) place();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
        p.setPen(Qt::NoPen);
        // A soft shadow (black 30 %, 2 down, 8 blur) from a few widening translucent layers.
        for (int i = 8; i >= 1; --i) {
            // The alpha grows from the outermost layer inward: the layer 8 wide gets 76.5 / 8 * 1
            // / 4.5 ≈ 2 and the layer 1 wide gets about 17. The overlapping layers add up to the
            // darkest shade next to the box.
            p.setBrush(QColor(0, 0, 0, static_cast<int>(0.3 * 255 / 8.0 * (9 - i) / 4.5)));
            p.drawRoundedRect(box.translated(0, 2).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 8 + i / 2.0,
                              8 + i / 2.0);
        }
        p.setBrush(m_background);
        p.drawRoundedRect(box, 8, 8);
        const int iconW = m_icon.isEmpty() ? 0 : kIconSize + kIconGap;
        const int contentW = m_textRect.width() + iconW;
        // `left` centres the icon-plus-text block inside the box; the text then starts `iconW` to
        // its right.
        const qreal left = box.left() + (box.width() - contentW) / 2;
        if (!m_icon.isEmpty()) {
            const QRectF iconRect(left, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
            Icons::paint(p, iconRect, m_icon, Qt::white, kIconSize);
        }
        p.setPen(Qt::white);
        p.setFont(Fonts::ui(14, QFont::Medium));
        const QRectF textRect(left + iconW, box.center().y() - m_textRect.height() / 2.0, m_textRect.width() + 1,
                              m_textRect.height());
        p.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, m_message);
    }
    // The toast takes the pointer (its shadow's thin rim too) so a tap on it does not reach the view beneath.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    QString m_message;
    QString m_icon;
    QColor m_background;
    QRect m_textRect;
};

struct Queued {
    QString message;
    int64_t durationMs;
    QString icon;
    QColor backgroundColor;
};

// `showing` is set before a toast exists. It goes back to false only in `hide` or when
// `showMessage` cannot find a navigator or event loop, and while it is true `show` only queues.
struct State {
    QPointer<ToastWidget> current;
    async::Timer dismissTimer;
    bool showing = false;
    std::deque<Queued> queue;
};

State& state() {
    static State s;
    return s;
}

// A context counts as mounted only while the widget is alive and its navigator still holds it
// among its routes.
bool mounted(const QPointer<QWidget>& context) {
    if (!context) return false;
    Navigator* nav = Navigator::of(context);
    return nav && nav->holds(context);
}

// With no clock service, or when the lookup throws, speed 1 is used and durations stay as given.
double gameSpeed() {
    try {
        if (auto clock = serviceRegistry().find<GameTimeService>()) return clock->speed();
    } catch (...) {
    }
    return 1.0;
}

void hide() {
    State& s = state();
    if (s.current) {
        s.current->hide();
        s.current->deleteLater();
    }
    s.current = nullptr;
    s.dismissTimer.cancel();
    s.dismissTimer = {};
    s.showing = false;
}

// If there is no navigator or no current event loop, this gives up and clears `showing`. Messages
// already queued stay queued until a later toast's timer picks them up.
void showMessage(QPointer<QWidget> context, const Queued& m) {
    State& s = state();
    s.showing = true;
    if (s.current) {
        s.current->deleteLater();
        s.current = nullptr;
    }
    s.dismissTimer.cancel();
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav || !async::EventLoop::current()) {
        s.current = nullptr;
        s.showing = false;
        return;
    }
    auto* toast = new ToastWidget(m.message, m.icon, m.backgroundColor);
    nav->insertOverlay(toast);
    toast->place();
    s.current = toast;
    // Only the `QPointer` context is captured. If that widget is gone or has left its navigator by
    // the time the timer fires, the toast still hides but the queue is left untouched.
    s.dismissTimer = async::setTimeout(m.durationMs, [context] {
        hide();
        State& st = state();
        if (!st.queue.empty() && mounted(context)) {
            Queued next = st.queue.front();
            st.queue.pop_front();
            showMessage(context, next);
        }
    });
}

}  // namespace

void QuickMessageOverlay::show(QWidget* context, const QString& message, const QuickMessageOptions& options) {
    QPointer<QWidget> ctx(context);
    if (!mounted(ctx)) return;
    // The duration is scaled at the moment `show` is called, so a queued message keeps the speed
    // that held then.
    Queued m{message, scaleDuration(options.durationMs), options.icon, options.backgroundColor};
    if (state().showing) {
        state().queue.push_back(std::move(m));
        return;
    }
    showMessage(ctx, m);
}

void QuickMessageOverlay::clear() {
    hide();
    state().queue.clear();
}

int64_t QuickMessageOverlay::scaleDuration(int64_t durationMs) { return scaleDuration(durationMs, gameSpeed()); }

int64_t QuickMessageOverlay::scaleDuration(int64_t durationMs, double speed) {
    // This negated test also passes NaN through, so the duration is unchanged.
    if (!(speed > 1.0)) return durationMs;
    const double factor = 1.0 + 0.75 * std::log2(speed);
    const int64_t r = std::llround(static_cast<double>(durationMs) / factor);
    // Speed 4 gives factor 2.5, so 1500 becomes 600. Speed 16 gives factor 4, so 1500 / 4 = 375,
    // which is raised to 400. A given time under 400 is its own floor, so scaling never lengthens
    // a toast.
    return std::clamp<int64_t>(r, std::min<int64_t>(400, durationMs), durationMs);
}

QWidget* QuickMessageOverlay::currentToast() { return state().current; }
bool QuickMessageOverlay::isShowing() { return state().showing; }
std::size_t QuickMessageOverlay::queuedCount() { return state().queue.size(); }

}  // namespace th
