#include "app/navigator.hpp"

#include <QApplication>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <functional>
#include <utility>

#include "async/event_loop.hpp"

namespace th {

namespace {

/// Fades a route frame by drawing a picture of it with the current opacity. An opacity effect would draw
/// the frame offscreen while it is painted, and Qt leaves out any widget inside that has an effect of its
/// own (shadows, its own fades); the picture is taken between paints with this effect off, so those
/// widgets are drawn as they are on screen.
class RouteFadeEffect : public QGraphicsEffect {
public:
    explicit RouteFadeEffect(QWidget* frame) : QGraphicsEffect(frame), m_frame(frame) {}

    double opacity() const { return m_opacity; }
    /// Runs once, when the window first draws the frame (at whatever opacity).
    void onFirstDraw(std::function<void()> fn) { m_onFirstDraw = std::move(fn); }
    /// Takes a new picture of the frame (its content may be animating too) and repaints at `opacity`.
    void setOpacity(double opacity) {
        m_opacity = opacity;
        if (m_opacity > 0) capture();
        update();
    }

protected:
    void draw(QPainter* painter) override {
        if (auto first = std::exchange(m_onFirstDraw, nullptr)) first();
        if (m_opacity <= 0 || m_picture.isNull()) return;
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->drawPixmap(QPoint(0, 0), m_picture);
        painter->restore();
    }

private:
    void capture() {
        // A window closed or hidden shows nothing: drawing the page for it would only hold up the loop.
        if (!m_frame || m_frame->size().isEmpty() || !m_frame->isVisible()) return;
        const qreal dpr = m_frame->devicePixelRatioF();
        QPixmap picture(m_frame->size() * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        setEnabled(false);
        m_frame->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        setEnabled(true);
        m_picture = std::move(picture);
    }

    QPointer<QWidget> m_frame;
    double m_opacity = 0;
    QPixmap m_picture;
    std::function<void()> m_onFirstDraw;
};

/// How long an undoable page stays undoable once it has been drawn fully in: a press made before the
/// player could have seen it was aimed at the page below.
constexpr int kUndoableAfterInMs = 300;

}  // namespace

/// The widget of one route: a page fills it; a dialog's content sits centred on a scrim.
class Navigator::RouteFrame : public QWidget {
public:
    RouteFrame(Navigator* nav, QWidget* content, bool dialog, DialogOptions options)
        : QWidget(nav), m_nav(nav), m_content(content), m_dialog(dialog), m_options(options) {
        setObjectName(dialog ? "routeDialogFrame" : "routePageFrame");
        content->setParent(this);
        content->show();
        setFocusPolicy(Qt::StrongFocus);
        if (dialog) setAttribute(Qt::WA_NoSystemBackground);
    }

    /// While the route comes in, the player does not see it yet: its content takes no input, and the
    /// frame swallows the clicks or, over routes that stay live until it is in, lets them through. Over
    /// those the keys stay with them too: nothing in here takes the focus meanwhile (Tab would reach its
    /// buttons and Space press them).
    void setEntering(bool entering, bool passThrough) {
        if (m_content) {
            if (entering) m_contentTransparent = m_content->testAttribute(Qt::WA_TransparentForMouseEvents);
            m_content->setAttribute(Qt::WA_TransparentForMouseEvents, entering || m_contentTransparent);
        }
        setAttribute(Qt::WA_TransparentForMouseEvents, entering && passThrough);
        if (entering && passThrough) {
            if (!m_focusKept.empty()) return;
            QList<QWidget*> all = findChildren<QWidget*>();
            all.prepend(this);
            for (QWidget* w : all) {
                if (w->focusPolicy() == Qt::NoFocus) continue;
                m_focusKept.emplace_back(w, w->focusPolicy());
                w->setFocusPolicy(Qt::NoFocus);
            }
        } else {
            for (auto& [w, policy] : std::exchange(m_focusKept, {}))
                if (w) w->setFocusPolicy(policy);
        }
    }

    /// Runs once, at the frame's next paint of its own (not through a fade's picture); null cancels it.
    void onNextPaint(std::function<void()> fn) { m_onPainted = std::move(fn); }

