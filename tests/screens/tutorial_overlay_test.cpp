// The tutorial overlay in a real window: holes, arrow and bubble geometry, which taps it takes and which it
// lets through, its entry's life across steps, dialogs and the screen's exit.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "app/navigator.hpp"
#include "app/support/widget_app.hpp"
#include "async/task.hpp"
#include "i18n/locale_settings.hpp"
#include "screens/main_map/main_map_widgets.hpp"
#include "screens/main_map/tutorial_overlay.hpp"
#include "services/tutorial_service.hpp"

namespace th {
namespace {

TEST(TutorialGeometryTest, HoleGrowsTheTargetByEightAndTakesItsShape) {
    const QRectF target(100, 50, 40, 20);  // grown: 92,42 56×36
    struct Case {
        HighlightShape shape;
        QRectF bounds;
        QPointF inside, outside;
    };
    const Case cases[] = {
        {HighlightShape::rectangle, {92, 42, 56, 36}, {93, 43}, {91, 43}},
        // The corner of the grown box lies outside its rounded corner.
        {HighlightShape::roundedRect, {92, 42, 56, 36}, {120, 43}, {92.5, 42.5}},
        // A circle about the centre whose diameter is the longer side (56): it reaches above the box.
        {HighlightShape::circle, {92, 32, 56, 56}, {120, 33}, {93, 43}},
    };
    for (const auto& c : cases) {
        const QPainterPath hole = tutorialHolePath(target, c.shape);
        EXPECT_EQ(hole.boundingRect(), c.bounds) << int(c.shape);
        EXPECT_TRUE(hole.contains(c.inside)) << int(c.shape);
        EXPECT_FALSE(hole.contains(c.outside)) << int(c.shape);
    }
    EXPECT_TRUE(tutorialHolePath(target, HighlightShape::none).isEmpty());
}

TEST(TutorialGeometryTest, ArrowSitsBesideTheTargetTurnedTowardsIt) {
    const QRectF target(100, 100, 60, 40);  // centre 130,120
    const Insets margin{8, 8, 8, 8};
    struct Case {
        ArrowDirection direction;
        QRectF box;
        double rotation;
    };
    const Case cases[] = {
        {ArrowDirection::top, {118, 100 - 24 - 16, 24, 24}, 90},
        {ArrowDirection::bottom, {118, 140 + 16, 24, 24}, -90},
        {ArrowDirection::left, {100 - 24 - 16, 108, 24, 24}, 0},
        {ArrowDirection::right, {160 + 16, 108, 24, 24}, 180},
    };
    for (const auto& c : cases) {
        const auto place = tutorialArrowPlacement(target, c.direction, margin);
        ASSERT_TRUE(place) << int(c.direction);
        EXPECT_EQ(place->box, c.box) << int(c.direction);
        EXPECT_EQ(place->rotationDegrees, c.rotation) << int(c.direction);
    }
    EXPECT_FALSE(tutorialArrowPlacement(target, ArrowDirection::none, margin));
    // The margin is the step's own padding, side by side.
    EXPECT_EQ(tutorialArrowPlacement(target, ArrowDirection::top, {0, 20, 0, 0})->box.top(), 100 - 24 - 8 - 20);
}

TEST(TutorialGeometryTest, AnArrowWithoutRoomOnItsSideStandsOnTheOtherSide) {
    const Insets margin{4, 4, 4, 4};
    const QSizeF screen(800, 600);
    struct Case {
        QRectF target;
        ArrowDirection asked;
        ArrowDirection placed;
    };
    const Case cases[] = {
        {{300, 10, 200, 40}, ArrowDirection::top, ArrowDirection::bottom},      // the date chip at the top edge
        {{300, 560, 200, 30}, ArrowDirection::bottom, ArrowDirection::top},
        {{4, 200, 40, 40}, ArrowDirection::left, ArrowDirection::right},
        {{760, 200, 36, 40}, ArrowDirection::right, ArrowDirection::left},
        {{300, 200, 200, 40}, ArrowDirection::top, ArrowDirection::top},        // room enough: as asked
    };
    for (const auto& c : cases) {
        const auto place = tutorialArrowPlacement(c.target, c.asked, margin, screen);
        ASSERT_TRUE(place);
        EXPECT_EQ(place->box, tutorialArrowPlacement(c.target, c.placed, margin)->box) << int(c.asked);
        const QRectF drawn(place->box.center() - QPointF(24, 24), QSizeF(48, 48));
        EXPECT_TRUE(QRectF(QPointF(0, 0), screen).contains(drawn)) << int(c.asked);
    }
}

TEST(TutorialGeometryTest, BubblePlacesAtTheThreeTiers) {
    struct Case {
        QSizeF screen;
        BubblePosition position;
        QRectF place;
    };
    const Case cases[] = {
        {{600, 500}, BubblePosition::bottom, {16, 500 - 16 - 100, 568, 100}},
        {{600, 500}, BubblePosition::top, {16, 16, 568, 100}},
        // Side places: 40 % of a narrow screen, at most 280 on a wide one.
        {{600, 500}, BubblePosition::right, {600 - 60 - 240, 92, 240, 100}},
        {{600, 500}, BubblePosition::left, {16, 80, 240, 100}},
        {{1000, 700}, BubblePosition::right, {1000 - 60 - 280, 92, 280, 100}},
        {{1920, 1080}, BubblePosition::left, {16, 80, 280, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tutorialBubbleRect(c.screen, c.position, 100), c.place) << c.screen.width() << " " << int(c.position);
}

/// A window with a navigator whose page holds a button the tutorial can highlight, a running tutorial
/// service and an overlay whose step table a test may change.
class TutorialOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.window->resize(1000, 700);
        nav = new Navigator(h.window.get());
        nav->setGeometry(h.window->rect());
        page = new QWidget;
        page->setObjectName("page");
        button = new QPushButton("target", page);
        button->setObjectName("targetButton");
        button->setGeometry(400, 300, 120, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonTaps; });
        auto pageTask = nav->push(page, RouteOptions{.fade = false});
        h.window->show();
        service = std::make_shared<TutorialService>(nullptr);
        key = std::make_shared<main_map::WidgetTargetKey>();
        key->widget = button;
        service->registerGlobalKeys({{TutorialStep::welcome, key}, {TutorialStep::tapFactionList, key}});
        overlay = new TutorialOverlay(service, page, [this](TutorialStep step) {
            auto c = TutorialStepConfigs::getConfig(step);
            if (auto it = overrides.find(step); it != overrides.end()) it->second(c);
            return c;
        });
    }
    void TearDown() override {
        delete overlay.data();
        service->dispose();
        settle();
    }

