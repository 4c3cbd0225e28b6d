// The mini-map on the main map screen in a real window: opening and closing, taps and drags that move
// the main camera, the gold frame that follows it, the zoom buttons, owner colours after a capture, the
// tutorial's hiding and forced opening, and a missing ground picture.
#include <QWheelEvent>

#include "main_map_fixture.hpp"
#include "models/map_geometry.hpp"
#include "screens/main_map/main_map_widgets.hpp"
#include "screens/main_map/mini_map_overlay.hpp"
#include "services/tutorial_service.hpp"
#include "utils/debug_console.hpp"

namespace th {
namespace {

class MiniMapTest : public test::MainMapFixture {
protected:
    MiniMapOverlay* miniMap() const { return page ? page->findChild<MiniMapOverlay*>("miniMap") : nullptr; }
    CityMapGame& game() const { return *page->mapGame(); }
    MapViewWidget* view() const { return page->mapView(); }

    /// Resizes the window, opens the screen and the mini-map, and lets the box finish growing.
    MiniMapOverlay* openMiniMap(QSize window = {1280, 800}) {
        h.window->resize(window);
        root->resize(window);
        open();
        auto* mini = miniMap();
        if (!mini) return nullptr;
        QTest::mouseClick(mini, Qt::LeftButton, {}, QPoint(22, 22));
        wait(MiniMapOverlay::kResizeMs + 50);
        return mini;
    }

    /// The map point at the centre of the main map's view.
    Vec2 viewCentre() const {
        const Vec2 size = game().viewportSize();
        return game().cameraPosition() + size / 2 / game().zoom();
    }

    /// The point of the mini-map's area that stands for a map point.
    static QPoint areaPointOf(const QWidget* area, Vec2 world) {
        return QPoint(int(world.x / kMapWidth * area->width()), int(world.y / kMapHeight * area->height()));
    }

    /// A city whose centring the camera's clamp does not change.
    const City& inlandCity() const {
        const Vec2 half = game().viewportSize() / 2 / game().zoom();
        for (const auto& [idx, city] : state->cities) {
            const Vec2 p = gridToWorld(city.x, city.y);
            if (p.x > half.x + 100 && p.x < kMapWidth - half.x - 100 && p.y > half.y + 100 &&
                p.y < kMapHeight - half.y - 100)
                return city;
        }
        return state->cities.begin()->second;
    }

    /// The position of a city in the mini-map's dot list (the game state's city order).
    int dotIndexOf(int cityIdx) const {
        int i = 0;
        for (const auto& [idx, city] : state->cities) {
            if (idx == cityIdx) return i;
            ++i;
        }
        return -1;
    }

    /// Inputs with fresh copies of the game's lists.
    MiniMapOverlay::Inputs inputsOf(std::shared_ptr<CityMapGame> mapGame, MiniMapOverlay::Inputs base = {}) const {
        auto cities = std::make_shared<std::vector<City>>();
        for (const auto& [idx, c] : state->cities) cities->push_back(c);
        auto cityStates = std::make_shared<std::vector<CityState>>();
        for (const auto& [idx, c] : state->cityStates) cityStates->push_back(c);
        auto factions = std::make_shared<std::vector<Faction>>();
        for (const auto& [id, f] : state->factions) factions->push_back(f);
        base.game = std::move(mapGame);
        base.cities = cities;
        base.cityStates = cityStates;
        base.factions = factions;
        return base;
    }

