// The tutorial on the running main map screen: its first steps point at the screen's own views, it goes
// with the screen, and its pictures at the three layout tiers in the four locales.
#include "screens/main_map_fixture.hpp"

#include <QLabel>
#include <QPushButton>

#include "game/components/map_background_component.hpp"
#include "i18n/locale_settings.hpp"
#include "screens/main_map/tutorial_overlay.hpp"
#include "services/tutorial_service.hpp"

namespace th {
namespace {

class TutorialScreenTest : public test::MainMapFixture {
protected:
    void SetUp() override {
        showTutorial = true;
        MainMapFixture::SetUp();
    }
    TutorialService& tutorial() const { return serviceRegistry().get<TutorialService>(); }
    TutorialOverlay* overlay() const { return page ? page->tutorialOverlay() : nullptr; }
    /// Opens the screen and waits until the tutorial's first step is on it.
    void openWithTutorial() {
        open();
        for (int i = 0; i < 20 && (!overlay() || overlay()->entryState() != TutorialOverlay::EntryState::shown); ++i)
            wait(16);
        wait(TutorialOverlay::kFadeMs);
    }
    void tap(QPoint pos) {
        QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, pos);
        settle();
        wait(TutorialOverlay::kFadeMs);
    }
    QPoint inWindow(QWidget* w, QPoint p) const { return w->mapTo(h.window.get(), p); }
};

TEST_F(TutorialScreenTest, FirstStepsPointAtTheScreensViews) {
    openWithTutorial();
    ASSERT_TRUE(overlay());
    ASSERT_TRUE(tutorial().isActive());
    EXPECT_EQ(pauses("tutorial"), 1);

    // Welcome: the whole screen dimmed without a hole, the bubble at the bottom with Next and Skip.
    auto* dim = overlay()->dimLayer();
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->kind(), TutorialDimKind::painted);
    EXPECT_FALSE(dim->targetRect());
    auto* bubble = overlay()->bubble();
    ASSERT_TRUE(bubble && bubble->nextButton() && bubble->skipButton());
    EXPECT_EQ(bubble->geometry().bottom() + 1, nav()->height() - 16);
    tap(inWindow(nav(), {nav()->width() / 2, nav()->height() / 3}));
    EXPECT_EQ(tutorial().currentStep(), TutorialStep::dateDisplay);

    // The date: a rounded hole 8 around the chip with its outline. The chip sits 16 below the top, where an
    // arrow above it would be cut off by the screen's edge: it stands below the chip, pointing up.
    auto* chip = page->findChild<QWidget*>("dateChip");
    ASSERT_TRUE(chip);
    const QRect chipRect(chip->mapTo(nav(), QPoint(0, 0)), chip->size());
    dim = overlay()->dimLayer();
    ASSERT_TRUE(dim && dim->targetRect());
    EXPECT_EQ(dim->targetRect()->toRect(), chipRect);
    EXPECT_EQ(dim->holePath().boundingRect().toRect(), chipRect.adjusted(-8, -8, 8, 8));
    ASSERT_TRUE(overlay()->arrow());
    EXPECT_EQ(overlay()->arrow()->box().top(), chipRect.bottom() + 1 + 16);
    EXPECT_GE(overlay()->arrow()->geometry().top(), 0) << "the whole arrow with its glow is on screen";
    // Tapping where the highlight points moves on; the chip itself does not see the tap.
    tap(inWindow(chip, chip->rect().center()));
    EXPECT_EQ(tutorial().currentStep(), TutorialStep::miniMap);
    EXPECT_TRUE(toastText().isEmpty());

