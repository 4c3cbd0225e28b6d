// A player's walk on the main map screen in a real window, and its pictures at the three layout tiers in
// the four locales.
#include "screens/main_map_fixture.hpp"

#include <QLabel>
#include <QWheelEvent>

#include "core/battle_march_controller.hpp"
#include "core/game_controller.hpp"
#include "game/components/map_background_component.hpp"
#include "i18n/locale_settings.hpp"
#include "services/game_notification_service.hpp"
#include "services/game_save_service.hpp"
#include "services/path_finding_service.hpp"
#include "services/save_storage.hpp"

namespace th {
namespace {

using MainMapWalkTest = test::MainMapFixture;

TEST_F(MainMapWalkTest, CameraClockMarchEventsAndSaveAndExit) {
    open();
    auto game = page->mapGame();
    auto* view = page->mapView();

    // Drag, wheel and zoom move the camera within the limits, and a drag pauses the game for a while.
    game->centerOnWorld(4500, 3000);
    const Vec2 cam = game->cameraPosition();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(600, 400));
    QTest::mouseMove(view, QPoint(500, 300));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_NEAR(game->cameraPosition().x, cam.x + 100 / game->zoom(), 1e-6);
    EXPECT_TRUE(clock().isPaused());
    QWheelEvent wheel(QPointF(300, 200), view->mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_GT(game->zoom(), CityMapGame::kStartZoom);
    for (int i = 0; i < 10; ++i) game->zoomIn();
    EXPECT_DOUBLE_EQ(game->zoom(), CityMapGame::kMaxZoom);
    for (int i = 0; i < 10; ++i) game->zoomOut();
    EXPECT_DOUBLE_EQ(game->zoom(), CityMapGame::kMinZoom);
    wait(2100);
    EXPECT_FALSE(clock().isPaused());

    // The date advances; the chip shows pause while a reason is held and its tap resumes the game.
    const auto day = clock().getCurrentDay();
    wait(3100);
    EXPECT_GE(clock().getCurrentDay(), day + 2);
    clock().addPauseReason("city_detail");
    const auto pausedDay = clock().getCurrentDay();
    wait(3100);
    EXPECT_EQ(clock().getCurrentDay(), pausedDay);
    QTest::mouseClick(page->findChild<QWidget*>("dateChip"), Qt::LeftButton);
    wait(1600);
    EXPECT_GT(clock().getCurrentDay(), pausedDay);

    // A city tap opens its detail; a march order through the confirmation sends an army that arrives.
    const City first = state->cities.begin()->second;
    page->showCityDetail(first);
    settle();
    EXPECT_EQ(dialogs->count("cityDetail"), 1);
    auto world = game->cityMapWorld();
    const auto march = armPlayerOfficer();
    ASSERT_TRUE(march);
    const std::optional<std::pair<int, int>> order = std::make_pair(march->officer.id, march->target);
    ASSERT_TRUE(order);
    const Officer officer = state->officers.at(order->first);
    ASSERT_TRUE(dialogs->lastCityDetail && dialogs->lastCityDetail->onMarchOrder);
    dialogs->lastCityDetail->onMarchOrder(officer, state->officerStates.at(officer.id));
    ASSERT_TRUE(page->isMarchSelectionMode());
    dialogs->answer("marchConfirmation", MarchConfirmAction::march);
    page->showCityDetail(state->cities.at(order->second));
    settle();
    EXPECT_FALSE(page->isMarchSelectionMode());
    for (int i = 0; i < 300 && state->officerStates.at(officer.id).cityIdx != order->second; ++i) {
        clock().clearAllPauseReasons();
        wait(100);
    }
    EXPECT_EQ(state->officerStates.at(officer.id).cityIdx, order->second);

    // Bus events reach the player as toasts and notifications.
    QuickMessageOverlay::clear();
    bus().fire(PlayerMessageEvent("军报", MessageType::success));
    int other = -1, third = -1;
    for (const auto& [id, f] : state->factions) {
        if (id == playerId()) continue;
        if (other < 0) other = id;
        else if (third < 0) third = id;
    }
    auto& notes = serviceRegistry().get<GameNotificationService>();
    const int unread = notes.unreadCount();
    bus().fire(WarDeclaredEvent(other, state->factions.at(other).name, third, state->factions.at(third).name));
    settle();
    EXPECT_EQ(toastText(), "军报");
    EXPECT_EQ(notes.unreadCount(), unread + 1);

    // The window's close asks; save and exit saves and closes.
    dialogs->answer("windowCloseConfirm", WindowCloseAction::saveAndExit);
    h.windowControl->close();
    wait(100);
    EXPECT_EQ(dialogs->count("windowCloseConfirm"), 1);
    EXPECT_FALSE(h.window->isVisible());
    GameSaveService saves(std::make_shared<SaveStorage>());
    auto list = saves.listSaves();
    settle();
    ASSERT_EQ(list.result().size(), 1u);
}

TEST_F(MainMapWalkTest, PicturesAtTheThreeTiersInFourLocales) {
    const std::filesystem::path dir = std::filesystem::path(TH_SCREENSHOT_DIR) / "main_map";
    std::filesystem::create_directories(dir);
    // The veil as the screen opens, before the map has had a frame.
    page = new MainMapPage(state);
    async::detach(nav()->push(page, RouteOptions{.fade = false}));
    page->resize(nav()->size());
    ASSERT_TRUE(page->isLoading());
    page->grab().save(QString::fromStdString((dir / "loading_zh-CN.png").string()));
    for (int i = 0; i < 50 && page->isLoading(); ++i) wait(16);
    auto world = page->mapGame()->cityMapWorld();
    const auto& locales = test::fourLocales();
    for (const auto& [locale, tag] : locales) {
        LocaleSettings::setLocale(locale);
        settle();
        for (QSize size : {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
            h.window->resize(size);
            root->resize(size);
            wait(1200);
            auto* bar = page->findChild<QWidget*>("topBar");
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(page->rect().contains(bar->geometry())) << tag << " " << size.width();
            const std::string base = (dir / (std::string(tag) + "_" + std::to_string(size.width()) + "x" +
                                             std::to_string(size.height())))
                                         .string();
            settleTiles();
            root->grab().save(QString::fromStdString(base + ".png"));
        }
        // The march selection with its banner and a toast, at the middle tier.
        h.window->resize(1280, 800);
        root->resize(1280, 800);
        wait(300);
        const auto march = armPlayerOfficer();
        ASSERT_TRUE(march);
        page->onOfficerMarchOrder(march->officer, march->state);
        ASSERT_TRUE(page->isMarchSelectionMode());
        bus().fire(PlayerMessageEvent(locale == AppLocale::en ? "Scouts report movement" : "斥候回报敌军动向",
                                      MessageType::warning));
        wait(300);
        settleTiles();
        auto* banner = page->findChild<QWidget*>("marchBanner");
        EXPECT_TRUE(page->rect().contains(banner->geometry()));
        root->grab().save(QString::fromStdString((dir / (std::string(tag) + "_selection.png")).string()));
        page->cancelMarchSelection();
        QuickMessageOverlay::clear();
    }
    LocaleSettings::setLocale(AppLocale::zhCn);
}

}  // namespace
}  // namespace th
