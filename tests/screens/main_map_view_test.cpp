// The map game's camera and input in its view: the opening camera, zoom buttons, wheel, drag and pinch
// within the zoom limits, camera-change notifications, taps, and the frame driver's pacing.
#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "app/support/widget_app.hpp"
#include "game/city_map_game.hpp"
#include "game/components/map_background_component.hpp"
#include "game/support/pack_game.hpp"
#include "models/map_geometry.hpp"
#include "widgets/map_view_widget.hpp"

namespace th {
namespace {

class MainMapViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureWidgetApp();
        if (!test::realPackPresent()) GTEST_SKIP() << "the real pack is missing";
        state = test::buildRealPackGame(loop);
        ASSERT_TRUE(state);
        game = std::make_shared<CityMapGame>(state, nullptr,
                                             QString::fromStdString(test::realBundleRoot().string()));
        game->onGameReady = [this] { ++ready; };
        game->onMapDrag = [this] { ++drags; };
        game->onCityTapped = [this](const City& c) { tapped.push_back(c.idx); };
        view = std::make_unique<MapViewWidget>(game);
        // The tests take (640, 400) as the view's centre and 1280 × 800 as its size in their clamp
        // checks.
        view->resize(1280, 800);
        view->show();
        // Runs the manual loop until it has no work left, so the game's start-up finishes and the
        // test can check that onGameReady fired exactly once.
        loop.runUntilIdle();
        ASSERT_EQ(ready, 1);
    }
    void TearDown() override {
        // The view goes first, while the fixture still holds the game it was built on.
        view.reset();
        game.reset();
    }

    /// The map point under a view point.
    Vec2 mapPointAt(Vec2 p) const { return game->cameraPosition() + p / game->zoom(); }

    // Builds a wheel event with only an angle delta (no pixel delta) and sends it synchronously,
    // so its effect on the camera shows as soon as the call returns.
    void wheel(QPoint at, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), angle, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &e);
    }

    async::ManualLoop loop;
    std::shared_ptr<GameState> state;
    std::shared_ptr<CityMapGame> game;
    std::unique_ptr<MapViewWidget> view;
    int ready = 0;
    int drags = 0;
    std::vector<int> tapped;
};

TEST_F(MainMapViewTest, OpensAtTheStartZoomCentredOnThePlayersCapitalWithOneCameraChange) {
    EXPECT_DOUBLE_EQ(game->zoom(), CityMapGame::kStartZoom);
    // The opening placement counts as the one camera change.
    EXPECT_EQ(game->cameraVersion(), 1);
    const auto faction = state->selectedFaction();
    ASSERT_TRUE(faction);
    const City* capital = nullptr;
    // The capital is found by matching the city's simplified name against the faction's capital.
    for (const auto& [idx, c] : state->cities)
        if (c.nameSimp == faction->capital) {
            capital = &c;
            break;
        }
    ASSERT_TRUE(capital);
    const Vec2 centre = mapPointAt({640, 400});
    const Vec2 p = gridToWorld(capital->x, capital->y);
    // Centred unless the clamp stopped the camera at a map edge.
    const Vec2 cam = game->cameraPosition();
    // A camera strictly between 0 and the map width less the visible width was not stopped by the
    // clamp on that axis. At zoom 0.5 the 1280-pixel view covers 2560 map pixels. The 1e-6 margin
    // absorbs rounding at the far edge.
    if (cam.x > 0 && cam.x < kMapWidth - 1280 / game->zoom() - 1e-6) {
        EXPECT_NEAR(centre.x, p.x, 1e-6);
    }
    if (cam.y > 0 && cam.y < kMapHeight - 800 / game->zoom() - 1e-6) {
        EXPECT_NEAR(centre.y, p.y, 1e-6);
    }
    test::saveScreenshot(view.get(), "main_map_view");
}

TEST_F(MainMapViewTest, ZoomButtonsStepWithinTheLimitsAndEachChangeNotifiesOnce) {
    int heard = 0;
    // The listener counts camera notifications; its id is needed to remove it later.
    const auto id = game->addCameraListener([&] { ++heard; });
    const Vec2 before = game->cameraPosition();
    game->zoomIn();
    EXPECT_NEAR(game->zoom(), 1.0, 1e-12);
    EXPECT_EQ(game->cameraPosition(), before) << "the zoom pivots about the top-left corner";
    // Already at the limit, so the zoom stays at 1.0.
    game->zoomIn();
    EXPECT_DOUBLE_EQ(game->zoom(), 1.0);
    for (int i = 0; i < 6; ++i) game->zoomOut();
    EXPECT_DOUBLE_EQ(game->zoom(), 0.4);
    // Every button call notifies, clamped or not: 2 zoom-ins and 6 zoom-outs give 8. The version
    // adds these to the opening change, 1 + 8 = 9.
    EXPECT_EQ(heard, 8);
    EXPECT_EQ(game->cameraVersion(), 9);
    game->removeCameraListener(id);
    // Once removed, the listener hears nothing more.
    game->zoomIn();
    EXPECT_EQ(heard, 8);
    EXPECT_EQ(drags, 0) << "buttons are no drag";
}