    // The mini-map: no hole, the map stays usable, the bubble compact on the right.
    dim = overlay()->dimLayer();
    EXPECT_EQ(dim->kind(), TutorialDimKind::light);
    EXPECT_FALSE(dim->targetRect());
    auto* miniMap = page->findChild<QWidget*>("miniMap");
    ASSERT_TRUE(miniMap);
    QWidget* underTap = h.window->childAt(inWindow(miniMap, miniMap->rect().center()));
    EXPECT_TRUE(underTap == miniMap || miniMap->isAncestorOf(underTap));
    EXPECT_EQ(h.window->childAt(inWindow(nav(), {nav()->width() / 2, nav()->height() / 2})), page->mapView());
    bubble = overlay()->bubble();
    ASSERT_TRUE(bubble && bubble->compactLayout());
    EXPECT_EQ(bubble->geometry().right() + 1, nav()->width() - 60);
    QTest::mouseClick(bubble->nextButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(tutorial().currentStep(), TutorialStep::factionDetail);
    tap(inWindow(nav(), {nav()->width() / 2, nav()->height() / 3}));

    // A step waiting for the player leaves the screen usable: the factions button takes the tap.
    ASSERT_EQ(tutorial().currentStep(), TutorialStep::tapFactionList);
    wait(TutorialOverlay::kFadeMs);
    auto* factions = page->findChild<QWidget*>("factionsButton");
    ASSERT_TRUE(factions);
    tap(inWindow(factions, factions->rect().center()));
    EXPECT_EQ(tutorial().currentStep(), TutorialStep::tapFactionItem);

    // Skip ends it; the clock runs again and the overlay fades away.
    QTest::mouseClick(overlay()->bubble()->skipButton(), Qt::LeftButton);
    wait(TutorialOverlay::kFadeMs + 20);
    EXPECT_FALSE(tutorial().isActive());
    EXPECT_EQ(pauses("tutorial"), 0);
    EXPECT_EQ(overlay()->entryState(), TutorialOverlay::EntryState::none);
    EXPECT_TRUE(nav()->findChildren<QWidget*>("tutorialDim").isEmpty());
}

TEST_F(TutorialScreenTest, LeavingTheScreenTakesTheStepAway) {
    openWithTutorial();
    ASSERT_FALSE(nav()->findChildren<QWidget*>("tutorialDim").isEmpty());
    auto exit = page->exitToTitle();
    wait(100);
    EXPECT_EQ(nav()->depth(), 1);
    EXPECT_TRUE(nav()->findChildren<QWidget*>("tutorialDim").isEmpty());
    EXPECT_TRUE(nav()->findChildren<QWidget*>("tutorialBubble").isEmpty());
}

TEST_F(TutorialScreenTest, PicturesOfStepsAtTheThreeTiersInFourLocales) {
    const std::string dir = "tutorial/";
    openWithTutorial();
    const auto& locales = test::fourLocales();
    const TutorialStep steps[] = {TutorialStep::dateDisplay, TutorialStep::miniMap, TutorialStep::tapFactionList,
                                  TutorialStep::completed};
    for (QSize size : {QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
        h.window->resize(size);
        root->resize(size);
        wait(100);
        settleTiles();
        for (const auto& [locale, tag] : locales) {
            LocaleSettings::setLocale(locale);
            for (TutorialStep step : steps) {
                // Restart at the step so that its content is built in this locale.
                auto skipped = tutorial().skip();
                settle();
                auto started = tutorial().start();
                settle();
                while (tutorial().currentStep() != step) tutorial().completeStep(*tutorial().currentStep());
                settle();
                page->closeSidePanel();  // the officers' list that a passing step opened
                wait(TutorialOverlay::kFadeMs + 50);
                auto* bubble = overlay()->bubble();
                ASSERT_TRUE(bubble) << tag << " " << tutorialStepName(step);
                EXPECT_TRUE(nav()->rect().contains(bubble->geometry())) << tag << " " << size.width();
                // Every text fits: the bubble is as tall as its wrapped text needs.
                auto* text = bubble->findChild<QLabel*>("tutorialBubbleText");
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << tag << " " << size.width();
                test::saveScreenshot(root, dir + tag + "_" + tutorialStepName(step));
            }
        }
    }
    LocaleSettings::setLocale(AppLocale::zhCn);
}

}  // namespace
}  // namespace th
