// The window control's resize border: only a press on the window's own 6-pixel border starts a resize, wherever
// the window manager put the window, also where Qt still believes it stands somewhere else.
#if TH_HOST_QT

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "host/platform/qt_window_control.hpp"
#include "support/qt_app.hpp"

namespace {

/// Stands for a game view: counts the presses that reach it.
class PressProbe : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }
};

TEST(QtWindowControlTest, OnlyAPressOnTheWindowsOwnBorderResizesItWhereverTheWindowManagerPutIt) {
    th::test::ensureQtApp<QApplication>("host_tests");
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 1280, 800);
    auto* view = new PressProbe(&window);
    view->setGeometry(window.rect());
    auto* panel = new PressProbe(view);  // a view within the view, reaching the right border
    panel->setGeometry(1000, 300, 280, 200);
    th::QtWindowControl control(&window);
    std::vector<int> started;  // the edges of each resize started
    control.setSystemResize([&](Qt::Edges edges) {
        started.push_back(int(edges));
        return true;
    });
    window.show();

    struct Case {
        PressProbe* target;
        QPoint pos;  // in the target
        Qt::Edges edges;
        Qt::MouseButton button = Qt::LeftButton;
    };
    const Case cases[] = {
        {view, {957, 260}, {}},   // the middle of the title screen
        {view, {1235, 400}, {}},  // 45 px inside the right edge
        {view, {6, 400}, {}},
        {view, {1273, 400}, {}},
        {view, {2, 400}, Qt::LeftEdge},
        {view, {1274, 400}, Qt::RightEdge},
        {view, {640, 0}, Qt::TopEdge},
        {view, {640, 797}, Qt::BottomEdge},
        {view, {1279, 799}, Qt::RightEdge | Qt::BottomEdge},
        {view, {2, 400}, {}, Qt::RightButton},
        {panel, {277, 100}, Qt::RightEdge},
        {panel, {235, 100}, {}},
    };
    // Where the window manager put the window: where Qt has it, centred on 1920 x 1080 and on 1366 x 768,
    // partly off the screen's left.
    const QPoint placements[] = {window.pos(), {320, 140}, {43, 0}, {-600, 300}};
    for (const QPoint placed : placements) {
        const QPoint shift = placed - window.pos();
        for (const Case& c : cases) {
            started.clear();
            const int reached = c.target->presses;
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(c.pos), c.target->mapTo(&window, QPointF(c.pos)),
                              c.target->mapToGlobal(QPointF(c.pos)) + QPointF(shift), c.button, c.button, {});
            QApplication::sendEvent(c.target, &press);
            const std::string what = "press at " + std::to_string(c.pos.x()) + "," + std::to_string(c.pos.y()) +
                                     " of " + (c.target == view ? "the view" : "the panel") + ", window at " +
                                     std::to_string(placed.x()) + "," + std::to_string(placed.y());
            if (c.edges) {
                EXPECT_EQ(started, std::vector<int>{int(c.edges)}) << what;
                EXPECT_EQ(c.target->presses, reached) << what << ": the resize takes the press";
            } else {
                EXPECT_TRUE(started.empty()) << what;
                EXPECT_EQ(c.target->presses, reached + 1) << what << ": the view takes the press";
            }
        }
    }
}

}  // namespace

#endif  // TH_HOST_QT
