#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/frame_clock.hpp"
#include "async/task.hpp"

namespace th {

/// How a page route enters and leaves.
struct RouteOptions {
    bool fade = true;       ///< fade in on push, out on pop
    int fadeMs = 200;
    /// A replacement that Back may take back: until the page is in, the routes it replaces stay the ones
    /// the player is on (they take the clicks), and closing one of them closes the page too. Such a page is
    /// in only once the window has drawn it, faded it in, and shown it whole a moment longer.
    bool undoable = false;
    /// Runs once: with true when the page is in, before the routes it replaces close, or when a page it
    /// makes way for (the way forward from it) comes in first; with false when its route closes before
    /// either, as when Back takes it back (not when the navigator itself goes).
    std::function<void(bool in)> onSettled;
};

/// How a dialog route behaves.
struct DialogOptions {
    bool barrierDismissible = true;              ///< a tap on the scrim (or Escape) closes it without an answer
    QColor barrierColor = QColor(0, 0, 0, 138);  ///< the scrim over the routes below
    bool fade = true;
    int fadeMs = 150;
};

/// A page that may refuse Back (Escape): the navigator asks the top page before leaving it.
class BackGuard {
public:
    virtual ~BackGuard() = default;
    /// False keeps the page where it is; Back then does nothing.
    virtual bool mayGoBack() const = 0;
};

/// A page that starts what it shows over time (a scroll, a countdown) only once the player can have seen
/// it: the navigator tells it when its route is in (drawn and faded in; a replacement that Back may take
/// back, a moment longer). A route without a fade is in as soon as it is added.
class RouteInListener {
public:
    virtual ~RouteInListener() = default;
    virtual void onRouteIn() = 0;
};

/// The route stack under the title bar. Pages fill the navigator; dialogs are in-window overlays above
/// the route below them (a scrim with the content centred). Every route's future completes with the
/// value it was popped with, or none. Toast-like overlay entries stay above every route. A route that is
/// still fading in takes no clicks: the player does not see it yet. A replacement that Back may take back
/// takes no keys either until it is in: they stay with the page the player sees.
class Navigator : public QWidget {
    Q_OBJECT
public:
    using Result = std::optional<std::any>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    /// The nearest navigator that holds `widget` (or is it); null when it is in none.
    static Navigator* of(const QWidget* widget);

    /// Pushes a page; the task completes when the page's route is popped or removed.
    async::Task<Result> push(QWidget* page, RouteOptions options = {});
    template <class T>
    async::Task<std::optional<T>> pushFor(QWidget* page, RouteOptions options = {});
    /// Replaces the top route with a page, as replaceFrom does; the replaced route completes with none.
    async::Task<Result> replace(QWidget* page, RouteOptions options = {});
    /// Pushes `page` in place of the route holding `widget` and every route above it (dialogs included).
    /// The page comes in over them and they close (completing with none) once it is in, so nothing below
    /// shows meanwhile. When `widget` is in no route, nothing is closed or pushed and `page` is deleted;
    /// the task then completes with none at once.
    async::Task<Result> replaceFrom(const QWidget* widget, QWidget* page, RouteOptions options = {});
    /// Opens a dialog above the current routes.
    async::Task<Result> showDialog(QWidget* content, DialogOptions options = {});
    template <class T>
    async::Task<std::optional<T>> showDialogFor(QWidget* content, DialogOptions options = {});

    /// True when more than one route is on the stack.
    bool canPop() const { return m_routes.size() > 1; }
    /// Pops the top route with `result`; false (and nothing happens) when it is the only one.
    bool pop(Result result = std::nullopt);
    /// Pops every route above the first one.
    void popUntilFirst();
    /// Closes the route whose content is or holds `widget`, wherever it is in the stack; false when none does.
    bool removeRouteOf(const QWidget* widget, Result result = std::nullopt);

    int depth() const { return static_cast<int>(m_routes.size()); }
    /// The content widget of route `index` (0 is the first route).
    QWidget* contentAt(int index) const;
    QWidget* topContent() const;
    bool isDialog(int index) const;
    /// True when `widget` is the navigator itself or lies in one of its routes (not in a closed one).
    bool holds(const QWidget* widget) const { return widget == this || indexOf(widget) >= 0; }
    /// True when the route holding `widget` is the top route.
    bool isTopRoute(const QWidget* widget) const;
    /// True when the route holding `widget` is the one the player is on: the top route, or, while a page
    /// comes in to replace routes undoably, the top one of those.
    bool isCurrent(const QWidget* widget) const;

    /// Puts `widget` above every route for as long as it lives (toasts); it positions itself.
    void insertOverlay(QWidget* widget);

signals:
    /// The stack changed (push, pop, replace, removal).
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RouteFrame;
    struct Route {
        QPointer<RouteFrame> frame;
        QPointer<QWidget> content;
        bool dialog = false;
        DialogOptions dialogOptions;
        RouteOptions pageOptions;
        async::Completer<Result> done;
        std::unique_ptr<Animation> fade;
        /// The page coming in to replace this route; it closes once that page is in.
        Route* leavingFor = nullptr;
        bool settled = false;
    };

    async::Task<Result> addRoute(std::unique_ptr<Route> route);
    std::unique_ptr<Route> makePageRoute(QWidget* page, RouteOptions options);
    async::Task<Result> replaceRoutes(std::size_t index, QWidget* page, RouteOptions options);
    /// The route is in: its input opens, its caller hears of it, and the routes it replaces close.
    void settle(Route* route);
    void closeRoute(std::size_t index, Result result, bool animate);
    /// Closes an undoable page that is still coming in; the routes it was to replace stay.
    void takeBack(Route* incoming);
    int indexOfRoute(const Route* route) const;
    const Route* currentRoute() const;
    /// Watches the application's presses while a page comes in undoably (see eventFilter).
    void updatePressWatch();
    void updateVisibility();
    void raiseOverlays();
    int indexOf(const QWidget* widget) const;

    std::vector<std::unique_ptr<Route>> m_routes;
    std::vector<QPointer<QWidget>> m_overlays;
    bool m_watchingPresses = false;
    bool m_pressOnLeaving = false;     ///< a button went down on a route that an undoable page replaces
    Route* m_settleAfterRelease = nullptr;
};

template <class T>
async::Task<std::optional<T>> Navigator::pushFor(QWidget* page, RouteOptions options) {
    auto pending = push(page, options);
    Result r = co_await pending;
    if (!r || !r->has_value()) co_return std::nullopt;
    if (const T* v = std::any_cast<T>(&*r)) co_return *v;
    co_return std::nullopt;
}

template <class T>
async::Task<std::optional<T>> Navigator::showDialogFor(QWidget* content, DialogOptions options) {
    auto pending = showDialog(content, options);
    Result r = co_await pending;
    if (!r || !r->has_value()) co_return std::nullopt;
    if (const T* v = std::any_cast<T>(&*r)) co_return *v;
    co_return std::nullopt;
}

}  // namespace th