    void settle() {
        for (int i = 0; i < 3; ++i) h.advance(0);
    }
    void startAt(TutorialStep step) {
        auto started = service->start();
        while (service->currentStep() != step) service->completeStep(*service->currentStep());
        settle();
    }
    /// A tap on the window at `pos`, delivered to whatever Qt finds there.
    void tap(QPoint pos) {
        QTest::mouseClick(h.window->windowHandle(), Qt::LeftButton, {}, pos);
        settle();
    }
    QWidget* widgetAt(QPoint pos) const { return h.window->childAt(pos); }

    test::WindowHarness h;
    Navigator* nav = nullptr;
    QWidget* page = nullptr;
    QPushButton* button = nullptr;
    int buttonTaps = 0;
    std::shared_ptr<TutorialService> service;
    std::shared_ptr<main_map::WidgetTargetKey> key;
    std::map<TutorialStep, std::function<void(TutorialStepConfig&)>> overrides;
    QPointer<TutorialOverlay> overlay;  // goes with the page
};

TEST_F(TutorialOverlayTest, WaitingStepWithATargetLetsTapsThroughTheHoleOnly) {
    overrides[TutorialStep::tapFactionList] = [](TutorialStepConfig& c) {
        c.highlightShape = HighlightShape::circle;
        c.arrowDirection = ArrowDirection::left;
    };
    startAt(TutorialStep::tapFactionList);
    ASSERT_EQ(overlay->entryState(), TutorialOverlay::EntryState::shown);
    auto* dim = overlay->dimLayer();
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->kind(), TutorialDimKind::split);
    ASSERT_TRUE(dim->targetRect());
    EXPECT_EQ(*dim->targetRect(), QRectF(400, 300, 120, 40));
    // The arrow points right at the target from its left.
    ASSERT_TRUE(overlay->arrow());
    EXPECT_EQ(overlay->arrow()->box(), QRectF(400 - 24 - 16, 308, 24, 24));