    void controlWheel(QPoint at, int angle) {
        QWheelEvent e(QPointF(at), view()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view(), &e);
    }
};

TEST(MiniMapGeometryTest, TheOpenBoxIsAThirdOfTheScreenWithinTheOverlayBounds) {
    struct Case {
        double screen;
        double width;
        double height;
    };
    for (const Case& c : {Case{500, 200, 135.6}, Case{800, 264, 177.4}, Case{1000, 280, 187.8}, Case{1920, 280, 187.8}}) {
        const QSizeF s = MiniMapOverlay::openSizeFor(c.screen);
        EXPECT_NEAR(s.width(), c.width, 0.05) << c.screen;
        EXPECT_NEAR(s.height(), c.height, 0.05) << c.screen;
    }
}

TEST_F(MiniMapTest, TheMapButtonOpensTheBoxInTheCornerAndItsCloseButtonShutsIt) {
    h.window->resize(800, 600);
    root->resize(800, 600);
    open();
    auto* mini = miniMap();
    ASSERT_NE(mini, nullptr);
    EXPECT_FALSE(mini->isExpanded());
    EXPECT_EQ(mini->geometry(), QRect(16, page->height() - 16 - 44, 44, 44));
    EXPECT_FALSE(mini->mapArea()->isVisible());

    QTest::mouseClick(mini, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_TRUE(mini->isExpanded());
    wait(40);
    EXPECT_GT(mini->width(), 44) << "the box grows over time";
    EXPECT_LT(mini->width(), 264);
    wait(MiniMapOverlay::kResizeMs);
    EXPECT_EQ(mini->geometry(), QRect(16, page->height() - 16 - 177, 264, 177));
    ASSERT_TRUE(mini->mapArea()->isVisible());
    EXPECT_EQ(mini->mapArea()->geometry(), QRect(4, 4, 256, 169));
    EXPECT_EQ(mini->zoomInButton()->geometry(), QRect(12, 12, 28, 28));
    EXPECT_EQ(mini->closeButton()->geometry().right(), 4 + 256 - 8 - 1);

    // The box follows the screen's width and stays in its corner.
    h.window->resize(1920, 1080);
    root->resize(1920, 1080);
    settle();
    EXPECT_EQ(mini->geometry(), QRect(16, page->height() - 16 - 188, 280, 188));
    EXPECT_TRUE(mini->isVisible());

    QTest::mouseClick(mini->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(mini->isExpanded());
    EXPECT_FALSE(mini->mapArea()->isVisible()) << "the closed content shows at once while the box shrinks";
    wait(MiniMapOverlay::kResizeMs + 50);
    EXPECT_EQ(mini->size(), QSize(44, 44));
}

TEST_F(MiniMapTest, ATapOrADragOnTheOpenMapCentresTheMainCameraOnTheTouchedPoint) {
    auto* mini = openMiniMap();
    ASSERT_TRUE(mini && mini->mapArea()->isVisible());
    QWidget* area = mini->mapArea();
    const double cellX = kMapWidth / area->width();  // map pixels per area pixel
    const double cellY = kMapHeight / area->height();

    // A tap on a city's place brings that city to the middle of the main map.
    const City& city = inlandCity();
    const Vec2 target = gridToWorld(city.x, city.y);
    QTest::mouseClick(area, Qt::LeftButton, {}, areaPointOf(area, target));
    EXPECT_NEAR(viewCentre().x, target.x, cellX);
    EXPECT_NEAR(viewCentre().y, target.y, cellY);
    EXPECT_EQ(pauses("map_drag"), 1) << "a tap counts as map dragging for the screen";

    // A drag keeps the camera under the finger, also after it left the area and came back; outside
    // (or exactly on the right edge) it stops moving the camera.
    const QPoint a = areaPointOf(area, {3000, 2500});
    const QPoint b = areaPointOf(area, {6000, 3500});
    QTest::mousePress(area, Qt::LeftButton, {}, a);
    EXPECT_NEAR(viewCentre().x, 3000, cellX);
    QTest::mouseMove(area, b);
    EXPECT_NEAR(viewCentre().x, 6000, cellX);
    EXPECT_NEAR(viewCentre().y, 3500, cellY);
    const Vec2 before = viewCentre();
    QTest::mouseMove(area, QPoint(area->width(), b.y()));
    QTest::mouseMove(area, QPoint(b.x(), area->height() + 30));
    EXPECT_EQ(viewCentre(), before);
    QTest::mouseMove(area, a);
    EXPECT_NEAR(viewCentre().x, 3000, cellX);
    QTest::mouseRelease(area, Qt::LeftButton, {}, a);
    wait(MainMapPage::kMapDragReleaseMs + 10);
    EXPECT_EQ(pauses("map_drag"), 0);

    // The area's middle is the map's middle; its top-left corner asks for (0, 0), which the camera
    // clamps to its own corner (QTest reads (0, 0) as the middle, so the corner is sent by hand).
    ASSERT_EQ(area->size(), QSize(272, 180));
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(136, 90));
    EXPECT_NEAR(viewCentre().x, 4575, 1e-6);
    EXPECT_NEAR(viewCentre().y, 2987.5, 1e-6);
    QMouseEvent corner(QEvent::MouseButtonPress, QPointF(0, 0), area->mapToGlobal(QPointF(0, 0)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &corner);
    EXPECT_EQ(game().cameraPosition(), (Vec2{0, 0}));
}

TEST_F(MiniMapTest, TheGoldFrameFollowsTheCameraAndTheGroundIsDrawnOnce) {
    auto* mini = openMiniMap();
    ASSERT_TRUE(mini && mini->mapArea()->isVisible());
    QWidget* area = mini->mapArea();
    game().centerOnWorld(4575, 2987.5);
    // The pixel on the middle of the frame's left side, as a picture of the area shows it.
    auto frameEdge = [&] {
        const QImage image = area->grab().toImage();
        const MapRect cam = game().cameraWorldViewRect();
        const int x = int(cam.left / kMapWidth * area->width());
        const int y = int((cam.top + cam.bottom) / 2 / kMapHeight * area->height());
        return image.pixelColor(int(x * image.devicePixelRatio()), int(y * image.devicePixelRatio()));
    };
    auto isGold = [](QColor c) { return c.red() > 200 && c.green() > 170 && c.blue() < 150; };
    EXPECT_TRUE(isGold(frameEdge())) << frameEdge().name().toStdString();
    EXPECT_EQ(mini->painter()->drawnCameraRect(), game().cameraWorldViewRect());

    // Zooming with the wheel on the main map moves and resizes the frame at once.
    const MapRect wide = game().cameraWorldViewRect();
    controlWheel({640, 400}, 240);
    settle();
    const MapRect narrow = game().cameraWorldViewRect();
    ASSERT_LT(narrow.right - narrow.left, wide.right - wide.left);
    EXPECT_EQ(mini->painter()->drawnCameraRect(), narrow);
    EXPECT_TRUE(isGold(frameEdge())) << frameEdge().name().toStdString();

    // Camera moves and screen rebuilds with the same owners redraw the frame only.
    const int builds = mini->painter()->baseBuilds();
    for (int i = 0; i < 10; ++i) {
        game().centerOnWorld(1000 + 500 * i, 3000);
        page->refreshGameUI();
        settle();
    }
    EXPECT_EQ(mini->painter()->drawnCameraRect(), game().cameraWorldViewRect());
    EXPECT_EQ(mini->painter()->baseBuilds(), builds);

    // Closed, the mini-map ignores the camera.
    QTest::mouseClick(mini->closeButton(), Qt::LeftButton);
    const int ticks = mini->repaintTick();
    game().zoomOut();
    EXPECT_EQ(mini->repaintTick(), ticks);
}

TEST_F(MiniMapTest, TheZoomButtonsStepTheMainCameraAndSayWhatTheyDo) {
    auto* mini = openMiniMap();
    ASSERT_TRUE(mini && mini->mapArea()->isVisible());
    const double z = game().zoom();
    const int drags = pauses("map_drag");
    QTest::mouseClick(mini->zoomOutButton(), Qt::LeftButton);
    EXPECT_NEAR(game().zoom(), z / CityMapGame::kZoomStep, 1e-9);
    QTest::mouseClick(mini->zoomInButton(), Qt::LeftButton);
    QTest::mouseClick(mini->zoomInButton(), Qt::LeftButton);
    settle();
    EXPECT_DOUBLE_EQ(game().zoom(), CityMapGame::kMaxZoom);
    EXPECT_EQ(pauses("map_drag"), drags) << "the buttons are no map drag";
    EXPECT_EQ(mini->painter()->drawnCameraRect(), game().cameraWorldViewRect()) << "the frame follows the buttons' zoom";

    struct Case {
        AppLocale locale;
        const char* zoomIn;
        const char* close;
    };
    for (const Case& c : {Case{AppLocale::zhCn, "放大", "收起"}, Case{AppLocale::zhTw, "放大", "收起"},
                          Case{AppLocale::ja, "拡大", "閉じる"}, Case{AppLocale::en, "Zoom In", "Collapse"}}) {
        LocaleSettings::setLocale(c.locale);
        settle();
        EXPECT_EQ(mini->zoomInButton()->toolTip().toStdString(), c.zoomIn);
        EXPECT_EQ(mini->closeButton()->toolTip().toStdString(), c.close);
    }
}

TEST_F(MiniMapTest, DotsTakeTheirOwnersColoursAndFollowACapture) {
    auto* mini = openMiniMap();
    ASSERT_TRUE(mini);
    const auto& dots = [&] { return mini->painter()->dots(); };
    ASSERT_EQ(dots().size(), state->cities.size());
    const QColor player = QColor::fromRgba(state->selectedFaction()->color);

    // A city of another faction changes hands to the player.
    std::optional<CityState> taken;
    for (const auto& [idx, s] : state->cityStates)
        if (s.factionId && *s.factionId != playerId()) {
            taken = s;
            break;
        }
    ASSERT_TRUE(taken);
    const int oldOwner = *taken->factionId;
    const int dot = dotIndexOf(taken->cityIdx);
    EXPECT_EQ(dots()[dot].color, QColor::fromRgba(state->factions.at(oldOwner).color));
    CityState captured = *taken;
    captured.factionId = playerId();
    state->updateCityState(captured);
    const std::string cityName = state->cities.at(taken->cityIdx).nameSimp;
    bus().fire(CityCapturedEvent(taken->cityIdx, cityName, oldOwner, playerId(), playerName()));
    settle();
    EXPECT_EQ(page->cityChangeVersion(), 1);
    EXPECT_EQ(dots()[dot].color, player);

    // A city without owner, and one whose owner is missing from the list, show white.
    CityState empty = captured;
    empty.factionId.reset();
    state->updateCityState(empty);
    const int other = dotIndexOf(state->cities.begin()->first);
    ASSERT_TRUE(state->cityStates.contains(state->cities.begin()->first));
    CityState lost = state->cityStates.at(state->cities.begin()->first);
    lost.factionId = 9999;
    state->updateCityState(lost);
    page->refreshGameUI();
    EXPECT_EQ(dots()[dot].color, QColor(Qt::white));
    EXPECT_EQ(dots()[other].color, QColor(Qt::white));
}

TEST_F(MiniMapTest, TheTutorialOpensItAtItsStepHidesItAtTheFactionStepAndThenClosesIt) {
    open();
    auto* mini = miniMap();
    ASSERT_NE(mini, nullptr);
    auto tutorial = serviceRegistry().find<TutorialService>();
    ASSERT_TRUE(tutorial);
    auto key = std::dynamic_pointer_cast<main_map::WidgetTargetKey>(tutorial->getTargetKey(TutorialStep::miniMap));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->widget.data(), static_cast<QWidget*>(mini)) << "the tutorial highlights the overlay";

    auto started = tutorial->start();
    settle();
    tutorial->nextStep();  // welcome
    tutorial->nextStep();  // date display
    settle();
    ASSERT_EQ(tutorial->currentStep(), TutorialStep::miniMap);
    EXPECT_TRUE(mini->isExpanded());
    wait(MiniMapOverlay::kResizeMs + 50);
    EXPECT_TRUE(mini->mapArea()->isVisible());

    tutorial->nextStep();
    settle();
    ASSERT_EQ(tutorial->currentStep(), TutorialStep::factionDetail);
    wait(MiniMapOverlay::kFadeMs + 20);
    EXPECT_EQ(mini->paintOpacity(), 0);
    // Taps where it stands reach the map below.
    const QPoint inside = mini->geometry().center();
    QWidget* under = page->childAt(inside);
    EXPECT_TRUE(under == view() || (under && view()->isAncestorOf(under))) << (under ? under->objectName().toStdString() : "none");
    const int ticks = mini->repaintTick();
    game().zoomOut();
    EXPECT_EQ(mini->repaintTick(), ticks) << "hidden, it ignores the camera";

    tutorial->nextStep();
    settle();
    EXPECT_NE(tutorial->currentStep(), TutorialStep::factionDetail);
    EXPECT_FALSE(mini->isExpanded()) << "the end of the hidden step closes it";
    wait(MiniMapOverlay::kFadeMs + 20);
    EXPECT_EQ(mini->paintOpacity(), 1);
    EXPECT_EQ(page->childAt(QPoint(16 + 22, page->height() - 16 - 22)), mini);
}

TEST_F(MiniMapTest, AMissingGroundPictureIsReportedAndTheMapStillShowsDotsAndFrame) {
    open();
    std::vector<std::string> console;
    setDebugPrintSink([&](const std::string& line) { console.push_back(line); });
    AppPlatform::setDataDir(tmp);  // holds no pictures
    QWidget host;
    host.resize(800, 600);
    MiniMapOverlay mini(inputsOf(page->mapGame(), {.forceExpanded = true}), &host);
    host.show();
    settle();
    setDebugPrintSink(nullptr);
    AppPlatform::setDataDir(TH_SOURCE_DIR);
    ASSERT_TRUE(mini.mapArea()->isVisible()) << "forced open from the start";
    EXPECT_FALSE(mini.hasBackground());
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].rfind("小地图背景图加载失败: ", 0), 0u) << console[0];