TEST_F(MainMapViewTest, ControlWheelZoomsAboutThePointerAndPlainWheelPansAsADrag) {
    // Starting near the middle of the map keeps the clamp from shifting the pivot.
    game->centerOnWorld(4500, 3000);
    const QPoint at(300, 200);
    const Vec2 under = mapPointAt({300, 200});
    wheel(at, QPoint(0, 120), Qt::ControlModifier);  // away from the user: zoom in
    // A control-wheel notch of 120 scales the zoom by 1 + 120/500 = 1.24.
    EXPECT_NEAR(game->zoom(), CityMapGame::kStartZoom * (1 + 120.0 / 500), 1e-9);
    EXPECT_NEAR(mapPointAt({300, 200}).x, under.x, 1e-6);
    EXPECT_NEAR(mapPointAt({300, 200}).y, under.y, 1e-6);
    EXPECT_EQ(drags, 0);
    // Meta also zooms; twenty notches outward are more than enough to reach the 0.4 floor.
    for (int i = 0; i < 20; ++i) wheel(at, QPoint(0, -120), Qt::MetaModifier);
    EXPECT_DOUBLE_EQ(game->zoom(), 0.4);

    const Vec2 cam = game->cameraPosition();
    // With no modifier, a wheel of −100 moves the camera down by 100 / 0.4 = 250 map pixels, and
    // it is reported as a drag.
    wheel(at, QPoint(0, -100));
    EXPECT_NEAR(game->cameraPosition().y, cam.y + 100 / 0.4, 1e-9);
    EXPECT_EQ(drags, 1);
}

TEST_F(MainMapViewTest, MouseDragKeepsTheMapPointUnderThePointerAndAClickTapsACity) {
    game->centerOnWorld(4500, 3000);
    const double zoom = game->zoom();
    const Vec2 grabbed = mapPointAt({600, 400});
    // The press-move-move-release gesture must keep the grabbed map point under the pointer and
    // leave the zoom unchanged.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(600, 400));
    QTest::mouseMove(view.get(), QPoint(500, 350));
    QTest::mouseMove(view.get(), QPoint(400, 300));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_DOUBLE_EQ(game->zoom(), zoom);
    EXPECT_NEAR(mapPointAt({400, 300}).x, grabbed.x, 1e-6);
    EXPECT_NEAR(mapPointAt({400, 300}).y, grabbed.y, 1e-6);
    EXPECT_EQ(drags, 2);
    EXPECT_TRUE(tapped.empty()) << "a drag is no tap";

    // A click on the capital's marker opens it; a drag to the map's corner stops at the edge.
    const City& city = state->cities.begin()->second;
    game->centerOnCity(city);
    const Vec2 p = gridToWorld(city.x, city.y);
    // The city's view position is its offset from the camera times the zoom; it is truncated to
    // whole pixels for the click.
    const Vec2 v = (p - game->cameraPosition()) * game->zoom();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(int(v.x), int(v.y)));
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], city.idx);

    // Each drag pulls the map down and to the right by about (1265, 785) view pixels. Eight of
    // them drive the camera past the origin, where the clamp holds it at (0, 0).
    for (int i = 0; i < 8; ++i) {
        QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(view.get(), QPoint(1270, 790));
        QTest::mouseMove(view.get(), QPoint(1275, 795));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(1275, 795));
    }
    EXPECT_EQ(game->cameraPosition(), (Vec2{0, 0}));
}