    void layoutContent() {
        if (!m_content) return;
        if (!m_dialog) {
            m_content->setGeometry(rect());
            return;
        }
        const int margin = 16;
        const QSize avail = size() - QSize(2 * margin, 2 * margin);
        // A content of fixed width (most dialog cards) may hint less than it takes: centre what it takes.
        QSize hint = m_content->sizeHint()
                         .expandedTo(m_content->minimumSizeHint())
                         .expandedTo(m_content->minimumSize())
                         .boundedTo(m_content->maximumSize());
        int w = std::min(hint.width(), std::max(0, avail.width()));
        int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : hint.height();
        h = std::min(h, std::max(0, avail.height()));
        // A content that cannot shrink to the room left stays centred, overhanging both margins alike.
        w = std::max(w, m_content->minimumWidth());
        h = std::max(h, m_content->minimumHeight());
        m_content->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }

protected:
    void resizeEvent(QResizeEvent*) override { layoutContent(); }
    bool event(QEvent* e) override {
        // A dialog's content asks for another size (its texts changed): lay it out again.
        if (e->type() == QEvent::LayoutRequest) layoutContent();
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        if (auto painted = std::exchange(m_onPainted, nullptr)) painted();
        if (!m_dialog) return;
        QPainter p(this);
        p.fillRect(rect(), m_options.barrierColor);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Pages and scrims swallow the press so nothing below reacts; a dismissible scrim closes its dialog.
        e->accept();
        if (m_dialog && m_options.barrierDismissible && m_content && !m_content->geometry().contains(e->pos()))
            m_nav->removeRouteOf(m_content);
    }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

private:
    Navigator* m_nav;
    QPointer<QWidget> m_content;
    bool m_dialog;
    DialogOptions m_options;
    bool m_contentTransparent = false;  ///< the content's own choice, kept while it comes in
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> m_focusKept;  ///< taken off while it comes in
    std::function<void()> m_onPainted;
};

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    setObjectName("navigator");
    setFocusPolicy(Qt::StrongFocus);
}

Navigator::~Navigator() {
    if (m_watchingPresses) qApp->removeEventFilter(this);
    // Awaiting code learns that its route is gone; it checks its own liveness before going on.
    auto routes = std::move(m_routes);
    for (auto& r : routes) {
        if (r->fade) r->fade->stop();
        r->done.complete(std::nullopt);
    }
    // Routes go while this is still a navigator, top first: a page's own tear-down may reach it.
    for (auto it = routes.rbegin(); it != routes.rend(); ++it)
        if ((*it)->frame) delete (*it)->frame.data();
}

Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) return nav;
    return nullptr;
}

std::unique_ptr<Navigator::Route> Navigator::makePageRoute(QWidget* page, RouteOptions options) {
    auto route = std::make_unique<Route>();
    route->content = page;
    route->pageOptions = std::move(options);
    route->frame = new RouteFrame(this, page, false, {});
    return route;
}

async::Task<Navigator::Result> Navigator::push(QWidget* page, RouteOptions options) {
    return addRoute(makePageRoute(page, std::move(options)));
}

async::Task<Navigator::Result> Navigator::replace(QWidget* page, RouteOptions options) {
    if (m_routes.empty()) return push(page, std::move(options));
    return replaceRoutes(m_routes.size() - 1, page, std::move(options));
}

async::Task<Navigator::Result> Navigator::replaceFrom(const QWidget* widget, QWidget* page, RouteOptions options) {
    const int index = indexOf(widget);
    if (index < 0) {
        delete page;
        if (options.onSettled) options.onSettled(false);
        async::Completer<Result> none;
        none.complete(std::nullopt);
        return none.task();
    }
    return replaceRoutes(static_cast<std::size_t>(index), page, std::move(options));
}

async::Task<Navigator::Result> Navigator::replaceRoutes(std::size_t index, QWidget* page, RouteOptions options) {
    auto route = makePageRoute(page, std::move(options));
    Route* incoming = route.get();
    // Routes that were making way for one of those replaced now make way for the new page.
    for (auto& r : m_routes)
        if (r->leavingFor && indexOfRoute(r->leavingFor) >= static_cast<int>(index)) r->leavingFor = incoming;
    for (std::size_t i = index; i < m_routes.size(); ++i) m_routes[i]->leavingFor = incoming;
    return addRoute(std::move(route));
}