    // The plain ground away from the frame, a dot in its owner's colour, and the frame.
    game().centerOnWorld(2000, 1500);
    const QImage image = mini.mapArea()->grab().toImage();
    const QSize area = mini.mapArea()->size();
    EXPECT_EQ(image.pixelColor(area.width() - 12, area.height() - 12), QColor::fromRgba(0xFF1A120A));
    const auto& dot = mini.painter()->dots().front();
    EXPECT_NE(image.pixelColor(int(dot.fraction.x() * area.width()), int(dot.fraction.y() * area.height())),
              QColor::fromRgba(0xFF1A120A));
    EXPECT_EQ(mini.painter()->drawnCameraRect(), game().cameraWorldViewRect());
}

TEST_F(MiniMapTest, TheGroundPictureLoadsAndScreenshotsAtTheThreeTiers) {
    auto* mini = openMiniMap({800, 600});
    ASSERT_TRUE(mini && mini->mapArea()->isVisible());
    EXPECT_TRUE(mini->hasBackground());
    for (QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1920, 1080)}) {
        h.window->resize(size);
        root->resize(size);
        game().centerOnWorld(4575, 2987.5);
        if (!mini->isExpanded()) QTest::mouseClick(mini, Qt::LeftButton, {}, QPoint(22, 22));
        wait(MiniMapOverlay::kResizeMs + 50);
        test::saveScreenshot(page, "mini_map/open");
        QTest::mouseClick(mini->closeButton(), Qt::LeftButton);
        wait(MiniMapOverlay::kResizeMs + 50);
        test::saveScreenshot(page, "mini_map/closed");
    }
}

}  // namespace
}  // namespace th