TEST_F(MainMapViewTest, APinchScalesTheStartZoomWithoutCompoundingAndStopsAtTheLimits) {
    game->centerOnWorld(4500, 3000);
    const double z0 = game->zoom();
    // The pinch's scale factors are taken relative to the zoom at this start.
    game->handleScaleStart({640, 400});
    const Vec2 anchor = mapPointAt({640, 400});
    game->handleScaleUpdate({640, 400}, 1.1);
    // Updates replace each other rather than compound, so 1.1 and then 1.2 give z0 × 1.2, not z0 ×
    // 1.32.
    game->handleScaleUpdate({640, 400}, 1.2);
    EXPECT_NEAR(game->zoom(), z0 * 1.2, 1e-12);
    EXPECT_NEAR(mapPointAt({640, 400}).x, anchor.x, 1e-6);
    // A factor of 5 and one of 0.1 both fall outside the limits and are clamped to 1.0 and 0.4.
    game->handleScaleUpdate({640, 400}, 5);
    EXPECT_DOUBLE_EQ(game->zoom(), 1.0);
    game->handleScaleUpdate({640, 400}, 0.1);
    EXPECT_DOUBLE_EQ(game->zoom(), 0.4);
    game->handleScaleEnd();
    const int version = game->cameraVersion();
    // After handleScaleEnd there is no gesture, so this update is ignored.
    game->handleScaleUpdate({0, 0}, 2);
    EXPECT_EQ(game->cameraVersion(), version) << "no gesture, no change";
    EXPECT_DOUBLE_EQ(game->zoom(), 0.4);
}

TEST_F(MainMapViewTest, AViewWiderThanTheMapKeepsTheCameraAtTheLeftEdge) {
    // processEvents lets the resize reach the game before it zooms.
    view->resize(4000, 2600);
    QCoreApplication::processEvents();
    game->zoomOut();
    game->zoomOut();
    game->zoomOut();
    ASSERT_DOUBLE_EQ(game->zoom(), 0.4);
    // A leftward horizontal pan cannot move a camera whose view is wider than the map off x = 0.
    wheel({100, 100}, QPoint(-500, 0));
    EXPECT_EQ(game->cameraPosition().x, 0);
    game->centerOnArmyPosition(300, 200);
    EXPECT_EQ(game->cameraPosition().x, 0);
}

TEST_F(MainMapViewTest, CentringOnAGridPointAndOnAMapPointBeforeTheViewHasASize) {
    game->centerOnArmyPosition(200, 120);
    const Vec2 p = gridToWorld(200, 120);
    EXPECT_NEAR(mapPointAt({640, 400}).x, p.x, 1e-6);
    EXPECT_NEAR(mapPointAt({640, 400}).y, p.y, 1e-6);

    // This game has no view, so it has no viewport size.
    CityMapGame bare(state, nullptr, QString::fromStdString(test::realBundleRoot().string()));
    bare.centerOnWorld(1000, 1000);
    // With no viewport size, centring is not counted as a camera change and the visible rectangle
    // stays empty.
    EXPECT_EQ(bare.cameraVersion(), 0);
    EXPECT_TRUE(bare.cameraWorldViewRect().isEmpty());
}

TEST_F(MainMapViewTest, FramesRunAtFullRateWhileSomethingMovesAndIdleOtherwise) {
    EXPECT_TRUE(view->isRunningFrames());
    // Let the pictures settle: markers make their pictures a few per frame, tiles decode off-thread.
    // Each step paints, as the program's event loop does after every frame.
    const auto step = [&](int64_t ms) {
        // Advances virtual time, waits for each background component's tile decoding, and then
        // paints with grab.
        loop.advance(ms);
        for (const auto& c : game->cityMapWorld()->children())
            if (auto bg = std::dynamic_pointer_cast<MapBackgroundComponent>(c)) bg->waitForPendingTiles();
        view->grab();
    };
    // Steps at the frame interval, up to 400 times, until the driver stops its full-rate frames.
    for (int i = 0; i < 400 && view->isRunningFrames(); ++i) step(view->frameIntervalMs());
    EXPECT_FALSE(view->isRunningFrames()) << "an idle map stops the full-rate frames";
    const auto idleFrames = view->frameCount();
    for (int i = 0; i < 30; ++i) step(100);
    EXPECT_GE(view->frameCount() - idleFrames, 2) << "the keep-alive runs";
    // Over 30 × 100 = 3000 ms, the keep-alive must give at least 2 frames but fewer than a tenth
    // of the full-rate count. At a 16 ms interval that is 3000/16/10 = 18 in integer division.
    EXPECT_LT(view->frameCount() - idleFrames, 3000 / view->frameIntervalMs() / 10) << "far below the full rate";

    game->zoomIn();
    EXPECT_TRUE(view->isRunningFrames()) << "a camera change wakes the frames";
    view->pauseEngine();
    const auto paused = view->frameCount();
    // While paused, 3000 ms of loop time produce no frames; after resuming, 100 ms is enough to
    // produce one.
    loop.advance(3000);
    EXPECT_EQ(view->frameCount(), paused);
    view->resumeEngine();
    loop.advance(100);
    EXPECT_GT(view->frameCount(), paused);
}

}  // namespace
}  // namespace th