async::Task<Navigator::Result> Navigator::showDialog(QWidget* content, DialogOptions options) {
    auto route = std::make_unique<Route>();
    route->content = content;
    route->dialog = true;
    route->dialogOptions = options;
    route->frame = new RouteFrame(this, content, true, options);
    return addRoute(std::move(route));
}

async::Task<Navigator::Result> Navigator::addRoute(std::unique_ptr<Route> route) {
    Route& r = *route;
    auto task = r.done.task();
    r.frame->setGeometry(rect());
    r.frame->layoutContent();
    r.frame->show();
    r.frame->raise();
    const bool fade = r.dialog ? r.dialogOptions.fade : r.pageOptions.fade;
    const int fadeMs = r.dialog ? r.dialogOptions.fadeMs : r.pageOptions.fadeMs;
    const bool replacing = std::any_of(m_routes.begin(), m_routes.end(), [&r](auto& o) { return o->leavingFor == &r; });
    m_routes.push_back(std::move(route));
    const bool fading = fade && fadeMs > 0;
    // A page that Back may still take back comes in over routes that stay the player's until it is in.
    const bool undoable = fading && !r.dialog && replacing && r.pageOptions.undoable;
    if (fading) {
        auto* effect = new RouteFadeEffect(r.frame);
        r.frame->setGraphicsEffect(effect);
        effect->setOpacity(0.0);
        r.frame->setEntering(true, undoable);
        r.fade = std::make_unique<Animation>();
        QPointer<RouteFrame> frame = r.frame;
        // The fade belongs to the route: it never runs on after the route has closed.
        Route* self = &r;
        // A page that Back may still take back is timed from what the player saw: its fade starts when the
        // window first draws it, not when it was pushed (the first frame may come late on a busy machine),
        // and it stays undoable a moment after it has been drawn fully in.
        auto startFade = [this, frame, self, fadeMs, undoable] {
            self->fade->start(
                fadeMs, Curve::easeOut,
                [frame](double v) {
                    if (!frame) return;
                    if (auto* e = dynamic_cast<RouteFadeEffect*>(frame->graphicsEffect())) e->setOpacity(v);
                },
                [this, frame, self, undoable] {
                    // The page paints directly again.
                    if (frame) frame->setGraphicsEffect(nullptr);
                    if (!undoable || !frame) {
                        settle(self);
                        return;
                    }
                    frame->onNextPaint([this, self] {
                        self->fade->start(kUndoableAfterInMs, Curve::linear, {}, [this, self] { settle(self); });
                    });
                    frame->update();
                });
        };
        if (undoable)
            effect->onFirstDraw(startFade);
        else
            startFade();
    }
    updateVisibility();
    raiseOverlays();
    // The keys go to what the player sees: an undoable page takes them once it is in.
    if (!undoable) r.frame->setFocus(Qt::OtherFocusReason);
    updatePressWatch();
    emit routesChanged();
    if (!fading) settle(&r);
    return task;
}

void Navigator::settle(Route* route) {
    if (route->settled) return;
    // A press on the page being replaced (its Back button) began while that page was the player's: it
    // finishes there, and the page comes in only after the release, unless that took it back.
    if (m_pressOnLeaving && route->pageOptions.undoable && QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_settleAfterRelease = route;
        return;
    }
    route->settled = true;
    if (route->frame) route->frame->setEntering(false, false);
    if (auto onSettled = std::exchange(route->pageOptions.onSettled, nullptr)) onSettled(true);
    // The routes it replaces go now, top first; until here they showed beneath it, and nothing else did.
    // (Not read through `route`: the calls may close it, and then none of them is left.)
    for (std::size_t i = m_routes.size(); i-- > 0;) {
        if (i >= m_routes.size() || m_routes[i]->leavingFor != route) continue;
        // A page still coming in that made way for this one was the way here, not a step back: what it
        // started holds.
        if (!m_routes[i]->settled)
            if (auto wentOn = std::exchange(m_routes[i]->pageOptions.onSettled, nullptr)) wentOn(true);
        if (i < m_routes.size() && m_routes[i]->leavingFor == route) closeRoute(i, std::nullopt, false);
    }
    updateVisibility();
    updatePressWatch();
    const int at = indexOfRoute(route);
    if (at < 0) return;
    Route& in = *m_routes[static_cast<std::size_t>(at)];
    if (in.pageOptions.undoable && in.frame && currentRoute() == &in) in.frame->setFocus(Qt::OtherFocusReason);
    if (auto* listener = dynamic_cast<RouteInListener*>(in.content.data())) listener->onRouteIn();
}