    // Inside the grown hole (even in its 8-pixel border) the tap reaches the button's neighbourhood...
    EXPECT_EQ(widgetAt({460, 320}), button);
    EXPECT_NE(widgetAt({395, 295}), dim);
    tap({460, 320});
    EXPECT_EQ(buttonTaps, 1);
    // ...and on the bands it is absorbed, anywhere around.
    for (QPoint p : {QPoint(460, 290), QPoint(460, 350), QPoint(390, 320), QPoint(530, 320), QPoint(5, 5)})
        EXPECT_EQ(widgetAt(p), dim) << p.x() << "," << p.y();
    button->setGeometry(400, 200, 120, 40);  // now under the top band
    tap({460, 220});
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(service->currentStep(), TutorialStep::tapFactionList);  // bands never move the tutorial on

    // Only Skip: the step is completed where the player acts.
    ASSERT_TRUE(overlay->bubble());
    EXPECT_FALSE(overlay->bubble()->nextButton());
    ASSERT_TRUE(overlay->bubble()->skipButton());
}

TEST_F(TutorialOverlayTest, WhatEachKindOfStepShowsAndTakes) {
    struct Case {
        TutorialStep step;
        TutorialDimKind kind;
        bool bubble, next, skip, compact;
    };
    const Case cases[] = {
        {TutorialStep::welcome, TutorialDimKind::painted, true, true, true, false},
        {TutorialStep::miniMap, TutorialDimKind::light, true, true, true, true},
        {TutorialStep::tapFactionList, TutorialDimKind::light, true, false, true, true},
        {TutorialStep::tapOfficerExpedition, TutorialDimKind::light, false, false, false, false},
        {TutorialStep::confirmExpedition, TutorialDimKind::light, true, false, true, false},
        {TutorialStep::tapCivilAffairs, TutorialDimKind::light, false, false, false, false},
        {TutorialStep::completed, TutorialDimKind::painted, true, true, false, false},
    };
    auto started = service->start();
    settle();
    for (const auto& c : cases) {
        while (service->currentStep() != c.step) service->completeStep(*service->currentStep());
        settle();
        SCOPED_TRACE(tutorialStepName(c.step));
        auto* dim = overlay->dimLayer();
        ASSERT_TRUE(dim);
        EXPECT_EQ(dim->kind(), c.kind);
        // A light dim never stands in the way; a painted one takes every tap.
        EXPECT_EQ(widgetAt({460, 320}) == button, c.kind == TutorialDimKind::light);
        EXPECT_EQ(overlay->bubble() != nullptr, c.bubble);
        if (!overlay->bubble()) continue;
        EXPECT_EQ(overlay->bubble()->nextButton() != nullptr, c.next);
        EXPECT_EQ(overlay->bubble()->skipButton() != nullptr, c.skip);
        EXPECT_EQ(overlay->bubble()->compactLayout(), c.compact);
        EXPECT_TRUE(h.window->rect().contains(overlay->bubble()->geometry()));
        // The bubble takes its own taps, even over a light dim.
        const QPoint onBubble = overlay->bubble()->geometry().topLeft() + QPoint(6, 6);
        EXPECT_TRUE(overlay->bubble()->isAncestorOf(widgetAt(onBubble)) || widgetAt(onBubble) == overlay->bubble());
    }
    // The last step's button completes the tutorial with a check mark.
    EXPECT_EQ(overlay->bubble()->nextButton()->property("tutorialIcon").toString(), "check");
}

