// One frame of a dialog route's fade in a 1280 x 800 window (offscreen platform): the step of the fade
// (a new picture of the route) and the repaint of the window. Beside it, the same window settled (no fade)
// and the same frame under a plain Qt opacity effect, for comparison. A frame lasts 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "app/frame_clock.hpp"
#include "app/navigator.hpp"
#include "async/manual_loop.hpp"

using namespace th;

namespace {

void ensureApp() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ui_route_fade_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

QWidget* page() {
    auto* w = new QWidget;
    w->setStyleSheet("background: #2C1810;");
    w->setAttribute(Qt::WA_StyledBackground);
    return w;
}

/// A dialog card like the game's: a title, a few lines, two buttons, one of them with its own effect.
QWidget* card() {
    auto* c = new QWidget;
    c->setObjectName("card");
    c->setAttribute(Qt::WA_StyledBackground);
    c->setStyleSheet("#card { background: #3D2415; border: 2px solid #D4A574; border-radius: 12px; }"
                     "QLabel { color: #F0D9B5; } QPushButton { background: #8B4513; color: white; }");
    c->setFixedSize(420, 360);
    auto* layout = new QVBoxLayout(c);
    layout->addWidget(new QLabel("<b>Expedition</b>"));
    for (int i = 0; i < 8; ++i) layout->addWidget(new QLabel(QString("Line %1 of the dialog").arg(i)));
    layout->addWidget(new QPushButton("Cancel"));
    auto* confirm = new QPushButton("Confirm");
    auto* dim = new QGraphicsOpacityEffect;
    dim->setOpacity(0.5);
    confirm->setGraphicsEffect(dim);
    layout->addWidget(confirm);
    return c;
}

struct Window {
    async::ManualLoop loop;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;

    Window() {
        ensureApp();
        FrameClock::instance().reset();
        window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window->resize(1280, 800);
        nav = new Navigator(window.get());
        nav->resize(window->size());
        async::detach(nav->push(page(), RouteOptions{.fade = false}));
        window->show();
        QCoreApplication::processEvents();
    }
    ~Window() {
        window.reset();
        FrameClock::instance().reset();
    }
};

void BM_DialogRouteFadeFrame(benchmark::State& st) {
    Window w;
    // A fade that outlasts the run: every round is a step of it.
    async::detach(w.nav->showDialog(card(), DialogOptions{.fadeMs = 1'000'000'000}));
    for (auto _ : st) {
        w.loop.advance(FrameClock::frameIntervalMs);
        w.window->repaint();
    }
}
BENCHMARK(BM_DialogRouteFadeFrame)->Unit(benchmark::kMicrosecond);

void BM_DialogRouteSettledFrame(benchmark::State& st) {
    Window w;
    async::detach(w.nav->showDialog(card(), DialogOptions{.fade = false}));
    for (auto _ : st) w.window->repaint();
}
BENCHMARK(BM_DialogRouteSettledFrame)->Unit(benchmark::kMicrosecond);

void BM_DialogUnderQtOpacityEffectFrame(benchmark::State& st) {
    Window w;
    auto* frame = new QWidget(w.nav);
    frame->setGeometry(w.nav->rect());
    auto* c = card();
    c->setParent(frame);
    c->move((frame->width() - c->width()) / 2, (frame->height() - c->height()) / 2);
    frame->show();
    auto* effect = new QGraphicsOpacityEffect(frame);
    frame->setGraphicsEffect(effect);
    int i = 0;
    for (auto _ : st) {
        effect->setOpacity(0.4 + 0.01 * (i++ % 20));
        w.window->repaint();
    }
}
BENCHMARK(BM_DialogUnderQtOpacityEffectFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