void Navigator::updatePressWatch() {
    const bool watch = std::any_of(m_routes.begin(), m_routes.end(),
                                   [](auto& r) { return !r->settled && r->pageOptions.undoable; });
    if (watch == m_watchingPresses) return;
    m_watchingPresses = watch;
    if (watch) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        m_pressOnLeaving = false;
    }
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && !m_pressOnLeaving) {
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            const int i = indexOf(w);
            const Route* incoming = i >= 0 ? m_routes[static_cast<std::size_t>(i)]->leavingFor : nullptr;
            m_pressOnLeaving = incoming && incoming->pageOptions.undoable && !incoming->settled;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && m_pressOnLeaving) {
        m_pressOnLeaving = false;
        // After the release has been handled: a click it makes may still take the page back.
        if (m_settleAfterRelease)
            async::post([self = QPointer<Navigator>(this)] {
                if (!self) return;
                if (Route* r = std::exchange(self->m_settleAfterRelease, nullptr)) self->settle(r);
            });
    }
    return QWidget::eventFilter(watched, event);
}

bool Navigator::pop(Result result) {
    if (!canPop()) return false;
    closeRoute(m_routes.size() - 1, std::move(result), true);
    return true;
}

void Navigator::popUntilFirst() {
    while (m_routes.size() > 1) closeRoute(m_routes.size() - 1, std::nullopt, false);
}

bool Navigator::removeRouteOf(const QWidget* widget, Result result) {
    int i = indexOf(widget);
    if (i < 0) return false;
    // The first route stays: the navigator never runs empty by a removal.
    if (i == 0 && m_routes.size() == 1) return false;
    // Leaving a route that a page is coming in to replace undoably takes that page back first.
    if (Route* incoming = m_routes[static_cast<std::size_t>(i)]->leavingFor; incoming && incoming->pageOptions.undoable) {
        takeBack(incoming);
        i = indexOf(widget);
        if (i < 0) return false;
    }
    closeRoute(static_cast<std::size_t>(i), std::move(result), i == depth() - 1);
    return true;
}

void Navigator::takeBack(Route* incoming) {
    if (const int i = indexOfRoute(incoming); i >= 0) closeRoute(static_cast<std::size_t>(i), std::nullopt, true);
}

void Navigator::closeRoute(std::size_t index, Result result, bool animate) {
    std::unique_ptr<Route> route = std::move(m_routes[index]);
    m_routes.erase(m_routes.begin() + static_cast<std::ptrdiff_t>(index));
    if (route->fade) route->fade->stop();
    if (m_settleAfterRelease == route.get()) m_settleAfterRelease = nullptr;
    // A page that closes before it is in replaces nothing: the routes making way for it stay.
    for (auto& r : m_routes)
        if (r->leavingFor == route.get()) r->leavingFor = nullptr;
    QPointer<RouteFrame> frame = route->frame;
    if (frame) {
        // Nothing of its coming in may run once it has closed.
        frame->onNextPaint(nullptr);
        if (auto* entering = dynamic_cast<RouteFadeEffect*>(frame->graphicsEffect())) entering->onFirstDraw(nullptr);
    }
    const bool fade = animate && (route->dialog ? route->dialogOptions.fade : route->pageOptions.fade);
    const int fadeMs = route->dialog ? route->dialogOptions.fadeMs : route->pageOptions.fadeMs;
    updateVisibility();
    if (frame) {
        // A route still coming in fades out from where it got to.
        double from = 1.0;
        if (auto* entering = dynamic_cast<RouteFadeEffect*>(frame->graphicsEffect()); entering && !route->settled)
            from = entering->opacity();
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (fade && fadeMs > 0) {
            auto* effect = new RouteFadeEffect(frame);
            frame->setGraphicsEffect(effect);
            effect->setOpacity(from);
            // The animation lives with the frame it fades and deletes.
            auto* anim = new Animation();
            QObject::connect(frame, &QObject::destroyed, [anim] { delete anim; });
            anim->start(
                fadeMs, Curve::easeOut,
                [frame, from](double v) {
                    if (frame)
                        if (auto* e = dynamic_cast<RouteFadeEffect*>(frame->graphicsEffect()))
                            e->setOpacity(from * (1.0 - v));
                },
                [frame] {
                    if (frame) frame->deleteLater();
                });
        } else {
            frame->hide();
            frame->deleteLater();
        }
    }
    if (const Route* current = currentRoute(); current && current->frame) current->frame->setFocus(Qt::OtherFocusReason);
    route->done.complete(std::move(result));
    if (!route->settled)
        if (auto onSettled = std::exchange(route->pageOptions.onSettled, nullptr)) onSettled(false);
    updatePressWatch();
    emit routesChanged();
}