TEST_F(TutorialOverlayTest, PaintedDimMovesOnFromAnyTapAndTheHoleShowsTheTarget) {
    overrides[TutorialStep::welcome] = [](TutorialStepConfig& c) {
        c.highlightShape = HighlightShape::roundedRect;
        c.arrowDirection = ArrowDirection::top;
    };
    startAt(TutorialStep::welcome);
    auto* dim = overlay->dimLayer();
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->holePath().boundingRect(), QRectF(392, 292, 136, 56));
    EXPECT_EQ(overlay->arrow()->box(), QRectF(448, 300 - 24 - 16, 24, 24));
    // A tap in the hole is the dim's too: the tutorial moves on and the button never sees it.
    tap({460, 320});
    EXPECT_EQ(buttonTaps, 0);
    EXPECT_EQ(service->currentStep(), TutorialStep::dateDisplay);
    // Unregistered target: no hole, no arrow; a tap anywhere still moves on.
    EXPECT_FALSE(overlay->dimLayer()->targetRect());
    EXPECT_FALSE(overlay->arrow());
    tap({500, 100});
    EXPECT_EQ(service->currentStep(), TutorialStep::miniMap);
    // Next in the bubble does the same.
    QTest::mouseClick(overlay->bubble()->nextButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(service->currentStep(), TutorialStep::factionDetail);
}

TEST_F(TutorialOverlayTest, HiddenOrUnbuiltTargetGivesNoHole) {
    overrides[TutorialStep::welcome] = [](TutorialStepConfig& c) { c.highlightShape = HighlightShape::rectangle; };
    button->hide();
    startAt(TutorialStep::welcome);
    EXPECT_FALSE(overlay->dimLayer()->targetRect());
    key->widget = nullptr;
    h.window->resize(1001, 700);  // a relayout looks for the target again
    nav->setGeometry(h.window->rect());
    settle();
    EXPECT_FALSE(overlay->dimLayer()->targetRect());
}

