// Route fades: a route whose widgets carry effects of their own (shadows, disabled-look opacity) is drawn
// whole while it fades in and out.
#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>

#include <functional>
#include <string>
#include <vector>

#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"

using namespace th;

namespace {

// Filled by the message handler that `SetUp` installs and cleared before each test; the test
// expects it to be empty at the end.
std::vector<std::string> g_painterWarnings;

// While installed, this handler receives every Qt message but keeps only those whose text names a
// painter; the message type and context are ignored.
void recordPainterWarnings(QtMsgType, const QMessageLogContext&, const QString& msg) {
    if (msg.contains("QPainter") || msg.contains("Painter")) g_painterWarnings.push_back(msg.toStdString());
}

// The widget fills its whole rectangle with one colour, so a grabbed pixel shows exactly that
// colour when nothing covers it. When `parent` is null, the caller owns it.
QWidget* filled(QWidget* parent, QColor color) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    return w;
}

// The colours differ by at least 100 in some channel, so `fraction` always has a wide channel to
// measure.
const QColor pageColor(20, 20, 120);
const QColor cardColor(120, 60, 20);
const QColor innerColor(0, 230, 0);

struct InnerEffect {
    const char* name;
    // Called once per card; the new effect is handed to `setGraphicsEffect`, and the widget takes
    // ownership of it.
    std::function<QGraphicsEffect*()> make;
};

class RouteFadeTest : public ::testing::TestWithParam<InnerEffect> {
protected:
    void SetUp() override {
        g_painterWarnings.clear();
        // Installed before the navigator opens, so warnings from the first paints are caught too.
        // The previous handler is restored in `TearDown`.
        previous = qInstallMessageHandler(recordPainterWarnings);
        nav = h.openNavigator(filled(nullptr, pageColor));
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    /// A card with a square that has its own effect.
    QWidget* card() {
        auto* body = filled(nullptr, cardColor);
        body->setFixedSize(300, 160);
        auto* inner = filled(body, innerColor);
        // The inner square spans x 100 to 200 and y 40 to 120 of the card, so card point (20,20)
        // is plain card and (150,80) is the square's centre.
        inner->setGeometry(100, 40, 100, 80);
        inner->setGraphicsEffect(GetParam().make());
        return body;
    }
    QColor pixel(QPoint at) { return h.window->grab().toImage().pixelColor(at); }
    /// How far `seen` lies from `from` towards `to`, judged on the channel that differs most.
    static double fraction(QColor from, QColor to, QColor seen) {
        int best = 0;
        double f = 0;
        for (auto ch : {&QColor::red, &QColor::green, &QColor::blue}) {
            const int span = (to.*ch)() - (from.*ch)();
            if (std::abs(span) > best) {
                best = std::abs(span);
                f = double((seen.*ch)() - (from.*ch)()) / span;
            }
        }
        return f;
    }

    test::WindowHarness h;
    Navigator* nav = nullptr;
    QtMessageHandler previous = nullptr;
};

TEST_P(RouteFadeTest, WidgetsWithTheirOwnEffectAreDrawnWhileTheRouteFades) {
    auto* body = card();
    async::detach(nav->showDialog(body));
    h.advance(60);  // mid-fade
    const QPoint cardAt = body->mapTo(h.window.get(), QPoint(20, 20));
    const QPoint innerAt = body->mapTo(h.window.get(), QPoint(150, 80));
    const QColor cardMid = pixel(cardAt), innerMid = pixel(innerAt);
    h.advance(200);
    const QColor cardSettled = pixel(cardAt), innerSettled = pixel(innerAt);
    // Without this check, equal settled colours would make the inner and card fractions trivially
    // agree.
    ASSERT_NE(innerSettled, cardSettled) << "the inner square shows once the fade ends";

    // The route fades as one picture: the square is as far on its way as the card around it.
    const double cardIn = fraction(pageColor, cardSettled, cardMid);
    const double innerIn = fraction(pageColor, innerSettled, innerMid);
    EXPECT_GT(cardIn, 0.1);
    EXPECT_LT(cardIn, 0.95);
    EXPECT_NEAR(innerIn, cardIn, 0.05) << "fading in";

    nav->pop();
    // Captured before any fade frame, so the opaque route can be compared pixel for pixel with the
    // settled one.
    h.settle();  // the closing route's first frame, still fully opaque
    EXPECT_EQ(pixel(innerAt), innerSettled);
    EXPECT_EQ(pixel(cardAt), cardSettled);
    h.advance(60);
    const double cardOut = fraction(pageColor, cardSettled, pixel(cardAt));
    const double innerOut = fraction(pageColor, innerSettled, pixel(innerAt));
    EXPECT_GT(cardOut, 0.05);
    EXPECT_LT(cardOut, 0.9);
    EXPECT_NEAR(innerOut, cardOut, 0.05) << "fading out";
    h.advance(200);
    EXPECT_EQ(pixel(innerAt), pageColor) << "the closed route is gone";
    EXPECT_EQ(g_painterWarnings, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    InnerEffects, RouteFadeTest,
    ::testing::Values(InnerEffect{"opacity",
                                  [] {
                                      auto* e = new QGraphicsOpacityEffect;
                                      e->setOpacity(0.5);
                                      return e;
                                  }},
                      InnerEffect{"shadow",
                                  [] {
                                      auto* e = new QGraphicsDropShadowEffect;
                                      e->setBlurRadius(12);
                                      e->setOffset(0, 4);
                                      return e;
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