void Navigator::updateVisibility() {
    // Routes under a settled page cannot be seen: hide them so they cost nothing to paint.
    bool covered = false;
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        Route& r = **it;
        if (!r.frame) continue;
        r.frame->setVisible(!covered);
        if (!r.dialog && r.settled) covered = true;
    }
}

void Navigator::raiseOverlays() {
    m_overlays.erase(std::remove_if(m_overlays.begin(), m_overlays.end(), [](auto& w) { return !w; }),
                     m_overlays.end());
    for (auto& w : m_overlays) w->raise();
}

void Navigator::insertOverlay(QWidget* widget) {
    widget->setParent(this);
    m_overlays.emplace_back(widget);
    widget->show();
    widget->raise();
}

QWidget* Navigator::contentAt(int index) const {
    if (index < 0 || index >= depth()) return nullptr;
    return m_routes[static_cast<std::size_t>(index)]->content;
}

QWidget* Navigator::topContent() const { return m_routes.empty() ? nullptr : m_routes.back()->content.data(); }

bool Navigator::isDialog(int index) const {
    return index >= 0 && index < depth() && m_routes[static_cast<std::size_t>(index)]->dialog;
}

bool Navigator::isTopRoute(const QWidget* widget) const {
    const int i = indexOf(widget);
    return i >= 0 && i == depth() - 1;
}

bool Navigator::isCurrent(const QWidget* widget) const {
    const int i = indexOf(widget);
    return i >= 0 && i == indexOfRoute(currentRoute());
}

const Navigator::Route* Navigator::currentRoute() const {
    if (m_routes.empty()) return nullptr;
    const Route* top = m_routes.back().get();
    if (top->settled || top->dialog || !top->pageOptions.undoable) return top;
    // The page is still coming in over the routes it replaces: the top one of those is what the player is on.
    for (auto it = m_routes.rbegin() + 1; it != m_routes.rend(); ++it)
        if ((*it)->leavingFor == top) return it->get();
    return top;
}

int Navigator::indexOfRoute(const Route* route) const {
    for (std::size_t i = 0; i < m_routes.size(); ++i)
        if (m_routes[i].get() == route) return static_cast<int>(i);
    return -1;
}

int Navigator::indexOf(const QWidget* widget) const {
    for (const QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        for (std::size_t i = 0; i < m_routes.size(); ++i)
            if (m_routes[i]->frame == w || m_routes[i]->content == w) return static_cast<int>(i);
    }
    return -1;
}

void Navigator::resizeEvent(QResizeEvent*) {
    for (auto& r : m_routes)
        if (r->frame) r->frame->setGeometry(rect());
}

void Navigator::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || m_routes.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Back: a dialog closes as a tap on its scrim would; a page goes back when one is below it. It acts on
    // the route the player is on, which a page still coming in undoably is not yet.
    event->accept();
    const Route& current = *currentRoute();
    if (!current.dialog)
        if (const auto* guard = dynamic_cast<const BackGuard*>(current.content.data()); guard && !guard->mayGoBack())
            return;
    if (&current != m_routes.back().get()) {
        if (current.content) removeRouteOf(current.content);
        return;
    }
    if (current.dialog ? current.dialogOptions.barrierDismissible : canPop()) pop();
}

}  // namespace th