TEST_F(TutorialOverlayTest, EntryFollowsTheStepsAndFadesOutAtTheEnd) {
    // Two steps before a frame: only the later one is inserted.
    auto started = service->start();
    service->completeStep(TutorialStep::welcome);
    h.loop->drainMicrotasks();
    EXPECT_EQ(overlay->entryState(), TutorialOverlay::EntryState::pending);
    settle();
    EXPECT_EQ(overlay->entryState(), TutorialOverlay::EntryState::shown);
    EXPECT_EQ(overlay->entryStep(), TutorialStep::dateDisplay);
    EXPECT_EQ(nav->findChildren<QWidget*>("tutorialDim").size(), 1);
    h.advance(TutorialOverlay::kFadeMs + 20);
    EXPECT_DOUBLE_EQ(overlay->opacity(), 1.0);

    // Skip ends it: the entry fades out over 300 ms, then is gone.
    QTest::mouseClick(overlay->bubble()->skipButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(service->isActive());
    EXPECT_EQ(overlay->entryState(), TutorialOverlay::EntryState::fadingOut);
    h.advance(150);
    EXPECT_GT(overlay->opacity(), 0.0);
    EXPECT_LT(overlay->opacity(), 1.0);
    h.advance(200);
    settle();
    EXPECT_EQ(overlay->entryState(), TutorialOverlay::EntryState::none);
    EXPECT_TRUE(nav->findChildren<QWidget*>("tutorialDim").isEmpty());

    // A new start while an end still fades: the faded entry goes at once, the new step shows alone.
    started = service->start();
    settle();
    h.advance(TutorialOverlay::kFadeMs);
    auto finished = service->skip();
    settle();
    h.advance(100);
    started = service->start();
    settle();
    EXPECT_EQ(overlay->entryState(), TutorialOverlay::EntryState::shown);
    h.advance(400);
    settle();
    EXPECT_EQ(nav->findChildren<QWidget*>("tutorialDim").size(), 1);
    EXPECT_EQ(overlay->entryState(), TutorialOverlay::EntryState::shown);

    // The last step's Complete ends the tutorial the same way.
    while (service->currentStep() != TutorialStep::completed) service->completeStep(*service->currentStep());
    settle();
    h.advance(TutorialOverlay::kFadeMs);
    ASSERT_TRUE(overlay->bubble()->nextButton());
    QTest::mouseClick(overlay->bubble()->nextButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(service->isActive());
    h.advance(TutorialOverlay::kFadeMs + 20);
    settle();
    EXPECT_EQ(overlay->entryState(), TutorialOverlay::EntryState::none);
}

TEST_F(TutorialOverlayTest, StepLiesAboveOpenDialogsAndBelowLaterOnes) {
    auto* before = new QLabel("before");
    auto first = nav->showDialog(before, DialogOptions{.fade = false});
    startAt(TutorialStep::welcome);
    auto stacking = [this](QWidget* w) {
        // Siblings in the navigator are stacked in child order.
        while (w && w->parentWidget() != nav) w = w->parentWidget();
        return nav->children().indexOf(w);
    };
    EXPECT_GT(stacking(overlay->dimLayer()), stacking(before));
    EXPECT_GT(stacking(overlay->bubble()), stacking(overlay->dimLayer()));
    auto* after = new QLabel("after");
    auto second = nav->showDialog(after, DialogOptions{.fade = false});
    settle();
    EXPECT_GT(stacking(after), stacking(overlay->bubble()));
    nav->pop();
    nav->pop();
    settle();
    ASSERT_EQ(overlay->entryState(), TutorialOverlay::EntryState::shown);

    // Leaving the screen takes the step with it at once.
    auto next = nav->push(new QWidget, RouteOptions{.fade = false});
    settle();
    auto replaced = nav->replace(new QWidget, RouteOptions{.fade = false});
    nav->removeRouteOf(page);
    EXPECT_EQ(overlay->entryState(), TutorialOverlay::EntryState::none);
    EXPECT_TRUE(nav->findChildren<QWidget*>("tutorialDim").isEmpty());
}

TEST_F(TutorialOverlayTest, TextsFollowTheLocaleWhenTheStepIsBuilt) {
    struct Case {
        AppLocale locale;
        const char* advisor;
        const char* next;
        const char* skip;
    };
    const Case cases[] = {
        {AppLocale::zhCn, "军师", "下一步", "跳过引导"},
        {AppLocale::zhTw, "軍師", "下一步", "跳過引導"},
        {AppLocale::ja, "軍師", "次へ", "スキップ"},
        {AppLocale::en, "Advisor", "Next", "Skip Tutorial"},
    };
    for (const auto& c : cases) {
        LocaleSettings::setLocale(c.locale);
        auto ended = service->skip();
        auto started = service->start();
        settle();
        auto* bubble = overlay->bubble();
        ASSERT_TRUE(bubble);
        EXPECT_EQ(bubble->findChild<QLabel*>("tutorialBubbleLabel")->text(), QString::fromUtf8(c.advisor));
        EXPECT_EQ(bubble->nextButton()->text(), QString::fromUtf8(c.next));
        EXPECT_EQ(bubble->skipButton()->text(), QString::fromUtf8(c.skip));
        EXPECT_EQ(bubble->findChild<QLabel*>("tutorialBubbleText")->text(),
                  QString::fromStdString(TutorialStepConfigs::getConfig(service->currentStep()).text));
    }
    LocaleSettings::setLocale(AppLocale::zhCn);
}

}  // namespace
}  // namespace th
