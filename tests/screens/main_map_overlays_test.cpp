// The main map screen's corner overlays in a real window: the notification card follows the service
// (read, dismiss, clear, the four-entry limit) and rings its bell; the faction summary opens, closes,
// follows the tutorial and shows the record of the last refresh.
#include "screens/main_map_fixture.hpp"

#include <QLabel>
#include <QPushButton>

#include "events/game_events.hpp"
#include "game/components/map_background_component.hpp"
#include "i18n/locale_settings.hpp"
#include "screens/main_map/faction_summary_overlay.hpp"
#include "screens/main_map/main_map_widgets.hpp"
#include "screens/main_map/notification_panel.hpp"
#include "services/game_notification_service.hpp"
#include "services/tutorial_service.hpp"

namespace th {
namespace {

// The fixture adds lookups and input helpers for the notification card and the faction summary.
class MainMapOverlaysTest : public test::MainMapFixture {
protected:
    // The panel and overlay are looked up by object name on every call, so a rebuilt widget is
    // found again.
    GameNotificationService& notes() const { return serviceRegistry().get<GameNotificationService>(); }
    GameNotificationPanel* panel() const { return page->findChild<GameNotificationPanel*>("notificationPanel"); }
    FactionDetailOverlay* summary() const { return page->findChild<FactionDetailOverlay*>("factionDetailOverlay"); }

    /// A war notification; distinct declarers give distinct ids within one millisecond.
    GameNotification war(int declarer) const {
        // The target faction is fixed at 99 with the name "T"; only the declarer varies.
        return GameNotification::declareWar({.declarerFactionId = declarer,
                                             .declarerFactionName = "F" + std::to_string(declarer),
                                             .targetFactionId = 99,
                                             .targetFactionName = "T"});
    }
    // Ids are listed in the card's row order, top first.
    std::vector<std::string> shownIds() const {
        std::vector<std::string> out;
        for (auto* item : panel()->items()) out.push_back(item->notificationId());
        return out;
    }
    void resizeWindow(QSize size) {
        // Both the window and the root are resized and the layout settled before any geometry is
        // read.
        h.window->resize(size);
        root->resize(size);
        settle();
    }
    /// A swipe across the row from `fromX` to `toX`, in the row's own coordinates.
    void swipe(QWidget* row, int fromX, int toX) {
        const int y = row->height() / 2;
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(fromX, y));
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(row, QPoint(fromX + (toX - fromX) * step / 4, y));
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(toX, y));
        settle();
    }
    void clickSummary(const char* name) {
        auto* w = summary()->findChild<QWidget*>(name);
        // These asserts end only this helper, not the calling test.
        ASSERT_NE(w, nullptr) << name;
        ASSERT_TRUE(w->isVisible()) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    QString rowValue(const char* row) const {
        auto* w = summary()->findChild<QWidget*>(row);
        // A missing row yields an empty string, so a comparison fails instead of crashing.
        return w ? w->property("valueText").toString() : QString();
    }
};

TEST_F(MainMapOverlaysTest, CardAppearsWithTheNewestOnTopAndRingsItsBell) {
    open();
    ASSERT_NE(panel(), nullptr);
    EXPECT_FALSE(panel()->isVisible()) << "nothing drawn without an unread notification";
    // At rest, before any ring, the bell's scale is 1.0.
    EXPECT_DOUBLE_EQ(panel()->bellScale(), 1.0);

    notes().addNotification(war(1));
    // The 100 ms gap gives the two notifications separate arrival times.
    wait(100);
    notes().addNotification(war(2));
    settle();
    ASSERT_TRUE(panel()->isVisible());
    EXPECT_EQ(panel()->titleText(), QString("通知 (2)"));
    ASSERT_EQ(panel()->items().size(), 2u);
    EXPECT_EQ(panel()->items().front()->notificationId(), notes().notifications().front().id) << "newest on top";
    for (auto* item : panel()->items()) {
        EXPECT_TRUE(item->isVisible());
        // Each row is at least 34 px tall and lies wholly inside the card.
        EXPECT_GE(item->height(), 34);
        EXPECT_TRUE(panel()->rect().contains(QRect(item->mapTo(panel(), QPoint(0, 0)), item->size())))
            << "the card is as tall as its rows";
    }
    wait(16);
    EXPECT_GT(std::abs(panel()->bellScale() - 1.2), 0.01) << "springing";
    wait(300);
    EXPECT_DOUBLE_EQ(panel()->bellScale(), 1.2) << "stays at 1.2 until the next ring";
    // The card is flush with the right edge of the 1280 px window, 280 wide, at y 80.
    EXPECT_EQ(panel()->geometry(), QRect(1280 - 280, 80, 280, panel()->height()));
    EXPECT_LE(panel()->height(), GameNotificationPanel::kMaxHeight);

    // A tap reads the notification: it leaves the card, the count falls and the bell rings again.
    const std::string tapped = shownIds().front();
    auto* row = panel()->items().front();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
    settle();
    EXPECT_EQ(panel()->titleText(), QString("通知 (1)"));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{notes().unreadNotifications().front().id}));
    EXPECT_EQ(notes().notifications().size(), 2u) << "read, not removed";
    wait(16);
    EXPECT_GT(std::abs(panel()->bellScale() - 1.2), 0.01) << "the bell rang again";

    // Five seconds after it arrived the service reads the last one by itself, game paused or not.
    clock().addPauseReason("settings_dialog");
    wait(5000);
    EXPECT_FALSE(panel()->isVisible());
}

// Only a long enough left swipe or the close button removes a row. Clear all hides the card and
// empties the service.
TEST_F(MainMapOverlaysTest, SwipeLeftOrCloseRemovesAndClearAllEmptiesTheCard) {
    open();
    for (int f = 1; f <= 3; ++f) notes().addNotification(war(f));
    settle();
    ASSERT_EQ(panel()->items().size(), 3u);

    // A swipe to the right, or a short one to the left, leaves the row in place.
    auto* row = panel()->items()[0];
    // The swipe to the right runs almost the full row; the swipe to the left is only 30 px.
    swipe(row, 20, row->width() - 10);
    swipe(row, row->width() - 10, row->width() - 40);
    EXPECT_EQ(notes().notifications().size(), 3u);
    EXPECT_EQ(row->swipeOffset(), 0) << "snapped back";

    // A full swipe to the left removes the notification from the service.
    const std::string swiped = row->notificationId();
    // A swipe from near the right end to x 10 covers almost the whole row.
    swipe(row, row->width() - 10, 10);
    EXPECT_EQ(notes().notifications().size(), 2u);
    const auto left = shownIds();
    EXPECT_EQ(std::count(left.begin(), left.end(), swiped), 0);
    EXPECT_EQ(panel()->titleText(), QString("通知 (2)"));

    // The close button removes too.
    const std::string closed = panel()->items()[0]->notificationId();
    QTest::mouseClick(panel()->items()[0]->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(notes().notifications().size(), 1u);
    EXPECT_NE(shownIds().front(), closed);

    // Clear all: the card goes at once, and the next one counts from zero.
    notes().addNotification(war(4));
    settle();
    QTest::mouseClick(panel()->findChild<QPushButton*>("notificationClearAll"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_TRUE(notes().notifications().empty());
    notes().addNotification(war(5));
    settle();
    EXPECT_EQ(panel()->titleText(), QString("通知 (1)"));
}

// At four unread a fifth keeps the count at four, and the card must show the service's new list at
// once, newest first.
TEST_F(MainMapOverlaysTest, AFifthNotificationShowsAtOnceThoughTheCountStaysTheSame) {
    open();
    for (int f = 1; f <= 4; ++f) notes().addNotification(war(f));
    settle();
    ASSERT_EQ(notes().unreadCount(), 4);
    notes().addNotification(war(5));
    EXPECT_EQ(notes().unreadCount(), 4);
    std::vector<std::string> expected;
    for (const auto& n : notes().unreadNotifications()) expected.push_back(n.id);
    EXPECT_EQ(shownIds(), expected) << "the card shows the new list without a screen rebuild";
    EXPECT_EQ(shownIds().front(), war(5).id);
}

TEST_F(MainMapOverlaysTest, CardAndSummaryWidthsFollowTheScreen) {
    open();
    notes().addNotification(war(1));
    struct Case {
        int width;
        int card;
        int summary;
    };
    clickSummary("factionDetailOpen");
    wait(300);
    // The expected values match a third of the width (0.33 × 600 = 198, 0.33 × 800 = 264) capped
    // at 280. The summary never goes below 200.
    for (const Case c : {Case{600, 198, 200}, Case{800, 264, 264}, Case{1200, 280, 280}, Case{1920, 280, 280}}) {
        resizeWindow(QSize(c.width, 800));
        EXPECT_EQ(panel()->width(), c.card) << c.width;
        // right() is the last pixel column, so width − 1 means flush with the right edge.
        EXPECT_EQ(panel()->geometry().right(), c.width - 1) << c.width;
        // When open, the summary keeps its 16 px corner offset and a height of 206 at every width.
        EXPECT_EQ(summary()->geometry(), QRect(16, 16, c.summary, 206)) << c.width;
    }
}

TEST_F(MainMapOverlaysTest, SummaryOpensByItsPictureAfterTheBoxHasGrownAndClosesAtOnce) {
    open();
    ASSERT_NE(summary(), nullptr);
    // Closed, the summary is a 44 × 44 box that shows only its picture.
    EXPECT_EQ(summary()->geometry(), QRect(16, 16, 44, 44)) << "closed at first";
    EXPECT_FALSE(summary()->showsOpenContent());

    clickSummary("factionDetailOpen");
    EXPECT_TRUE(summary()->isExpanded());
    bool sawPictureWhileGrowing = false;
    // Sampling every 16 ms through 240 ms of growth, the open content must show exactly when the
    // box is at least 160 × 92.
    for (int t = 0; t < 240; t += 16) {
        wait(16);
        const QSize s = summary()->size();
        const bool roomy = s.width() >= 160 && s.height() >= 92;
        EXPECT_EQ(summary()->showsOpenContent(), roomy) << s.width() << "x" << s.height();
        sawPictureWhileGrowing |= !roomy;
    }
    // At least one sample must come before the box is roomy, so the picture really shows while it
    // grows.
    EXPECT_TRUE(sawPictureWhileGrowing);
    EXPECT_EQ(summary()->size(), QSize(280, 206));
    EXPECT_TRUE(summary()->showsOpenContent());

    clickSummary("factionDetailClose");
    EXPECT_FALSE(summary()->isExpanded());
    // Closing swaps back to the picture at once; only the box shrinks over time.
    EXPECT_FALSE(summary()->showsOpenContent()) << "the picture at once";
    wait(300);
    EXPECT_EQ(summary()->size(), QSize(44, 44));
}

TEST_F(MainMapOverlaysTest, SummaryShowsTheFiguresOfTheLastRefreshAndKeepsItsState) {
    open();
    clickSummary("factionDetailOpen");
    wait(300);
    // The record is copied before it is changed, so the shown figures can be compared with the old
    // values.
    const Faction before = *state->selectedFaction();
    EXPECT_EQ(rowValue("factionFunds"), QString::number(before.funds));
    EXPECT_EQ(summary()->findChild<QLabel*>("factionDetailName")->text(), QString::fromStdString(before.name));
    ASSERT_FALSE(before.capital.empty());
    EXPECT_NE(summary()->findChild<QWidget*>("factionDetailCapital"), nullptr);

    // A change of the record shows only at the next refresh.
    Faction changed = before;
    changed.funds = 999999999;
    changed.reserveCavalry = 1200;
    changed.reserveArcher = 0;
    changed.reserveSpearman = 35;
    changed.capital.clear();
    state->factions.insert_or_assign(changed.id, changed);
    settle();
    // Changing the record alone does not update the overlay.
    EXPECT_EQ(rowValue("factionFunds"), QString::number(before.funds));

    // A daily AI update triggers the refresh that rebuilds the rows.
    bus().fire(AiDailyUpdateEvent({}, false));
    settle();
    EXPECT_EQ(rowValue("factionFunds"), QString("999999999")) << "no separators";
    EXPECT_EQ(rowValue("factionCavalry"), QString("1200"));
    EXPECT_EQ(rowValue("factionArchers"), QString("0"));
    EXPECT_EQ(rowValue("factionSpearmen"), QString("35"));
    // Clearing the capital removes both the capital row and the star.
    EXPECT_EQ(summary()->findChild<QWidget*>("factionDetailCapital"), nullptr) << "no capital, no star";
    EXPECT_EQ(summary()->findChild<QWidget*>("factionDetailStar"), nullptr);
    EXPECT_TRUE(summary()->showsOpenContent()) << "still open after the rebuild";

    changed.funds = 7;
    state->factions.insert_or_assign(changed.id, changed);
    // A direct refreshGameUI call updates the figures as well.
    page->refreshGameUI();
    settle();
    EXPECT_EQ(rowValue("factionFunds"), QString("7"));

    // Labels follow the language.
    LocaleSettings::setLocale(AppLocale::en);
    settle();
    EXPECT_EQ(summary()->findChild<QWidget*>("factionSpearmen")->property("label").toString(), QString("Spearmen"));
}

TEST_F(MainMapOverlaysTest, SummaryFollowsTheTutorialAndIsItsFactionDetailTarget) {
    open();
    auto tutorial = serviceRegistry().find<TutorialService>();
    ASSERT_NE(tutorial, nullptr);
    // The tutorial's target for the factionDetail step must be a widget key pointing at this
    // overlay.
    auto key = std::dynamic_pointer_cast<main_map::WidgetTargetKey>(tutorial->getTargetKey(TutorialStep::factionDetail));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->widget.data(), summary());

    auto started = tutorial->start();
    settle();
    // The loop has no count bound; the assert stops it if the tutorial ends without reaching the
    // step.
    while (tutorial->currentStep() != TutorialStep::factionDetail) {
        ASSERT_TRUE(tutorial->isActive());
        EXPECT_FALSE(summary()->isExpanded()) << "nothing forced before its step";
        tutorial->completeStep(*tutorial->currentStep());
        settle();
    }
    // Reaching its step forces the summary open, growing to its full 280 × 206.
    EXPECT_TRUE(summary()->isExpanded());
    wait(300);
    EXPECT_EQ(summary()->size(), QSize(280, 206));

    tutorial->completeStep(*tutorial->currentStep());
    settle();
    // Completing the step moves to tapFactionList, which closes the summary again.
    ASSERT_EQ(tutorial->currentStep(), TutorialStep::tapFactionList);
    EXPECT_FALSE(summary()->isExpanded());

    // Outside those two steps the player's choice holds.
    clickSummary("factionDetailOpen");
    tutorial->completeStep(*tutorial->currentStep());
    settle();
    ASSERT_NE(tutorial->currentStep(), TutorialStep::tapFactionList);
    EXPECT_TRUE(summary()->isExpanded());
}

// Screenshots of the open overlays are saved for each locale at three sizes, plus closed ones in
// zh-CN.
TEST_F(MainMapOverlaysTest, PicturesOfBothOverlaysOpenAndClosedAtTheThreeTiers) {
    const std::filesystem::path dir = std::filesystem::path(TH_SCREENSHOT_DIR) / "overlays";
    std::filesystem::create_directories(dir);
    open();
    const auto shoot = [&](const std::string& name) {
        // Twenty rounds of waiting for pending map tiles, 20 ms apart, let the background finish
        // drawing before the grab.
        for (int i = 0; i < 20; ++i) {
            for (const auto& c : page->mapGame()->cityMapWorld()->children())
                if (auto bg = std::dynamic_pointer_cast<MapBackgroundComponent>(c)) bg->waitForPendingTiles();
            wait(20);
        }
        // The file name carries the page size, so each size gets its own picture.
        const auto file = dir / (name + "_" + std::to_string(page->width()) + "x" + std::to_string(page->height()) + ".png");
        ASSERT_TRUE(page->grab().save(QString::fromStdString(file.string()))) << file;
    };
    const auto& locales = test::fourLocales();
    int other = -1, third = -1;
    // The first two factions other than the player's, in the map's order, act as declarer and
    // target.
    for (const auto& [id, f] : state->factions) {
        if (id == playerId()) continue;
        (other < 0 ? other : third) = id;
        if (third >= 0) break;
    }
    for (const auto& [locale, tag] : locales) {
        LocaleSettings::setLocale(locale);
        settle();
        for (QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1920, 1080)}) {
            resizeWindow(size);
            // Notifications are made in the language of the moment, as the screen makes them.
            notes().clearAll();
            const Faction& a = state->factions.at(other);
            const Faction& b = state->factions.at(third);
            notes().addNotification(GameNotification::declareWar({.declarerFactionId = a.id,
                                                                  .declarerFactionName = a.name,
                                                                  .targetFactionId = b.id,
                                                                  .targetFactionName = b.name}));
            notes().addNotification(GameNotification::factionDestroyed({.destroyedFactionId = b.id,
                                                                        .destroyedFactionName = b.name,
                                                                        .conquerorFactionId = a.id,
                                                                        .conquerorFactionName = a.name,
                                                                        .escapedCount = 3,
                                                                        .capturedCount = 2}));
            if (!summary()->isExpanded()) clickSummary("factionDetailOpen");
            wait(300);
            shoot(std::string("open_") + tag);
            // Closed pictures are taken only in zh-CN.
            if (locale != AppLocale::zhCn) continue;
            // The card is emptied so the closed picture shows no notifications.
            notes().clearAll();
            clickSummary("factionDetailClose");
            wait(300);
            shoot("closed_zh-CN");
        }
    }
}

}  // namespace
}  // namespace th
